#include "replace/replace.hpp"

#include "lib/conversion_to_model.hpp"
#include "lib/expression_object.hpp"
#include "lib/module_functions.hpp"
#include "lib/py/type.hpp"
#include "lib/replace_callback.hpp"

namespace vn::bind {

namespace {

py::Ref replace_nodes(const py::Args& args) {
  Expression e = py::convert_argument("expr", [&] { return to_expression(args[0]); });
  py::Ref replacer = py::convert_argument("replacer", [&] {
    if (!PyCallable_Check(args[1])) py::raise(PyExc_TypeError, "replacer must be callable");
    return py::Ref::borrow(args[1]);
  });
  ReplaceCallback callback(std::move(replacer));
  return wrap(replace(e, callback));
}

const py::Signature kReplace("replace", {{"expr"}, {"replacer"}});

}  // namespace

py::Ref make_replace(PyObject* m) {
  return py::function<&replace_nodes, kReplace>(
      m,
      "Replace the expression node with the result of calling the replacer.\n"
      "\n"
      "The result is a copy in which `replacer` may exchange any node. The tree is walked\n"
      "from the root. `replacer` is called with each node; what it returns takes\n"
      "the node's place, and when it returns the node unchanged the walk goes on into the\n"
      "node's\n"
      "children.\n"
      "\n"
      "Args:\n"
      "    expr: An expression, a condition, a Constraint, a CustomPenaltyTerm or a\n"
      "        Problem.\n"
      "    replacer: A callable taking a node and returning its replacement.\n"
      "\n"
      "Returns:\n"
      "    The new object, of the kind of `expr`.\n"
      "\n"
      "Raises:\n"
      "    ModelingError: A replacement breaks a modelling rule where it is put.\n"
      "    TypeError: A replacement is no expression where one is needed.\n"
      "\n"
      "Example:\n"
      "    >>> a, b = vn.Placeholder(\"a\"), vn.Placeholder(\"b\")\n"
      "    >>> swap = lambda node: b if vn.is_same(node, a) else node\n"
      "    >>> str(vn.replace(a + 1, swap))\n"
      "    'b + 1'");
}

}  // namespace vn::bind
