#pragma once

#include <string>
#include <string_view>

namespace vn {

// Text set inside "\text{...}": the characters that LaTeX reads as commands there (_ & % # $ {
// } ~ ^ \) are written in the forms that print them, so that a name such as one_hot renders.
void append_text_escaped(std::string& out, std::string_view text);

// A symbol's name inside a formula. A plain identifier (letters and digits, with at most one
// underscore between two of them: x, x_1) is written as it is, so that x_1 reads as x with the
// subscript 1. Any other name would break the formula (a second subscript, a % that comments out
// the rest) and is written as upright text, escaped.
void append_math_name(std::string& out, std::string_view name);

}  // namespace vn
