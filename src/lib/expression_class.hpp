#pragma once

#include "lib/py/type.hpp"
#include "model/expression/expression.hpp"

namespace vn::bind {

// Which arithmetic operators a class implements: decision variables have no / and %.
enum class Arithmetic { Full, WithoutDivision };

// The table shared by every expression class: its value, str and repr, and the arithmetic
// operators. Each class adds its getters and methods.
py::ClassDef expression_class(const char* name, Arithmetic arithmetic = Arithmetic::Full);

// `set_latex(latex=None)`, on the classes whose node carries LaTeX (expressions or conditions).
template <class T = Expression>
PyMethodDef set_latex_method();

// The `latex` and `description` arguments of the constructors that take both, read from the
// argument at `first` and the one after it.
struct LatexAndDescription {
  OptText latex;
  OptText description;
};
LatexAndDescription latex_and_description(const py::Args& args, size_t first);

// `terms` of the commutative operators (AddOp, MulOp, MinOp, MaxOp).
PyGetSetDef terms_getter();

}  // namespace vn::bind
