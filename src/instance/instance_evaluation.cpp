#include "instance/instance_evaluation.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

#include "evaluate/entry_text.hpp"
#include "evaluate/part_errors.hpp"
#include "instance/batch.hpp"
#include "model/error.hpp"

namespace vn {

namespace {

// Samples are shared among threads only by this many at least, and among this many at most.
constexpr size_t kSamplesPerThread = size_t{1} << 14;
constexpr size_t kMaxThreads = 8;

double violation(ConstraintSense sense, double difference) {
  switch (sense) {
    case ConstraintSense::LessThanEqual:
      return std::fmax(0.0, difference);
    case ConstraintSense::GreaterThanEqual:
      return std::fmax(0.0, -difference);
    case ConstraintSense::Equal:
      return std::fabs(difference);
  }
  return difference;
}

// The samples of each variable of the instance, which must give it its shape.
std::vector<const VariableSamples*> samples_of(const Instance& instance, const SampleData& samples,
                                               size_t count) {
  std::vector<const VariableSamples*> found;
  for (const InstanceVariable& variable : instance.variables) {
    auto entry = samples.find(variable.name);
    if (entry == samples.end()) {
      if (count == 0) {
        found.push_back(nullptr);
        continue;
      }
      fail(ErrorKind::Value,
           "the solutions hold no values of the decision variable " + variable.name);
    }
    if (count == 0) {
      found.push_back(nullptr);
      continue;
    }
    if (entry->second.shape != variable.shape) {
      fail(ErrorKind::Value, "the solutions give the decision variable " + variable.name +
                                 " the shape " + shape_text(entry->second.shape) +
                                 ", the model gives it " + shape_text(variable.shape) +
                                 " with this data");
    }
    if (entry->second.count < count) {
      fail(ErrorKind::Value, "the solutions hold " + std::to_string(entry->second.count) +
                                 " samples of the decision variable " + variable.name + ", not " +
                                 std::to_string(count));
    }
    found.push_back(&entry->second);
  }
  return found;
}

// A linear function read straight from the samples, variable by variable: the terms of one
// variable together, so that a sample's value reads that variable's row once, in order.
class SampledLinear {
 public:
  SampledLinear(const Instance& instance, const std::vector<const VariableSamples*>& samples,
                std::span<const double> coefficients) {
    for (size_t v = 0; v < instance.variables.size(); ++v) {
      const InstanceVariable& variable = instance.variables[v];
      Group group{samples[v], {}, {}};
      for (uint64_t k = 0; k < variable.size; ++k) {
        const double c = coefficients[variable.first_column + k];
        if (c == 0) continue;
        group.flats.push_back(k);
        group.coefficients.push_back(c);
      }
      if (!group.flats.empty()) groups_.push_back(std::move(group));
    }
  }

  double at(size_t s) const {
    double total = 0;
    for (const Group& group : groups_) {
      const double* row = group.rows->row(s);
      const size_t terms = group.flats.size();
      const uint64_t* flats = group.flats.data();
      const double* coefficients = group.coefficients.data();
      // Four running sums keep the additions from waiting on each other; entries one after the
      // other (a sum over a whole variable) are read without their positions.
      double sums[4] = {0, 0, 0, 0};
      size_t k = 0;
      if (flats[terms - 1] - flats[0] == terms - 1) {
        const double* entries = row + flats[0];
        for (; k + 4 <= terms; k += 4) {
          for (size_t lane = 0; lane < 4; ++lane)
            sums[lane] += coefficients[k + lane] * entries[k + lane];
        }
        for (; k < terms; ++k) sums[0] += coefficients[k] * entries[k];
      } else {
        for (; k + 4 <= terms; k += 4) {
          for (size_t lane = 0; lane < 4; ++lane)
            sums[lane] += coefficients[k + lane] * row[flats[k + lane]];
        }
        for (; k < terms; ++k) sums[0] += coefficients[k] * row[flats[k]];
      }
      total += (sums[0] + sums[1]) + (sums[2] + sums[3]);
    }
    return total;
  }

 private:
  struct Group {
    const VariableSamples* rows;
    std::vector<uint64_t> flats;
    std::vector<double> coefficients;
  };
  std::vector<Group> groups_;
};

// One sample's values: every column's, gathered from the variables' rows, and every function
// node's, computed in order (a node's arguments use earlier nodes only).
class SampleValues {
 public:
  SampleValues(const Instance& instance, const std::vector<const VariableSamples*>& samples)
      : instance_(instance),
        samples_(samples),
        columns_(instance.columns()),
        nodes_(instance.nodes.size()) {}

  void load(size_t s) {
    for (size_t v = 0; v < instance_.variables.size(); ++v) {
      const InstanceVariable& variable = instance_.variables[v];
      std::copy_n(samples_[v]->row(s), variable.size, columns_.data() + variable.first_column);
    }
    const FunctionNodes& nodes = instance_.nodes;
    std::vector<double>& arguments = arguments_;
    for (size_t n = 0; n < nodes.size(); ++n) {
      arguments.clear();
      for (uint64_t a = nodes.first_argument[n]; a < nodes.first_argument[n + 1]; ++a) {
        double value = nodes.argument_constant[a];
        for (uint64_t k = nodes.first_term[a]; k < nodes.first_term[a + 1]; ++k) {
          value += monomial(nodes.terms, k);
        }
        arguments.push_back(value);
      }
      nodes_[n] = apply_function(nodes.function[n], arguments);
    }
  }

  double monomial(const Monomials& m, uint64_t k) const {
    double product = m.coefficients[k];
    for (uint64_t f = m.start[k]; f < m.start[k + 1]; ++f) product *= factor(m.factors[f]);
    return product;
  }
  double factor(FactorId f) const {
    return is_node_factor(f) ? nodes_[node_of(f)] : columns_[static_cast<size_t>(f)];
  }
  const double* columns() const { return columns_.data(); }

 private:
  const Instance& instance_;
  const std::vector<const VariableSamples*>& samples_;
  std::vector<double> columns_;
  std::vector<double> nodes_;
  std::vector<double> arguments_;
};

// Adds each row's terms beyond the linear ones: `rows` are sorted, so a cursor walks them.
template <class F>
void add_by_row(const std::vector<uint64_t>& rows, std::vector<double>& values, F term) {
  for (size_t t = 0; t < rows.size(); ++t) values[rows[t]] += term(t);
}

void part_values(const InstancePart& part, const SampleValues& sample,
                 std::vector<double>& values) {
  const double* x = sample.columns();
  values.resize(part.rows);
  for (uint64_t r = 0; r < part.rows; ++r) {
    double value = part.constant[r];
    for (uint64_t k = part.row_start[r]; k < part.row_start[r + 1]; ++k) {
      value += part.coefficients[k] * x[part.columns[k]];
    }
    values[r] = value;
  }
  add_by_row(part.quadratic_rows, values, [&](size_t t) {
    return part.quadratic.coefficients[t] * x[part.quadratic.a[t]] * x[part.quadratic.b[t]];
  });
  add_by_row(part.higher_rows, values, [&](size_t t) { return sample.monomial(part.higher, t); });
  add_by_row(part.nonlinear_rows, values,
             [&](size_t t) { return sample.monomial(part.nonlinear, t); });
}

}  // namespace

Evaluation evaluate(const Instance& instance, const SampleData& samples, size_t count,
                    void (*poll)()) {
  std::vector<const VariableSamples*> rows;
  in_part("decision variables", [&] { rows = samples_of(instance, samples, count); });
  uint64_t tuples = 0;
  for (const InstancePart& part : instance.constraints) tuples += part.rows;
  if (count > 0 && tuples > kMaxEvaluationValues / count) {
    fail(ErrorKind::Value, "the evaluation would hold " + std::to_string(tuples) +
                               " constraint values per sample for " + std::to_string(count) +
                               " samples, more than it may hold (" +
                               std::to_string(kMaxEvaluationValues) + " in all)");
  }

  // Each part's entries are made once, at the end of their maps, since the parts come in the
  // order of their names as the maps keep them; the samples then reach them by position. A
  // lookup by name for every part of every sample would cost time in the number of parts.
  Evaluation e;
  e.objective.resize(count);
  e.energy.resize(count);
  if (!instance.constraints.empty()) e.constraint_values.resize(count);
  std::vector<Values*> violations;
  for (const InstancePart& part : instance.constraints) {
    e.constraint_forall.emplace_hint(e.constraint_forall.end(), part.name, part.forall);
    violations.push_back(
        &e.constraint_violations.emplace_hint(e.constraint_violations.end(), part.name, count)
             ->second);
    for (ValueMap& values : e.constraint_values) {
      values.emplace_hint(values.end(), part.name, part.rows);
    }
  }
  std::vector<Values*> penalties;
  for (const InstancePart& part : instance.penalties) {
    penalties.push_back(&e.penalty.emplace_hint(e.penalty.end(), part.name, count)->second);
  }
  if (count == 0) return e;

  const InstanceObjective& objective = instance.objective;
  const SampledLinear linear(instance, rows, objective.linear);
  // Columns are gathered per sample only where more than the objective's linear terms read them.
  const bool gather = !instance.constraints.empty() || !instance.penalties.empty() ||
                      objective.quadratic.size() + objective.higher.size() +
                              objective.nonlinear.size() + instance.nodes.size() >
                          0;
  const double sign = instance.sense == ProblemSense::Maximize ? -1.0 : 1.0;
  // The samples of [first, last), each written to its own entries only.
  const auto evaluate_samples = [&](size_t first, size_t last, bool polls) {
    SampleValues sample(instance, rows);
    std::vector<double> values;
    for (size_t s = first; s < last; ++s) {
      if (polls && s % 4096 == 4095) poll();
      double value = objective.constant + linear.at(s);
      if (gather) {
        sample.load(s);
        const double* x = sample.columns();
        for (size_t t = 0; t < objective.quadratic.size(); ++t) {
          value += objective.quadratic.coefficients[t] * x[objective.quadratic.a[t]] *
                   x[objective.quadratic.b[t]];
        }
        for (size_t t = 0; t < objective.higher.size(); ++t)
          value += sample.monomial(objective.higher, t);
        for (size_t t = 0; t < objective.nonlinear.size(); ++t) {
          value += sample.monomial(objective.nonlinear, t);
        }
      }
      e.objective[s] = value;
      double energy = sign * value;
      for (size_t p = 0; p < instance.penalties.size(); ++p) {
        part_values(instance.penalties[p], sample, values);
        double total = 0;
        for (double v : values) total += v;
        (*penalties[p])[s] = total;
        energy += total;
      }
      auto sample_values =
          e.constraint_values.empty() ? ValueMap::iterator() : e.constraint_values[s].begin();
      for (size_t c = 0; c < instance.constraints.size(); ++c, ++sample_values) {
        const InstancePart& part = instance.constraints[c];
        part_values(part, sample, values);
        double total = 0;
        for (double v : values) total += violation(part.sense, v);
        (*violations[c])[s] = total;
        energy += total;
        sample_values->second = values;
      }
      e.energy[s] = energy;
    }
  };
  // Many samples are shared among the machine's cores: reading them is most of the work, and
  // one core cannot read memory as fast as several. Only this thread asks whether to stop.
  const size_t threads = count < kSamplesPerThread
                             ? 1
                             : std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()),
                                                 count / kSamplesPerThread, kMaxThreads});
  std::vector<std::thread> helpers;
  std::vector<std::exception_ptr> failures(threads);
  for (size_t t = 1; t < threads; ++t) {
    helpers.emplace_back([&, t] {
      try {
        evaluate_samples(count * t / threads, count * (t + 1) / threads, false);
      } catch (...) {
        failures[t] = std::current_exception();
      }
    });
  }
  try {
    evaluate_samples(0, count / threads, true);
  } catch (...) {
    failures[0] = std::current_exception();
  }
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  return e;
}

}  // namespace vn
