/*
 * Builds unary operations and minimum or maximum nodes, checking every operand for decision
 * variables before any node is made.
 */
#include "model/expression/operator/unary_op/unary_op.hpp"

#include "model/error.hpp"
#include "model/expression/arithmetic.hpp"
#include "model/expression/operator/commutative_op/commutative_op.hpp"

namespace vn {

Expression make_unary(UnaryKind kind, Expression operand) {
  if (contains_decision_variable(operand)) {
    modeling_error("the operand of the unary op contains a decision variable",
                   "vn.abs, ceil, floor, ln, log2 and log10 take numbers and instance data only: a "
                   "model stays a polynomial in its decision variables. For |x - y| <= t in a "
                   "constraint, write two: x - y <= t and y - x <= t.");
  }
  // The node is built only after the check, and it carries no user text.
  return make_expression<UnaryOp>(std::move(operand), OptText{}, kind);
}

Expression make_extremum(CommutativeKind kind, std::vector<Expression> operands) {
  for (size_t k = 0; k < operands.size(); ++k) {
    if (contains_decision_variable(operands[k])) {
      // k counts from zero, so a variable in the first operand is reported as the 0-th term.
      modeling_error("the " + std::to_string(k) + "-th term contains a decision variable",
                     "vn.min and vn.max take numbers and instance data only: a model stays a "
                     "polynomial in its decision variables. To bound the largest of several "
                     "terms by z, write one constraint for each, y[k] <= z, with forall.");
    }
  }
  // For Min and Max, make_commutative sets no constant aside, so every operand, numbers included,
  // stays in the body in order.
  return make_commutative(std::move(operands), kind);
}

}  // namespace vn
