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

  // Each expression's valuation, per forall instance, prepared once for all blocks.
  std::optional<Valuation> objective;
  in_part("the objective",
          [&] { objective.emplace(setup, problem.objective(), Expression(), samples, count); });
  const auto valuations = [&](const std::string& part, const ForallList& forall,
                              const Instances& instances, const Expression& left,
                              const Expression& right) {
    std::vector<Valuation> prepared;
    in_part(part, [&] {
      for_each_instance(setup, forall, instances,
                        [&](size_t) { prepared.emplace_back(setup, left, right, samples, count); });
    });
    return prepared;
  };
  std::map<std::string, std::vector<Valuation>> constraint_valuations;
  for (const auto& [name, constraint] : problem.constraints()) {
    constraint_valuations[name] =
        valuations("constraint " + name, constraint.forall, constraint_instances[name],
                   constraint.left, constraint.right);
  }
  std::map<std::string, std::vector<Valuation>> penalty_valuations;
  for (const auto& [name, term] : problem.custom_penalty_terms()) {
    penalty_valuations[name] = valuations("penalty term " + name, term.forall,
                                          penalty_instances[name], term.expression, Expression());
  }

  Evaluation e;
  e.objective.resize(count);
  e.energy.resize(count);
  if (!problem.constraints().empty()) e.constraint_values.resize(count);
  for (const auto& [name, instances] : constraint_instances) {
    e.constraint_forall[name] = instances.table;
    e.constraint_violations[name].resize(count);
    for (ValueMap& values : e.constraint_values) values[name].resize(instances.size());
  }
  for (const auto& [name, instances] : penalty_instances) e.penalty[name].resize(count);

  // One block even without samples, so that the walk checks the data all the same.
  size_t first = 0;
  Evaluator evaluator(data, samples, 0, 0, poll);
  std::vector<double> block(kBlock);
  do {
    poll();
    const size_t n = std::min(kBlock, count - first);
    evaluator.move_to(first, n);
    in_part("the objective", [&] {
      objective->evaluate(evaluator, problem.objective(), Expression(), first, n,
                          e.objective.data() + first);
    });
    // Named references, not structured bindings, which clang before 16 cannot capture in the
    // lambdas below (the fuzzer's build uses clang).
    for (const auto& entry : problem.constraints()) {
      const std::string& name = entry.first;
      const Constraint& constraint = entry.second;
      in_part("constraint " + name, [&] {
        const Instances& instances = constraint_instances[name];
        Values& violations = e.constraint_violations[name];
        std::vector<Valuation>& prepared = constraint_valuations[name];
        for_each_instance(evaluator, constraint.forall, instances, [&](size_t r) {
          prepared[r].evaluate(evaluator, constraint.left, constraint.right, first, n,
                               block.data());
          for (size_t s = 0; s < n; ++s) {
            e.constraint_values[first + s][name][r] = block[s];
            violations[first + s] += violation(constraint.sense, block[s]);
          }
        });
      });
    }
    for (const auto& entry : problem.custom_penalty_terms()) {
      const std::string& name = entry.first;
      const CustomPenaltyTerm& term = entry.second;
      in_part("penalty term " + name, [&] {
        Values& penalty = e.penalty[name];
        std::vector<Valuation>& prepared = penalty_valuations[name];
        for_each_instance(evaluator, term.forall, penalty_instances[name], [&](size_t r) {
          prepared[r].evaluate(evaluator, term.expression, Expression(), first, n, block.data());
          for (size_t s = 0; s < n; ++s) penalty[first + s] += block[s];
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
