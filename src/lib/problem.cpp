/*
 * Defines the Python classes ProblemSense and Problem, whose value is the model Problem. A Problem
 * is built with a name and a sense and then filled through `+=` (add_in_place). That operator sets
 * the objective or adds a constraint or penalty term by name, warning on a replaced name. The
 * getters hand out new Python objects or dicts, so the stored problem changes only through `+=`
 * and the sense setter. The instance-data methods copy the problem, then instantiate it from the
 * Python data (check_instance_data, instantiate, evaluate); solve instead forwards to the Python
 * function varnova.solvers.solve_problem. Pickling comes from model_pickling<Problem>.
 */
#include "model/problem/problem.hpp"
#include "lib/class_registry.hpp"
#include "lib/conversion_to_model.hpp"
#include "lib/enumeration.hpp"
#include "lib/expression_class.hpp"
#include "lib/expression_object.hpp"
#include "lib/instance.hpp"
#include "lib/instance_data.hpp"
#include "lib/model_objects.hpp"
#include "lib/pickling.hpp"
#include "lib/py/convert.hpp"
#include "lib/py/dict.hpp"
#include "lib/sample_set/arguments.hpp"
#include "print/model_latex.hpp"

namespace vn::bind {

namespace {

// The integer values must equal ProblemSense's underlying values, because to_sense and sense()
// cast directly between the two: MINIMIZE is 0 and MAXIMIZE is 1.
constexpr EnumMember kSenseMembers[] = {{"MINIMIZE", 0}, {"MAXIMIZE", 1}};

ProblemSense to_sense(PyObject* object) {
  // Only ProblemSense members are accepted. A plain int such as 1 is refused here even though
  // members compare equal to their integers, because value_of reads the EnumValue stored in a
  // member object.
  if (!is_instance(object, ClassId::ProblemSense)) py::cannot_convert(object, "ProblemSense");
  return static_cast<ProblemSense>(py::value_of<EnumValue>(object).value);
}

// The "..." default is display text only: construct picks Minimize itself when sense is omitted.
const py::Signature kConstructor("Problem", {{"name"}, py::keyword_only("sense", "...")});

py::Ref construct(PyTypeObject* type, const py::Args& args) {
  auto name = py::convert_argument("name", [&] { return py::to_text(args[0]); });
  // A sense given but of the wrong class is reported under the argument name "sense"; an omitted
  // one leaves args[1] null.
  ProblemSense sense = args[1] ? py::convert_argument("sense", [&] { return to_sense(args[1]); })
                               : ProblemSense::Minimize;
  // Building with the given type, not a fixed class, lets a subclass of Problem construct objects
  // of its own type.
  return py::new_object(type, Problem(std::move(name), sense));
}

py::Ref name(const Problem& p) { return py::from_text(p.name()); }
// wrap turns the stored objective into an expression object; the getter's own doc calls the result
// a copy.
py::Ref objective(const Problem& p) { return wrap(p.objective()); }

py::Ref sense(const Problem& p) {
  // The member is found by its integer value, so Maximize gives the member declared with 1 in
  // kSenseMembers.
  return enum_member(class_type(ClassId::ProblemSense), static_cast<int64_t>(p.sense()));
}

// The sense setter; deleting the attribute raises AttributeError "can't delete attribute".
int set_sense(PyObject* self, PyObject* value, void*) {
  // The lambda returns 0 on success, the C API's setter convention. Errors thrown inside leave
  // through guard_status.
  return py::guard_status([&] {
    if (!value) py::raise(PyExc_AttributeError, "can't delete attribute");
    // The new sense is converted before set_sense runs, so a value of the wrong class leaves the
    // problem's sense unchanged.
    py::value_of<Problem>(self).set_sense(to_sense(value));
    return 0;
  });
}

// A new dict of copies, in the problem's order of names.
template <class Part, py::Ref (*Wrap)(Part)>
py::Ref parts_dict(const std::map<std::string, Part>& parts) {
  // A null from PyDict_New carries a Python error that check reports.
  py::Ref dict = py::check(PyDict_New());
  // std::map iterates in ascending key order, so the dict's keys come out sorted: parts named "b"
  // and then "a" give a dict ordered "a", "b".
  for (const auto& [name, part] : parts) {
    py::Ref key = py::from_text(name);
    py::Ref value = Wrap(part);
    // A failing PyDict_SetItem has already set the Python error, which ErrorAlreadySet passes on;
    // the partly filled dict is released with its Ref.
    if (PyDict_SetItem(dict.get(), key.get(), value.get()) < 0) throw py::ErrorAlreadySet{};
  }
  return dict;
}

py::Ref constraints(const Problem& p) {
  // Each access builds a new dict, so adding to or deleting from it leaves the problem's
  // constraints as they are.
  return parts_dict<Constraint, &wrap_constraint>(p.constraints());
}
py::Ref custom_penalty_terms(const Problem& p) {
  return parts_dict<CustomPenaltyTerm, &wrap_custom_penalty_term>(p.custom_penalty_terms());
}

// A constraint or penalty term of a name already used replaces the one there. That is rarely
// meant (one name in a loop keeps only the last), so it warns, pointing at the user's line; the
// change is made on a copy first, so that a warning turned into an error leaves the problem as
// it was.
template <class Part>
void add_or_replace(Problem& problem, const Part& part, const std::map<std::string, Part>& parts,
                    const char* what) {
  // A new name goes straight into the problem, with no copy and no warning.
  if (!parts.contains(part.name)) return problem.add(part);
  Problem updated = problem;
  updated.add(part);
  const std::string message =
      std::string("the problem has a ") + what + " named " + part.name +
      " already: this one replaces it. Give each its own name, or make one " + what +
      " over all indices with forall.";
  // When warnings are turned into errors, PyErr_WarnEx returns -1 with the exception set and
  // check_status throws before the assignment below. The problem then keeps the old part and only
  // `updated` is lost. A stack level of 1 makes the warning name the frame of the `+=`.
  py::check_status(PyErr_WarnEx(PyExc_UserWarning, message.c_str(), 1));
  // The copy holding the new part replaces the problem only after the warning has passed.
  problem = std::move(updated);
}

// problem += objective, constraint or penalty term. What `other` is, is decided by trying an
// expression first: its conversion errors (a non-scalar operand, say) are not reported.
PyObject* add_in_place(PyObject* self, PyObject* other) {
  return py::guard([&]() -> py::Ref {
    // A left operand that is not a Problem gets NotImplemented, which lets Python try its other
    // ways of adding.
    if (!is_instance(self, ClassId::Problem)) return py::Ref::borrow(Py_NotImplemented);
    Problem& problem = py::value_of<Problem>(self);
    // Whatever converts to an expression becomes the new objective and replaces any earlier one.
    // Only objects that fail that conversion are checked as constraints and penalty terms.
    if (std::optional<Expression> objective = try_expression(other)) {
      problem.set_objective(std::move(*objective));
    } else if (is_instance(other, ClassId::Constraint)) {
      add_or_replace(problem, py::value_of<Constraint>(other), problem.constraints(), "constraint");
    } else if (is_instance(other, ClassId::CustomPenaltyTerm)) {
      add_or_replace(problem, py::value_of<CustomPenaltyTerm>(other),
                     problem.custom_penalty_terms(), "penalty term");
    } else {
      // Any error the failed expression conversion left set is cleared, so that only the TypeError
      // below is reported.
      PyErr_Clear();
      py::raise(PyExc_TypeError, "unsupported operand type(s) for +=");
    }
    // An in-place operator returns the object that Python binds back to the name; here that is the
    // same Problem, now changed.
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

// placeholders takes no arguments besides self.
const py::Signature kPlaceholders("placeholders", {});
const py::Signature kCheckInstanceData("check_instance_data", {{"data"}});
const py::Signature kEvaluate("evaluate", {{"data"}, {"solutions"}});
const py::Signature kInstantiate("instantiate", {{"data"}});

constexpr const char* kInstantiateDoc =
    "Expands the problem with instance data into the arrays a solver takes: an Instance.\n"
    "\n"
    "The data is checked as check_instance_data does, every index the problem reads with it\n"
    "included. Each entry of each decision variable becomes a column (with its kind and\n"
    "bounds); the objective, each constraint and each penalty term become polynomials in the\n"
    "columns, one row per forall index tuple, in flat NumPy arrays: linear terms row by row\n"
    "(compressed sparse rows), quadratic and higher terms beside them. Functions of decision\n"
    "variables (abs, floor, log, a fractional power, ...) stay what they are, as function\n"
    "nodes, for a solver to take or to refuse by name. The expansion runs without the\n"
    "interpreter lock, so that independent instances build in parallel threads.\n"
    "\n"
    "Args:\n"
    "    data: A dict of placeholder name -> value: a number, an array, nested lists, or\n"
    "        anything with to_numpy() (a pandas DataFrame or Series).\n"
    "\n"
    "Returns:\n"
    "    A varnova.instance.Instance.\n"
    "\n"
    "Raises:\n"
    "    ValueError: the data does not fit the problem (see check_instance_data), or the\n"
    "        instance would be larger than an instance may be (2**28 columns, forall index\n"
    "        tuples or monomials), refused before it is built where the sizes tell.\n"
    "    TypeError: data is not a dict, or a name is not a str.\n"
    "\n"
    "Example:\n"
    "    >>> c = vn.Placeholder(\"c\", ndim=1)\n"
    "    >>> x = vn.BinaryVar(\"x\", shape=(c.len_at(0),))\n"
    "    >>> i = vn.Element(\"i\", belong_to=c.len_at(0))\n"
    "    >>> problem = vn.Problem(\"p\")\n"
    "    >>> problem += vn.sum(i, c[i] * x[i])\n"
    "    >>> problem += vn.Constraint(\"two\", vn.sum(i, x[i]) == 2)\n"
    "    >>> instance = problem.instantiate({\"c\": [3, 1, 2]})\n"
    "    >>> instance.objective.linear\n"
    "    array([3., 1., 2.])\n"
    "    >>> instance.constraints[\"two\"].rhs\n"
    "    array([2.])";
// Parameter 0 is data; every other parameter is keyword-only. solve relies on this order when it
// forwards parameters 1 onward by their names.
const py::Signature kSolve("solve", {{"data"},
                                    py::keyword_only("solver", "'highs'"),
                                    py::keyword_only("time_limit", "None"),
                                    py::keyword_only("mip_gap", "None"),
                                    py::keyword_only("threads", "None"),
                                    py::keyword_only("seed", "None"),
                                    py::keyword_only("verbose", "False"),
                                    py::keyword_only("initial", "None"),
                                    py::keyword_only("options", "None")});

constexpr const char* kSolveDoc =
    "Solves the problem on instance data on this machine, with a solver from PyPI, and returns\n"
    "a SampleSet evaluated as evaluate() does.\n"
    "\n"
    "The problem is instantiated with the data (instantiate()), and the instance handed whole\n"
    "to the solver: \"highs\" (HiGHS: linear and mixed-integer models, quadratic objectives of\n"
    "continuous variables), \"scip\" (SCIP: any degree, abs, logarithms and powers of decision\n"
    "variables), \"exact\" (dimod's exhaustive search, up to about a million assignments) or\n"
    "\"anneal\" (dwave-samplers' simulated annealing of a binary quadratic model). What a\n"
    "solver minimises is the energy of a feasible sample: the objective (negated when the\n"
    "problem maximises) plus every penalty term. varnova.solvers documents each solver, its\n"
    "options and what it refuses.\n"
    "\n"
    "Every outcome is a SampleSet: its metadata holds \"status\" (\"optimal\", \"feasible\",\n"
    "\"infeasible\", \"unbounded\" or \"no solution\"), \"solver\", \"solver_version\", \"sense\" and,\n"
    "where the solver has them, \"bound\" and \"gap\". An infeasible or unbounded model gives an\n"
    "empty sample set with that status; best() gives the best feasible samples in the\n"
    "problem's sense.\n"
    "\n"
    "Args:\n"
    "    data: A dict of placeholder name -> value, checked as check_instance_data does.\n"
    "    solver: \"highs\", \"scip\", \"exact\" or \"anneal\".\n"
    "    time_limit: Seconds the solver may take; a solve stopped with a solution has the\n"
    "        status \"feasible\".\n"
    "    mip_gap: The relative gap at which a mixed-integer solve stops as optimal.\n"
    "    threads: Threads the solver may use.\n"
    "    seed: The seed of the solver's random choices.\n"
    "    verbose: Shows the solver's log; nothing is printed otherwise.\n"
    "    initial: A starting solution, a dict of decision variable name -> array (whole or in\n"
    "        part), where the solver takes one.\n"
    "    options: The solver's own settings by name, passed on as they are.\n"
    "\n"
    "Returns:\n"
    "    A SampleSet with a dense record.\n"
    "\n"
    "Raises:\n"
    "    ValueError: the data does not fit the problem; the solver cannot take the model,\n"
    "        naming the offending term or variable; an option the solver cannot honour,\n"
    "        naming it; an unknown solver.\n"
    "    TypeError: an option of the wrong type.\n"
    "    RuntimeError: the solver failed.\n"
    "    ImportError: the solver's package is not installed: pip install \"varnova[solve]\".\n"
    "\n"
    "Example:\n"
    "    >>> c = vn.Placeholder(\"c\", ndim=1)\n"
    "    >>> x = vn.BinaryVar(\"x\", shape=(c.len_at(0),))\n"
    "    >>> i = vn.Element(\"i\", belong_to=c.len_at(0))\n"
    "    >>> cheapest_two = vn.Problem(\"cheapest_two\")\n"
    "    >>> cheapest_two += vn.sum(i, c[i] * x[i])\n"
    "    >>> cheapest_two += vn.Constraint(\"two\", vn.sum(i, x[i]) == 2)\n"
    "    >>> result = cheapest_two.solve({\"c\": [3, 1, 2]}, time_limit=10)  # doctest: +SKIP\n"
    "    >>> result.metadata[\"status\"], result.record.solution[\"x\"][0]  # doctest: +SKIP\n"
    "    ('optimal', array([0., 1., 1.]))";

// The list keeps the vector's order of names.
py::Ref names_list(const std::vector<std::string>& names) {
  return py::list_of(names.size(), [&](size_t i) { return py::from_text(names[i]); });
}

py::Ref placeholders(PyObject* self, const py::Args&) {
  // symbols_of gathers, per placeholder, how the problem uses it. The dict below is built from
  // that summary, not from the problem directly.
  const ProblemSymbols symbols = symbols_of(py::value_of<Problem>(self));
  py::Ref result = py::new_dict();
  for (const auto& [name, use] : symbols.placeholders) {
    py::Ref entry = py::new_dict();
    py::set_item(entry.get(), "ndim", py::from_count(use.ndim));
    // len_at is copied into a vector so that list_of can reach its axes by index.
    const std::vector<uint64_t> axes(use.len_at.begin(), use.len_at.end());
    py::set_item(entry.get(), "len_at",
                 py::list_of(axes.size(), [&](size_t i) { return py::from_count(axes[i]); }));
    py::set_item(entry.get(), "jagged", py::from_bool(use.jagged));
    py::set_item(entry.get(), "bound_of", names_list(use.bound_of));
    py::set_item(entry.get(), "used_in", names_list(use.used_in));
    // Each placeholder's entry dict is stored in the result under the placeholder's name.
    py::set_item(result.get(), name, std::move(entry));
  }
  return result;
}

// Copies of the problem below: reading the arguments runs Python, which may change the problem.

py::Ref check_data(PyObject* self, const py::Args& args) {
  const Problem problem = py::value_of<Problem>(self);
  // The check is the full instantiation, which raises on data that does not fit. The built
  // instance is discarded and the method returns None on success.
  instantiate_from_python(problem, args[0]);
  return py::Ref::borrow(Py_None);
}

py::Ref instantiate(PyObject* self, const py::Args& args) {
  const Problem problem = py::value_of<Problem>(self);
  // The same instantiation as check_instance_data; here the instance it builds is wrapped as the
  // returned Python object.
  return instance_object(instantiate_from_python(problem, args[0]));
}

py::Ref evaluate_solutions(PyObject* self, const py::Args& args) {
  const Problem problem = py::value_of<Problem>(self);
  // Data are checked and expanded exactly as instantiate does, before any solution is read. The
  // shared pointer keeps the instance alive while evaluate_from_python reads the solutions from
  // args[1].
  const std::shared_ptr<const Instance> instance = instantiate_from_python(problem, args[0]);
  // The evaluation result is wrapped as an object of the Evaluation class.
  return wrap_value(ClassId::Evaluation, evaluate_from_python(*instance, args[1]));
}

py::Ref solve(PyObject* self, const py::Args& args) {
  // The solvers are Python (varnova.solvers): the arguments go to them by name, as given.
  py::Ref keywords = py::new_dict();
  // The names come from kSolve itself, so the keywords passed match the signature this method was
  // called with.
  const std::vector<py::Param>& params = kSolve.params();
  // The loop starts at 1 because data, parameter 0, is passed by position below.
  for (size_t k = 1; k < params.size(); ++k) {
    // Only arguments the caller gave are non-null, so the defaults shown in kSolve are never sent.
    // For example, solve(d, time_limit=10) passes keywords {"time_limit": 10} and positional
    // (problem, d).
    if (args[k]) py::set_item(keywords.get(), params[k].name, py::Ref::borrow(args[k]));
  }
  // The Python function is looked up at each call.
  py::Ref solve_problem = py::module_attribute("varnova.solvers", "solve_problem");
  // PyTuple_Pack takes its own references. The Problem object itself is passed, not a copy as in
  // the methods above.
  py::Ref positional = py::check(PyTuple_Pack(2, self, args[0]));
  // The solver function's result is returned as it is; a Python error it raises passes through
  // check.
  return py::check(PyObject_Call(solve_problem.get(), positional.get(), keywords.get()));
}

}  // namespace

py::ClassDef define_problem_sense() {
  // The class and its members come from kSenseMembers.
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
  // The class holds a Problem value.
  py::ClassDef def = py::class_of<Problem>("Problem");
  def.doc =
      "An optimization model: a name, a sense, an objective, and named constraints and\n"
      "custom penalty terms; filled with +=.\n"
      "\n"
      "`problem += expression` sets the objective, `problem += constraint` and\n"
      "`problem += penalty_term` add them under their names.\n"
      "\n"
      "A constraint or penalty term under a name already used replaces the one there, with a\n"
      "UserWarning: give each its own name, or one constraint over all indices with forall.\n"
      "\n"
      "Args:\n"
      "    name: The name of the model.\n"
      "    sense: ProblemSense.MINIMIZE (the default) or ProblemSense.MAXIMIZE.\n"
      "\n"
      "Raises:\n"
      "    ModelingError: (from `+=`) two different symbols of one name, such as a\n"
      "        BinaryVar and an IntegerVar both named x.\n"
      "\n"
      "Warns:\n"
      "    UserWarning: (from `+=`) a constraint or penalty term replaces one of its name.\n"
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
  // sense is the one writable attribute: its getter definition is built first and then given
  // set_sense as its set slot. The other getters have no setter.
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
      py::method<&instantiate, kInstantiate>(kInstantiateDoc),
      py::method<&evaluate_solutions, kEvaluate>(kEvaluateDoc),
      py::method<&solve, kSolve>(kSolveDoc),
  };
  // model_pickling<Problem> supplies __copy__, __deepcopy__, __reduce__ and _from_pickle.
  def.family_methods = model_pickling<Problem>();
  // The slot list is assigned, not appended to, so it holds only in-place addition.
  def.slots = {{Py_nb_inplace_add, reinterpret_cast<void*>(&add_in_place)}};
  return def;
}

}  // namespace vn::bind
