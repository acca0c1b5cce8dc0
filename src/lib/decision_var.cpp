/*
 * Builds the five Python decision-variable classes, one per DecisionVarKind, from shared
 * templates. Each class gets a signature, a constructor that reads Python arguments in order and
 * hands them to make_decision_var, read-only getters over the DecisionVar record, set_latex and
 * subscripting. BinaryVar takes no bounds. The four bounded kinds share one signature layout, one
 * docstring tail and two extra bound getters. The slot order in each signature must match the
 * order in which construct reads args.
 */
#include "model/expression/operand/decision_var.hpp"

#include "lib/class_registry.hpp"
#include "lib/conversion_to_model.hpp"
#include "lib/expression_class.hpp"
#include "lib/expression_object.hpp"
#include "lib/operand_members.hpp"
#include "lib/py/convert.hpp"
#include "lib/record_fields.hpp"
#include "model/error.hpp"

namespace vn::bind {

namespace {

// The axis lengths: None for a scalar, else a sequence of scalar expressions.
std::vector<Expression> to_shape(PyObject* object) {
  // A null argument and None both give an empty shape, which ndim reports as 0 and shape as ().
  if (!object || object == Py_None) return {};
  // Each length goes through to_expression, so numbers and scalar expressions are both accepted;
  // (n, 2) gives two axes.
  py::Sequence items = sequence_items(object, "axis lengths");
  const Py_ssize_t count = items.size();
  std::vector<Expression> shape;
  shape.reserve(static_cast<size_t>(count));
  for (Py_ssize_t i = 0; i < count; ++i) {
    shape.push_back(to_expression(items[i]));
  }
  return shape;
}

// A bound: a scalar expression, or an array of bounds (a Placeholder, or a Subscript of one).
Expression to_bound(PyObject* object) {
  // Scalar forms are tried first. An object that is neither a scalar expression nor one of the
  // array forms below ends in a ModelingError.
  if (std::optional<Expression> e = try_expression(object)) return *e;
  // A Placeholder is accepted whole, as an array holding one bound per entry.
  if (is_instance(object, ClassId::Placeholder)) return py::value_of<Expression>(object);
  if (is_instance(object, ClassId::Subscript)) {
    const Expression& s = py::value_of<Expression>(object);
    // A Subscript qualifies only when the subscripted variable is a Placeholder. A subscript of
    // anything else falls through to the error.
    if (s.as<Subscript>().variable.is<Placeholder>()) return s;
  }
  vn::modeling_error("the input object is not used as the bound of a decision variable");
}

// Only name is positional. shape, latex and description are keyword-only with None defaults, and
// this order fixes the argument slots that construct reads.
const py::Signature kBinary("BinaryVar", {{"name"},
                                          py::keyword_only("shape", "None"),
                                          py::keyword_only("latex", "None"),
                                          py::keyword_only("description", "None")});

// Bounded kinds add lower_bound and upper_bound as keyword-only parameters with no default, so
// both are required. They sit between shape and latex, matching the reads in construct.
#define VN_BOUNDED_SIGNATURE(Name)                                       \
  const py::Signature k##Name(#Name, {{"name"},                          \
                                      py::keyword_only("shape", "None"), \
                                      py::keyword_only("lower_bound"),   \
                                      py::keyword_only("upper_bound"),   \
                                      py::keyword_only("latex", "None"), \
                                      py::keyword_only("description", "None")})
VN_BOUNDED_SIGNATURE(IntegerVar);
VN_BOUNDED_SIGNATURE(ContinuousVar);
VN_BOUNDED_SIGNATURE(SemiIntegerVar);
VN_BOUNDED_SIGNATURE(SemiContinuousVar);
#undef VN_BOUNDED_SIGNATURE

template <DecisionVarKind Kind>
py::Ref construct(PyTypeObject*, const py::Args& args) {
  // For BinaryVar the bound reads are skipped, so lower and upper stay default-constructed
  // Expressions.
  constexpr bool bounded = Kind != DecisionVarKind::Binary;
  // next walks the slots in signature order: name 0, shape 1, bounds 2 and 3 when bounded, then
  // latex and description from the current next (2 for BinaryVar, 4 otherwise).
  size_t next = 0;
  auto name = py::convert_argument("name", [&] { return py::to_text(args[next++]); });
  auto shape = py::convert_argument("shape", [&] { return to_shape(args[next++]); });
  Expression lower, upper;
  // Unlike name and shape, the bound conversions are not wrapped in convert_argument, so errors
  // from to_bound come out as raised there.
  if (bounded) {
    lower = to_bound(args[next++]);
    upper = to_bound(args[next++]);
  }
  auto [latex, description] = latex_and_description(args, next);
  return wrap(make_decision_var(Kind, std::move(name), std::move(shape), std::move(lower),
                                std::move(upper), std::move(latex), std::move(description)));
}

// Valid only for an Expression holding a DecisionVar; every getter below reads through it.
const DecisionVar& record(const Expression& e) { return e.as<DecisionVar>(); }

// ndim is the number of axis lengths: 0 for a scalar variable, 2 for shape=(n, 2).
py::Ref ndim_of(const Expression& e) { return py::from_count(record(e).shape.size()); }
py::Ref shape(const Expression& e) {
  const std::vector<Expression>& axes = record(e).shape;
  // Each length is wrapped as an expression object, so the tuple holds expressions even where a
  // number was given.
  return py::tuple_of(axes.size(), [&](size_t i) { return wrap(axes[i]); });
}

// The docstring of the four bounded kinds: their own summary, then what they share.
std::string bounded_var_doc(const char* name, const char* summary) {
  // The class name is spliced into the example line, so each bounded class's docstring shows its
  // own constructor.
  return std::string(summary) +
         "\n"
         "\n"
         "Args:\n"
         "    name: The name the solver reports the variable under.\n"
         "    shape: The length of each axis (scalar expressions or numbers); a scalar when\n"
         "        None.\n"
         "    lower_bound: A scalar expression or number, the same for every entry, or an\n"
         "        array of as many dimensions as the variable, one bound per entry.\n"
         "    upper_bound: As `lower_bound`.\n"
         "    latex: How the variable is written in LaTeX; the name when None.\n"
         "    description: Free text for people reading the model.\n"
         "\n"
         "Raises:\n"
         "    ModelingError: A bound has another number of dimensions, or a length contains\n"
         "        a decision variable.\n"
         "\n"
         "Example:\n"
         "    >>> u = vn.Placeholder(\"u\", ndim=1)\n"
         "    >>> y = vn." +
         name +
         "(\"y\", shape=(u.len_at(0),), lower_bound=0, upper_bound=u)\n"
         "    >>> str(y.upper_bound)\n"
         "    'u'";
}

template <DecisionVarKind Kind>
py::ClassDef decision_var_class(const char* name, const py::Signature& signature,
                                vectorcallfunc constructor, const char* doc) {
  // WithoutDivision leaves out the / and % operators and their named methods.
  py::ClassDef def = expression_class(name, Arithmetic::WithoutDivision);
  // BinaryVar supplies its whole docstring. The bounded kinds supply only a one-line summary,
  // which bounded_var_doc extends with the shared arguments.
  def.doc = Kind == DecisionVarKind::Binary ? doc : py::keep(bounded_var_doc(name, doc));
  // Only a pointer is stored, which is why the signatures are namespace-level constants of static
  // lifetime.
  def.signature = &signature;
  def.constructor = constructor;
  def.getters = {
      field_getter<&DecisionVar::name>("name", "The name of the variable."),
      field_getter<&DecisionVar::description>("description", "The description given, or None."),
      py::getter<Expression, &ndim_of>("ndim",
                                       "The number of dimensions: the length of the shape."),
      py::getter<Expression, &shape>("shape", "The length of each axis."),
  };
  // Kind is a template parameter, so this branch is fixed per class: BinaryVar objects have no
  // lower_bound or upper_bound attribute.
  if (Kind != DecisionVarKind::Binary) {
    def.getters.push_back(field_getter<&DecisionVar::lower_bound>(
        "lower_bound", "The lower bound: a scalar expression, or an array of bounds."));
    def.getters.push_back(field_getter<&DecisionVar::upper_bound>(
        "upper_bound", "The upper bound: a scalar expression, or an array of bounds."));
  }
  def.methods = {set_latex_method()};
  // Subscripting such as x[0, 1] on a two-axis variable goes through this slot.
  def.slots.push_back(decision_var_subscript_slot());
  return def;
}

}  // namespace

// Written in full because BinaryVar lacks the bound arguments that the shared bounded text
// describes.
py::ClassDef define_binary_var() {
  return decision_var_class<DecisionVarKind::Binary>(
      "BinaryVar", kBinary, py::constructor<&construct<DecisionVarKind::Binary>, kBinary>(),
      "A decision variable taking the values 0 and 1.\n"
      "\n"
      "Args:\n"
      "    name: The name the solver reports the variable under.\n"
      "    shape: The length of each axis (scalar expressions or numbers); a scalar when\n"
      "        None.\n"
      "    latex: How the variable is written in LaTeX; the name when None.\n"
      "    description: Free text for people reading the model.\n"
      "\n"
      "Raises:\n"
      "    ModelingError: A length contains a decision variable or is not a scalar.\n"
      "\n"
      "Example:\n"
      "    >>> n = vn.Placeholder(\"n\")\n"
      "    >>> x = vn.BinaryVar(\"x\", shape=(n, 2))\n"
      "    >>> x.ndim, str(x[0, 1])\n"
      "    (2, 'x[0, 1]')");
}

py::ClassDef define_integer_var() {
  return decision_var_class<DecisionVarKind::Integer>(
      "IntegerVar", kIntegerVar,
      py::constructor<&construct<DecisionVarKind::Integer>, kIntegerVar>(),
      "A decision variable taking integer values between its bounds.");
}

py::ClassDef define_continuous_var() {
  return decision_var_class<DecisionVarKind::Continuous>(
      "ContinuousVar", kContinuousVar,
      py::constructor<&construct<DecisionVarKind::Continuous>, kContinuousVar>(),
      "A decision variable taking real values between its bounds.");
}

py::ClassDef define_semi_integer_var() {
  return decision_var_class<DecisionVarKind::SemiInteger>(
      "SemiIntegerVar", kSemiIntegerVar,
      py::constructor<&construct<DecisionVarKind::SemiInteger>, kSemiIntegerVar>(),
      "A decision variable that is zero or an integer between its bounds.");
}

py::ClassDef define_semi_continuous_var() {
  return decision_var_class<DecisionVarKind::SemiContinuous>(
      "SemiContinuousVar", kSemiContinuousVar,
      py::constructor<&construct<DecisionVarKind::SemiContinuous>, kSemiContinuousVar>(),
      "A decision variable that is zero or a real value between its bounds.");
}

}  // namespace vn::bind
