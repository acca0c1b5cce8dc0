#pragma once

#include "model/expression/expression.hpp"

namespace vn {

// The polynomial degree of an expression in the decision variables, read from the tree alone:
// node kinds, literal exponents and literal range bounds, never data. `dynamic` says the
// degree depends on instance data (a product over a range of unknown length, a power with an
// exponent that is not a literal).
struct Degree {
  double highest;
  bool dynamic;
};

Degree degree_of(const Expression& e);

bool is_linear(const Degree& d);
bool is_quadratic(const Degree& d);
bool is_higher_order(const Degree& d);

}  // namespace vn
