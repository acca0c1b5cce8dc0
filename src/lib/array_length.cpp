/*
 * Binds the ArrayLength expression class to Python. construct reads an array operand and an axis,
 * then the optional latex and description keywords, and passes them to make_array_length.
 * define_array_length builds the class definition from its doc, its constructor, read-only getters
 * and a set_latex method. to_array accepts an object only when it is a Placeholder, Element or
 * Subscript and array_target_problem finds nothing wrong with it.
 */
#include "model/expression/operand/array_length.hpp"

#include "lib/class_registry.hpp"
#include "lib/expression_class.hpp"
#include "lib/expression_object.hpp"
#include "lib/py/convert.hpp"
#include "lib/record_fields.hpp"

namespace vn::bind {

namespace {

// The constructor's parameters in order: array and axis are positional, then latex and description
// are keyword-only with a default of None. construct reads them by index 0, 1 and from 2 on, so
// the order here and the order there must agree.
const py::Signature kConstructor("ArrayLength", {{"array"},
                                                 {"axis"},
                                                 py::keyword_only("latex", "None"),
                                                 py::keyword_only("description", "None")});

// A Placeholder, Element or Subscript that can be measured; anything else, including one of
// those that cannot, is an unsupported type here (len_at gives the specific messages).
Expression to_array(PyObject* object) {
  // Each accepted class is tried in turn. An object of any other class fails all three checks and
  // reaches the raise.
  for (ClassId id : {ClassId::Placeholder, ClassId::Element, ClassId::Subscript}) {
    if (is_instance(object, id)) {
      const Expression& array = py::value_of<Expression>(object);
      // An object of an accepted class that array_target_problem rejects is not returned either.
      // It falls through to the same TypeError.
      if (array_target_problem(array).empty()) return array;
    }
  }
  py::raise(PyExc_TypeError, "unsupported type");
}

py::Ref construct(PyTypeObject*, const py::Args& args) {
  // convert_argument is given the parameter name together with each conversion. array is converted
  // before axis.
  Expression array = py::convert_argument("array", [&] { return to_array(args[0]); });
  // to_count gives an unsigned 64-bit axis. Whether that axis exists on the array is not checked
  // here; the class doc says make_array_length raises ModelingError for a bad axis.
  uint64_t axis = py::convert_argument("axis", [&] { return py::to_count(args[1]); });
  // latex and description start at argument index 2, right after array and axis.
  auto [latex, description] = latex_and_description(args, 2);
  return wrap(make_array_length(std::move(array), axis, std::move(latex), std::move(description)));
}

}  // namespace

py::ClassDef define_array_length() {
  py::ClassDef def = expression_class("ArrayLength");
  def.doc =
      "The length of an array (a Placeholder, Element or Subscript) along one axis.\n"
      "\n"
      "The usual way to build one is `array.len_at(axis)`.\n"
      "\n"
      "Args:\n"
      "    array: A Placeholder, Element or Subscript of at least `axis` + 1 dimensions.\n"
      "    axis: The axis, from 0.\n"
      "    latex: How the length is written in LaTeX.\n"
      "    description: Free text for people reading the model.\n"
      "\n"
      "Raises:\n"
      "    ModelingError: `axis` is not an axis of `array`.\n"
      "\n"
      "Example:\n"
      "    >>> c = vn.Placeholder(\"c\", ndim=2)\n"
      "    >>> str(vn.ArrayLength(c, 1))\n"
      "    'len(c, 1)'";
  def.signature = &kConstructor;
  def.constructor = py::constructor<&construct, kConstructor>();
  // The getters read fields of the ArrayLength value directly. latex has no getter in this list
  // and is changed only through set_latex_method.
  def.getters = {
      field_getter<&ArrayLength::array>("array",
                                        "The array measured: a Placeholder, Element or Subscript."),
      field_getter<&ArrayLength::axis>("axis", "The axis measured, from 0."),
      field_getter<&ArrayLength::description>("description", "The description given, or None."),
  };
  def.methods = {set_latex_method()};
  return def;
}

}  // namespace vn::bind
