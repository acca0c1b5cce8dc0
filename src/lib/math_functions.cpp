/*
 * Binds abs, ceil, floor, log2, log10, ln, min and max as module functions and defines the Python
 * classes of the nodes they build. The six one-operand functions share a template that converts
 * one argument and passes it to make_unary with a compile-time kind. min and max share another
 * template that converts every positional argument and passes the list to make_extremum. The node
 * classes start from expression_class. The one-operand classes add an operand getter, min and max
 * add a terms getter, and every class gets the LaTeX setter. The module initializer registers each
 * function under the __name__ taken from its signature.
 */
#include "model/expression/operator/unary_op/unary_op.hpp"

#include "lib/class_registry.hpp"
#include "lib/conversion_to_model.hpp"
#include "lib/expression_class.hpp"
#include "lib/expression_object.hpp"
#include "lib/module_functions.hpp"
#include "lib/record_fields.hpp"

namespace vn::bind {

namespace {

// Kind is a template argument, so each instantiation is a distinct callback that py::function can
// take as a pointer. A failure converting args[0] is reported against the parameter "operand".
template <UnaryKind Kind>
py::Ref unary(const py::Args& args) {
  Expression operand = py::convert_argument("operand", [&] { return to_expression(args[0]); });
  // The converted operand is moved into the node, so no second copy of the expression is made
  // here.
  return wrap(make_unary(Kind, std::move(operand)));
}

// One template serves both Min and Max. Only the CommutativeKind differs between the two
// instantiations.
template <CommutativeKind Kind>
py::Ref extremum(const py::Args& args) {
  std::vector<Expression> operands;
  // No count check is made here. Whatever number of positional arguments arrives, including none
  // or one, is passed on to make_extremum as it stands.
  for (Py_ssize_t i = 0; i < args.varargs_count(); ++i) {
    // Each operand is converted on its own inside convert_argument. A bad argument anywhere in the
    // list is therefore reported against "operands".
    operands.push_back(
        py::convert_argument("operands", [&] { return to_expression(args.varargs()[i]); }));
  }
  return wrap(make_extremum(Kind, std::move(operands)));
}

// The signatures are namespace-scope constants because py::function and py::method take them as
// template arguments, which needs objects with static storage. The first string is the function's
// Python name, which the module initializer reads back through __name__ to choose the attribute
// name.
const py::Signature kAbs("abs", {{"operand"}});
const py::Signature kCeil("ceil", {{"operand"}});
const py::Signature kFloor("floor", {{"operand"}});
const py::Signature kLog2("log2", {{"operand"}});
const py::Signature kLog10("log10", {{"operand"}});
const py::Signature kLn("ln", {{"operand"}});
// var_positional makes min and max take *operands. extremum reads them through varargs() and
// varargs_count(), not through args[i].
const py::Signature kMin("min", {py::var_positional("operands")});
const py::Signature kMax("max", {py::var_positional("operands")});

// The six one-operand classes differ only in name and doc. The operand getter reads
// UnaryOp::operand directly through field_getter, so it shows the stored child node.
py::ClassDef unary_class(const char* name, const char* doc) {
  py::ClassDef def = expression_class(name);
  def.doc = doc;
  def.getters = {
      field_getter<&UnaryOp::operand>("operand", "The expression the function applies to.")};
  def.methods = {set_latex_method()};
  return def;
}

// min and max expose their operands as terms. The MaxOp example shows max(p, 1) with two terms,
// the number 1 becoming one of them.
py::ClassDef extremum_class(const char* name, const char* doc) {
  py::ClassDef def = expression_class(name);
  def.doc = doc;
  def.getters = {terms_getter()};
  def.methods = {set_latex_method()};
  return def;
}

}  // namespace

// The Python name "abs" comes from kAbs, not from this function's name. Changing the signature's
// name changes the module attribute the function is registered under.
py::Ref make_abs(PyObject* m) {
  return py::function<&unary<UnaryKind::Abs>, kAbs>(
      m,
      "The absolute value of an expression of instance data.\n"
      "\n"
      "Args:\n"
      "    operand: A scalar expression without decision variables, or a number.\n"
      "\n"
      "Returns:\n"
      "    AbsOp: The node, or a NumberLit when `operand` is a number.\n"
      "\n"
      "Raises:\n"
      "    ModelingError: `operand` contains a decision variable or is not a scalar.\n"
      "\n"
      "Example:\n"
      "    >>> str(vn.abs(vn.Placeholder(\"p\")))\n"
      "    '|p|'");
}
// The expected output in the example shows p / 2 printed as p * 2 ** -1. Division reaches ceil
// already rewritten as multiplication by a power.
py::Ref make_ceil(PyObject* m) {
  return py::function<&unary<UnaryKind::Ceil>, kCeil>(
      m,
      "The expression rounded up to an integer.\n"
      "\n"
      "Args:\n"
      "    operand: A scalar expression without decision variables, or a number.\n"
      "\n"
      "Returns:\n"
      "    CeilOp: The node, or a NumberLit when `operand` is a number.\n"
      "\n"
      "Raises:\n"
      "    ModelingError: `operand` contains a decision variable or is not a scalar.\n"
      "\n"
      "Example:\n"
      "    >>> str(vn.ceil(vn.Placeholder(\"p\") / 2))\n"
      "    'ceil(p * 2 ** -1)'");
}
py::Ref make_floor(PyObject* m) {
  return py::function<&unary<UnaryKind::Floor>, kFloor>(
      m,
      "The expression rounded down to an integer.\n"
      "\n"
      "Args:\n"
      "    operand: A scalar expression without decision variables, or a number.\n"
      "\n"
      "Returns:\n"
      "    FloorOp: The node, or a NumberLit when `operand` is a number.\n"
      "\n"
      "Raises:\n"
      "    ModelingError: `operand` contains a decision variable or is not a scalar.\n"
      "\n"
      "Example:\n"
      "    >>> str(vn.floor(vn.Placeholder(\"p\")))\n"
      "    'floor(p)'");
}
// The log docstrings promise only the node, without the NumberLit case that abs, ceil and floor
// mention. The C++ path is the same unary template in all six cases.
py::Ref make_log2(PyObject* m) {
  return py::function<&unary<UnaryKind::Log2>, kLog2>(
      m,
      "The base-2 logarithm of an expression of instance data.\n"
      "\n"
      "Args:\n"
      "    operand: A scalar expression without decision variables, or a number.\n"
      "\n"
      "Returns:\n"
      "    Log2Op: The node.\n"
      "\n"
      "Raises:\n"
      "    ModelingError: `operand` contains a decision variable or is not a scalar.\n"
      "\n"
      "Example:\n"
      "    >>> str(vn.log2(vn.Placeholder(\"p\")))\n"
      "    'log2(p)'");
}
py::Ref make_log10(PyObject* m) {
  return py::function<&unary<UnaryKind::Log10>, kLog10>(
      m,
      "The base-10 logarithm of an expression of instance data.\n"
      "\n"
      "Args:\n"
      "    operand: A scalar expression without decision variables, or a number.\n"
      "\n"
      "Returns:\n"
      "    Log10Op: The node.\n"
      "\n"
      "Raises:\n"
      "    ModelingError: `operand` contains a decision variable or is not a scalar.\n"
      "\n"
      "Example:\n"
      "    >>> str(vn.log10(vn.Placeholder(\"p\")))\n"
      "    'log10(p)'");
}
py::Ref make_ln(PyObject* m) {
  return py::function<&unary<UnaryKind::Ln>, kLn>(
      m,
      "The natural logarithm of an expression of instance data.\n"
      "\n"
      "Args:\n"
      "    operand: A scalar expression without decision variables, or a number.\n"
      "\n"
      "Returns:\n"
      "    LnOp: The node.\n"
      "\n"
      "Raises:\n"
      "    ModelingError: `operand` contains a decision variable or is not a scalar.\n"
      "\n"
      "Example:\n"
      "    >>> str(vn.ln(vn.Placeholder(\"p\")))\n"
      "    'ln(p)'");
}
// min and max differ only in kind, signature and docstring. Both docstrings state two or more
// operands, a count that extremum does not check itself.
py::Ref make_min(PyObject* m) {
  return py::function<&extremum<CommutativeKind::Min>, kMin>(
      m,
      "The least of several expressions of instance data.\n"
      "\n"
      "Args:\n"
      "    *operands: Two or more scalar expressions without decision variables, or\n"
      "        numbers.\n"
      "\n"
      "Returns:\n"
      "    MinOp: The node.\n"
      "\n"
      "Raises:\n"
      "    ModelingError: An operand contains a decision variable or is not a scalar.\n"
      "\n"
      "Example:\n"
      "    >>> str(vn.min(vn.Placeholder(\"a\"), vn.Placeholder(\"b\")))\n"
      "    'min(a, b)'");
}
py::Ref make_max(PyObject* m) {
  return py::function<&extremum<CommutativeKind::Max>, kMax>(
      m,
      "The greatest of several expressions of instance data.\n"
      "\n"
      "Args:\n"
      "    *operands: Two or more scalar expressions without decision variables, or\n"
      "        numbers.\n"
      "\n"
      "Returns:\n"
      "    MaxOp: The node.\n"
      "\n"
      "Raises:\n"
      "    ModelingError: An operand contains a decision variable or is not a scalar.\n"
      "\n"
      "Example:\n"
      "    >>> str(vn.max(vn.Placeholder(\"a\"), vn.Placeholder(\"b\")))\n"
      "    'max(a, b)'");
}

// None of the define functions sets def.constructor. Instances come only from the functions above
// or from operators.
py::ClassDef define_abs_op() {
  return unary_class("AbsOp",
                     "An absolute value; built by abs().\n"
                     "\n"
                     "There is no constructor: the operator or function builds it.\n"
                     "\n"
                     "Example:\n"
                     "    >>> p = vn.Placeholder(\"p\")\n"
                     "    >>> str(vn.abs(p - 1).operand)\n"
                     "    'p - 1'");
}
py::ClassDef define_ceil_op() {
  return unary_class("CeilOp",
                     "The ceiling; built by ceil().\n"
                     "\n"
                     "There is no constructor: the operator or function builds it.\n"
                     "\n"
                     "Example:\n"
                     "    >>> p = vn.Placeholder(\"p\")\n"
                     "    >>> type(vn.ceil(p / 2)).__name__\n"
                     "    'CeilOp'");
}
py::ClassDef define_floor_op() {
  return unary_class("FloorOp",
                     "The floor; built by floor().\n"
                     "\n"
                     "There is no constructor: the operator or function builds it.\n"
                     "\n"
                     "Example:\n"
                     "    >>> p = vn.Placeholder(\"p\")\n"
                     "    >>> type(vn.floor(p / 2)).__name__\n"
                     "    'FloorOp'");
}
// The Log2Op, Log10Op and LnOp examples print the same text as the matching module-function
// docstrings, function name then the operand in parentheses.
py::ClassDef define_log2_op() {
  return unary_class("Log2Op",
                     "The base-2 logarithm; built by log2().\n"
                     "\n"
                     "There is no constructor: the operator or function builds it.\n"
                     "\n"
                     "Example:\n"
                     "    >>> p = vn.Placeholder(\"p\")\n"
                     "    >>> str(vn.log2(p))\n"
                     "    'log2(p)'");
}
py::ClassDef define_log10_op() {
  return unary_class("Log10Op",
                     "The base-10 logarithm; built by log10().\n"
                     "\n"
                     "There is no constructor: the operator or function builds it.\n"
                     "\n"
                     "Example:\n"
                     "    >>> p = vn.Placeholder(\"p\")\n"
                     "    >>> str(vn.log10(p))\n"
                     "    'log10(p)'");
}
py::ClassDef define_ln_op() {
  return unary_class("LnOp",
                     "The natural logarithm; built by ln().\n"
                     "\n"
                     "There is no constructor: the operator or function builds it.\n"
                     "\n"
                     "Example:\n"
                     "    >>> p = vn.Placeholder(\"p\")\n"
                     "    >>> str(vn.ln(p))\n"
                     "    'ln(p)'");
}
// MinOp and MaxOp are built by extremum_class, so they expose terms rather than operand.
py::ClassDef define_min_op() {
  return extremum_class("MinOp",
                        "The least term; built by min().\n"
                        "\n"
                        "There is no constructor: the operator or function builds it.\n"
                        "\n"
                        "Example:\n"
                        "    >>> p = vn.Placeholder(\"p\")\n"
                        "    >>> e = vn.min(p, 1)\n"
                        "    >>> str(e), len(e.terms)\n"
                        "    ('min(p, 1)', 2)");
}
py::ClassDef define_max_op() {
  return extremum_class("MaxOp",
                        "The greatest term; built by max().\n"
                        "\n"
                        "There is no constructor: the operator or function builds it.\n"
                        "\n"
                        "Example:\n"
                        "    >>> p = vn.Placeholder(\"p\")\n"
                        "    >>> e = vn.max(p, 1)\n"
                        "    >>> str(e), len(e.terms)\n"
                        "    ('max(p, 1)', 2)");
}

}  // namespace vn::bind
