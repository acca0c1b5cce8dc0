/*
 * Builds a CustomPenaltyTerm, reporting forall errors before a missing decision variable, so a
 * term that fails both checks names its forall problem first.
 */
#include "model/custom_penalty_term/custom_penalty_term.hpp"

#include "model/error.hpp"
#include "model/expression/arithmetic.hpp"

namespace vn {

CustomPenaltyTerm make_custom_penalty_term(std::string name, Expression expression,
                                           ForallList forall) {
  check_forall_conditions(forall);
  check_forall_against(forall, expression);
  if (!contains_decision_variable(expression)) {
    modeling_error("the custom penalty term does not contain a decision variable");
  }
  return CustomPenaltyTerm{std::move(expression), std::move(name), std::move(forall)};
}

}  // namespace vn
