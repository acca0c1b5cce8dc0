#pragma once

#include "model/expression/expression.hpp"

namespace vn {

// Structural equality: every field but `latex` and `description`, sequences in order, number
// literals numerically (1 and 1.0 are the same; NaN is the same as nothing).
bool is_same(const Expression& a, const Expression& b);
bool is_same(const Condition& a, const Condition& b);
bool is_same(const Range& a, const Range& b);

// The same, except that a NaN literal is the same as a NaN literal: what decides whether two
// symbols are one (an element met twice, two variables of one name), where NaN differing from
// itself would make a symbol differ from itself.
bool is_equivalent(const Expression& a, const Expression& b);
bool is_equivalent(const Condition& a, const Condition& b);

}  // namespace vn
