"""Problem: its parts, += and the duplicated-name check."""

import math
import re
import warnings

import pytest

import varnova as vn

N = vn.Placeholder("N")
i = vn.Element("i", belong_to=N)
j = vn.Element("j", belong_to=N)
c = vn.Placeholder("c", ndim=1)
x = vn.BinaryVar("x", shape=(N,))
y = vn.BinaryVar("y")
p = vn.Placeholder("p")

DUPLICATED = "Duplicated name -- different variables share the same name(s): "


def snapshot(problem):
    """Everything a problem shows, as text."""
    return (problem.name, problem.sense, repr(problem.objective),
            [(name, repr(part)) for name, part in problem.constraints.items()],
            [(name, repr(part.expression), repr(part.forall))
             for name, part in problem.custom_penalty_terms.items()])


@pytest.fixture
def problem():
    problem = vn.Problem("knapsack", sense=vn.ProblemSense.MAXIMIZE)
    problem += vn.sum(i, c[i] * x[i])
    problem += vn.Constraint("capacity", vn.sum(i, x[i]) <= N)
    problem += vn.Constraint("each", x[j] <= 1, forall=j)
    problem += vn.CustomPenaltyTerm("spread", (vn.sum(i, x[i]) - 1) ** 2)
    return problem


def test_a_new_problem():
    problem = vn.Problem("p")
    assert snapshot(problem) == ("p", vn.ProblemSense.MINIMIZE, "NumberLit(value=0)", [], [])
    assert repr(problem).startswith("<varnova.Problem object at ")


def test_parts(problem):
    assert str(problem.objective) == "sum(i in [0..N), c[i] * x[i])"
    assert list(problem.constraints) == ["capacity", "each"]
    assert type(problem.constraints["each"]) is vn.Constraint
    assert list(problem.custom_penalty_terms) == ["spread"]


def test_objective_is_replaced_not_summed(problem):
    problem += p * y
    assert str(problem.objective) == "p * y"
    problem += 5
    assert repr(problem.objective) == "NumberLit(value=5)"


def test_parts_are_kept_by_bytewise_name_and_replaced_by_name():
    problem = vn.Problem("p")
    for name in ["b", "a", "B", "é"]:
        problem += vn.Constraint(name, y <= len(name))
    assert list(problem.constraints) == ["B", "a", "b", "é"]
    with pytest.warns(UserWarning):
        problem += vn.Constraint("a", y >= 0)
    assert str(problem.constraints["a"]) == "{'expression': y >= 0}"
    problem += vn.CustomPenaltyTerm("a", y)  # the two maps do not share names
    assert list(problem.custom_penalty_terms) == ["a"]


@pytest.mark.parametrize("part, what", [
    (lambda bound: vn.Constraint("cap", x[0] <= bound), "constraint"),
    (lambda bound: vn.CustomPenaltyTerm("cap", bound * x[0]), "penalty term"),
])
def test_a_part_replaced_by_name_warns_at_the_line_that_replaces_it(part, what):
    problem = vn.Problem("p")
    problem += part(1)
    with pytest.warns(UserWarning) as warned:
        problem += part(2)
    assert len(warned) == 1
    assert str(warned[0].message) == (
        f"the problem has a {what} named cap already: this one replaces it. Give each its own "
        f"name, or make one {what} over all indices with forall.")
    assert warned[0].filename == __file__
    assert snapshot(problem) == snapshot(_with(part(2)))
    # Turned into an error, the warning leaves the problem as it was.
    before = snapshot(problem)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(UserWarning):
            problem += part(3)
    assert snapshot(problem) == before


def _with(part):
    problem = vn.Problem("p")
    problem += part
    return problem


def test_new_names_and_objectives_do_not_warn():
    problem = vn.Problem("p")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        problem += x[0]
        problem += x[1]
        problem += vn.Constraint("a", x[0] <= 1)
        problem += vn.CustomPenaltyTerm("a", x[0])


def test_getters_return_copies(problem):
    problem.constraints.clear()
    problem.custom_penalty_terms.clear()
    problem.objective.set_latex("f")
    assert len(problem.constraints) == 2 and len(problem.custom_penalty_terms) == 1
    assert problem.constraints is not problem.constraints


OTHER_I = vn.Element("i", belong_to=p)


@pytest.mark.parametrize("other", [
    lambda: vn.IntegerVar("x", lower_bound=0, upper_bound=1) + 0,
    lambda: vn.Constraint("k", vn.Placeholder("x") * y <= 1),
    lambda: vn.CustomPenaltyTerm("k", vn.BinaryVar("x")),
    lambda: vn.Constraint("k", vn.Placeholder("N", ndim=1)[0] * y <= 1),
    lambda: vn.Constraint("k", x[OTHER_I] <= 1, forall=OTHER_I),
    # The symbols of forall lists and of variables' shapes and bounds count too.
    lambda: vn.Constraint("k", x[j] <= 1, forall=(j, j != vn.Placeholder("c"))),
    lambda: vn.Constraint("k", vn.BinaryVar("w", shape=(vn.Placeholder("c"),))[0] <= 1),
    lambda: vn.IntegerVar("w", shape=(3,), lower_bound=vn.Placeholder("N", ndim=1),
                          upper_bound=1)[0],
])
def test_a_name_for_two_symbols_is_refused_and_nothing_changes(problem, other):
    before = snapshot(problem)
    with pytest.raises(vn.ModelingError) as error:
        problem += other()
    assert str(error.value).startswith(DUPLICATED)
    assert snapshot(problem) == before


def test_both_sides_of_one_constraint_are_checked_against_each_other():
    problem = vn.Problem("p")
    with pytest.raises(vn.ModelingError, match=re.escape(DUPLICATED) + "y$"):
        problem += vn.Constraint("c", y <= vn.Placeholder("y"))


@pytest.mark.parametrize("other", [
    lambda: vn.Constraint("k", vn.Placeholder("p", latex="P", description="the p") * y <= 1),
    lambda: vn.Constraint("k", x[vn.Element("i", belong_to=N, latex="I")] <= 1,
                          forall=vn.Element("i", belong_to=N, description="again")),
    lambda: vn.Constraint("k", vn.BinaryVar("x", shape=(N,), latex="X")[0] <= 1),
])
def test_symbols_that_differ_only_in_texts_agree(problem, other):
    problem += other()


def test_the_replaced_part_is_left_out_of_the_check(problem):
    problem += vn.Constraint("k", vn.Placeholder("k", ndim=1)[0] * y <= 1)
    with pytest.warns(UserWarning):
        problem += vn.Constraint("k", vn.Placeholder("k") * y <= 1)  # only the old "k" disagreed
    assert str(problem.constraints["k"]) == "{'expression': k * y <= 1}"
    problem += vn.Placeholder("c") * y  # the objective held the one-dimensional c
    with pytest.raises(vn.ModelingError, match=re.escape(DUPLICATED) + "c$"):
        problem += vn.Constraint("z", c[0] * y <= 1)


def test_nan_bounds_agree_with_themselves():
    z = vn.ContinuousVar("z", lower_bound=math.nan, upper_bound=1)
    problem = vn.Problem("p")
    problem += z + z
    problem += vn.Constraint("c", z <= 1)


@pytest.mark.parametrize("other", [[1], "y", vn.Placeholder("v", ndim=1), x, y == 1, None,
                                   vn.BinaryVar("x", shape=(2,))[:]])
def test_other_operands_are_refused(problem, other):
    before = snapshot(problem)
    with pytest.raises(TypeError, match=r"^unsupported operand type\(s\) for \+=$"):
        problem += other
    assert snapshot(problem) == before


def test_sense():
    problem = vn.Problem("p", sense=vn.ProblemSense.MAXIMIZE)
    assert problem.sense == vn.ProblemSense.MAXIMIZE
    problem.sense = vn.ProblemSense.MINIMIZE
    assert problem.sense == 0
    with pytest.raises(TypeError, match="ProblemSense"):
        problem.sense = 1
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del problem.sense
    with pytest.raises(TypeError, match="^argument 'sense'"):
        vn.Problem("p", sense="MAXIMIZE")
    with pytest.raises(TypeError):
        vn.Problem("p", vn.ProblemSense.MAXIMIZE)  # keyword-only


def test_a_large_problem():
    n = 100_000
    problem = vn.Problem("large")
    for m in range(n):
        problem += vn.Constraint(f"c{m}", x[m] <= 1)
    assert len(problem.constraints) == n
    del problem
