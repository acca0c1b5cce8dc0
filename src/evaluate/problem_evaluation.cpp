#include "evaluate/problem_evaluation.hpp"

#include <cmath>

#include "model/error.hpp"

namespace vn {

namespace {

constexpr size_t kBlock = 512;  // samples evaluated together: their lanes stay in cache

// Runs `body`, naming `part` in any error it raises about the model or the data.
template <class F>
void in_part(const std::string& part, F&& body) {
  try {
    body();
  } catch (const Error& error) {
    if (error.kind() == ErrorKind::Recursion) throw;
    throw Error(error.kind(), part + ": " + error.what());
  }
}

// The index tuples of a forall list and the element values behind each, row-major.
struct Instances {
  std::vector<ElementValue> values;
  IndexTable table;
  size_t size() const { return table.rows; }
};

int64_t table_entry(uint64_t position, const ElementValue& value) {
  if (const double* number = std::get_if<double>(&value)) {
    if (*number == std::floor(*number) && std::fabs(*number) < 9.0e15) {
      return static_cast<int64_t>(*number);
    }
  }
  return static_cast<int64_t>(position);
}

void enumerate(Evaluator& evaluator, const ForallList& forall, size_t k,
               std::vector<ElementValue>& values, std::vector<int64_t>& row, Instances& out,
               uint64_t limit) {
  if (k == forall.size()) {
    if (out.table.rows >= limit) {
      fail(ErrorKind::Value, "the forall holds more index tuples than an evaluation may hold (" +
                                 std::to_string(kMaxForallTuples) + " in all)");
    }
    out.values.insert(out.values.end(), values.begin(), values.end());
    out.table.data.insert(out.table.data.end(), row.begin(), row.end());
    ++out.table.rows;
    return;
  }
  const Element& element = forall[k].element.as<Element>();
  evaluator.for_each_value(element, [&](uint64_t position, const ElementValue& value) {
    evaluator.bind(element, value);
    if (!forall[k].condition || evaluator.holds(forall[k].condition)) {
      values.push_back(value);
      row.push_back(table_entry(position, value));
      enumerate(evaluator, forall, k + 1, values, row, out, limit);
      values.pop_back();
      row.pop_back();
    }
    evaluator.unbind();
  });
}

Instances instances_of(Evaluator& evaluator, const ForallList& forall, uint64_t limit) {
  Instances out;
  out.table.columns = forall.size();
  std::vector<ElementValue> values;
  std::vector<int64_t> row;
  enumerate(evaluator, forall, 0, values, row, out, limit);
  return out;
}

// Evaluates `f` once per tuple, with the forall's elements bound to it.
template <class F>
void for_each_instance(Evaluator& evaluator, const ForallList& forall, const Instances& instances,
                       F&& f) {
  for (size_t r = 0; r < instances.size(); ++r) {
    for (size_t k = 0; k < forall.size(); ++k) {
      evaluator.bind(forall[k].element.as<Element>(), instances.values[r * forall.size() + k]);
    }
    f(r);
    for (size_t k = 0; k < forall.size(); ++k) evaluator.unbind();
  }
}

void write(const Lane& lane, double* out, size_t count) {
  for (size_t s = 0; s < count; ++s) out[s] = lane.varying ? lane.values[s] : lane.constant;
}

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

void check_shapes(Evaluator& evaluator, const ProblemSymbols& symbols, const SampleData& samples,
                  size_t count) {
  for (const auto& [name, expression] : symbols.decision_variables) {
    const std::vector<uint64_t>& shape = evaluator.shape_of(expression.as<DecisionVar>());
    if (count == 0) continue;
    auto found = samples.find(name);
    if (found == samples.end()) {
      fail(ErrorKind::Value, "the solutions hold no values of the decision variable " + name);
    }
    if (found->second.shape != shape) {
      fail(ErrorKind::Value, "the solutions give the decision variable " + name + " the shape " +
                                 shape_text(found->second.shape) + ", the model gives it " +
                                 shape_text(shape) + " with this data");
    }
    if (found->second.rows.size() < count) {
      fail(ErrorKind::Value, "the solutions hold " + std::to_string(found->second.rows.size()) +
                                 " samples of the decision variable " + name + ", not " +
                                 std::to_string(count));
    }
  }
}

}  // namespace

Evaluation evaluate(const Problem& problem, const ProblemSymbols& symbols, const InstanceData& data,
                    const SampleData& samples, size_t count, void (*poll)()) {
  Evaluator setup(data, samples, 0, 0, poll);
  in_part("decision variables", [&] { check_shapes(setup, symbols, samples, count); });

  std::map<std::string, Instances> constraint_instances;
  std::map<std::string, Instances> penalty_instances;
  // The tuples of all parts count against one limit; constraint values are kept per sample.
  uint64_t tuples = 0;
  const uint64_t limit =
      std::min(kMaxForallTuples, kMaxEvaluationValues / std::max<uint64_t>(count, 1));
  const auto enumerate_part = [&](const std::string& part, const ForallList& forall,
                                  Instances& instances) {
    in_part(part, [&] {
      instances = instances_of(setup, forall, limit - tuples);
      tuples += instances.size();
    });
  };
  for (const auto& [name, constraint] : problem.constraints()) {
    enumerate_part("constraint " + name, constraint.forall, constraint_instances[name]);
  }
  for (const auto& [name, term] : problem.custom_penalty_terms()) {
    enumerate_part("penalty term " + name, term.forall, penalty_instances[name]);
  }

  Evaluation e;
  e.objective.resize(count);
  e.energy.resize(count);
  e.constraint_values.resize(count);
  for (const auto& [name, instances] : constraint_instances) {
    e.constraint_forall[name] = instances.table;
    e.constraint_violations[name].resize(count);
    for (ValueMap& values : e.constraint_values) values[name].resize(instances.size());
  }
  for (const auto& [name, instances] : penalty_instances) e.penalty[name].resize(count);

  // One block even without samples, so that the walk checks the data all the same.
  size_t first = 0;
  do {
    poll();
    const size_t n = std::min(kBlock, count - first);
    Evaluator evaluator(data, samples, first, n, poll);
    in_part("the objective",
            [&] { write(evaluator.scalar(problem.objective()), &e.objective[first], n); });
    for (const auto& [name, constraint] : problem.constraints()) {
      in_part("constraint " + name, [&] {
        const Instances& instances = constraint_instances[name];
        Values& violations = e.constraint_violations[name];
        for_each_instance(evaluator, constraint.forall, instances, [&](size_t r) {
          const Lane left = evaluator.scalar(constraint.left);
          const Lane right = evaluator.scalar(constraint.right);
          for (size_t s = 0; s < n; ++s) {
            const double difference = (left.varying ? left.values[s] : left.constant) -
                                      (right.varying ? right.values[s] : right.constant);
            e.constraint_values[first + s][name][r] = difference;
            violations[first + s] += violation(constraint.sense, difference);
          }
        });
      });
    }
    for (const auto& [name, term] : problem.custom_penalty_terms()) {
      in_part("penalty term " + name, [&] {
        Values& penalty = e.penalty[name];
        for_each_instance(evaluator, term.forall, penalty_instances[name], [&](size_t) {
          const Lane value = evaluator.scalar(term.expression);
          for (size_t s = 0; s < n; ++s) {
            penalty[first + s] += value.varying ? value.values[s] : value.constant;
          }
        });
      });
    }
    first += n;
  } while (first < count);

  const double sign = problem.sense() == ProblemSense::Maximize ? -1.0 : 1.0;
  for (size_t s = 0; s < count; ++s) {
    double energy = sign * e.objective[s];
    for (const auto& [name, values] : e.penalty) energy += values[s];
    for (const auto& [name, values] : e.constraint_violations) energy += values[s];
    e.energy[s] = energy;
  }
  return e;
}

}  // namespace vn
