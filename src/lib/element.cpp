/*
 * Defines the Python Element class, an index over a set, and the Range class it exposes for
 * interval sets. The Element constructor turns belong_to into either a Range or an array
 * expression. The belong_to getter returns the matching object: a new Range object or a wrapped
 * expression. Range has no constructor of its own. It renders through range_text, and it pickles
 * by wrapping itself in a temporary Element whose belong_to attribute rebuilds it.
 */
#include "model/expression/operand/element.hpp"

#include "lib/class_registry.hpp"
#include "lib/conversion_to_model.hpp"
#include "lib/expression_class.hpp"
#include "lib/expression_object.hpp"
#include "lib/operand_members.hpp"
#include "lib/pickling.hpp"
#include "lib/py/convert.hpp"
#include "lib/record_fields.hpp"
#include "model/text/renderer.hpp"

namespace vn::bind {

namespace {

// The start of every range given only an end.
Expression zero() { return number_lit(Number(int64_t{0})); }

// What an element ranges over, tried in order: an integer n as [0, n), a pair (start, end), a
// scalar expression e as [0, e), then a Placeholder, Element or Subscript array.
BelongTo to_belong_to(PyObject* object) {
  // An integer-like object such as 5 becomes [0, 5). For non-integers PyNumber_Index returns null
  // and leaves an error pending.
  if (PyObject* index = PyNumber_Index(object)) {
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(index, &overflow);
    Py_DECREF(index);
    // A value beyond long long, or a failed read, does not raise here; it falls through to the
    // other forms.
    if (!overflow && !(value == -1 && PyErr_Occurred())) {
      return make_range(zero(), number_lit(Number(static_cast<int64_t>(value))));
    }
  }
  // Deals with any error pending from the integer attempt before the other forms are tried.
  clear_unless_interrupted();
  // Only a tuple of exactly two items is read as (start, end): (1, n) gives [1, n). The end is
  // converted only when the start succeeded, and a pair failing either conversion falls through.
  if (PyTuple_Check(object) && PyTuple_GET_SIZE(object) == 2) {
    std::optional<Expression> start = try_expression(PyTuple_GET_ITEM(object, 0));
    std::optional<Expression> end =
        start ? try_expression(PyTuple_GET_ITEM(object, 1)) : std::nullopt;
    if (start && end) return make_range(std::move(*start), std::move(*end));
  }
  // A scalar expression such as a dimensionless Placeholder n gives [0, n).
  if (std::optional<Expression> end = try_expression(object)) return make_range(zero(), *end);
  // Array forms are kept as the expression itself rather than turned into a range.
  for (ClassId id : {ClassId::Placeholder, ClassId::Element, ClassId::Subscript}) {
    if (is_instance(object, id)) return py::value_of<Expression>(object);  // ndim >= 1 here
  }
  // Every form failed, so the set cannot be built.
  py::raise(PyExc_TypeError, "failed to convert into a set");
}

const py::Signature kConstructor("Element", {{"name"},
                                             {"belong_to"},
                                             py::keyword_only("latex", "None"),
                                             py::keyword_only("description", "None")});

py::Ref construct(PyTypeObject*, const py::Args& args) {
  auto name = py::convert_argument("name", [&] { return py::to_text(args[0]); });
  // latex and description occupy slots 2 and 3, after name and belong_to. They are converted
  // before belong_to, so their errors are reported first.
  auto [latex, description] = latex_and_description(args, 2);
  BelongTo belong_to = to_belong_to(args[1]);
  return wrap(make_element(std::move(name), std::move(belong_to), std::move(latex),
                           std::move(description)));
}

const Element& record(const Expression& e) { return e.as<Element>(); }

py::Ref belong_to(const Expression& e) {
  // belong_to is a variant. Each read of a Range builds a new Range object, while the array case
  // is wrapped back as an expression.
  if (const Range* range = std::get_if<Range>(&record(e).belong_to)) {
    return py::new_object(class_type(ClassId::Range), *range);
  }
  return wrap(std::get<Expression>(record(e).belong_to));
}

py::Ref range_str(const Range& range) { return py::from_text(range_text(range, RenderMode::Str)); }
py::Ref range_repr(const Range& range) {
  return py::from_text(range_text(range, RenderMode::Repr));
}

// A range is pickled as the set of an element over it, and read back from there.
py::Ref reduce_range(PyObject* self, const py::Args&) {
  // The Element only carries the range. On unpickling, only its belong_to attribute is read, which
  // yields a Range equal to self.
  Expression element = make_expression<Element>(BelongTo(py::value_of<Range>(self)), "range", 0,
                                                OptText{}, OptText{});
  // The reduction names the attribute to fetch from the wrapped Element on load.
  return attribute_reduction(wrap(std::move(element)), "belong_to");
}

}  // namespace

py::ClassDef define_element() {
  py::ClassDef def = expression_class("Element");
  def.doc =
      "An index that ranges over a set: an interval [start, end) or the entries of an\n"
      "array.\n"
      "\n"
      "Args:\n"
      "    name: The name of the index.\n"
      "    belong_to: The set: a scalar expression or number `n` for 0, ..., n - 1; a pair\n"
      "        `(start, end)` for start, ..., end - 1; or a Placeholder, Element or\n"
      "        Subscript of one or more dimensions for its entries (its rows, when it has\n"
      "        several).\n"
      "    latex: How the index is written in LaTeX; the name when None.\n"
      "    description: Free text for people reading the model.\n"
      "\n"
      "Raises:\n"
      "    TypeError: `belong_to` has none of these forms.\n"
      "    ValueError: Both ends are numbers and the range is empty.\n"
      "    ModelingError: An end contains a decision variable.\n"
      "\n"
      "Example:\n"
      "    >>> n = vn.Placeholder(\"n\")\n"
      "    >>> i = vn.Element(\"i\", belong_to=n)\n"
      "    >>> j = vn.Element(\"j\", belong_to=(1, n))\n"
      "    >>> str(i.belong_to), str(j.belong_to)\n"
      "    ('[0..n)', '[1..n)')";
  def.signature = &kConstructor;
  // The constructor and the stored signature use the same kConstructor, so argument slots agree.
  def.constructor = py::constructor<&construct, kConstructor>();
  def.getters = {
      field_getter<&Element::name>("name", "The name of the element."),
      field_getter<&Element::ndim>(
          "ndim", "The number of dimensions of each value it takes; 0 over a range."),
      py::getter<Expression, &belong_to>("belong_to", "The set: a Range, or an array."),
      field_getter<&Element::description>("description", "The description given, or None."),
      shape_getter(),
  };
  // Element gets len_at and set_latex but not the arithmetic-free variant; its arithmetic comes
  // from the default of expression_class.
  def.methods = {len_at_method(), set_latex_method()};
  // Subscripting an Element uses the general array slot rather than the decision-variable one.
  def.slots.push_back(array_subscript_slot());
  return def;
}

py::ClassDef define_range() {
  py::ClassDef def = py::class_of<Range>("Range");
  def.doc =
      "The half-open interval [start, end) an Element ranges over. There is no constructor:\n"
      "an Element given an integer, a pair or a scalar expression makes one.\n"
      "\n"
      "Example:\n"
      "    >>> n = vn.Placeholder(\"n\")\n"
      "    >>> r = vn.Element(\"i\", belong_to=(1, n)).belong_to\n"
      "    >>> str(r), str(r.start), str(r.end)\n"
      "    ('[1..n)', '1', 'n')";
  def.getters = {
      field_getter<&Range::start>("start", "The first value, an expression."),
      field_getter<&Range::end>("end", "The end, an expression: the range stops before it."),
  };
  // The copying methods come first, and the reduce method is appended after them.
  def.family_methods = value_copying<Range>();
  def.family_methods.push_back(reduce_method<&reduce_range>());
  // str and repr differ only in the render mode passed to range_text; str gives '[1..n)' for (1,
  // n).
  def.slots = {
      py::unary_slot<Range, &range_str>(Py_tp_str),
      py::unary_slot<Range, &range_repr>(Py_tp_repr),
  };
  return def;
}

}  // namespace vn::bind
