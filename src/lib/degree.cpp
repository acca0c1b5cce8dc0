/*
 * Exposes four module functions that classify an expression by its degree in the decision
 * variables. They share one template, degree_test, which converts the single expr argument,
 * computes degree_of once and applies a predicate to the result. The four differ only in
 * predicate, signature and docstring. Each make_ function registers one of them on module m.
 */
#include "analysis/degree.hpp"

#include "lib/conversion_to_model.hpp"
#include "lib/module_functions.hpp"
#include "lib/py/convert.hpp"
#include "lib/py/type.hpp"

namespace vn::bind {

namespace {

// Test is a compile-time function pointer, so each predicate gets its own wrapper.
// degree_test<&is_linear> on 2 * x + 3 returns True.
template <bool (*Test)(const Degree&)>
py::Ref degree_test(const py::Args& args) {
  // Numbers are accepted and converted here. A failing conversion is reported against the
  // parameter name expr.
  Expression e = py::convert_argument("expr", [&] { return to_expression(args[0]); });
  return py::from_bool(Test(degree_of(e)));
}

// Only the dynamic flag decides this test; the numeric degree is not read.
bool is_dynamic(const Degree& d) { return d.dynamic; }

// Each signature has the one parameter expr, which degree_test reads as args[0].
const py::Signature kIsLinear("is_linear", {{"expr"}});
const py::Signature kIsQuadratic("is_quadratic", {{"expr"}});
const py::Signature kIsHigherOrder("is_higher_order", {{"expr"}});
const py::Signature kIsDynamicDegree("is_dynamic_degree", {{"expr"}});

}  // namespace

// The docstring's examples follow from the predicates: 5 has degree 0, so is_linear gives False,
// and x * x has degree 2.
py::Ref make_is_linear(PyObject* m) {
  return py::function<&degree_test<&is_linear>, kIsLinear>(
      m,
      "Return true if the given expression is linear.\n"
      "\n"
      "The degree is that in the decision variables. The test reads the tree only, never\n"
      "instance data. An expression without decision variables has\n"
      "degree 0 and is not linear.\n"
      "\n"
      "Args:\n"
      "    expr: An expression or a number.\n"
      "\n"
      "Returns:\n"
      "    bool: True when the degree is exactly 1.\n"
      "\n"
      "Raises:\n"
      "    TypeError: `expr` is not a scalar expression.\n"
      "\n"
      "Example:\n"
      "    >>> x = vn.BinaryVar(\"x\")\n"
      "    >>> vn.is_linear(2 * x + 3), vn.is_linear(x * x), vn.is_linear(5)\n"
      "    (True, False, False)");
}
py::Ref make_is_quadratic(PyObject* m) {
  return py::function<&degree_test<&is_quadratic>, kIsQuadratic>(
      m,
      "Return true if the given expression is quadratic.\n"
      "\n"
      "The degree is that in the decision variables.\n"
      "\n"
      "Args:\n"
      "    expr: An expression or a number.\n"
      "\n"
      "Returns:\n"
      "    bool: True when the degree is exactly 2.\n"
      "\n"
      "Raises:\n"
      "    TypeError: `expr` is not a scalar expression.\n"
      "\n"
      "Example:\n"
      "    >>> x, y = vn.BinaryVar(\"x\"), vn.BinaryVar(\"y\")\n"
      "    >>> vn.is_quadratic(x * y + x), vn.is_quadratic(x)\n"
      "    (True, False)");
}
py::Ref make_is_higher_order(PyObject* m) {
  return py::function<&degree_test<&is_higher_order>, kIsHigherOrder>(
      m,
      "Return true if the degree of the given expression is higher than 2.\n"
      "\n"
      "The degree is that in the decision variables.\n"
      "\n"
      "Args:\n"
      "    expr: An expression or a number.\n"
      "\n"
      "Returns:\n"
      "    bool: True when the degree is known and greater than 2.\n"
      "\n"
      "Raises:\n"
      "    TypeError: `expr` is not a scalar expression.\n"
      "\n"
      "Example:\n"
      "    >>> x, y, z = vn.BinaryVar(\"x\"), vn.BinaryVar(\"y\"), vn.BinaryVar(\"z\")\n"
      "    >>> vn.is_higher_order(x * y * z), vn.is_higher_order(x * y)\n"
      "    (True, False)");
}
// a ** b counts as dynamic because the exponent is not a number literal, while a ** 2 does not.
py::Ref make_is_dynamic_degree(PyObject* m) {
  return py::function<&degree_test<&is_dynamic>, kIsDynamicDegree>(
      m,
      "Return true if degree of the expression is not determined statically.\n"
      "\n"
      "That is, the degree depends on instance data: the case for a power whose exponent is\n"
      "not a number literal, and for a product over a\n"
      "range whose length is not a literal.\n"
      "\n"
      "Args:\n"
      "    expr: An expression or a number.\n"
      "\n"
      "Returns:\n"
      "    bool: True when the degree is known only once the data are given.\n"
      "\n"
      "Raises:\n"
      "    TypeError: `expr` is not a scalar expression.\n"
      "\n"
      "Example:\n"
      "    >>> a, b = vn.Placeholder(\"a\"), vn.Placeholder(\"b\")\n"
      "    >>> vn.is_dynamic_degree(a ** b), vn.is_dynamic_degree(a ** 2)\n"
      "    (True, False)");
}

}  // namespace vn::bind
