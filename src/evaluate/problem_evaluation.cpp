#include "evaluate/problem_evaluation.hpp"

#include <cmath>
#include <optional>

#include "evaluate/forall_instances.hpp"
#include "evaluate/part_errors.hpp"
#include "evaluate/polynomial.hpp"
#include "model/error.hpp"

namespace vn {

namespace {

constexpr size_t kBlock = 512;  // samples evaluated together: their lanes stay in cache

void write(const Lane& lane, double* out, size_t count) {
  for (size_t s = 0; s < count; ++s) out[s] = lane.varying ? lane.values[s] : lane.constant;
}

// The most monomials an expression may expand to and still be evaluated as a polynomial.
constexpr size_t kMaxMonomials = size_t{1} << 16;

// How one expression (an objective, the difference of a constraint's sides, a penalty term)
// is valued in one forall instance: expanded once with the data into a polynomial that every
// sample evaluates in a tight loop over its own row, or, when it does not expand (x ** 0.5, a
// product over a long range), walked block by block. Both give the same numbers; the first
// spares the walk, which dominates when there are many samples.
class Valuation {
 public:
  Valuation(Evaluator& setup, const Expression& left, const Expression& right,
            const SampleData& samples, size_t count) {
    if (count == 0) return;  // nothing to evaluate: the walk alone checks the data
    try {
      Polynomial p = expand(setup, left, kMaxMonomials);
      if (right) {
        for (auto& [monomial, coefficient] : expand(setup, right, kMaxMonomials)) {
          p[monomial] -= coefficient;
        }
      }
      polynomial_.emplace(p, samples);
    } catch (const Error& error) {
      if (error.kind() == ErrorKind::Recursion) throw;
    }
  }

  void evaluate(Evaluator& evaluator, const Expression& left, const Expression& right, size_t first,
                size_t n, double* out) {
    if (polynomial_) return polynomial_->evaluate(first, n, out);
    Lane value = evaluator.scalar(left);
    if (right) {
      const Lane subtracted = evaluator.scalar(right);
      for (size_t s = 0; s < n; ++s) {
        out[s] = (value.varying ? value.values[s] : value.constant) -
                 (subtracted.varying ? subtracted.values[s] : subtracted.constant);
      }
      return;
    }
    write(value, out, n);
  }

 private:
  std::optional<SampledPolynomial> polynomial_;
};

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
    if (found->second.count < count) {
      fail(ErrorKind::Value, "the solutions hold " + std::to_string(found->second.count) +
                                 " samples of the decision variable " + name + ", not " +
                                 std::to_string(count));
    }
  }
}

// What the evaluation keeps of one constraint or penalty term across blocks. Parts are kept
// in the problem's order of names, so that no block looks one up by name: a lookup costs time
// in the number of parts, for every part and block.
struct Part {
  const std::string& name;
  std::string text;  // "constraint name", which errors name
  const ForallList& forall;
  Expression left;
  Expression right;                        // none for a penalty term
  const Constraint* constraint = nullptr;  // none for a penalty term
  Instances instances{};
  std::vector<Valuation> valuations{};  // one per tuple
  Values* totals = nullptr;             // per sample: the summed violations or penalties
};

std::vector<Part> parts_of(const Problem& problem) {
  std::vector<Part> parts;
  for (const auto& [name, constraint] : problem.constraints()) {
    parts.push_back({name, "constraint " + name, constraint.forall, constraint.left,
                     constraint.right, &constraint});
  }
  for (const auto& [name, term] : problem.custom_penalty_terms()) {
    parts.push_back({name, "penalty term " + name, term.forall, term.expression, Expression()});
  }
  return parts;
}

}  // namespace

Evaluation evaluate(const Problem& problem, const ProblemSymbols& symbols, const InstanceData& data,
                    const SampleData& samples, size_t count, void (*poll)()) {
  Evaluator setup(data, samples, 0, 0, poll);
  in_part("decision variables", [&] { check_shapes(setup, symbols, samples, count); });

  // Constraints first, then penalty terms, each in order of names.
  std::vector<Part> parts = parts_of(problem);
  // The tuples of all parts count against one limit; constraint values are kept per sample.
  uint64_t tuples = 0;
  const uint64_t limit =
      std::min(kMaxForallTuples, kMaxEvaluationValues / std::max<uint64_t>(count, 1));
  for (Part& part : parts) {
    in_part(part.text, [&] {
      part.instances = instances_of(setup, part.forall, limit - tuples);
      tuples += part.instances.size();
    });
  }

  // Each expression's valuation, per forall instance, prepared once for all blocks.
  std::optional<Valuation> objective;
  in_part("the objective",
          [&] { objective.emplace(setup, problem.objective(), Expression(), samples, count); });
  for (Part& part : parts) {
    in_part(part.text, [&] {
      for_each_instance(setup, part.forall, part.instances, [&](size_t) {
        part.valuations.emplace_back(setup, part.left, part.right, samples, count);
      });
    });
  }

  // The maps are filled in order of names, each entry placed at the end without a search.
  Evaluation e;
  e.objective.resize(count);
  e.energy.resize(count);
  if (!problem.constraints().empty()) e.constraint_values.resize(count);
  for (Part& part : parts) {
    if (!part.constraint) {
      part.totals = &e.penalty.emplace_hint(e.penalty.end(), part.name, Values(count))->second;
      continue;
    }
    e.constraint_forall.emplace_hint(e.constraint_forall.end(), part.name, part.instances.table);
    part.totals = &e.constraint_violations
                       .emplace_hint(e.constraint_violations.end(), part.name, Values(count))
                       ->second;
    for (ValueMap& values : e.constraint_values) {
      values.emplace_hint(values.end(), part.name, Values(part.instances.size()));
    }
  }

  // One block even without samples, so that the walk checks the data all the same.
  size_t first = 0;
  Evaluator evaluator(data, samples, 0, 0, poll);
  std::vector<double> block(kBlock);
  std::vector<ValueMap::iterator> values;  // each sample's entry of the constraint at hand
  do {
    poll();
    const size_t n = std::min(kBlock, count - first);
    evaluator.move_to(first, n);
    in_part("the objective", [&] {
      objective->evaluate(evaluator, problem.objective(), Expression(), first, n,
                          e.objective.data() + first);
    });
    values.clear();
    if (!e.constraint_values.empty()) {
      for (size_t s = 0; s < n; ++s) values.push_back(e.constraint_values[first + s].begin());
    }
    for (Part& part : parts) {
      in_part(part.text, [&] {
        Values& totals = *part.totals;
        for_each_instance(evaluator, part.forall, part.instances, [&](size_t r) {
          part.valuations[r].evaluate(evaluator, part.left, part.right, first, n, block.data());
          if (!part.constraint) {
            for (size_t s = 0; s < n; ++s) totals[first + s] += block[s];
            return;
          }
          for (size_t s = 0; s < n; ++s) {
            values[s]->second[r] = block[s];
            totals[first + s] += violation(part.constraint->sense, block[s]);
          }
        });
      });
      if (part.constraint) {
        for (ValueMap::iterator& entry : values) ++entry;
      }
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
