#pragma once

#include <string>

#include "model/expression/expression.hpp"

namespace vn {

// The texts that the model's error messages quote. They are declared apart from the renderer so
// that the model can word its messages without depending on the printer.

// Shortest round-trip digits, positional, no exponent, no ".0": 2, 0.5, 1000000000000000000000,
// 0.0000001, -0, inf, -inf, NaN.
std::string number_text(Number n);
// The same, appended to `out`; with `without_minus` a leading "-" is left out.
void append_number_text(std::string& out, Number n, bool without_minus = false);

// How messages name a subscripted variable, or any other expression: "a[i, 1]", as str writes it.
std::string subscript_text(const Expression& subscript);

}  // namespace vn
