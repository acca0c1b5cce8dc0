/*
 * Builds the class table shared by every expression class: str and repr rendering, arithmetic and
 * comparison slots, their named dunder methods, LaTeX display and pickling. Each operator converts
 * the other operand with to_expression and builds a new node with addition, power, make_comparison
 * and the like, so an operation yields a new wrapped Expression and leaves its operands unchanged.
 * Division and modulo are added only for Arithmetic::Full. Also provided are the latex/description
 * argument reader and the set_latex method that the concrete classes attach.
 */
#include "lib/expression_class.hpp"

#include "lib/conversion_to_model.hpp"
#include "lib/expression_object.hpp"
#include "lib/pickling.hpp"
#include "lib/py/convert.hpp"
#include "model/expression/arithmetic.hpp"
#include "model/expression/operator/comparison_op/comparison_op.hpp"
#include "model/text/renderer.hpp"

namespace vn::bind {

namespace {

using Operation = Expression (*)(const Expression&, const Expression&);
using NumberSlot = binaryfunc PyNumberMethods::*;

// Whether the operator's method runs on this object's class (decision variables lack / and %).
bool implements(PyObject* object, NumberSlot slot, binaryfunc function) {
  // A type without number methods implements no operator.
  PyNumberMethods* methods = Py_TYPE(object)->tp_as_number;
  // Compares the slot against this exact template instance, so a class counts only if it was built
  // with the same operator. A decision variable has no nb_true_divide and fails the test for /.
  return methods && methods->*slot == function;
}

// One function serves the forward and the reflected call: the operand whose class implements
// the operator gets the scalar check, the other the value conversion, and the operands keep
// the order written in Python.
template <Operation Op, NumberSlot Slot>
PyObject* binary_operator(PyObject* a, PyObject* b) {
  return py::guard([&]() -> py::Ref {
    // self is the address of this instantiation, the one installed for Op in Slot.
    constexpr binaryfunc self = &binary_operator<Op, Slot>;
    // Forward case: a is the expression. For a reflected call such as 3 + x, the interpreter
    // passes (3, x), so the second branch handles it with the order kept.
    if (implements(a, Slot, self)) {
      const Expression& lhs = receiver_expression(a);
      // Fast path: b already holds a scalar expression, so no conversion runs and lhs can stay a
      // reference.
      if (const Expression* rhs = scalar_in_place(b)) return wrap(Op(lhs, *rhs));
      // Converting `b` may run its hooks, which may relabel `a`: `a` is read before, as written.
      Expression held = lhs;
      return wrap(Op(held, to_expression(b)));
    }
    if (implements(b, Slot, self)) {
      const Expression& rhs = receiver_expression(b);
      // A plain number converts without running hooks, so the reference to rhs stays valid.
      // Anything else takes the copying path below.
      if (is_plain_number(a)) return wrap(Op(to_expression(a), rhs));
      Expression held = rhs;
      return wrap(Op(to_expression(a), held));
    }
    // Neither class implements the operator, so the interpreter is left to try other options or
    // raise TypeError.
    return py::Ref::borrow(Py_NotImplemented);
  });
}

// a ** b, and pow(a, b, m) as (a ** b) % m with m converted before the power is built.
PyObject* power_operator(PyObject* a, PyObject* b, PyObject* m) {
  return py::guard([&]() -> py::Ref {
    Expression base, exponent;
    // The power slot is one function for both orders. Whichever operand is an expression object
    // becomes the receiver, with the left operand checked first.
    if (is_expression_object(a)) {
      base = receiver_expression(a);
      exponent = to_expression(b);
    } else if (is_expression_object(b)) {
      exponent = receiver_expression(b);
      base = to_expression(a);
    } else {
      return py::Ref::borrow(Py_NotImplemented);
    }
    // Two-argument ** passes None as m.
    if (m == Py_None) return wrap(power(base, exponent));
    // pow(x, 2, 3) builds modulo(power(x, 2), 3). The divisor is converted before any node is
    // built, so a bad modulus raises first.
    Expression divisor = to_expression(m);
    return wrap(modulo(power(base, exponent), divisor));
  });
}

PyObject* negative_operator(PyObject* a) {
  return py::guard([&] { return wrap(negation(receiver_expression(a))); });
}

// Comparisons build conditions; the interpreter's mirroring decides which side is which.
PyObject* compare(PyObject* self, PyObject* other, int op) {
  // Indexed by op: Py_LT through Py_GE are 0 to 5 in this order.
  static constexpr ComparisonKind kKinds[] = {
      ComparisonKind::LessThan, ComparisonKind::LessThanEqual, ComparisonKind::Equal,
      ComparisonKind::NotEqual, ComparisonKind::GreaterThan,   ComparisonKind::GreaterThanEqual};
  return py::guard([&] {
    // self is always the left side. For 1 < x the interpreter mirrors to x > 1, so the node is
    // GreaterThan with x on the left.
    Expression left = receiver_expression(self);
    Expression right = to_expression(other);
    return wrap(make_comparison(kKinds[op], std::move(left), std::move(right)));
  });
}

// str and repr render the whole tree from its root, differing only in RenderMode.
py::Ref text(const Expression& e) { return py::from_text(render_root(e, RenderMode::Str)); }
py::Ref representation(const Expression& e) {
  return py::from_text(render_root(e, RenderMode::Repr));
}

template <Operation Op, NumberSlot Slot>
PyType_Slot number_slot(int id) {
  // Each Op and Slot pair instantiates its own binary_operator, whose address implements() later
  // compares against.
  return {id, reinterpret_cast<void*>(&binary_operator<Op, Slot>)};
}

// The operator methods themselves, named as users read them in help(): `__add__(other)`,
// `__pow__(exponent, modulo=None)`. The slots above serve the operators; these serve explicit
// calls and signatures, with the same conversions.
template <Operation Op, bool Reflected>
py::Ref operator_method(PyObject* self, const py::Args& args) {
  // Unlike the slots, the receiver is always self, and args[0] always goes through to_expression.
  Expression receiver = receiver_expression(self);
  Expression other = to_expression(args[0]);
  // Reflected swaps the operand order: x.__rsub__(3) builds 3 - x.
  return wrap(Reflected ? Op(other, receiver) : Op(receiver, other));
}

template <bool Reflected>
py::Ref power_method(PyObject* self, const py::Args& args) {
  Expression receiver = receiver_expression(self);
  Expression other = to_expression(args[0]);
  // args[1] is null when modulo is omitted and Py_None when passed as None; in either case no
  // modulo node is built.
  const bool with_modulo = args[1] && args[1] != Py_None;
  // As in power_operator, the divisor is converted before the power node is built.
  Expression divisor = with_modulo ? to_expression(args[1]) : Expression();
  Expression raised = Reflected ? power(other, receiver) : power(receiver, other);
  return wrap(with_modulo ? modulo(raised, divisor) : raised);
}

py::Ref negative_method(PyObject* self, const py::Args&) {
  return wrap(negation(receiver_expression(self)));
}

// These parameter names are what help() shows. __pow__ and __rpow__ take an optional modulo
// defaulting to None.
const py::Signature kAdd("__add__", {{"other"}}), kRadd("__radd__", {{"other"}}),
    kSub("__sub__", {{"other"}}), kRsub("__rsub__", {{"other"}}), kMul("__mul__", {{"other"}}),
    kRmul("__rmul__", {{"other"}}), kTrueDiv("__truediv__", {{"other"}}),
    kRtrueDiv("__rtruediv__", {{"other"}}), kMod("__mod__", {{"other"}}),
    kRmod("__rmod__", {{"other"}}), kPow("__pow__", {{"exponent"}, py::optional("modulo", "None")}),
    kRpow("__rpow__", {{"base"}, py::optional("modulo", "None")}), kNeg("__neg__", {});

// latex is optional; None returns the object to its default LaTeX.
const py::Signature kSetLatex("set_latex", {py::optional("latex", "None")});

// Replaces the object's own node by a relabelled copy: every other holder keeps the old one.
template <class T>
py::Ref set_latex(PyObject* self, const py::Args& args) {
  OptText latex = py::convert_argument("latex", [&] { return py::to_optional_text(args[0]); });
  T& value = py::value_of<T>(self);
  // value refers into this Python object, so from now on the object wraps the relabelled node.
  value = with_latex(value, std::move(latex));
  // Returns None, so the docstring example prints nothing.
  return py::Ref::borrow(Py_None);
}

}  // namespace

const py::Signature kReprLatex("_repr_latex_", {});

py::ClassDef expression_class(const char* name, Arithmetic arithmetic) {
  py::ClassDef def = py::class_of<Expression>(name);
  def.slots = {
      py::unary_slot<Expression, &text>(Py_tp_str),
      py::unary_slot<Expression, &representation>(Py_tp_repr),
      number_slot<&addition, &PyNumberMethods::nb_add>(Py_nb_add),
      number_slot<&subtraction, &PyNumberMethods::nb_subtract>(Py_nb_subtract),
      number_slot<&multiplication, &PyNumberMethods::nb_multiply>(Py_nb_multiply),
      {Py_nb_power, reinterpret_cast<void*>(&power_operator)},
      {Py_nb_negative, reinterpret_cast<void*>(&negative_operator)},
      {Py_tp_richcompare, reinterpret_cast<void*>(&compare)},
      // == builds a condition, so equal objects need not hash alike: no hash at all.
      {Py_tp_hash, reinterpret_cast<void*>(&PyObject_HashNotImplemented)},
  };
  def.family_methods = {
      py::slot_method<&operator_method<&addition, false>, kAdd>("Return self+other."),
      py::slot_method<&operator_method<&addition, true>, kRadd>("Return other+self."),
      py::slot_method<&operator_method<&subtraction, false>, kSub>("Return self-other."),
      py::slot_method<&operator_method<&subtraction, true>, kRsub>("Return other-self."),
      py::slot_method<&operator_method<&multiplication, false>, kMul>("Return self*other."),
      py::slot_method<&operator_method<&multiplication, true>, kRmul>("Return other*self."),
      py::slot_method<&power_method<false>, kPow>("Return pow(self, exponent, modulo)."),
      py::slot_method<&power_method<true>, kRpow>("Return pow(base, self, modulo)."),
      py::slot_method<&negative_method, kNeg>("Return -self."),
      repr_latex_method<Expression, &display_latex>(),
  };
  // Every expression class gets the Expression pickling methods.
  for (const PyMethodDef& method : model_pickling<Expression>())
    def.family_methods.push_back(method);
  // Only Full arithmetic gets / and %, as both slots and named methods. A decision variable can
  // still be the left operand of / when the right operand's class is Full, because that class's
  // slot takes the second branch of binary_operator.
  if (arithmetic == Arithmetic::Full) {
    def.slots.push_back(
        number_slot<&division, &PyNumberMethods::nb_true_divide>(Py_nb_true_divide));
    def.slots.push_back(number_slot<&modulo, &PyNumberMethods::nb_remainder>(Py_nb_remainder));
    def.family_methods.insert(
        def.family_methods.end(),
        {
            py::slot_method<&operator_method<&division, false>, kTrueDiv>("Return self/other."),
            py::slot_method<&operator_method<&division, true>, kRtrueDiv>("Return other/self."),
            py::slot_method<&operator_method<&modulo, false>, kMod>("Return self%other."),
            py::slot_method<&operator_method<&modulo, true>, kRmod>("Return other%self."),
        });
  }
  return def;
}

// Reads two consecutive optional texts starting at first: latex at first, description at first +
// 1. first is 2 for Element and for BinaryVar, and 4 for the bounded decision variables.
LatexAndDescription latex_and_description(const py::Args& args, size_t first) {
  LatexAndDescription texts;
  texts.latex = py::convert_argument("latex", [&] { return py::to_optional_text(args[first]); });
  texts.description =
      py::convert_argument("description", [&] { return py::to_optional_text(args[first + 1]); });
  return texts;
}

template <class T>
PyMethodDef set_latex_method() {
  return py::method<&set_latex<T>, kSetLatex>(
      "Set the LaTeX representation of the object.\n"
      "If the LaTeX representation is not set, the default representation is set.\n"
      "\n"
      "Args:\n"
      "    latex: The LaTeX text used verbatim wherever the object appears, or None to go back to\n"
      "        the default.\n"
      "\n"
      "Example:\n"
      "    >>> p = vn.Placeholder(\"p\")\n"
      "    >>> p.set_latex(r\"\\rho\")\n"
      "    >>> p._repr_latex_()\n"
      "    '$$\\\\displaystyle \\\\rho$$'");
}

// Only these two instantiations, for expressions and conditions, are emitted from this file.
template PyMethodDef set_latex_method<Expression>();
template PyMethodDef set_latex_method<Condition>();

}  // namespace vn::bind
