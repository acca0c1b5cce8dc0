/*
 * Defines the Python class Placeholder on top of the shared expression class. The constructor
 * reads a name, an optional keyword-only ndim (0 when not given), a LaTeX form and a description.
 * It builds the model placeholder with make_placeholder and wraps it as an expression object. The
 * class adds read-only getters for name, ndim, description and shape, the len_at and set_latex
 * methods, and a subscript slot, so that array placeholders are indexed before they take part in
 * arithmetic.
 */
#include "model/expression/operand/placeholder.hpp"
#include "lib/class_registry.hpp"
#include "lib/expression_class.hpp"
#include "lib/expression_object.hpp"
#include "lib/operand_members.hpp"
#include "lib/py/convert.hpp"
#include "lib/record_fields.hpp"

namespace vn::bind {

namespace {

// The keyword defaults here are the texts shown in the signature; construct works out the real
// values itself from which arguments are null.
const py::Signature kConstructor("Placeholder", {{"name"},
                                                 py::keyword_only("ndim", "0"),
                                                 py::keyword_only("latex", "None"),
                                                 py::keyword_only("description", "None")});

py::Ref construct(PyTypeObject*, const py::Args& args) {
  auto name = py::convert_argument("name", [&] { return py::to_text(args[0]); });
  // An omitted ndim leaves args[1] null and falls back to 0. Any failure of to_count is reported
  // by convert_argument under the name "ndim".
  uint64_t ndim = args[1] ? py::convert_argument("ndim", [&] { return py::to_count(args[1]); }) : 0;
  // latex and description are read from argument index 2 onward, after name and ndim.
  auto [latex, description] = latex_and_description(args, 2);
  return wrap(make_placeholder(std::move(name), ndim, std::move(latex), std::move(description)));
}

}  // namespace

py::ClassDef define_placeholder() {
  py::ClassDef def = expression_class("Placeholder");
  def.doc =
      "A named symbol of fixed dimensionality standing for instance data given at solve\n"
      "time.\n"
      "\n"
      "A scalar placeholder takes part in arithmetic; an array is subscripted first\n"
      "(`c[i]`).\n"
      "\n"
      "Args:\n"
      "    name: The name the data are given under.\n"
      "    ndim: The number of dimensions, 0 for a scalar.\n"
      "    latex: How the symbol is written in LaTeX; the name when None.\n"
      "    description: Free text for people reading the model.\n"
      "\n"
      "Raises:\n"
      "    TypeError: An argument of the wrong type, such as a negative `ndim`.\n"
      "\n"
      "Example:\n"
      "    >>> c = vn.Placeholder(\"c\", ndim=2)\n"
      "    >>> i = vn.Element(\"i\", belong_to=3)\n"
      "    >>> str(c[i, 0] + 1)\n"
      "    'c[i, 0] + 1'";
  def.signature = &kConstructor;
  def.constructor = py::constructor<&construct, kConstructor>();
  def.getters = {
      field_getter<&Placeholder::name>("name", "The name of the placeholder."),
      field_getter<&Placeholder::ndim>(
          "ndim", "The number of dimensions of the data it stands for; 0 for a number."),
      field_getter<&Placeholder::description>("description", "The description given, or None."),
      shape_getter(),
  };
  def.methods = {len_at_method(), set_latex_method()};
  // The subscript slot is appended to the slots that expression_class set up, so those stay in
  // place.
  def.slots.push_back(array_subscript_slot());
  return def;
}

}  // namespace vn::bind
