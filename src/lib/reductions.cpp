#include "model/expression/operator/reduction_op/reduction_op.hpp"

#include "lib/class_registry.hpp"
#include "lib/conversion_to_model.hpp"
#include "lib/expression_class.hpp"
#include "lib/expression_object.hpp"
#include "lib/module_functions.hpp"
#include "lib/py/convert.hpp"
#include "lib/record_fields.hpp"

namespace vn::bind {

namespace {

// One index item: an Element, or a pair (Element, condition).
std::optional<ReductionIndex> index_item(PyObject* object) {
  if (is_instance(object, ClassId::Element)) {
    return ReductionIndex{py::value_of<Expression>(object), Condition()};
  }
  if (PyTuple_Check(object) && PyTuple_GET_SIZE(object) == 2 &&
      is_instance(PyTuple_GET_ITEM(object, 0), ClassId::Element) &&
      Py_TYPE(PyTuple_GET_ITEM(object, 1))->tp_dealloc == &py::dealloc_object<Condition>) {
    return ReductionIndex{py::value_of<Expression>(PyTuple_GET_ITEM(object, 0)),
                          py::value_of<Condition>(PyTuple_GET_ITEM(object, 1))};
  }
  return std::nullopt;
}

std::string quoted_type(PyObject* object) { return std::string("'") + py::type_name(object) + "'"; }

// The index items of `index`, one item or a sequence of them, the first outermost. Anything
// else is a TypeError that names the accepted forms and the usual one, in two lines.
std::vector<ReductionIndex> to_indices(PyObject* index, const char* function) {
  if (std::optional<ReductionIndex> item = index_item(index)) return {*item};
  std::string got = quoted_type(index);
  if (sequence_problem(index, "index items").empty()) {
    py::Sequence sequence = sequence_items(index, "index items");
    std::vector<ReductionIndex> items;
    for (Py_ssize_t k = 0; k < sequence.size(); ++k) {
      if (std::optional<ReductionIndex> item = index_item(sequence[k])) {
        items.push_back(*item);
        continue;
      }
      bool pair = PyTuple_Check(index) && sequence.size() == 2 && k == 1;
      got = pair ? "a pair whose second item, of type " + quoted_type(sequence[k]) +
                       ", is not a condition"
                 : "item " + std::to_string(k) + " of type " + quoted_type(sequence[k]);
      break;
    }
    if (items.size() == static_cast<std::size_t>(sequence.size())) return items;
  }
  py::raise(PyExc_TypeError, "argument 'index': got " + got +
                                 "; an index is an Element, a pair (Element, condition) or a "
                                 "list of those,\nas in vn." +
                                 function + "(i, ...) with i = vn.Element(\"i\", belong_to=n)");
}

template <ReductionKind Kind>
py::Ref reduction(const py::Args& args) {
  std::vector<ReductionIndex> indices =
      to_indices(args[0], Kind == ReductionKind::Sum ? "sum" : "prod");
  Expression operand = py::convert_argument("operand", [&] { return to_expression(args[1]); });
  return wrap(make_reduction(Kind, indices, std::move(operand)));
}

const py::Signature kSum("sum", {{"index"}, {"operand"}});
const py::Signature kProd("prod", {{"index"}, {"operand"}});

py::ClassDef reduction_class(const char* name, const char* doc) {
  py::ClassDef def = expression_class(name);
  def.doc = doc;
  def.getters = {
      field_getter<&ReductionOp::index>("index"),
      field_getter<&ReductionOp::condition>("condition"),
      field_getter<&ReductionOp::operand>("operand"),
  };
  def.methods = {set_latex_method()};
  return def;
}

}  // namespace

py::Ref make_sum(PyObject* m) {
  return py::function<&reduction<ReductionKind::Sum>, kSum>(
      m,
      "The sum of an expression over an index.\n"
      "\n"
      "Args:\n"
      "    index: An Element; a pair (Element, condition), which skips the values where the\n"
      "        condition\n"
      "        is false; or a list of those, the first outermost.\n"
      "    operand: A scalar expression or a number.\n"
      "\n"
      "Returns:\n"
      "    SumOp: The sum; one nested SumOp per index item.\n"
      "\n"
      "Raises:\n"
      "    TypeError: `index` has none of the accepted forms.\n"
      "    ModelingError: A condition contains a decision variable, or `operand` is not a\n"
      "        scalar.\n"
      "\n"
      "Example:\n"
      "    >>> n = vn.Placeholder(\"n\")\n"
      "    >>> x = vn.BinaryVar(\"x\", shape=(n,))\n"
      "    >>> i = vn.Element(\"i\", belong_to=n)\n"
      "    >>> str(vn.sum((i, i != 0), x[i]))\n"
      "    'sum(i in [0..n) s.t. i != 0, x[i])'");
}

py::Ref make_prod(PyObject* m) {
  return py::function<&reduction<ReductionKind::Prod>, kProd>(
      m,
      "The product of an expression over an index.\n"
      "\n"
      "Args:\n"
      "    index: An Element; a pair (Element, condition), which skips the values where the\n"
      "        condition\n"
      "        is false; or a list of those, the first outermost.\n"
      "    operand: A scalar expression or a number.\n"
      "\n"
      "Returns:\n"
      "    ProdOp: The product; one nested ProdOp per index item.\n"
      "\n"
      "Raises:\n"
      "    TypeError: `index` has none of the accepted forms.\n"
      "    ModelingError: A condition contains a decision variable, or `operand` is not a\n"
      "        scalar.\n"
      "\n"
      "Example:\n"
      "    >>> p = vn.Placeholder(\"p\", ndim=1)\n"
      "    >>> i = vn.Element(\"i\", belong_to=3)\n"
      "    >>> str(vn.prod(i, p[i]))\n"
      "    'prod(i in [0..3), p[i])'");
}

py::ClassDef define_sum_op() {
  return reduction_class("SumOp", "A sum over an index; built by sum().");
}
py::ClassDef define_prod_op() {
  return reduction_class("ProdOp", "A product over an index; built by prod().");
}

}  // namespace vn::bind
