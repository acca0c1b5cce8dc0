/*
 * Provides the replace module function. replace_nodes converts `expr` to an expression and checks
 * that `replacer` is callable, both before any node is offered. It then wraps the callable in a
 * ReplaceCallback, which decides for each node whether an error is raised or dropped, runs the
 * model's replace with it and wraps the root of the result. An error the callback rethrows leaves
 * replace as an exception, which the function's guard turns back into a Python error.
 */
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
    // Checked here so that a non-callable fails as a bad argument before the replacement starts,
    // not at the first node.
    if (!PyCallable_Check(args[1])) py::raise(PyExc_TypeError, "replacer must be callable");
    return py::Ref::borrow(args[1]);
  });
  // The callback lives on the stack for the whole replacement and holds the callable's reference
  // until replace returns.
  ReplaceCallback callback(std::move(replacer));
  // wrap makes an object of the class of the new root, as the docstring promises.
  return wrap(replace(e, callback));
}

const py::Signature kReplace("replace", {{"expr"}, {"replacer"}});

}  // namespace

py::Ref make_replace(PyObject* m) {
  return py::function<&replace_nodes, kReplace>(
      m,
      "Replace the expression node with the result of calling the replacer.\n"
      "\n"
      "Returns a copy of `expr` in which `replacer` may exchange any node. The nodes are\n"
      "offered from the root down, each as a new object of its class (the condition of a sum\n"
      "or product as a condition object). What `replacer` returns takes the node's place\n"
      "with its whole subtree; a node returned unchanged (equal as is_same tells) is\n"
      "descended into and rebuilt from its children's replacements.\n"
      "\n"
      "An error raised by `replacer`, or an answer that does not convert, is raised at a\n"
      "node that is not descended into: a number, placeholder, element or decision\n"
      "variable, the index of a sum or product, the variable of a subscript, the array of an\n"
      "array length. At every other node (operators, sums and products, subscripts, array\n"
      "lengths, conditions) it is discarded, and the node is descended into as if\n"
      "`replacer` had returned it unchanged. KeyboardInterrupt, SystemExit and the other\n"
      "errors that are no Exception always end the replacement.\n"
      "\n"
      "Args:\n"
      "    expr: An expression or a number. Conditions, constraints, penalty terms and\n"
      "        problems are refused.\n"
      "    replacer: A callable taking a node and returning its replacement.\n"
      "\n"
      "Returns:\n"
      "    The new expression, an object of the class of its root.\n"
      "\n"
      "Raises:\n"
      "    TypeError: `expr` is no expression, `replacer` is not callable, or a replacement\n"
      "        is of a class that cannot stand where it is put.\n"
      "    ModelingError: A replacement breaks a modelling rule where it is put.\n"
      "    Exception: What `replacer` raised at a node that is not descended into.\n"
      "\n"
      "Example:\n"
      "    >>> a, b = vn.Placeholder(\"a\"), vn.Placeholder(\"b\")\n"
      "    >>> swap = lambda node: b if vn.is_same(node, a) else node\n"
      "    >>> str(vn.replace(a + 1, swap))\n"
      "    'b + 1'");
}

}  // namespace vn::bind
