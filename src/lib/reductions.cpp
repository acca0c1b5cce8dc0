/*
 * Provides the sum and prod module functions and the SumOp and ProdOp classes. reduction converts
 * the index with to_indices, then the operand, each inside convert_argument with its argument
 * name, and builds the node with make_reduction. to_indices accepts one item or a sequence of them
 * and, when neither shape fits, raises a TypeError that gives the reason for each shape. Both
 * classes come from reduction_class and differ only in name and doc.
 */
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

// One index item, or why the object is not one (for the index message).
std::optional<ReductionIndex> index_item(PyObject* object, std::string& why, const char* indent) {
  // A bare Element carries an empty Condition, which the condition getter reads as None.
  if (is_instance(object, ClassId::Element)) {
    return ReductionIndex{py::value_of<Expression>(object), Condition()};
  }
  // The checks run in order (tuple, two items, Element first, condition second), and the first
  // that fails gives the reason.
  std::string conditional;
  if (!PyTuple_Check(object)) {
    conditional = std::string("'") + py::type_name(object) + "' object is not a tuple";
  } else if (PyTuple_GET_SIZE(object) != 2) {
    conditional = "a tuple of " + std::to_string(PyTuple_GET_SIZE(object)) +
                  " items is not a pair of an Element and a condition";
  } else if (!is_instance(PyTuple_GET_ITEM(object, 0), ClassId::Element)) {
    conditional = std::string("its first item, of type '") +
                  py::type_name(PyTuple_GET_ITEM(object, 0)) + "', is not an Element";
  } else if (!is_condition_object(PyTuple_GET_ITEM(object, 1))) {
    conditional = std::string("its second item, of type '") +
                  py::type_name(PyTuple_GET_ITEM(object, 1)) + "', is not a condition";
  } else {
    return ReductionIndex{py::value_of<Expression>(PyTuple_GET_ITEM(object, 0)),
                          py::value_of<Condition>(PyTuple_GET_ITEM(object, 1))};
  }
  // One line per variant; the indent puts the lines of an item inside a sequence deeper than those
  // of a single index. For index 3 the lines read "'int' object cannot be converted to 'Element'"
  // and "'int' object is not a tuple".
  why = std::string("failed to extract enum IndexItem ('Element | ConditionalElement')\n") +
        indent + "- variant Element (IndexItem::Element): '" + py::type_name(object) +
        "' object cannot be converted to 'Element'\n" + indent +
        "- variant ConditionalElement (IndexItem::ConditionalElement): " + conditional;
  return std::nullopt;
}

// A single index item, or a sequence of them; a pair (i, condition) is tried as one item first.
std::vector<ReductionIndex> to_indices(PyObject* index) {
  std::string single_why;
  // A pair is tried as one item before being read as a sequence, so (i, i != 0) is one conditional
  // item; as a sequence its second item, a condition, would fail.
  if (std::optional<ReductionIndex> item = index_item(index, single_why, "  ")) return {*item};
  std::string sequence_why;
  std::vector<ReductionIndex> items;
  // The loop runs only when sequence_problem reports nothing; otherwise its reason stands for the
  // Sequence variant.
  sequence_why = sequence_problem(index, "index items");
  if (sequence_why.empty()) {
    py::Sequence sequence = sequence_items(index, "index items");
    // The first bad item stops the loop and the items before it are dropped; the reason names its
    // position, as in "item 1: ...".
    for (Py_ssize_t k = 0; k < sequence.size(); ++k) {
      std::string why;
      std::optional<ReductionIndex> item = index_item(sequence[k], why, "    ");
      if (!item) {
        sequence_why = "item " + std::to_string(k) + ": " + why;
        break;
      }
      items.push_back(*item);
    }
    // An empty sequence gets here with no reason and returns an empty vector.
    if (sequence_why.empty()) return items;
  }
  // The reasons follow the shapes tried; the last line shows the form nearly every index takes.
  py::raise(PyExc_TypeError,
            "failed to extract enum Index ('Single | Sequence')\n"
            "- variant Single (Index::Single): " +
                single_why + "\n- variant Sequence (Index::Sequence): " + sequence_why +
                "\nthe usual index is an Element: vn.sum(i, ...) with i = vn.Element(\"i\", "
                "belong_to=n)");
}

// One instantiation per kind, so each function gets its own thunk; args holds index then operand,
// in kSum's and kProd's order.
template <ReductionKind Kind>
py::Ref reduction(const py::Args& args) {
  // The index is converted first, so a bad index is reported even when the operand is bad too.
  std::vector<ReductionIndex> indices =
      py::convert_argument("index", [&] { return to_indices(args[0]); });
  Expression operand = py::convert_argument("operand", [&] { return to_expression(args[1]); });
  return wrap(make_reduction(Kind, indices, std::move(operand)));
}

// The parameter names here are the keyword names Python callers use, and their order fixes the
// positions in args.
const py::Signature kSum("sum", {{"index"}, {"operand"}});
const py::Signature kProd("prod", {{"index"}, {"operand"}});

py::ClassDef reduction_class(const char* name, const char* doc) {
  py::ClassDef def = expression_class(name);
  def.doc = doc;
  // Assigning replaces any getters that expression_class set; each reads one field of the
  // ReductionOp node.
  def.getters = {
      field_getter<&ReductionOp::index>("index", "The Element the reduction runs over."),
      field_getter<&ReductionOp::condition>("condition",
                                            "The condition the index must meet, or None."),
      field_getter<&ReductionOp::operand>("operand", "The expression reduced."),
  };
  // Likewise the class's methods become only the set_latex method, beside any family methods.
  def.methods = {set_latex_method()};
  return def;
}

}  // namespace

// The text signature from kSum is put before this prose in the function's __doc__.
py::Ref make_sum(PyObject* m) {
  return py::function<&reduction<ReductionKind::Sum>, kSum>(
      m,
      "The sum of an expression over an index.\n"
      "\n"
      "Args:\n"
      "    index: An Element; a pair (Element, condition), which skips the values where the\n"
      "        condition is false; or a list of those, the first outermost.\n"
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

// Identical to make_sum but for ReductionKind::Prod and kProd.
py::Ref make_prod(PyObject* m) {
  return py::function<&reduction<ReductionKind::Prod>, kProd>(
      m,
      "The product of an expression over an index.\n"
      "\n"
      "Args:\n"
      "    index: An Element; a pair (Element, condition), which skips the values where the\n"
      "        condition is false; or a list of those, the first outermost.\n"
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
  return reduction_class("SumOp",
                         "A sum over an index; built by sum().\n"
                         "\n"
                         "There is no constructor: the operator or function builds it.\n"
                         "\n"
                         "Example:\n"
                         "    >>> p = vn.Placeholder(\"p\")\n"
                         "    >>> i = vn.Element(\"i\", belong_to=3)\n"
                         "    >>> s = vn.sum(i, p)\n"
                         "    >>> str(s), str(s.index), s.condition\n"
                         "    ('sum(i in [0..3), p)', 'i', None)");
}
py::ClassDef define_prod_op() {
  return reduction_class("ProdOp",
                         "A product over an index; built by prod().\n"
                         "\n"
                         "There is no constructor: the operator or function builds it.\n"
                         "\n"
                         "Example:\n"
                         "    >>> p = vn.Placeholder(\"p\")\n"
                         "    >>> i = vn.Element(\"i\", belong_to=3)\n"
                         "    >>> str(vn.prod((i, i > 0), p))\n"
                         "    'prod(i in [0..3) s.t. i > 0, p)'");
}

}  // namespace vn::bind
