/*
 * Binds Python's `[]` for Placeholders, Elements, Subscripts and decision variables, and defines
 * the Python classes Subscript and DummyIndexedVar. `subscript_array` turns the index into a list
 * of expressions and builds a Subscript. `subscript_decision_var` also accepts slices; any slice
 * makes a DummyIndexedVar, whose sum() and prod() reduce over fresh dummy indices. A
 * DummyIndexedVar pickles back as the subscription that made it and refuses ordering comparisons,
 * with a note naming what to write instead. The two slot functions hand these handlers to the
 * class definitions, including Subscript's own, so `a[i][j]` chains.
 */
#include "model/expression/operand/subscript.hpp"

#include <algorithm>

#include "lib/class_registry.hpp"
#include "lib/conversion_to_model.hpp"
#include "lib/expression_class.hpp"
#include "lib/expression_object.hpp"
#include "lib/operand_members.hpp"
#include "lib/pickling.hpp"
#include "lib/py/convert.hpp"
#include "lib/record_fields.hpp"
#include "model/error.hpp"
#include "model/expression/operand/array_length.hpp"
#include "model/expression/operand/dummy_indexed_var.hpp"
#include "model/text/message_text.hpp"

namespace vn::bind {

namespace {

// `a[index]` on a Placeholder, Element or Subscript.
PyObject* subscript_array(PyObject* self, PyObject* index) {
  // Every path inside the lambda either returns a wrapped expression or leaves a Python error
  // raised.
  return py::guard([&] {
    const Expression& variable = py::value_of<Expression>(self);
    // A variable with no axes cannot be subscripted; the model's Error is caught here so that
    // Python sees a TypeError prefixed "ModelingError: ".
    if (ndim(variable) == 0) {
      try {
        raise_not_subscriptable(variable);
      } catch (const Error& error) {
        py::raise(PyExc_TypeError, std::string("ModelingError: ") + error.what());
      }
    }
    std::vector<Expression> subscripts;
    // A single expression such as `a[i]` is tried first; otherwise the index must be a sequence,
    // as `a[i, j]` arrives as the tuple (i, j), each item converted by to_expression.
    if (std::optional<Expression> single = try_expression(index)) {
      subscripts.push_back(*single);  // a single subscript is taken as it is
    } else {
      py::Sequence items = sequence_items(index, "subscripts");
      for (Py_ssize_t i = 0; i < items.size(); ++i) {
        subscripts.push_back(to_expression(items[i]));
      }
      // Only the sequence path has a list to check; a single subscript is taken without it.
      check_subscript_list(subscripts);
    }
    // Errors from building the subscript reach Python as IndexError with the same prefix.
    try {
      return wrap(make_subscript(variable, std::move(subscripts)));
    } catch (const Error& error) {
      py::raise(PyExc_IndexError, std::string("ModelingError: ") + error.what());
    }
  });
}

// One item of a decision variable's index: a slice, or a scalar expression.
struct IndexItem {
  py::Ref slice;  // owned: a sequence read through a temporary list may hold the only reference
  // Used only when `slice` is empty.
  Expression expression;
};

// An index that is not a single expression, as items: a slice, or a sequence of slices and
// expressions. Nothing when it is neither.
std::optional<std::vector<IndexItem>> index_items(PyObject* index) {
  // The result starts with one default item, so that a bare slice such as `x[1:3]` fills
  // result[0]; the sequence path clears it first.
  std::vector<IndexItem> result(1);
  if (PySlice_Check(index)) {
    result[0].slice = py::Ref::borrow(index);
    return result;
  }
  // An index that is not an acceptable sequence yields nothing, with no Python error set, and the
  // caller reports it.
  if (!sequence_problem(index, "subscripts").empty()) return std::nullopt;
  std::optional<py::Sequence> items;
  try {
    // If building the sequence raises, that error stays pending; subscript_decision_var clears it
    // before raising its own IndexError.
    items.emplace(index);
  } catch (const py::ErrorAlreadySet&) {
    return std::nullopt;  // the caller reports the index itself
  }
  result.clear();
  for (Py_ssize_t i = 0; i < items->size(); ++i) {
    PyObject* item = (*items)[i];
    if (PySlice_Check(item)) {
      result.push_back({py::Ref::borrow(item), {}});
    } else if (std::optional<Expression> e = try_expression(item)) {
      result.push_back({py::Ref(), *e});
    } else {
      // One item that is neither a slice nor an expression rejects the whole index.
      return std::nullopt;
    }
  }
  return result;
}

// An omitted bound, as the start in `x[:3]`, reads as None and gives nothing; any other value is
// converted, so `x[1:n]` with a Placeholder n has stop n.
std::optional<Expression> slice_part(PyObject* slice, const char* attribute) {
  py::Ref value = py::check(PyObject_GetAttrString(slice, attribute));
  if (value.get() == Py_None) return std::nullopt;
  return to_expression(value.get());
}

// Keeps the items in axis order: each scalar becomes its own part, and each slice becomes a Slice
// whose start, stop and step may each be absent.
DummyIndexedVar dummy_indexed(const Expression& variable, const std::vector<IndexItem>& items) {
  std::vector<IndexPart> parts;
  for (const IndexItem& item : items) {
    if (!item.slice) {
      parts.emplace_back(item.expression);
      continue;
    }
    Slice slice;
    slice.start = slice_part(item.slice.get(), "start");
    slice.stop = slice_part(item.slice.get(), "stop");
    slice.step = slice_part(item.slice.get(), "step");
    parts.emplace_back(std::move(slice));
  }
  return make_dummy_indexed_var(variable, parts);
}

// `x[index]` on a decision variable: slices make a DummyIndexedVar.
PyObject* subscript_decision_var(PyObject* self, PyObject* index) {
  return py::guard([&]() -> py::Ref {
    const Expression& variable = py::value_of<Expression>(self);
    // Only this path checks for a variable with no axes before a plain subscript is built.
    if (std::optional<Expression> single = try_expression(index)) {  // x[i], the common case
      if (ndim(variable) == 0) raise_not_subscriptable(variable);
      return wrap(make_subscript(variable, std::move(*single)));
    }
    std::optional<std::vector<IndexItem>> items = index_items(index);
    if (!items) {
      // Any error left pending by index_items is dropped, so that the IndexError shows the repr of
      // the index instead.
      PyErr_Clear();
      py::Ref text = py::check(PyObject_Repr(index));
      PyErr_Format(PyExc_IndexError, "Invalid index: %U", text.get());
      throw py::ErrorAlreadySet{};
    }
    // One slice anywhere makes the whole result a DummyIndexedVar: in `x[:, 0]` the scalar 0 stays
    // a part of it.
    for (const IndexItem& item : *items) {
      if (item.slice) {
        return py::new_object(class_type(ClassId::DummyIndexedVar),
                              dummy_indexed(variable, *items));
      }
    }
    // All items are scalars, as in `x[i, j]`, so this builds the same Subscript as the sequence
    // path of subscript_array, but model errors are not turned into IndexError here.
    if (ndim(variable) == 0) raise_not_subscriptable(variable);
    std::vector<Expression> subscripts;
    // The expressions are moved out, since the items are not read again.
    for (IndexItem& item : *items) subscripts.push_back(std::move(item.expression));
    check_subscript_list(subscripts);
    return wrap(make_subscript(variable, std::move(subscripts)));
  });
}

const Subscript& record(const Expression& e) { return e.as<Subscript>(); }

// Each call builds a fresh list, wrapping each subscript in order.
py::Ref subscripts(const Expression& e) {
  const ExpressionList& items = record(e).subscripts;
  return py::list_of(items.size(), [&](size_t i) { return wrap(items[i]); });
}

// A subscripted decision variable keeps the remaining axes of the variable's own shape; any
// other array is measured with ArrayLength.
py::Ref shape(const Expression& e) {
  // Example: x with shape (N, M) subscripted as `x[i]` has ndim 1, and its axis 0 reads x's
  // shape[1 + 0], which is M.
  const Subscript& s = record(e);
  return py::tuple_of(s.ndim, [&](size_t axis) {
    return wrap(s.variable.is<DecisionVar>()
                    ? s.variable.as<DecisionVar>().shape[s.subscripts.size() + axis]
                    : make_array_length(e, axis, {}, {}));
  });
}

// Kind picks sum or product; the call takes no arguments, as kSum and kProd declare none.
template <ReductionKind Kind>
py::Ref reduce_slices(PyObject* self, const py::Args&) {
  return wrap(reduce(py::value_of<DummyIndexedVar>(self), Kind));
}

// `x[...]` pickles as the subscription that made it: each slice rebuilt from its dummy element's
// range, which is what the slice stood for.
py::Ref reduce_dummy_indexed(PyObject* self, const py::Args&) {
  const DummyIndexedVar& var = py::value_of<DummyIndexedVar>(self);
  py::Ref index = py::tuple_of(var.subscripts.size(), [&](size_t k) {
    const Expression& item = var.subscripts[k];
    // A subscript that is one of the dummy indices, the same node and not merely an equivalent
    // one, stood for a slice; any other subscript is wrapped as it is.
    for (const Expression& dummy : var.dummy_indices) {
      if (dummy.node() != item.node()) continue;
      const Range& range = std::get<Range>(dummy.as<Element>().belong_to);
      py::Ref start = wrap(range.start);
      py::Ref stop = wrap(range.end);
      // Example: `x[:]` over shape (3,) has a dummy in [0..3), which becomes slice(0, 3); no step
      // is passed, so the rebuilt slice has none.
      return py::check(PySlice_New(start.get(), stop.get(), nullptr));
    }
    return wrap(item);
  });
  return item_reduction(wrap(var.variable), std::move(index));
}

// `x[:, 0]` as written, each slice shown as ":".
std::string slice_text(const DummyIndexedVar& var) {
  // The variable is read as a DecisionVar, since slices are made only by subscript_decision_var.
  std::string text = var.variable.as<DecisionVar>().name + "[";
  for (size_t k = 0; k < var.subscripts.size(); ++k) {
    const Expression& item = var.subscripts[k];
    // Slice positions are found by the same node test as in reduce_dummy_indexed: `x[:, 0]` gives
    // "x[:, " followed by subscript_text of 0 and "]".
    const bool slice = std::ranges::any_of(
        var.dummy_indices, [&](const Expression& dummy) { return dummy.node() == item.node(); });
    text += (k > 0 ? ", " : "") + (slice ? std::string(":") : subscript_text(item));
  }
  return text + "]";
}

// `x[:, 0] <= 1`: a slice compares with nothing. The other operand's mirrored method answers
// first, as the interpreter would ask it next; when it declines, the error is the interpreter's
// own, with a note on what to write instead. == and != stay the identity of any object.
PyObject* compare_slices(PyObject* self, PyObject* other, int op) {
  // NotImplemented for == and != leaves the interpreter to fall back to identity.
  if (op == Py_EQ || op == Py_NE) Py_RETURN_NOTIMPLEMENTED;
  // Both tables are indexed by op, in the order Py_LT, Py_LE, Py_EQ, Py_NE, Py_GT, Py_GE: `a < b`
  // asks b with Py_GT, and kOperator gives the symbol "<".
  static constexpr int kMirrored[] = {Py_GT, Py_GE, Py_EQ, Py_NE, Py_LT, Py_LE};
  static constexpr const char* kOperator[] = {"<", "<=", "==", "!=", ">", ">="};
  // Asking only another type keeps this function from calling itself with its operands swapped.
  if (richcmpfunc mirrored = Py_TYPE(other)->tp_richcompare;
      mirrored && Py_TYPE(other) != Py_TYPE(self)) {
    // A null answer, meaning the mirrored method raised, is passed on unchanged, as is any real
    // result.
    PyObject* answer = mirrored(other, self, kMirrored[op]);
    if (answer != Py_NotImplemented) return answer;
    // The slot returned a new reference to NotImplemented, released here.
    Py_DECREF(answer);
  }
  return py::guard([&]() -> py::Ref {
    const std::string slice = slice_text(py::value_of<DummyIndexedVar>(self));
    // The message takes the interpreter's form; %.100s cuts each type name to at most 100
    // characters.
    PyErr_Format(PyExc_TypeError, "'%s' not supported between instances of '%.100s' and '%.100s'",
                 kOperator[op], Py_TYPE(self)->tp_name, Py_TYPE(other)->tp_name);
    // For `x[:, 0] <= 1` the note suggests "x[:, 0].sum() <= ...".
    py::add_note(std::string("A slice stands for a whole axis: compare its sum, ") + slice +
                 ".sum() " + kOperator[op] +
                 " ..., or one entry, with an element in place of "
                 "each \":\".");
    throw py::ErrorAlreadySet{};
  });
}

const py::Signature kSum("sum", {});
const py::Signature kProd("prod", {});

}  // namespace

// Python calls this slot's function for `obj[index]` on a type that carries it.
PyType_Slot array_subscript_slot() {
  return {Py_mp_subscript, reinterpret_cast<void*>(&subscript_array)};
}

PyType_Slot decision_var_subscript_slot() {
  return {Py_mp_subscript, reinterpret_cast<void*>(&subscript_decision_var)};
}

py::ClassDef define_subscript() {
  py::ClassDef def = expression_class("Subscript");
  def.doc =
      "A subscripted Placeholder, Element or decision variable; an array while subscripts\n"
      "remain to be given. There is no constructor: `[]` builds it.\n"
      "\n"
      "Example:\n"
      "    >>> a = vn.Placeholder(\"a\", ndim=2)\n"
      "    >>> i = vn.Element(\"i\", belong_to=3)\n"
      "    >>> s = a[i]\n"
      "    >>> str(s), str(s.variable), s.ndim\n"
      "    ('a[i]', 'a', 1)";
  def.getters = {
      field_getter<&Subscript::variable>(
          "variable", "The subscripted Placeholder, Element or decision variable."),
      py::getter<Expression, &subscripts>("subscripts", "A list of the subscripts, in axis order."),
      field_getter<&Subscript::ndim>("ndim", "The number of axes left after the subscripts."),
      py::getter<Expression, &shape>("shape", "A tuple of the lengths of the axes left."),
  };
  def.methods = {len_at_method()};
  // Subscript carries the array slot itself, so a Subscript with axes left can be subscripted
  // again.
  def.slots.push_back(array_subscript_slot());
  return def;
}

py::ClassDef define_dummy_indexed_var() {
  py::ClassDef def = py::class_of<DummyIndexedVar>("DummyIndexedVar");
  def.doc =
      "A decision variable subscripted with slices; use its sum() or prod(). There is no\n"
      "constructor: `[]` with a slice builds it.\n"
      "\n"
      "Example:\n"
      "    >>> x = vn.BinaryVar(\"x\", shape=(3,))\n"
      "    >>> type(x[:]).__name__\n"
      "    'DummyIndexedVar'";
  def.family_methods = value_copying<DummyIndexedVar>();
  def.family_methods.push_back(reduce_method<&reduce_dummy_indexed>());
  // The rich comparison slot makes every comparison of a DummyIndexedVar go through
  // compare_slices.
  def.slots.push_back({Py_tp_richcompare, reinterpret_cast<void*>(&compare_slices)});
  def.methods = {
      py::method<&reduce_slices<ReductionKind::Sum>, kSum>(
          "The sum over the sliced axes, the first slice outermost.\n"
          "\n"
          "Returns:\n"
          "    SumOp: One nested sum per slice, over a fresh index.\n"
          "\n"
          "Example:\n"
          "    >>> x = vn.BinaryVar(\"x\", shape=(3,))\n"
          "    >>> str(x[:].sum())\n"
          "    'sum(__dummy_x_0 in [0..3), x[__dummy_x_0])'"),
      py::method<&reduce_slices<ReductionKind::Prod>, kProd>(
          "The product over the sliced axes, the first slice outermost.\n"
          "\n"
          "Returns:\n"
          "    ProdOp: One nested product per slice, over a fresh index.\n"
          "\n"
          "Example:\n"
          "    >>> x = vn.BinaryVar(\"x\", shape=(3,))\n"
          "    >>> str(x[:].prod())\n"
          "    'prod(__dummy_x_0 in [0..3), x[__dummy_x_0])'"),
  };
  return def;
}

}  // namespace vn::bind
