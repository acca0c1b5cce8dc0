#pragma once

#include "model/expression/expression.hpp"

namespace vn {

// `a & b`, `a | b`, `a ^ b`: kept as the two terms [a, b], never flattened, so that the tree
// reads as it was written.
Condition make_logical(LogicalKind kind, Condition first, Condition second);

}  // namespace vn
