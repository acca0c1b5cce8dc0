#include "model/problem/problem.hpp"
#include "lib/class_registry.hpp"
#include "lib/conversion_to_model.hpp"
#include "lib/enumeration.hpp"
#include "lib/expression_class.hpp"
#include "lib/expression_object.hpp"
#include "lib/model_objects.hpp"
#include "lib/pickling.hpp"
#include "lib/py/convert.hpp"
#include "print/model_latex.hpp"

namespace vn::bind {

namespace {

constexpr EnumMember kSenseMembers[] = {{"MINIMIZE", 0}, {"MAXIMIZE", 1}};

ProblemSense to_sense(PyObject* object) {
  if (!is_instance(object, ClassId::ProblemSense)) py::cannot_convert(object, "ProblemSense");
  return static_cast<ProblemSense>(py::value_of<EnumValue>(object).value);
}

const py::Signature kConstructor("Problem", {{"name"}, py::keyword_only("sense", "...")});

py::Ref construct(PyTypeObject* type, const py::Args& args) {
  auto name = py::convert_argument("name", [&] { return py::to_text(args[0]); });
  ProblemSense sense = args[1] ? py::convert_argument("sense", [&] { return to_sense(args[1]); })
                               : ProblemSense::Minimize;
  return py::new_object(type, Problem(std::move(name), sense));
}

py::Ref name(const Problem& p) { return py::from_text(p.name()); }
py::Ref objective(const Problem& p) { return wrap(p.objective()); }

py::Ref sense(const Problem& p) {
  return enum_member(class_type(ClassId::ProblemSense), static_cast<int64_t>(p.sense()));
}

// The sense setter; deleting the attribute raises AttributeError "can't delete attribute".
int set_sense(PyObject* self, PyObject* value, void*) {
  return py::guard_status([&] {
    if (!value) py::raise(PyExc_AttributeError, "can't delete attribute");
    py::value_of<Problem>(self).set_sense(to_sense(value));
    return 0;
  });
}

// A new dict of copies, in the problem's order of names.
template <class Part, py::Ref (*Wrap)(Part)>
py::Ref parts_dict(const std::map<std::string, Part>& parts) {
  py::Ref dict = py::check(PyDict_New());
  for (const auto& [name, part] : parts) {
    py::Ref key = py::from_text(name);
    py::Ref value = Wrap(part);
    if (PyDict_SetItem(dict.get(), key.get(), value.get()) < 0) throw py::ErrorAlreadySet{};
  }
  return dict;
}

py::Ref constraints(const Problem& p) {
  return parts_dict<Constraint, &wrap_constraint>(p.constraints());
}
py::Ref custom_penalty_terms(const Problem& p) {
  return parts_dict<CustomPenaltyTerm, &wrap_custom_penalty_term>(p.custom_penalty_terms());
}

// problem += objective, constraint or penalty term. What `other` is, is decided by trying an
// expression first: its conversion errors (a non-scalar operand, say) are not reported.
PyObject* add_in_place(PyObject* self, PyObject* other) {
  return py::guard([&]() -> py::Ref {
    if (!is_instance(self, ClassId::Problem)) return py::Ref::borrow(Py_NotImplemented);
    Problem& problem = py::value_of<Problem>(self);
    if (std::optional<Expression> objective = try_expression(other)) {
      problem.set_objective(std::move(*objective));
    } else if (is_instance(other, ClassId::Constraint)) {
      problem.add(py::value_of<Constraint>(other));
    } else if (is_instance(other, ClassId::CustomPenaltyTerm)) {
      problem.add(py::value_of<CustomPenaltyTerm>(other));
    } else {
      PyErr_Clear();
      py::raise(PyExc_TypeError, "unsupported operand type(s) for +=");
    }
    return py::Ref::borrow(self);
  });
}

}  // namespace

py::ClassDef define_problem_sense() {
  py::ClassDef def = enumeration<kSenseMembers>("ProblemSense", MemberHash::None);
  def.doc =
      "The direction of optimization: MINIMIZE or MAXIMIZE. Members compare equal to their\n"
      "integer values (0 and 1) and convert with int().\n"
      "\n"
      "Example:\n"
      "    >>> vn.Problem(\"p\", sense=vn.ProblemSense.MAXIMIZE).sense\n"
      "    ProblemSense.MAXIMIZE";
  return def;
}

py::ClassDef define_problem() {
  py::ClassDef def = py::class_of<Problem>("Problem");
  def.doc =
      "An optimization model: a name, a sense, an objective, and named constraints and\n"
      "custom penalty terms; filled with +=.\n"
      "\n"
      "`problem += expression` sets the objective, `problem += constraint` and\n"
      "`problem += penalty_term` add them under their names.\n"
      "\n"
      "Args:\n"
      "    name: The name of the model.\n"
      "    sense: ProblemSense.MINIMIZE (the default) or ProblemSense.MAXIMIZE.\n"
      "\n"
      "Raises:\n"
      "    ModelingError: (from `+=`) a name already used by another constraint or term, or\n"
      "        two\n"
      "        different variables of one name.\n"
      "\n"
      "Example:\n"
      "    >>> x = vn.BinaryVar(\"x\", shape=(3,))\n"
      "    >>> i = vn.Element(\"i\", belong_to=3)\n"
      "    >>> problem = vn.Problem(\"p\", sense=vn.ProblemSense.MAXIMIZE)\n"
      "    >>> problem += vn.sum(i, x[i])\n"
      "    >>> problem += vn.Constraint(\"at_most_two\", vn.sum(i, x[i]) <= 2)\n"
      "    >>> list(problem.constraints)\n"
      "    ['at_most_two']";
  def.signature = &kConstructor;
  def.constructor = py::constructor<&construct, kConstructor>();
  PyGetSetDef sense_property = py::getter<Problem, &sense>("sense", "The ProblemSense.");
  sense_property.set = &set_sense;
  def.getters = {
      py::getter<Problem, &name>("name", "The name of the problem."),
      sense_property,
      py::getter<Problem, &objective>("objective", "The objective, a copy."),
      py::getter<Problem, &constraints>("constraints", "A new dict of copies, by name."),
      py::getter<Problem, &custom_penalty_terms>("custom_penalty_terms",
                                                 "A new dict of copies, by name."),
  };
  def.methods = {repr_latex_method<Problem, &problem_latex>()};
  def.family_methods = model_pickling<Problem>();
  def.slots = {{Py_nb_inplace_add, reinterpret_cast<void*>(&add_in_place)}};
  return def;
}

}  // namespace vn::bind
