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
      m, "Replace the expression node with the result of calling the replacer.");
}

}  // namespace vn::bind
