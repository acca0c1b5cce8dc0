"""Solving locally: every solver that can take a textbook model finds its known optimum, with
real control (limits, gaps, seeds, starting solutions, the solver's own settings), statuses
instead of exceptions, standard files, and refusals that name what a solver cannot take."""

import math
import sys

import numpy as np
import pytest

import varnova as vn
from textbook import MODELS, knapsack, max_cut

PACKAGES = {"highs": ["highspy"], "scip": ["pyscipopt"], "exact": ["dimod"],
            "anneal": ["dimod", "dwave.samplers"]}


def require(solver):
    for package in PACKAGES[solver]:
        pytest.importorskip(package)


def best_objective(samples, sense):
    objective = samples.feasible().evaluation.objective
    return objective.max() if sense == vn.ProblemSense.MAXIMIZE else objective.min()


CASES = [(build, solver) for build in MODELS for solver in PACKAGES
         if (build.__name__, solver) not in {
             ("max_cut", "highs"),  # a quadratic objective of binary variables
             ("tsp", "exact"),  # 2**16 * 4**4 assignments to try
         }]


@pytest.mark.parametrize("build, solver", CASES,
                         ids=[f"{build.__name__}-{solver}" for build, solver in CASES])
def test_finds_the_known_optimum(build, solver):
    require(solver)
    problem, data, optimum = build()
    samples = problem.solve(data, solver=solver)
    metadata = samples.metadata
    assert metadata["solver"] == solver and metadata["solver_version"]
    assert metadata["sense"] == ("maximize" if problem.sense == vn.ProblemSense.MAXIMIZE
                                 else "minimize")
    assert metadata["status"] == ("feasible" if solver == "anneal" else "optimal")
    assert best_objective(samples, problem.sense) == optimum
    assert set(samples.best().evaluation.objective) == {optimum}
    # The sample set is built through evaluate: its numbers are those of the solutions.
    assert samples.evaluation == problem.evaluate(data, samples.record)
    timing = samples.measuring_time
    assert timing.solve.solve >= 0 and timing.solve.preprocess >= 0 and timing.total > 0


@pytest.mark.parametrize("solver", ["highs", "scip"])
def test_bound_and_gap_of_a_proved_optimum(solver):
    require(solver)
    problem, data, optimum = knapsack()
    metadata = problem.solve(data, solver=solver).metadata
    assert metadata["bound"] == pytest.approx(optimum) and metadata["gap"] == pytest.approx(0)


def test_highs_takes_continuous_and_integer_variables():
    require("highs")
    x = vn.ContinuousVar("x", lower_bound=0, upper_bound=10)
    y = vn.IntegerVar("y", lower_bound=0, upper_bound=10)
    problem = vn.Problem("p", sense=vn.ProblemSense.MAXIMIZE)
    problem += x + 4 * y  # y = 2 and x = 1.5 beat x = 7.5 alone
    problem += vn.Constraint("budget", x + 3 * y <= 7.5)
    samples = problem.solve({}, solver="highs")
    assert samples.record.solution["y"][0] == 2
    assert samples.record.solution["x"][0] == pytest.approx(1.5)


@pytest.mark.parametrize("solver", ["highs", "scip"])
def test_a_convex_quadratic_objective(solver):
    # The point of x + y <= 2 nearest to (1, 2) is (0.5, 1.5), at squared distance 0.5.
    require(solver)
    x = vn.ContinuousVar("x", lower_bound=-10, upper_bound=10)
    y = vn.ContinuousVar("y", lower_bound=-10, upper_bound=10)
    problem = vn.Problem("nearest")
    problem += (x - 1) ** 2 + (y - 2) ** 2
    problem += vn.Constraint("half_plane", x + y <= 2)
    samples = problem.solve({}, solver=solver)
    assert samples.metadata["status"] == "optimal"
    assert samples.evaluation.objective[0] == pytest.approx(0.5, abs=1e-6)
    assert samples.record.solution["x"][0] == pytest.approx(0.5, abs=1e-4)


def test_scip_takes_quadratic_constraints():
    # A facility at (x, y) serves four customers; d[k] >= its Euclidean distance to customer k,
    # written as d[k]**2 >= (x - a)**2 + (y - b)**2. The least total distance is the
    # geometric median's, found here independently by Weiszfeld's iteration.
    require("scip")
    points = np.array([[0.0, 0.0], [4.0, 0.0], [4.0, 3.0], [1.0, 5.0]])
    p = vn.Placeholder("p", ndim=2)
    x = vn.ContinuousVar("x", lower_bound=-10, upper_bound=10)
    y = vn.ContinuousVar("y", lower_bound=-10, upper_bound=10)
    d = vn.ContinuousVar("d", shape=(p.len_at(0),), lower_bound=0, upper_bound=100)
    k = vn.Element("k", belong_to=p.len_at(0))
    problem = vn.Problem("facility")
    problem += vn.sum(k, d[k])
    problem += vn.Constraint("reach", d[k] ** 2 >= (x - p[k, 0]) ** 2 + (y - p[k, 1]) ** 2,
                             forall=[k])
    samples = problem.solve({"p": points}, solver="scip", mip_gap=1e-7)
    median = points.mean(axis=0)
    for _ in range(1000):
        weights = 1 / np.linalg.norm(points - median, axis=1)
        median = (points * weights[:, None]).sum(axis=0) / weights.sum()
    least = np.linalg.norm(points - median, axis=1).sum()
    assert samples.metadata["status"] == "optimal"
    assert samples.evaluation.objective[0] == pytest.approx(least, rel=1e-5)


def test_scip_takes_polynomials_and_powers():
    # max x * y * z + z ** 0.5 over x + y + z <= 3, in [0, 3]: SCIP's optimum, checked against
    # a grid of the feasible simplex.
    require("scip")
    v = vn.ContinuousVar("v", shape=(3,), lower_bound=0, upper_bound=3)
    problem = vn.Problem("p", sense=vn.ProblemSense.MAXIMIZE)
    problem += v[0] * v[1] * v[2] + v[2] ** 0.5
    problem += vn.Constraint("budget", v[0] + v[1] + v[2] <= 3)
    samples = problem.solve({}, solver="scip", mip_gap=1e-6)
    grid = np.linspace(0, 3, 301)
    a, b, c = np.meshgrid(grid, grid, grid, indexing="ij")
    feasible = a + b + c <= 3 + 1e-12
    best = (a * b * c + np.sqrt(c))[feasible].max()
    assert best <= samples.evaluation.objective[0] + 1e-6 < best + 1e-2


# ---- statuses

def _hard_knapsack(n=150, constraints=30):
    """A multi-dimensional knapsack that takes far longer than its time limit to prove."""
    rng = np.random.default_rng(7)
    a = vn.Placeholder("a", ndim=2)
    c = vn.Placeholder("c", ndim=1)
    b = vn.Placeholder("b", ndim=1)
    x = vn.BinaryVar("x", shape=(c.len_at(0),))
    i = vn.Element("i", belong_to=c.len_at(0))
    r = vn.Element("r", belong_to=b.len_at(0))
    problem = vn.Problem("mkp", sense=vn.ProblemSense.MAXIMIZE)
    problem += vn.sum(i, c[i] * x[i])
    problem += vn.Constraint("capacity", vn.sum(i, a[r, i] * x[i]) <= b[r], forall=[r])
    weights = rng.integers(1, 1000, size=(constraints, n))
    return problem, {"a": weights, "c": rng.integers(1, 1000, size=n),
                     "b": weights.sum(axis=1) // 2}


@pytest.mark.parametrize("solver", ["highs", "scip"])
def test_a_time_limit_keeps_the_solution_found(solver):
    require(solver)
    # Packing nothing is a solution from the start; proving the optimum takes minutes.
    problem, data = _hard_knapsack()
    samples = problem.solve(data, solver=solver, time_limit=0.2, initial={"x": np.zeros(150)})
    assert samples.metadata["status"] == "feasible"
    assert len(samples.feasible().record.num_occurrences) == 1
    assert samples.metadata["gap"] > 0 and samples.metadata["bound"] > samples.evaluation.objective[0]


def _infeasible():
    x = vn.BinaryVar("x")
    problem = vn.Problem("p")
    problem += x
    problem += vn.Constraint("impossible", x >= 2)
    return problem


def _unbounded():
    x = vn.ContinuousVar("x", lower_bound=0, upper_bound=math.inf)
    y = vn.IntegerVar("y", lower_bound=0, upper_bound=3)
    problem = vn.Problem("p", sense=vn.ProblemSense.MAXIMIZE)
    problem += x + y
    problem += vn.Constraint("some", x - y >= 1)
    return problem


@pytest.mark.parametrize("solver, build, status", [
    ("highs", _infeasible, "infeasible"),
    ("scip", _infeasible, "infeasible"),
    ("exact", _infeasible, "infeasible"),
    ("highs", _unbounded, "unbounded"),
    ("scip", _unbounded, "unbounded"),
])
def test_no_optimum_is_a_status_not_an_error(solver, build, status):
    require(solver)
    samples = build().solve({}, solver=solver)
    assert samples.metadata["status"] == status
    assert len(samples.record.num_occurrences) == 0 and len(samples.evaluation.energy) == 0


# ---- options

@pytest.mark.parametrize("solver, option", [
    ("scip", {"threads": 2}),
    ("exact", {"time_limit": 1.0}),
    ("exact", {"seed": 3}),
    ("anneal", {"mip_gap": 0.1}),
    ("anneal", {"threads": 2}),
])
def test_an_option_a_solver_cannot_honour_is_named(solver, option):
    require(solver)
    problem, data, _ = knapsack()
    (name,) = option
    with pytest.raises(ValueError, match=f"takes no {name} option"):
        problem.solve(data, solver=solver, **option)


@pytest.mark.parametrize("solver, options, message", [
    ("highs", {"no_such_option": 1}, "HiGHS has no option 'no_such_option'"),
    ("highs", {"time_limit": "soon"}, "HiGHS has no option 'time_limit' that takes 'soon'"),
    ("scip", {"no/such": 1}, "SCIP has no parameter 'no/such'"),
    ("anneal", {"temperature": 1}, "the annealer has no option 'temperature'"),
    ("anneal", {"penalty_weights": {"nowhere": 2}}, "penalty_weights names nowhere"),
])
def test_the_solvers_own_settings_are_checked(solver, options, message):
    require(solver)
    problem, data, _ = knapsack()
    with pytest.raises(ValueError, match=message):
        problem.solve(data, solver=solver, options=options)


@pytest.mark.parametrize("arguments, error", [
    ({"time_limit": "1"}, TypeError), ({"time_limit": -1}, ValueError),
    ({"threads": 1.5}, TypeError), ({"threads": 0}, ValueError), ({"seed": True}, TypeError),
    ({"initial": [1, 2]}, TypeError), ({"options": "presolve=off"}, TypeError),
    ({"initial": {"y": np.ones(4)}}, ValueError), ({"initial": {"x": np.ones(3)}}, ValueError),
])
def test_options_of_the_wrong_kind(arguments, error):
    require("highs")
    problem, data, _ = knapsack()
    with pytest.raises(error):
        problem.solve(data, solver="highs", **arguments)


def test_highs_prints_nothing_unless_verbose(capfd):
    require("highs")
    problem, data, _ = knapsack()
    problem.solve(data, solver="highs", options={"presolve": "off"}, threads=1, seed=5)
    assert capfd.readouterr().out == ""
    problem.solve(data, solver="highs", verbose=True)
    assert "HiGHS" in capfd.readouterr().out


@pytest.mark.parametrize("solver", ["highs", "scip", "anneal"])
def test_a_starting_solution_is_taken(solver):
    require(solver)
    problem, data, optimum = knapsack()
    samples = problem.solve(data, solver=solver, initial={"x": np.array([0, 1, 0, 1])})
    assert best_objective(samples, problem.sense) == optimum


# ---- annealing

def _roster():
    """Four nurses over five days, two shifts a day: each shift staffed by exactly its demand,
    one shift a day at most per nurse, at most four shifts each, preferences to meet."""
    demand = vn.Placeholder("demand", ndim=2)
    dislike = vn.Placeholder("dislike", ndim=3)
    nurses, days, shifts = dislike.len_at(0), dislike.len_at(1), dislike.len_at(2)
    x = vn.BinaryVar("x", shape=(nurses, days, shifts))
    n = vn.Element("n", belong_to=nurses)
    d = vn.Element("d", belong_to=days)
    s = vn.Element("s", belong_to=shifts)
    problem = vn.Problem("roster")
    problem += vn.sum([n, d, s], dislike[n, d, s] * x[n, d, s])
    problem += vn.Constraint("cover", vn.sum(n, x[n, d, s]) == demand[d, s], forall=[d, s])
    problem += vn.Constraint("one_a_day", vn.sum(s, x[n, d, s]) <= 1, forall=[n, d])
    problem += vn.Constraint("rest", vn.sum([d, s], x[n, d, s]) <= 4, forall=[n])
    rng = np.random.default_rng(3)
    data = {"demand": rng.integers(1, 3, size=(5, 2)), "dislike": rng.integers(0, 4, (4, 5, 2))}
    return problem, data


def test_the_annealer_staffs_a_roster_with_its_default_weights():
    require("anneal")
    problem, data = _roster()
    samples = problem.solve(data, solver="anneal")
    assert samples.metadata["status"] == "feasible"
    optimum = problem.solve(data, solver="highs").evaluation.objective[0]
    assert best_objective(samples, problem.sense) <= optimum + 2


def test_penalty_weights_by_constraint():
    # A weight far too small lets the objective win: everything is packed, the capacity broken.
    require("anneal")
    problem, data, optimum = knapsack()
    weak = problem.solve(data, solver="anneal", options={"penalty_weights": {"capacity": 1e-3}})
    assert weak.metadata["status"] == "no solution" and len(weak.record.num_occurrences) > 0
    strong = problem.solve(data, solver="anneal", seed=1, options={"num_reads": 200})
    assert best_objective(strong, problem.sense) == optimum


def test_an_integer_is_written_in_binary_and_read_back():
    require("anneal")
    y = vn.IntegerVar("y", shape=(2,), lower_bound=-3, upper_bound=9)
    problem = vn.Problem("p")
    problem += (y[0] - 5) ** 2 + (y[1] + 2) ** 2
    bqm = problem.instantiate({}).to_bqm()
    assert sorted(label[2] for label in bqm.variables if label[1] == (0,)) == [0, 1, 2, 3]
    best = problem.solve({}, solver="anneal").best()  # a model without constraints
    assert best.evaluation.objective[0] == 0
    np.testing.assert_array_equal(best.values("y")[0], [5, -2])


def test_exhaustive_search_counts_before_it_enumerates():
    require("exact")
    x = vn.BinaryVar("x", shape=(40,))
    i = vn.Element("i", belong_to=40)
    problem = vn.Problem("p")
    problem += vn.sum(i, x[i])
    with pytest.raises(ValueError, match="would try 1099511627776 assignments, more than the "
                                         "1048576 it tries at the most"):
        problem.solve({}, solver="exact")


# ---- files and binary models

@pytest.mark.parametrize("suffix", [".mps", ".lp"])
def test_written_files_read_back_to_the_same_optimum(tmp_path, suffix):
    require("highs")
    require("scip")
    import highspy
    import pyscipopt

    problem, data, optimum = knapsack()
    instance = problem.instantiate(data)
    path = tmp_path / f"knapsack{suffix}"
    instance.write(path)
    # What the file holds is minimised: the objective negated, as the problem maximises.
    highs = highspy.Highs()
    highs.setOptionValue("output_flag", False)
    highs.readModel(str(path))
    highs.run()
    assert -highs.getInfo().objective_function_value == pytest.approx(optimum)
    scip = pyscipopt.Model()
    scip.hideOutput()
    scip.readProblem(str(path))
    scip.optimize()
    assert -scip.getObjVal() == pytest.approx(optimum)


def test_a_binary_quadratic_model_in_dimods_file_form(tmp_path):
    require("exact")
    import dimod

    problem, data, optimum = max_cut()
    instance = problem.instantiate(data)
    instance.write(tmp_path / "cut.bqm")
    with open(tmp_path / "cut.bqm", "rb") as file:
        bqm = dimod.BinaryQuadraticModel.from_file(file)
    assert bqm == instance.to_bqm()
    best = dimod.ExactSolver().sample(bqm).first
    assert best.energy == -optimum
    values = instance.decode([best.sample])
    assert instance.evaluate(values).objective[0] == optimum
    qubo, offset = instance.to_qubo()
    assert offset == bqm.offset and len(qubo) == len(bqm.linear) + len(bqm.quadratic)
    with pytest.raises(ValueError, match="not '.txt'"):
        instance.write(tmp_path / "cut.txt")


# ---- refusals

@pytest.mark.parametrize("solver, message", [
    ("highs", r"HiGHS takes a quadratic objective of continuous variables only: the objective "
              r"has the term x\[0\] \* x\[1\], of degree 2"),
])
def test_a_model_the_solver_cannot_take_names_the_term(solver, message):
    require(solver)
    problem, data, _ = max_cut()
    with pytest.raises(ValueError, match=message):
        problem.solve(data, solver=solver)


@pytest.mark.parametrize("solver, name", [("exact", "the exact solver"),
                                          ("anneal", "the annealer")])
def test_continuous_variables_are_refused_by_the_samplers(solver, name):
    require(solver)
    z = vn.ContinuousVar("z", lower_bound=0, upper_bound=1)
    problem = vn.Problem("p")
    problem += z
    problem += vn.Constraint("c", z >= 0.5)
    with pytest.raises(ValueError, match=f"{name} takes BinaryVar and IntegerVar variables only: "
                                         "z is a ContinuousVar"):
        problem.solve({}, solver=solver)


@pytest.mark.parametrize("solver", ["exact", "highs"])
def test_cubic_terms_are_refused(solver):
    require(solver)
    x = vn.BinaryVar("x", shape=(3,))
    problem = vn.Problem("p")
    problem += x[0] * x[1] * x[2]
    with pytest.raises(ValueError, match=r"the objective has the term x\[0\] \* x\[1\] \* "
                                         r"x\[2\], of degree 3"):
        problem.solve({}, solver=solver)


def test_a_function_scip_cannot_take_is_named():
    # floor of a decision variable: what no model built through the API holds, but an
    # instance's arrays can.
    require("scip")
    problem, data, _ = knapsack()
    reduce, (arrays,) = problem.instantiate(data).__reduce__()
    arrays["nodes"] = {"function": np.array([2], np.uint8), "first_argument": np.array([0, 1]),
                       "argument_constant": np.array([0.5]), "first_term": np.array([0, 1]),
                       "terms": (np.array([0, 1]), np.array([0], np.int32), np.array([1.0]))}
    objective = dict(arrays["objective"])
    objective["nonlinear"] = (np.array([0, 1]), np.array([-1], np.int32), np.array([1.0]))
    arrays["objective"] = objective
    with pytest.raises(ValueError, match="SCIP cannot take the function floor"):
        reduce(arrays).solve("scip")


def test_an_unknown_solver():
    problem, data, _ = knapsack()
    with pytest.raises(ValueError, match="solver must be one of 'highs', 'scip', 'exact', "
                                         "'anneal'"):
        problem.solve(data, solver="magic")
    with pytest.raises(TypeError, match="argument 'solver'"):
        problem.solve(data, solver=1)


def test_broken_data_are_refused_before_solving():
    problem, data, _ = knapsack()
    with pytest.raises(ValueError, match="no data is given for the placeholder W"):
        problem.solve({"v": data["v"], "w": data["w"]})


@pytest.mark.parametrize("solver, package", [("highs", "highspy"), ("scip", "pyscipopt"),
                                             ("exact", "dimod"), ("anneal", "dwave.samplers")])
def test_a_missing_package_names_the_extra(monkeypatch, solver, package):
    problem, data, _ = knapsack()
    monkeypatch.setitem(sys.modules, package, None)  # what an uninstalled package imports as
    with pytest.raises(ImportError, match=r'pip install "varnova\[solve\]"'):
        problem.solve(data, solver=solver)
