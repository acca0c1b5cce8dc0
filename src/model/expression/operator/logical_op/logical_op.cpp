/*
 * Builds a logical condition over exactly two conditions, in the given order, with no user text.
 */
#include "model/expression/operator/logical_op/logical_op.hpp"

namespace vn {

Condition make_logical(LogicalKind kind, Condition first, Condition second) {
  return make_condition<LogicalOp>(std::vector<Condition>{std::move(first), std::move(second)},
                                   OptText{}, kind);
}

}  // namespace vn
