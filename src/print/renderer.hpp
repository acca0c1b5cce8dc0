#pragma once

#include <string>

#include "model/expression/expression.hpp"

namespace vn {

enum class RenderMode { Str, Repr, Latex };

// The root is written with its own key on the context, so it is never parenthesised itself.
std::string render_root(const Expression& root, RenderMode mode);
std::string render_root(const Condition& root, RenderMode mode);
// The expression written as a child of itself: a power or modulo comes out bracketed.
std::string render_standalone(const Expression& e, RenderMode mode);

// "[S..E)" in Str, "(S, E)" in Repr.
std::string range_text(const Range& range, RenderMode mode);

}  // namespace vn
