/*
 * Defines the Python classes for the arithmetic expression nodes. AddOp and MulOp expose their
 * terms as a list. PowOp and ModOp expose the two operands of a BinaryOp under names that fit each
 * operator. Every class starts from expression_class, takes its docstring and getters, and gets
 * the LaTeX-setting method.
 */
#include "lib/class_registry.hpp"
#include "lib/expression_class.hpp"
#include "lib/expression_object.hpp"
#include "lib/py/convert.hpp"
#include "lib/record_fields.hpp"

namespace vn::bind {

namespace {

// The callback ignores its index and advances one iterator, so it relies on list_of calling it
// exactly once for each position, in order; each term is wrapped as a Python object.
py::Ref terms(const Expression& e) {
  const CommutativeOp::Terms terms = e.as<CommutativeOp>().terms();
  auto term = terms.begin();
  return py::list_of(terms.size(), [&](size_t) { return wrap(*term++); });
}

// Shared builder: only the name, the docstring and the getters differ between the operator
// classes.
py::ClassDef operator_class(const char* name, const char* doc, std::vector<PyGetSetDef> getters) {
  py::ClassDef def = expression_class(name);
  def.doc = doc;
  def.getters = std::move(getters);
  def.methods = {set_latex_method()};
  return def;
}

}  // namespace

// A single getter used by both AddOp and MulOp, since both are CommutativeOp nodes.
PyGetSetDef terms_getter() {
  return py::getter<Expression, &terms>("terms", "The terms, in order.");
}

py::ClassDef define_add_op() {
  return operator_class("AddOp",
                        "A sum; built by `+`, `-` and unary `-`.\n"
                        "\n"
                        "There is no constructor: the operator or function builds it.\n"
                        "\n"
                        "Example:\n"
                        "    >>> p = vn.Placeholder(\"p\")\n"
                        "    >>> s = 2 * p + 1\n"
                        "    >>> type(s).__name__, [str(t) for t in s.terms]\n"
                        "    ('AddOp', ['2 * p', '1'])",
                        {terms_getter()});
}

py::ClassDef define_mul_op() {
  return operator_class("MulOp",
                        "A product; built by `*`, `/` and unary `-`.\n"
                        "\n"
                        "There is no constructor: the operator or function builds it.\n"
                        "\n"
                        "Example:\n"
                        "    >>> p = vn.Placeholder(\"p\")\n"
                        "    >>> m = 2 * p * p\n"
                        "    >>> type(m).__name__, [str(t) for t in m.terms]\n"
                        "    ('MulOp', ['2', 'p', 'p'])",
                        {terms_getter()});
}

// PowOp is stored as a BinaryOp, so `base` reads its left field and `exponent` its right field.
py::ClassDef define_pow_op() {
  return operator_class(
      "PowOp",
      "A power; built by `**` and `/`.\n"
      "\n"
      "There is no constructor: the operator or function builds it.\n"
      "\n"
      "Example:\n"
      "    >>> p = vn.Placeholder(\"p\")\n"
      "    >>> e = p ** 2\n"
      "    >>> str(e.base), str(e.exponent)\n"
      "    ('p', '2')",
      {field_getter<&BinaryOp::left>("base", "The base, an expression."),
       field_getter<&BinaryOp::right>("exponent", "The exponent, an expression.")});
}

// ModOp reads the same BinaryOp fields as PowOp but keeps the names `left` and `right`.
py::ClassDef define_mod_op() {
  return operator_class("ModOp",
                        "A remainder; built by `%`.\n"
                        "\n"
                        "There is no constructor: the operator or function builds it.\n"
                        "\n"
                        "Example:\n"
                        "    >>> p = vn.Placeholder(\"p\")\n"
                        "    >>> e = p % 3\n"
                        "    >>> str(e.left), str(e.right)\n"
                        "    ('p', '3')",
                        {field_getter<&BinaryOp::left>("left", "The dividend, an expression."),
                         field_getter<&BinaryOp::right>("right", "The divisor, an expression.")});
}

}  // namespace vn::bind
