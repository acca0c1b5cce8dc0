/*
 * Fills a problem's data in and expands each part into a polynomial over the variables' entries,
 * through one evaluator built with no samples. The objective, each constraint and each penalty
 * term run inside in_part. Constraints and penalty terms are expanded once per forall instance.
 * `tuples` carries the instance count from part to part, so the forall limit covers the whole
 * problem rather than each part.
 */
#include "evaluate/compiled_model.hpp"

#include "evaluate/forall_instances.hpp"
#include "evaluate/part_errors.hpp"
#include "evaluate/polynomial.hpp"
#include "model/error.hpp"

namespace vn {

namespace {

CompiledPolynomial compiled(Evaluator& evaluator, const Polynomial& p) {
  CompiledPolynomial terms;
  for (const auto& [monomial, coefficient] : p) {
    // Each entry is stored as the variable's name with its row-major position, next to the
    // monomial's text for messages.
    CompiledTerm term{coefficient, {}, monomial_text(evaluator, monomial)};
    for (const VariableEntry& entry : monomial) {
      term.entries.emplace_back(entry.variable->name, entry.flat);
    }
    terms.push_back(std::move(term));
  }
  return terms;
}

}  // namespace

CompiledModel compile(const Problem& problem, const ProblemSymbols& symbols,
                      const InstanceData& data, void (*poll)()) {
  CompiledModel model;
  model.variables = bounded_variables(symbols, data, poll);
  const SampleData no_samples;
  Evaluator evaluator(data, no_samples, 0, 0, poll);
  in_part("the objective", [&] {
    model.objective =
        compiled(evaluator, expand(evaluator, problem.objective(), kMaxCompiledMonomials));
  });
  uint64_t tuples = 0;
  // Named references, not structured bindings, which clang before 16 cannot capture in the
  // lambdas below (the fuzzer's build uses clang).
  for (const auto& entry : problem.constraints()) {
    const std::string& name = entry.first;
    const Constraint& constraint = entry.second;
    in_part("constraint " + name, [&] {
      const Instances instances =
          instances_of(evaluator, constraint.forall, kMaxForallTuples - tuples);
      tuples += instances.size();
      for_each_instance(evaluator, constraint.forall, instances, [&](size_t) {
        Polynomial p = expand(evaluator, constraint.left, kMaxCompiledMonomials);
        for (const auto& [monomial, coefficient] :
             expand(evaluator, constraint.right, kMaxCompiledMonomials)) {
          // Moves the right side over: for left 2·x and right x + 3, x keeps 1 and the constant
          // term becomes -3.
          p[monomial] -= coefficient;
        }
        model.constraints.push_back({name, constraint.sense, compiled(evaluator, p)});
      });
    });
  }
  for (const auto& entry : problem.custom_penalty_terms()) {
    const std::string& name = entry.first;
    const CustomPenaltyTerm& term = entry.second;
    in_part("penalty term " + name, [&] {
      const Instances instances = instances_of(evaluator, term.forall, kMaxForallTuples - tuples);
      tuples += instances.size();
      for_each_instance(evaluator, term.forall, instances, [&](size_t) {
        model.penalties.push_back(
            {name, ConstraintSense::Equal,
             compiled(evaluator, expand(evaluator, term.expression, kMaxCompiledMonomials))});
      });
    });
  }
  return model;
}

}  // namespace vn
