#pragma once

#include "model/expression/expression.hpp"

namespace vn {

// Structural equality: every field but `latex` and `description`, sequences in order, number
// literals numerically (1 and 1.0 are the same), a NaN literal the same as a NaN literal, so
// that every tree is the same as itself. It also decides whether two symbols are one (an
// element met twice, two variables of one name).
bool is_same(const Expression& a, const Expression& b);
bool is_same(const Condition& a, const Condition& b);
bool is_same(const Range& a, const Range& b);

}  // namespace vn
