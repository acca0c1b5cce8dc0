/*
 * Binds Constraint and its ConstraintSense enumeration to Python. construct converts a name, a
 * relation and a forall list, adds a hint to the error when the relation is not a condition, and
 * passes the results to make_constraint. wrap_constraint places the constraint in a new object of
 * the registered class. The getters read back the stored name, sense, sides and forall; the
 * expression getter rebuilds a relation. str and repr both print constraint_text.
 */
#include "lib/class_registry.hpp"
#include "lib/conversion_to_model.hpp"
#include "lib/enumeration.hpp"
#include "lib/expression_class.hpp"
#include "lib/expression_object.hpp"
#include "lib/forall.hpp"
#include "lib/model_objects.hpp"
#include "lib/pickling.hpp"
#include "lib/py/convert.hpp"
#include "lib/record_fields.hpp"
#include "print/constraint_text.hpp"
#include "print/model_latex.hpp"

namespace vn::bind {

namespace {

// Values 0, 1 and 2 must match the integers of ConstraintSense. The sense getter casts c.sense to
// int64_t and looks up the member with that value.
constexpr EnumMember kSenseMembers[] = {
    {"EQUAL", 0}, {"LESS_THAN_EQUAL", 1}, {"GREATER_THAN_EQUAL", 2}};

const py::Signature kConstructor("Constraint",
                                 {{"name"}, {"expression"}, py::keyword_only("forall", "None")});

// What a constraint is, for the error of an expression that is none.
constexpr const char* kRelationHint =
    "A constraint is a comparison, ==, <= or >=, as vn.sum(i, x[i]) <= 1. An expression to keep "
    "small is a vn.CustomPenaltyTerm, or the objective.";

py::Ref construct(PyTypeObject*, const py::Args& args) {
  // Arguments are converted in the order name, expression, forall. A failed conversion throws, so
  // the later arguments are not read.
  auto name = py::convert_argument("name", [&] { return py::to_text(args[0]); });
  // An immediately invoked lambda, so the try covers only the relation's conversion and the name
  // and forall errors get no hint.
  auto relation = [&] {
    try {
      return py::convert_argument("expression", [&] { return to_condition(args[1]); });
    } catch (const py::ErrorAlreadySet&) {
      // The hint is attached to the pending error, which is then rethrown unchanged. Errors raised
      // by make_constraint, such as one for a strict comparison, happen outside this try and carry
      // no hint.
      py::add_note(kRelationHint);
      throw;
    }
  }();
  auto forall = py::convert_argument("forall", [&] { return to_forall_list(args[2]); });
  // The checks named in the class doc, such as refusing `<` or `!=`, happen in make_constraint,
  // after all three arguments are converted.
  return wrap_constraint(make_constraint(std::move(name), relation, std::move(forall)));
}

py::Ref sense(const Constraint& c) {
  // class_type creates the ConstraintSense type on first use, so this getter works even if that
  // enumeration has not been touched before.
  return enum_member(class_type(ClassId::ConstraintSense), static_cast<int64_t>(c.sense));
}
py::Ref forall(const Constraint& c) { return forall_to_python(c.forall); }
py::Ref expression(const Constraint& c) { return wrap(relation_of(c)); }
py::Ref text(const Constraint& c) { return py::from_text(constraint_text(c)); }

// is_equality and is_inequality test the same comparison with opposite results, so exactly one of
// them is true for any constraint.
py::Ref is_equality(PyObject* self, const py::Args&) {
  return py::from_bool(py::value_of<Constraint>(self).sense == ConstraintSense::Equal);
}
py::Ref is_inequality(PyObject* self, const py::Args&) {
  return py::from_bool(py::value_of<Constraint>(self).sense != ConstraintSense::Equal);
}

// Empty signatures: both methods take no arguments besides self.
const py::Signature kIsEquality("is_equality", {});
const py::Signature kIsInequality("is_inequality", {});

}  // namespace

py::Ref wrap_constraint(Constraint constraint) {
  return py::new_object(class_type(ClassId::Constraint), std::move(constraint));
}

py::ClassDef define_constraint_sense() {
  py::ClassDef def = enumeration<kSenseMembers>("ConstraintSense", MemberHash::None);
  def.doc =
      "The relation of a constraint: EQUAL, LESS_THAN_EQUAL or GREATER_THAN_EQUAL. Members\n"
      "compare equal to their integer values and convert with int().\n"
      "\n"
      "Example:\n"
      "    >>> x = vn.BinaryVar(\"x\")\n"
      "    >>> vn.Constraint(\"c\", x >= 1).sense\n"
      "    ConstraintSense.GREATER_THAN_EQUAL";
  return def;
}

py::ClassDef define_constraint() {
  py::ClassDef def = py::class_of<Constraint>("Constraint");
  def.doc =
      "A named equality or non-strict inequality between two expressions, repeated over its\n"
      "forall indices.\n"
      "\n"
      "Args:\n"
      "    name: The name of the constraint.\n"
      "    expression: A comparison `==`, `<=` or `>=` with a decision variable in it.\n"
      "    forall: The elements the constraint is repeated over: each an Element or a pair\n"
      "        (Element, condition), the condition free to use the elements before it.\n"
      "        Every element left free in `expression` must be listed.\n"
      "\n"
      "Raises:\n"
      "    ModelingError: A strict or `!=` comparison, no decision variable, an element\n"
      "        free in `expression` but not in `forall`, or one already bound inside\n"
      "        `expression`.\n"
      "\n"
      "Example:\n"
      "    >>> n = vn.Placeholder(\"n\")\n"
      "    >>> x = vn.BinaryVar(\"x\", shape=(n,))\n"
      "    >>> i, j = vn.Element(\"i\", belong_to=n), vn.Element(\"j\", belong_to=n)\n"
      "    >>> str(vn.Constraint(\"order\", x[i] <= x[j], forall=[i, (j, j > i)]))\n"
      "    \"{'expression': x[i] <= x[j], 'forall': [i, (j, j > i)]}\"";
  def.signature = &kConstructor;
  def.constructor = py::constructor<&construct, kConstructor>();
  // left and right read the stored fields directly. The expression getter builds a new relation
  // from them on each access.
  def.getters = {
      field_getter<&Constraint::name>("name", "The name of the constraint."),
      py::getter<Constraint, &sense>("sense", "The ConstraintSense."),
      field_getter<&Constraint::left>("left", "The left side of the relation, a copy."),
      field_getter<&Constraint::right>("right", "The right side of the relation, a copy."),
      py::getter<Constraint, &forall>("forall", "A list of (element, condition or None)."),
      py::getter<Constraint, &expression>("expression", "The relation, rebuilt from its sides."),
  };
  def.family_methods = model_pickling<Constraint>();
  def.methods = {
      py::method<&is_equality, kIsEquality>("Whether the sense is EQUAL.\n"
                                            "\n"
                                            "Returns:\n"
                                            "    bool: True for a constraint built with `==`.\n"
                                            "\n"
                                            "Example:\n"
                                            "    >>> x = vn.BinaryVar(\"x\")\n"
                                            "    >>> vn.Constraint(\"c\", x == 1).is_equality()\n"
                                            "    True"),
      py::method<&is_inequality, kIsInequality>(
          "Whether the sense is not EQUAL.\n"
          "\n"
          "Returns:\n"
          "    bool: True for a constraint built with `<=` or `>=`.\n"
          "\n"
          "Example:\n"
          "    >>> x = vn.BinaryVar(\"x\")\n"
          "    >>> vn.Constraint(\"c\", x <= 1).is_inequality()\n"
          "    True"),
      repr_latex_method<Constraint, &constraint_latex>(),
  };
  // Both slots map to text, so repr(c) prints the same dict-like text as str(c), as in the doc
  // example.
  def.slots = {
      py::unary_slot<Constraint, &text>(Py_tp_str),
      py::unary_slot<Constraint, &text>(Py_tp_repr),
  };
  return def;
}

}  // namespace vn::bind
