#include "model/problem/problem.hpp"
#include "evaluate/data_check.hpp"
#include "evaluate/problem_evaluation.hpp"
#include "lib/class_registry.hpp"
#include "lib/conversion_to_model.hpp"
#include "lib/enumeration.hpp"
#include "lib/expression_class.hpp"
#include "lib/expression_object.hpp"
#include "lib/instance_data.hpp"
#include "lib/local_solve.hpp"
#include "lib/model_objects.hpp"
#include "lib/pickling.hpp"
#include "lib/py/convert.hpp"
#include "lib/py/dict.hpp"
#include "lib/sample_set/arguments.hpp"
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

// ---- instance data and evaluation

constexpr const char* kPlaceholdersDoc =
    "What instance data the problem needs: one entry per placeholder it uses.\n"
    "\n"
    "Returns:\n"
    "    A dict of placeholder name -> {\"ndim\": its dimensionality, \"len_at\": the axes\n"
    "    whose length the problem reads from the whole array with len_at (each must have\n"
    "    one length), \"jagged\": whether it reads the length of rows one by one, so that\n"
    "    rows may differ in length, \"bound_of\": the decision variables it bounds (an array\n"
    "    bound has its variable's shape), \"used_in\": the parts that use it}, by name.\n"
    "\n"
    "Example:\n"
    "    >>> n = vn.Placeholder(\"n\")\n"
    "    >>> c = vn.Placeholder(\"c\", ndim=1)\n"
    "    >>> x = vn.BinaryVar(\"x\", shape=(n,))\n"
    "    >>> i = vn.Element(\"i\", belong_to=n)\n"
    "    >>> problem = vn.Problem(\"p\")\n"
    "    >>> problem += vn.sum(i, c[i] * x[i])\n"
    "    >>> problem.placeholders()[\"c\"]\n"
    "    {'ndim': 1, 'len_at': [], 'jagged': False, 'bound_of': [], 'used_in': ['objective']}";

constexpr const char* kCheckInstanceDataDoc =
    "Checks instance data against what the problem reads from it, before any solver sees it.\n"
    "\n"
    "Every placeholder of the problem must be given, with its dimensionality, as a number, a\n"
    "NumPy array of numbers or nested lists of numbers (rows may differ in length where the\n"
    "problem reads their lengths one by one). NaN is refused everywhere, infinities except\n"
    "in bounds. Then the problem is walked with the data, so that every index and range it\n"
    "would read is checked to lie inside the data and every decision variable's shape.\n"
    "\n"
    "Args:\n"
    "    data: A dict of placeholder name -> value.\n"
    "\n"
    "Raises:\n"
    "    ValueError: naming the placeholder and what is wrong: a name the problem does not\n"
    "        use, a missing placeholder, another dimensionality, a value that is not a\n"
    "        number, NaN or an infinity, rows of different lengths where the problem reads\n"
    "        one length with len_at, an index or range outside the data, a bound of another\n"
    "        shape than its variable.\n"
    "    TypeError: data is not a dict, or a name is not a str.\n"
    "\n"
    "Example:\n"
    "    >>> c = vn.Placeholder(\"c\", ndim=1)\n"
    "    >>> x = vn.BinaryVar(\"x\", shape=(3,))\n"
    "    >>> i = vn.Element(\"i\", belong_to=3)\n"
    "    >>> problem = vn.Problem(\"p\")\n"
    "    >>> problem += vn.sum(i, c[i] * x[i])\n"
    "    >>> problem.check_instance_data({\"c\": [1.0, 2.0, 3.0]})\n"
    "    >>> problem.check_instance_data({\"c\": [1.0, 2.0]})\n"
    "    Traceback (most recent call last):\n"
    "    ...\n"
    "    ValueError: the objective: c[2] is outside the data of c: axis 0 has length 2 there";

constexpr const char* kEvaluateDoc =
    "Evaluates the problem on instance data for every sample of a set of solutions, as a\n"
    "solving service does, and returns the Evaluation it would return.\n"
    "\n"
    "The Evaluation holds, per sample, the objective; each constraint's violation, summed\n"
    "over its forall index tuples (max(0, left - right) for <=, max(0, right - left) for >=,\n"
    "|left - right| for ==); each penalty term, summed over its tuples; and the energy, what\n"
    "a solver minimises: the objective (negated when the problem maximises) plus every\n"
    "penalty and every violation, each weighed 1. constraint_values gives each constraint's\n"
    "left - right at each tuple of constraint_forall (an empty list without constraints); a\n"
    "tuple holds each element's value, or\n"
    "its position in its set when the value is not a whole number. So\n"
    "SampleSet(record, evaluation, vn.MeasuringTime()) filters with feasible() and lowest()\n"
    "as a service's answer does.\n"
    "\n"
    "Args:\n"
    "    data: A dict of placeholder name -> value, checked as check_instance_data does.\n"
    "    solutions: A Record, dense or sparse, or a dict of decision variable name -> array\n"
    "        whose first axis runs over the samples and whose other axes are the variable's.\n"
    "\n"
    "Returns:\n"
    "    An Evaluation with every field filled, one entry per sample.\n"
    "\n"
    "Raises:\n"
    "    ValueError: the data does not fit the problem (see check_instance_data), or the\n"
    "        solutions miss a variable, name an unknown one, give one another shape (other\n"
    "        axes or other lengths) or give variables different numbers of samples.\n"
    "    TypeError: solutions is neither a Record nor a dict, or a variable's values are no\n"
    "        array of numbers.\n"
    "\n"
    "Example:\n"
    "    >>> import numpy as np\n"
    "    >>> w = vn.Placeholder(\"w\", ndim=1)\n"
    "    >>> x = vn.BinaryVar(\"x\", shape=(3,))\n"
    "    >>> i = vn.Element(\"i\", belong_to=3)\n"
    "    >>> problem = vn.Problem(\"p\", sense=vn.ProblemSense.MAXIMIZE)\n"
    "    >>> problem += vn.sum(i, w[i] * x[i])\n"
    "    >>> problem += vn.Constraint(\"at_most_two\", vn.sum(i, x[i]) <= 2)\n"
    "    >>> e = problem.evaluate({\"w\": [1, 2, 3]}, {\"x\": np.array([[0, 1, 1], [1, 1, 1]])})\n"
    "    >>> e.objective, e.constraint_violations[\"at_most_two\"]\n"
    "    (array([5., 6.]), array([0., 1.]))";

const py::Signature kPlaceholders("placeholders", {});
const py::Signature kCheckInstanceData("check_instance_data", {{"data"}});
const py::Signature kEvaluate("evaluate", {{"data"}, {"solutions"}});
const py::Signature kSolve("solve", {{"data"}, py::keyword_only("solver", "'highs'")});

constexpr const char* kSolveDoc =
    "Solves the problem on instance data on this machine, with a solver from PyPI, and returns\n"
    "a SampleSet evaluated as evaluate() does. For small models: checking them, teaching,\n"
    "tests.\n"
    "\n"
    "The problem is expanded with the data into polynomials in the entries of its decision\n"
    "variables. \"highs\" hands a linear model of any variable kinds to HiGHS (highspy) and\n"
    "returns its optimum. \"exact\" hands a linear or quadratic model of binary and bounded\n"
    "integer variables to dimod's ExactCQMSolver, which tries every assignment, and returns\n"
    "the feasible ones (all of them when none is). \"anneal\" turns such a model into a\n"
    "binary quadratic model, each constraint a penalty weighed one more than the sum of the\n"
    "objective's coefficients, and returns the distinct samples of 100 reads of\n"
    "dwave-samplers' simulated annealing. Penalty terms are added to the objective (negated\n"
    "when the problem maximises), as in the energy. The metadata names the solver.\n"
    "\n"
    "Args:\n"
    "    data: A dict of placeholder name -> value, checked as check_instance_data does.\n"
    "    solver: \"highs\", \"exact\" or \"anneal\".\n"
    "\n"
    "Returns:\n"
    "    A SampleSet with a dense record; lowest() gives the best feasible samples.\n"
    "\n"
    "Raises:\n"
    "    ValueError: the data does not fit the problem; the solver cannot take the model,\n"
    "        naming the offending term or variable (a term of degree 2 for HiGHS, a\n"
    "        continuous variable for dimod); HiGHS found no optimum; an unknown solver.\n"
    "    ImportError: the solver's package is not installed: pip install \"varnova[solve]\".\n"
    "\n"
    "Example:\n"
    "    >>> c = vn.Placeholder(\"c\", ndim=1)\n"
    "    >>> x = vn.BinaryVar(\"x\", shape=(c.len_at(0),))\n"
    "    >>> i = vn.Element(\"i\", belong_to=c.len_at(0))\n"
    "    >>> cheapest_two = vn.Problem(\"cheapest_two\")\n"
    "    >>> cheapest_two += vn.sum(i, c[i] * x[i])\n"
    "    >>> cheapest_two += vn.Constraint(\"two\", vn.sum(i, x[i]) == 2)\n"
    "    >>> best = cheapest_two.solve({\"c\": [3, 1, 2]})  # doctest: +SKIP\n"
    "    >>> best.record.solution[\"x\"][0], best.evaluation.objective  # doctest: +SKIP\n"
    "    (array([0., 1., 1.]), array([3.]))";

py::Ref names_list(const std::vector<std::string>& names) {
  return py::list_of(names.size(), [&](size_t i) { return py::from_text(names[i]); });
}

py::Ref placeholders(PyObject* self, const py::Args&) {
  const ProblemSymbols symbols = symbols_of(py::value_of<Problem>(self));
  py::Ref result = py::new_dict();
  for (const auto& [name, use] : symbols.placeholders) {
    py::Ref entry = py::new_dict();
    py::set_item(entry.get(), "ndim", py::from_count(use.ndim));
    const std::vector<uint64_t> axes(use.len_at.begin(), use.len_at.end());
    py::set_item(entry.get(), "len_at",
                 py::list_of(axes.size(), [&](size_t i) { return py::from_count(axes[i]); }));
    py::set_item(entry.get(), "jagged", py::from_bool(use.jagged));
    py::set_item(entry.get(), "bound_of", names_list(use.bound_of));
    py::set_item(entry.get(), "used_in", names_list(use.used_in));
    py::set_item(result.get(), name, std::move(entry));
  }
  return result;
}

// The data read and checked against the problem.
InstanceData checked_data(const Problem& problem, const ProblemSymbols& symbols, PyObject* data) {
  InstanceData converted = instance_data_from_python(data, symbols);
  check_instance_data(problem, symbols, converted, &poll_interrupt);
  return converted;
}

py::Ref check_data(PyObject* self, const py::Args& args) {
  const Problem& problem = py::value_of<Problem>(self);
  checked_data(problem, symbols_of(problem), args[0]);
  return py::Ref::borrow(Py_None);
}

py::Ref evaluate_solutions(PyObject* self, const py::Args& args) {
  // A copy: reading the arguments runs Python, which may change the problem.
  const Problem problem = py::value_of<Problem>(self);
  const ProblemSymbols symbols = symbols_of(problem);
  const InstanceData data = checked_data(problem, symbols, args[0]);
  const Solutions solutions = solutions_from_python(args[1], symbols);
  return wrap_value(ClassId::Evaluation, evaluate(problem, symbols, data, solutions.variables,
                                                  solutions.count, &poll_interrupt));
}

py::Ref solve(PyObject* self, const py::Args& args) {
  py::Ref solver = args[1] ? py::Ref::borrow(args[1]) : py::from_text("highs");
  if (!PyUnicode_Check(solver.get())) {
    py::convert_argument("solver", [&]() -> int { py::cannot_convert(solver.get(), "str"); });
  }
  // A copy: reading the data runs Python, which may change the problem.
  const Problem problem = py::value_of<Problem>(self);
  return solve_locally(self, problem, args[0], solver.get());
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
      "        two different variables of one name.\n"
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
  def.methods = {
      repr_latex_method<Problem, &problem_latex>(),
      py::method<&placeholders, kPlaceholders>(kPlaceholdersDoc),
      py::method<&check_data, kCheckInstanceData>(kCheckInstanceDataDoc),
      py::method<&evaluate_solutions, kEvaluate>(kEvaluateDoc),
      py::method<&solve, kSolve>(kSolveDoc),
  };
  def.family_methods = model_pickling<Problem>();
  def.slots = {{Py_nb_inplace_add, reinterpret_cast<void*>(&add_in_place)}};
  return def;
}

}  // namespace vn::bind
