/*
 * Defines the Python classes for conditions: six comparisons and three logical operators. Each is
 * built by condition_class, which gives it the same features: str and repr from the text renderer,
 * &, | and ^ slots that combine two conditions into a logical one, pickling, LaTeX methods, and a
 * truth-value slot that always raises. comparison_class adds left and right getters, and
 * logical_class adds a terms getter. None of these classes has a constructor.
 */
#include "lib/class_registry.hpp"
#include "lib/conversion_to_model.hpp"
#include "lib/expression_class.hpp"
#include "lib/expression_object.hpp"
#include "lib/pickling.hpp"
#include "lib/py/convert.hpp"
#include "lib/record_fields.hpp"
#include "model/expression/operator/logical_op/logical_op.hpp"
#include "model/text/renderer.hpp"

namespace vn::bind {

namespace {

// a & b, a | b, a ^ b: both must be conditions.
template <LogicalKind Kind>
PyObject* logical_operator(PyObject* a, PyObject* b) {
  // Both operands are converted, left first, before anything is built. The slot is called with the
  // operands in written order, so both `(p >= 1) & 3` and `3 & (p >= 1)` reach to_condition with
  // the 3 and fail with TypeError.
  return py::guard([&] {
    Condition left = to_condition(a);
    Condition right = to_condition(b);
    // The kind comes from the template argument, so one body serves all three slots.
    return wrap(make_logical(Kind, std::move(left), std::move(right)));
  });
}

// A condition has no truth value: Python would take one silently where a user writes the
// chained `0 <= x <= u` (keeping only `x <= u`), `if x == y:` or `c in [d]`.
int no_truth_value(PyObject*) {
  // The lambda's only statement is the raise, so every truth test of a condition fails. This
  // covers `if c:`, `not c`, and Python's `and` and `or` between conditions.
  return py::guard_status([]() -> int {
    py::raise(PyExc_TypeError,
              "a condition has no truth value: a chained comparison such as `0 <= x <= u` would "
              "keep only its last part, so write two constraints, `0 <= x` and `x <= u`; combine "
              "conditions with &, | and ^");
  });
}

// str and repr differ only in the render mode passed to render_root.
py::Ref text(const Condition& c) { return py::from_text(render_root(c, RenderMode::Str)); }
py::Ref representation(const Condition& c) {
  return py::from_text(render_root(c, RenderMode::Repr));
}

py::Ref terms(const Condition& c) {
  // as<LogicalOp>() is called without a check. This is correct only because logical_class is the
  // only helper that registers this getter.
  const std::vector<Condition>& items = c.as<LogicalOp>().terms;
  // Builds a new list of items.size() entries, with term i wrapped at index i. For example, (p >=
  // 1) & (p <= 3) gives a list of two.
  return py::list_of(items.size(), [&](size_t i) { return wrap(items[i]); });
}

// Conditions have no truth value of their own and compare by identity.
py::ClassDef condition_class(const char* name, const char* doc, std::vector<PyGetSetDef> getters) {
  py::ClassDef def = py::class_of<Condition>(name);
  def.doc = doc;
  def.getters = std::move(getters);
  def.methods = {set_latex_method<Condition>(), repr_latex_method<Condition, &display_latex>()};
  def.family_methods = model_pickling<Condition>();
  // str and repr go through unary_slot, which receives the Condition value. The &, | and ^ entries
  // point straight at logical_operator, which already has the PyObject* binary signature of a
  // number slot.
  def.slots = {
      py::unary_slot<Condition, &text>(Py_tp_str),
      py::unary_slot<Condition, &representation>(Py_tp_repr),
      {Py_nb_and, reinterpret_cast<void*>(&logical_operator<LogicalKind::And>)},
      {Py_nb_or, reinterpret_cast<void*>(&logical_operator<LogicalKind::Or>)},
      {Py_nb_xor, reinterpret_cast<void*>(&logical_operator<LogicalKind::Xor>)},
      {Py_nb_bool, reinterpret_cast<void*>(&no_truth_value)},
  };
  return def;
}

py::ClassDef comparison_class(const char* name, const char* doc) {
  // Both getters read ComparisonOp fields, so this helper is used for the six comparison classes
  // only.
  return condition_class(
      name, doc,
      {field_getter<&ComparisonOp::left>("left", "The left side, an expression."),
       field_getter<&ComparisonOp::right>("right", "The right side, an expression.")});
}

py::ClassDef logical_class(const char* name, const char* doc) {
  // Logical classes expose their operands as one terms list instead of left and right.
  return condition_class(
      name, doc, {py::getter<Condition, &terms>("terms", "A list of the conditions combined.")});
}

}  // namespace

// Each define_ function supplies only a name and a doc. The class list in class_registry ties
// and_op to AndOp through define_and_op.
py::ClassDef define_and_op() {
  return logical_class("AndOp",
                       "Both conditions; built by `&`.\n"
                       "\n"
                       "There is no constructor: the operator or function builds it.\n"
                       "\n"
                       "Example:\n"
                       "    >>> p = vn.Placeholder(\"p\")\n"
                       "    >>> c = (p >= 1) & (p <= 3)\n"
                       "    >>> str(c), len(c.terms)\n"
                       "    ('p >= 1 and p <= 3', 2)");
}
py::ClassDef define_or_op() {
  return logical_class("OrOp",
                       "Either condition; built by `|`.\n"
                       "\n"
                       "There is no constructor: the operator or function builds it.\n"
                       "\n"
                       "Example:\n"
                       "    >>> p = vn.Placeholder(\"p\")\n"
                       "    >>> str((p < 1) | (p > 2))\n"
                       "    'p < 1 or p > 2'");
}
py::ClassDef define_xor_op() {
  return logical_class("XorOp",
                       "Exactly one of two conditions; built by `^`.\n"
                       "\n"
                       "There is no constructor: the operator or function builds it.\n"
                       "\n"
                       "Example:\n"
                       "    >>> p = vn.Placeholder(\"p\")\n"
                       "    >>> str((p < 1) ^ (p > 2))\n"
                       "    'p < 1 xor p > 2'");
}
py::ClassDef define_equal_op() {
  return comparison_class("EqualOp",
                          "left == right\n"
                          "\n"
                          "There is no constructor: the operator or function builds it.\n"
                          "\n"
                          "Example:\n"
                          "    >>> p = vn.Placeholder(\"p\")\n"
                          "    >>> c = p == 1\n"
                          "    >>> type(c).__name__, str(c.left), str(c.right)\n"
                          "    ('EqualOp', 'p', '1')");
}
py::ClassDef define_not_equal_op() {
  return comparison_class("NotEqualOp",
                          "left != right\n"
                          "\n"
                          "There is no constructor: the operator or function builds it.\n"
                          "\n"
                          "Example:\n"
                          "    >>> p = vn.Placeholder(\"p\")\n"
                          "    >>> type(p != 1).__name__\n"
                          "    'NotEqualOp'");
}
py::ClassDef define_less_than_op() {
  return comparison_class("LessThanOp",
                          "left < right\n"
                          "\n"
                          "There is no constructor: the operator or function builds it.\n"
                          "\n"
                          "Example:\n"
                          "    >>> p = vn.Placeholder(\"p\")\n"
                          "    >>> type(p < 1).__name__\n"
                          "    'LessThanOp'");
}
py::ClassDef define_less_than_equal_op() {
  return comparison_class("LessThanEqualOp",
                          "left <= right\n"
                          "\n"
                          "There is no constructor: the operator or function builds it.\n"
                          "\n"
                          "Example:\n"
                          "    >>> p = vn.Placeholder(\"p\")\n"
                          "    >>> type(p <= 1).__name__\n"
                          "    'LessThanEqualOp'");
}
py::ClassDef define_greater_than_op() {
  return comparison_class("GreaterThanOp",
                          "left > right\n"
                          "\n"
                          "There is no constructor: the operator or function builds it.\n"
                          "\n"
                          "Example:\n"
                          "    >>> p = vn.Placeholder(\"p\")\n"
                          "    >>> type(p > 1).__name__\n"
                          "    'GreaterThanOp'");
}
py::ClassDef define_greater_than_equal_op() {
  return comparison_class("GreaterThanEqualOp",
                          "left >= right\n"
                          "\n"
                          "There is no constructor: the operator or function builds it.\n"
                          "\n"
                          "Example:\n"
                          "    >>> p = vn.Placeholder(\"p\")\n"
                          "    >>> type(p >= 1).__name__\n"
                          "    'GreaterThanEqualOp'");
}

}  // namespace vn::bind
