/*
 * Provides the shape getter and the len_at method that expression classes holding arrays can
 * attach. shape builds one ArrayLength node per axis, from 0 to ndim minus 1, with no LaTeX or
 * description. len_at converts the axis argument, then reads the optional latex and description
 * keywords, and builds the length through len_at.
 */
#include "lib/operand_members.hpp"
#include "lib/expression_class.hpp"

#include "lib/expression_object.hpp"
#include "lib/py/convert.hpp"
#include "model/expression/operand/array_length.hpp"

namespace vn::bind {

namespace {

// An expression with ndim 0 gets an empty tuple. A two-dimensional array gets two nodes, for axes
// 0 and 1.
py::Ref shape(const Expression& e) {
  return py::tuple_of(ndim(e),
                      [&](size_t axis) { return wrap(make_array_length(e, axis, {}, {})); });
}

const py::Signature kLenAt("len_at", {{"axis"},
                                      py::keyword_only("latex", "None"),
                                      py::keyword_only("description", "None")});

py::Ref len_at_of(PyObject* self, const py::Args& args) {
  uint64_t axis = py::convert_argument("axis", [&] { return py::to_count(args[0]); });
  // The keywords are read from argument index 1, the slot just after axis in kLenAt.
  auto [latex, description] = latex_and_description(args, 1);
  return wrap(
      len_at(py::value_of<Expression>(self), axis, std::move(latex), std::move(description)));
}

}  // namespace

PyGetSetDef shape_getter() {
  return py::getter<Expression, &shape>("shape", "One ArrayLength per axis.");
}

PyMethodDef len_at_method() {
  return py::method<&len_at_of, kLenAt>(
      "The length of the array along `axis`.\n"
      "\n"
      "Args:\n"
      "    axis: The axis, from 0.\n"
      "    latex: How the length is written in LaTeX.\n"
      "    description: Free text for people reading the model.\n"
      "\n"
      "Returns:\n"
      "    ArrayLength: The length.\n"
      "\n"
      "Raises:\n"
      "    ModelingError: `axis` is not an axis of the array.\n"
      "\n"
      "Example:\n"
      "    >>> str(vn.Placeholder(\"c\", ndim=2).len_at(1))\n"
      "    'len(c, 1)'");
}

}  // namespace vn::bind
