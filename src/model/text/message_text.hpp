#pragma once

#include <string>

#include "model/expression/expression.hpp"

namespace vn {

// The texts that the model's error messages quote, declared apart from the renderer, which writes
// them too: numbers as every text form writes them, and expressions as str writes them. They sit
// in the model, below everything that lays out model objects (src/print), so that the model words
// its messages without depending on anything above it.

// Shortest round-trip digits, positional, no exponent, no ".0": 2, 0.5, 1000000000000000000000,
// 0.0000001, -0, inf, -inf, NaN.
std::string number_text(Number n);
// The same, appended to `out`; with `without_minus` a leading "-" is left out.
void append_number_text(std::string& out, Number n, bool without_minus = false);

// How messages name a subscripted variable, or any other expression: "a[i, 1]", as str writes it.
std::string subscript_text(const Expression& subscript);

}  // namespace vn
