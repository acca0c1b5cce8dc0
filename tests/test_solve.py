"""Solving small models locally: each solver finds the known optimum of the textbook models it
can take, and refuses the others naming the offending term or variable."""

import sys

import numpy as np
import pytest

import varnova as vn
from textbook import MODELS, knapsack, max_cut

PACKAGES = {"highs": ["highspy"], "exact": ["dimod"], "anneal": ["dimod", "dwave.samplers"]}


def require(solver):
    for package in PACKAGES[solver]:
        pytest.importorskip(package)


def best_objective(samples, sense):
    objective = samples.feasible().evaluation.objective
    return objective.max() if sense == vn.ProblemSense.MAXIMIZE else objective.min()


CASES = [(build, solver) for build in MODELS for solver in PACKAGES
         if (build.__name__, solver) not in {
             ("max_cut", "highs"),  # quadratic
             ("tsp", "exact"),  # 2**16 * 4**4 assignments to try
         }]


@pytest.mark.parametrize("build, solver", CASES,
                         ids=[f"{build.__name__}-{solver}" for build, solver in CASES])
def test_finds_the_known_optimum(build, solver):
    require(solver)
    problem, data, optimum = build()
    samples = problem.solve(data, solver=solver)
    sense = "maximize" if problem.sense == vn.ProblemSense.MAXIMIZE else "minimize"
    assert samples.metadata == {"solver": solver, "sense": sense}
    assert best_objective(samples, problem.sense) == optimum
    assert set(samples.best().evaluation.objective) == {optimum}
    # The sample set is built through evaluate: its numbers are those of the solutions.
    assert samples.evaluation == problem.evaluate(data, samples.record)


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


@pytest.mark.parametrize("solver, message", [
    ("highs", r"HiGHS takes linear models only: the objective has the term x\[0\] \* x\[1\], "
              r"of degree 2"),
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


def test_cubic_terms_are_refused_by_the_samplers():
    require("exact")
    x = vn.BinaryVar("x", shape=(3,))
    problem = vn.Problem("p")
    problem += x[0] * x[1] * x[2]
    with pytest.raises(ValueError, match=r"takes quadratic models only: the objective has the "
                                         r"term x\[0\] \* x\[1\] \* x\[2\], of degree 3"):
        problem.solve({}, solver="exact")


def test_an_unknown_solver():
    problem, data, _ = knapsack()
    with pytest.raises(ValueError, match="solver must be one of 'highs', 'exact', 'anneal'"):
        problem.solve(data, solver="magic")
    with pytest.raises(TypeError, match="argument 'solver'"):
        problem.solve(data, solver=1)


def test_broken_data_are_refused_before_solving():
    problem, data, _ = knapsack()
    with pytest.raises(ValueError, match="no data is given for the placeholder W"):
        problem.solve({"v": data["v"], "w": data["w"]})


@pytest.mark.parametrize("solver, package", [("highs", "highspy"), ("exact", "dimod"),
                                             ("anneal", "dwave.samplers")])
def test_a_missing_package_names_the_extra(monkeypatch, solver, package):
    problem, data, _ = knapsack()
    monkeypatch.setitem(sys.modules, package, None)  # what an uninstalled package imports as
    with pytest.raises(ImportError, match=r'pip install "varnova\[solve\]"'):
        problem.solve(data, solver=solver)


def test_infeasible_models_are_reported():
    require("highs")
    x = vn.BinaryVar("x")
    problem = vn.Problem("p")
    problem += x
    problem += vn.Constraint("impossible", x >= 2)
    with pytest.raises(ValueError, match="HiGHS found no optimal solution: Infeasible"):
        problem.solve({}, solver="highs")
