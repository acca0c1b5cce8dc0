#pragma once

#include "model/expression/expression.hpp"

namespace vn {

// `left <kind> right`. Comparisons accept any two scalar expressions; the operators check that
// their operands are scalar before they get here.
Condition make_comparison(ComparisonKind kind, Expression left, Expression right);

}  // namespace vn
