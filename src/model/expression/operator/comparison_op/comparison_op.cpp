/*
 * Builds a comparison condition from two expressions, adding no checks and no user text.
 */
#include "model/expression/operator/comparison_op/comparison_op.hpp"

namespace vn {

Condition make_comparison(ComparisonKind kind, Expression left, Expression right) {
  return make_condition<ComparisonOp>(std::move(left), std::move(right), OptText{}, kind);
}

}  // namespace vn
