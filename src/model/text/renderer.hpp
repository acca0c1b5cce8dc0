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

// The LaTeX of a node: its own user LaTeX when it has one, else the generated form of the two
// above.
std::string latex_root(const Expression& root);
std::string latex_root(const Condition& root);
std::string latex_standalone(const Expression& e);

// What `_repr_latex_` returns: "$$\displaystyle " + the LaTeX + "$$", and a number literal
// bare ("(-3)"), as notebooks show numbers inline.
std::string display_latex(const Expression& e);
std::string display_latex(const Condition& c);

// "[S..E)" in Str, "(S, E)" in Repr.
std::string range_text(const Range& range, RenderMode mode);

}  // namespace vn
