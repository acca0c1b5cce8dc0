#pragma once

#include <string>

#include "lib/py/convert.hpp"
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

// `_repr_latex_()`, the LaTeX a notebook displays, as `Latex` writes it: on every expression and
// condition class and on the model objects.
extern const py::Signature kReprLatex;
template <class T, std::string (*Latex)(const T&)>
py::Ref repr_latex(PyObject* self, const py::Args&) {
  return py::from_text(Latex(py::value_of<T>(self)));
}
template <class T, std::string (*Latex)(const T&)>
PyMethodDef repr_latex_method() {
  return py::method<&repr_latex<T, Latex>, kReprLatex>("The LaTeX a notebook displays.");
}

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
