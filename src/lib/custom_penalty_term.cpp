/*
 * Binds CustomPenaltyTerm to Python. construct converts a name, a scalar expression and an
 * optional forall list, in that order, and passes them to make_custom_penalty_term.
 * wrap_custom_penalty_term places the result in a new object of the registered class. Getters
 * expose the name, expression and forall, and LaTeX display and pickling come from the shared
 * helpers.
 */
#include "lib/class_registry.hpp"
#include "lib/conversion_to_model.hpp"
#include "lib/expression_class.hpp"
#include "lib/forall.hpp"
#include "lib/model_objects.hpp"
#include "lib/pickling.hpp"
#include "lib/py/convert.hpp"
#include "lib/record_fields.hpp"
#include "print/model_latex.hpp"

namespace vn::bind {

namespace {

const py::Signature kConstructor("CustomPenaltyTerm",
                                 {{"name"}, {"expression"}, py::keyword_only("forall", "None")});

py::Ref construct(PyTypeObject*, const py::Args& args) {
  auto name = py::convert_argument("name", [&] { return py::to_text(args[0]); });
  // Unlike Constraint, the expression goes through to_expression. A plain number or any scalar
  // expression is accepted here, while a condition or a non-scalar expression is refused with
  // TypeError.
  auto expression = py::convert_argument("expression", [&] { return to_expression(args[1]); });
  // to_forall_list is the same conversion Constraint uses, so the same forall rules apply.
  auto forall = py::convert_argument("forall", [&] { return to_forall_list(args[2]); });
  return wrap_custom_penalty_term(
      make_custom_penalty_term(std::move(name), std::move(expression), std::move(forall)));
}

// Builds the Python forall list afresh from the stored forall on each access.
py::Ref forall(const CustomPenaltyTerm& term) { return forall_to_python(term.forall); }

}  // namespace

py::Ref wrap_custom_penalty_term(CustomPenaltyTerm term) {
  // class_type creates the registered type on first use, so this wrapper can be called before the
  // class is otherwise touched.
  return py::new_object(class_type(ClassId::CustomPenaltyTerm), std::move(term));
}

py::ClassDef define_custom_penalty_term() {
  py::ClassDef def = py::class_of<CustomPenaltyTerm>("CustomPenaltyTerm");
  def.doc =
      "A named expression that a solver adds as a penalty, repeated over its forall\n"
      "indices.\n"
      "\n"
      "Args:\n"
      "    name: The name of the term.\n"
      "    expression: A scalar expression with a decision variable in it.\n"
      "    forall: As for Constraint: the elements the term is repeated over.\n"
      "\n"
      "Raises:\n"
      "    ModelingError: No decision variable, or a bad forall list.\n"
      "\n"
      "Example:\n"
      "    >>> x = vn.BinaryVar(\"x\", shape=(4,))\n"
      "    >>> i = vn.Element(\"i\", belong_to=4)\n"
      "    >>> str(vn.CustomPenaltyTerm(\"two\", (vn.sum(i, x[i]) - 2) ** 2).expression)\n"
      "    '(sum(i in [0..4), x[i]) - 2) ** 2'";
  def.signature = &kConstructor;
  def.constructor = py::constructor<&construct, kConstructor>();
  def.getters = {
      field_getter<&CustomPenaltyTerm::name>("name", "The name of the term."),
      field_getter<&CustomPenaltyTerm::expression>("expression", "The penalty expression, a copy."),
      py::getter<CustomPenaltyTerm, &forall>("forall", "A list of (element, condition or None)."),
  };
  def.methods = {repr_latex_method<CustomPenaltyTerm, &custom_penalty_term_latex>()};
  def.family_methods = model_pickling<CustomPenaltyTerm>();
  return def;
}

}  // namespace vn::bind
