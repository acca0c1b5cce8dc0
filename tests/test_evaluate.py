"""Evaluating a problem on instance data: what the data must be (placeholders,
check_instance_data) and what a solution scores (evaluate), against hand-computed values."""

import math
import signal
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import varnova as vn
from textbook import assignment, colouring, facility_location, knapsack, max_cut, tsp


def solution_of(problem, data, **values):
    """One sample: each variable's array with a leading axis of length one."""
    return {name: np.asarray(value, dtype=float)[np.newaxis] for name, value in values.items()}


HAND_COMPUTED = [
    # model, the variables' values, objective, total violation of each constraint
    (knapsack, {"x": [1, 1, 0, 0]}, 23, {"capacity": 1}),
    (knapsack, {"x": [0, 1, 0, 1]}, 21, {"capacity": 0}),
    (assignment, {"x": np.eye(3)}, 6, {"one_task": 0, "one_worker": 0}),
    (assignment, {"x": np.zeros((3, 3))}, 0, {"one_task": 3, "one_worker": 3}),
    (assignment, {"x": [[1, 1, 0], [0, 0, 0], [0, 0, 1]]}, 7,
     {"one_task": 2, "one_worker": 0}),
    (tsp, {"x": np.roll(np.eye(4), 1, axis=1), "u": [0, 1, 2, 3]}, 4,
     {"leave": 0, "enter": 0, "mtz": 0}),
    # Without an order u every arc between the cities 1..3 breaks its MTZ row by one.
    (tsp, {"x": np.roll(np.eye(4), 1, axis=1), "u": [0, 0, 0, 0]}, 4,
     {"leave": 0, "enter": 0, "mtz": 2}),
    (colouring, {"x": [[1, 0, 0], [0, 1, 0], [0, 0, 1], [1, 0, 0]], "y": [1, 1, 1]}, 3,
     {"one_colour": 0, "differ": 0, "used": 0}),
    (colouring, {"x": [[1, 0, 0]] * 4, "y": [1, 0, 0]}, 1,
     {"one_colour": 0, "differ": 4, "used": 0}),
    (colouring, {"x": np.zeros((4, 3)), "y": [0, 0, 0]}, 0,
     {"one_colour": 4, "differ": 0, "used": 0}),
    (facility_location, {"y": [1, 0], "x": [[1, 0], [1, 0], [1, 0]]}, 11,
     {"served": 0, "open": 0}),
    (facility_location, {"y": [0, 0], "x": [[1, 0], [1, 0], [1, 0]]}, 8,
     {"served": 0, "open": 3}),
    (max_cut, {"x": [1, 0, 1, 0]}, 4, {}),
    (max_cut, {"x": [1, 1, 0, 0]}, 3, {}),
]


@pytest.mark.parametrize("build, values, objective, violations", HAND_COMPUTED,
                         ids=lambda case: getattr(case, "__name__", None))
def test_hand_computed_solution(build, values, objective, violations):
    problem, data, _ = build()
    evaluation = problem.evaluate(data, solution_of(problem, data, **values))
    assert evaluation.objective.tolist() == [objective]
    assert {name: v.tolist() for name, v in evaluation.constraint_violations.items()} == {
        name: [v] for name, v in violations.items()}
    sign = -1 if problem.sense == vn.ProblemSense.MAXIMIZE else 1
    assert evaluation.energy.tolist() == [sign * objective + sum(violations.values())]


def test_layout_per_forall_tuple_and_sample():
    problem, data, _ = assignment()
    x = np.stack([np.eye(3), np.zeros((3, 3))])
    e = problem.evaluate(data, {"x": x})
    assert {name: t.tolist() for name, t in e.constraint_forall.items()} == {
        "one_task": [[0], [1], [2]], "one_worker": [[0], [1], [2]]}
    # left - right at each tuple: 1 - 1 for the identity, 0 - 1 without any assignment
    assert [{name: v.tolist() for name, v in sample.items()} for sample in e.constraint_values] == [
        {"one_task": [0.0] * 3, "one_worker": [0.0] * 3},
        {"one_task": [-1.0] * 3, "one_worker": [-1.0] * 3}]
    assert e.penalty == {}
    assert e.objective.tolist() == [6, 0]


@pytest.mark.parametrize("sense, violation", [("<=", [0, 0, 1]), (">=", [1, 0, 0]),
                                              ("==", [1, 0, 1])])
def test_violation_by_sense(sense, violation):
    x = vn.IntegerVar("x", lower_bound=0, upper_bound=5)
    relation = {"<=": x <= 2, ">=": x >= 2, "==": x == 2}[sense]
    problem = vn.Problem("p")
    problem += x
    problem += vn.Constraint("c", relation)
    e = problem.evaluate({}, {"x": np.array([1.0, 2.0, 3.0])})
    assert e.constraint_violations["c"].tolist() == violation
    assert [v["c"].tolist() for v in e.constraint_values] == [[-1.0], [0.0], [1.0]]


def test_penalty_terms_sum_over_their_forall_and_enter_the_energy():
    x = vn.BinaryVar("x", shape=(3,))
    i = vn.Element("i", belong_to=3)
    problem = vn.Problem("p")
    problem += vn.sum(i, x[i])
    problem += vn.CustomPenaltyTerm("pairs", x[i] * x[(i + 1) % 3], forall=[i])
    e = problem.evaluate({}, {"x": np.array([[1, 1, 0], [1, 1, 1]])})
    assert e.penalty["pairs"].tolist() == [1, 3]
    assert e.energy.tolist() == [3, 6]


def test_parts_and_samples_keep_their_places_across_blocks():
    # Constraints and penalty terms added out of the order of their names, with foralls of
    # different lengths, on more samples than one block evaluates: every value lands under its
    # own name, tuple and sample, as NumPy computes it.
    w = vn.Placeholder("w", ndim=1)
    x = vn.BinaryVar("x", shape=(4,))
    i = vn.Element("i", belong_to=4)
    pair = vn.Element("pair", belong_to=2)
    problem = vn.Problem("p")
    problem += vn.sum(i, w[i] * x[i])
    problem += vn.Constraint("c_sum", vn.sum(i, x[i]) == 2)
    problem += vn.Constraint("a_each", x[i] <= w[i] - 1, forall=[i])
    problem += vn.Constraint("b_pairs", x[2 * pair] + x[2 * pair + 1] >= 1, forall=[pair])
    problem += vn.CustomPenaltyTerm("q_first", 3 * x[0])
    problem += vn.CustomPenaltyTerm("p_each", w[i] * x[i] * x[(i + 1) % 4], forall=[i])
    weights = np.array([1.0, 2.0, 1.0, 3.0])
    xs = np.random.default_rng(1).integers(0, 2, size=(1300, 4)).astype(float)
    e = problem.evaluate({"w": weights}, {"x": xs})

    each = xs - (weights - 1)
    pairs = xs[:, 0::2] + xs[:, 1::2] - 1
    total = xs.sum(axis=1) - 2
    assert list(e.constraint_violations) == ["a_each", "b_pairs", "c_sum"]
    np.testing.assert_array_equal(e.constraint_violations["a_each"], np.maximum(each, 0).sum(1))
    np.testing.assert_array_equal(e.constraint_violations["b_pairs"], np.maximum(-pairs, 0).sum(1))
    np.testing.assert_array_equal(e.constraint_violations["c_sum"], np.abs(total))
    for s in (0, 511, 512, 1299):
        values = e.constraint_values[s]
        assert list(values) == ["a_each", "b_pairs", "c_sum"]
        assert values["a_each"].tolist() == each[s].tolist()
        assert values["b_pairs"].tolist() == pairs[s].tolist()
        assert values["c_sum"].tolist() == [total[s]]
    assert list(e.penalty) == ["p_each", "q_first"]
    np.testing.assert_array_equal(e.penalty["p_each"],
                                  (weights * xs * np.roll(xs, -1, axis=1)).sum(axis=1))
    np.testing.assert_array_equal(e.penalty["q_first"], 3 * xs[:, 0])
    np.testing.assert_array_equal(
        e.energy, xs @ weights + e.penalty["p_each"] + e.penalty["q_first"]
        + sum(e.constraint_violations.values()))


def test_sample_set_of_local_results_filters_as_a_service_answer():
    problem, data, _ = knapsack()
    record = vn.Record({"x": [np.array(v, dtype=float) for v in
                              ([1, 1, 0, 0], [0, 1, 0, 1], [1, 0, 1, 0])]}, [1, 1, 2])
    samples = vn.SampleSet(record, problem.evaluate(data, record), vn.MeasuringTime())
    assert [s.tolist() for s in samples.feasible().record.solution["x"]] == [[0, 1, 0, 1],
                                                                            [1, 0, 1, 0]]
    # lowest() minimises the objective: the knapsack maximises, so its worst feasible sample
    assert samples.lowest().evaluation.objective.tolist() == [17]


def test_violation_summary_per_constraint():
    pytest.importorskip("pandas")
    problem, data, _ = assignment()
    x = [np.eye(3), np.zeros((3, 3)), [[1, 1, 0], [0, 0, 0], [0, 0, 1]]]
    record = vn.Record({"x": [np.array(v, dtype=float) for v in x]}, [1, 2, 5])
    samples = vn.SampleSet(record, problem.evaluate(data, record), vn.MeasuringTime())
    table = samples.violation_summary()
    assert list(table.index) == ["one_task", "one_worker"]
    # one_task breaks in samples 1 and 2 (by 3 and 2), one_worker in sample 1 (by 3)
    assert table.loc["one_task"].tolist() == [1 / 3, 1 / 8, 5 / 3, 3.0]
    assert table.loc["one_worker"].tolist() == [2 / 3, 6 / 8, 1.0, 3.0]
    empty = vn.SampleSet(vn.Record({"x": []}, []), problem.evaluate(data, {"x": np.ones((0, 3, 3))}),
                         vn.MeasuringTime())
    assert empty.violation_summary()["satisfied_samples"].isna().all()


def test_dense_sparse_and_dict_solutions_evaluate_alike():
    problem, data, _ = colouring()
    x = [np.array([[1, 0, 0], [0, 1, 0], [0, 0, 1], [1, 0, 0]], float), np.zeros((4, 3))]
    y = [np.ones(3), np.zeros(3)]
    dense = vn.Record({"x": x, "y": y}, [1, 1])
    by_dict = problem.evaluate(data, {"x": np.stack(x), "y": np.stack(y)})
    assert problem.evaluate(data, dense) == by_dict
    assert problem.evaluate(data, dense.to_sparse()) == by_dict


def test_more_samples_than_one_block():
    problem, data, _ = knapsack()
    x = np.random.default_rng(0).integers(0, 2, size=(1500, 4)).astype(float)
    e = problem.evaluate(data, {"x": x})
    v, w = np.array(data["v"]), np.array(data["w"])
    np.testing.assert_array_equal(e.objective, x @ v)
    np.testing.assert_array_equal(e.constraint_violations["capacity"],
                                  np.maximum(0, x @ w - data["W"]))


# ---- every node kind, on data

a = vn.Placeholder("a", ndim=1)
J = vn.Placeholder("J", ndim=2)  # jagged rows
z = vn.ContinuousVar("z", lower_bound=-10, upper_bound=10)
i = vn.Element("i", belong_to=a.len_at(0))
row = vn.Element("row", belong_to=J)
r = vn.Element("r", belong_to=J.len_at(0))
col = vn.Element("col", belong_to=J[r].len_at(0))
DATA = {"a": [-2.5, 4.0, 8.0], "J": [[1, 2], [3], [4, 5, 6]]}
A = np.array(DATA["a"])

EXPRESSIONS = [
    (vn.abs(a[0]) * z, 2.5),
    (vn.ceil(a[0]) * z, -2.0),
    (vn.floor(a[0]) * z, -3.0),
    (vn.log2(a[2]) * z, 3.0),
    (vn.log10(a[1] * 25) * z, 2.0),
    (vn.ln(a[1]) * z, math.log(4)),
    (a[0] % 2 * z, 1.5),  # the sign of the divisor, as Python's %
    (a[1] ** 0.5 * z, 2.0),
    (vn.min(a[0], a[1], a[2]) * z, -2.5),
    (vn.max(a[0], a[1]) * z, 4.0),
    (vn.sum(i, a[i]) * z, A.sum()),
    (vn.prod((i, a[i] > 0), a[i]) * z, 32.0),
    (vn.sum((i, (a[i] > 0) & (i != 2)), a[i]) * z, 4.0),
    (vn.sum((i, (a[i] < 0) | (i == 2)), a[i]) * z, 5.5),
    (vn.sum((i, (a[i] < 0) ^ (i == 0)), 1) * z, 0.0),
    (vn.sum(row, row.len_at(0)) * z, 6.0),  # an element over jagged rows
    (vn.sum([r, col], J[r, col]) * z, 21.0),  # a range from the length of each row
    (vn.sum(row, row[0]) * z, 8.0),
    (a.len_at(0) * z, 3.0),
    (z ** 2, None),
]


@pytest.mark.parametrize("expression, factor", EXPRESSIONS, ids=str)
def test_every_kind_evaluates_on_data(expression, factor):
    problem = vn.Problem("p")
    problem += expression
    values = np.array([0.5, -3.0])
    e = problem.evaluate({name: DATA[name] for name in problem.placeholders()}, {"z": values})
    want = values ** 2 if factor is None else factor * values
    np.testing.assert_allclose(e.objective, want)


def test_terms_that_are_no_polynomial_are_walked_alike():
    # z ** 1.5 does not expand into monomials; the walk gives it all the same.
    z = vn.ContinuousVar("z", lower_bound=0, upper_bound=10)
    problem = vn.Problem("p")
    problem += z ** 1.5 + 2 * z
    problem += vn.Constraint("c", z ** 1.5 <= 2)
    values = np.array([0.0, 1.0, 4.0])
    e = problem.evaluate({}, {"z": values})
    np.testing.assert_allclose(e.objective, values ** 1.5 + 2 * values)
    np.testing.assert_allclose(e.constraint_violations["c"], [0, 0, 6])


# ---- the data contract

def test_placeholders_say_how_each_is_used():
    problem = vn.Problem("p")
    u = vn.Placeholder("u", ndim=1)
    y = vn.IntegerVar("y", shape=(a.len_at(0),), lower_bound=0, upper_bound=u)
    problem += vn.sum(i, a[i] * y[i]) + vn.sum([r, col], J[r, col]) * z
    problem += vn.Constraint("c", vn.sum(row, row[0]) * z <= 3)
    assert problem.placeholders() == {
        "J": {"ndim": 2, "len_at": [0], "jagged": True, "bound_of": [],
              "used_in": ["objective", "constraint c"]},
        "a": {"ndim": 1, "len_at": [0], "jagged": False, "bound_of": [],
              "used_in": ["objective"]},
        "u": {"ndim": 1, "len_at": [], "jagged": False, "bound_of": ["y"],
              "used_in": ["objective"]},
    }


def test_nested_subscripts_read_through_every_level():
    a = vn.Placeholder("a", ndim=1)
    x = vn.BinaryVar("x")
    e = a[0]
    for _ in range(99):
        e = a[e]
    problem = vn.Problem("p")
    problem += e * x
    successor = [3, 0, 4, 1, 2]
    value = 0
    for _ in range(100):
        value = successor[value]
    assert problem.evaluate({"a": successor}, {"x": np.ones(1)}).objective.tolist() == [value]


def test_placeholders_name_each_part_and_each_bounded_variable_once():
    # b is met many times in each part and in every part; v and w, which it bounds, in several.
    b = vn.Placeholder("b", ndim=1)
    v = vn.IntegerVar("v", shape=(b.len_at(0),), lower_bound=b, upper_bound=b)
    w = vn.IntegerVar("w", shape=(b.len_at(0),), lower_bound=0, upper_bound=b)
    k = vn.Element("k", belong_to=b.len_at(0))
    problem = vn.Problem("p")
    problem += vn.sum(k, b[k] * v[k] + b[k] * w[k])
    problem += vn.Constraint("two", v[0] + w[0] <= b[0] + b[1])
    problem += vn.Constraint("one", w[1] + v[1] <= b[1])
    problem += vn.CustomPenaltyTerm("one", b[0] * w[1] * v[0])
    assert problem.placeholders()["b"] == {
        "ndim": 1, "len_at": [0], "jagged": False, "bound_of": ["v", "w"],
        "used_in": ["objective", "constraint one", "constraint two", "penalty term one"]}


def _tsp():
    return tsp()[0]


def _colouring():
    return colouring()[0]


BROKEN = [
    # problem, data, error message (a regular expression)
    (knapsack, {"v": [10, 13, 7, 8], "w": [5, 6, 3, 4]}, r"no data is given for the placeholder W"),
    (knapsack, {"v": [10, 13, 7, 8], "w": [5, 6, 3, 4], "W": 10, "V": 3},
     r"the data names V, which is no placeholder of the problem \(its placeholders: W, v, w\)"),
    (knapsack, {"v": [[10, 13]], "w": [5, 6, 3, 4], "W": 10},
     r"the data of the placeholder v has more than the problem's 1 dimension: v\[0\] is a list"),
    (knapsack, {"v": np.ones((2, 2)), "w": [5, 6, 3, 4], "W": 10},
     r"the data of the placeholder v has 2 dimensions, the problem gives it 1"),
    (knapsack, {"v": [10, 13, 7, 8], "w": [5, 6, 3, 4], "W": [10]},
     r"the data of the placeholder W has more than the problem's 0 dimensions: W is a list"),
    (knapsack, {"v": 10, "w": [5, 6, 3, 4], "W": 10},
     r"the data of the placeholder v has fewer than the problem's 1 dimension: v is a int"),
    (knapsack, {"v": [10, "13", 7, 8], "w": [5, 6, 3, 4], "W": 10},
     r"the data of the placeholder v is not numeric: v\[1\] is a str"),
    (knapsack, {"v": np.array(["a", "b"]), "w": [5, 6, 3, 4], "W": 10},
     r"the data of the placeholder v is not a numeric array"),
    (knapsack, {"v": [10, 13, 7, 8], "w": [5, 6, math.nan, 4], "W": 10},
     r"the data of the placeholder w holds NaN at w\[2\]"),
    (knapsack, {"v": [10, 13, 7, 8], "w": [5, 6, 3, 4], "W": math.inf},
     r"the data of the placeholder W holds an infinity, which only bounds may hold"),
    # x has the length of v, and w is read at every index of x
    (knapsack, {"v": [10, 13, 7, 8], "w": [5, 6, 3], "W": 10},
     r"constraint capacity: w\[3\] is outside the data of w: axis 0 has length 3 there"),
    (facility_location, {"fixed": [3, 4], "cost": [[1, 4], [2], [5, 1]]},
     r"the data of the placeholder cost has rows of different lengths along axis 1, whose one "
     r"length the problem reads with len_at\(1\)"),
    (colouring, {"E": [[0, 1], [1, 4]], "V": 4, "K": 3},
     r"constraint differ: x\[4, 0\] is outside the shape of the decision variable x, \(4, 3\) "
     r"with this data"),
    (colouring, {"E": [[0, 1], [1, -1]], "V": 4, "K": 3},
     r"x\[-1, 0\] is outside the shape"),
    (colouring, {"E": [[0, 1], [1, 0.5]], "V": 4, "K": 3},
     r"an index or range end is 0.5, not a whole number"),
    (colouring, {"E": [[0, 1], [1]], "V": 4, "K": 3},
     r"constraint differ: e\[1\] is outside the data of e: axis 0 has length 1 there"),
    (colouring, {"E": [[0, 1]], "V": -4, "K": 3},
     r"the decision variable x has a negative length -4 at axis 0"),
]


@pytest.mark.parametrize("build, data, message", BROKEN)
def test_broken_data_is_named(build, data, message):
    problem = build()[0]
    with pytest.raises(ValueError, match=message):
        problem.check_instance_data(data)
    with pytest.raises(ValueError, match=message):
        problem.evaluate(data, {})


class Table:
    """Not a sequence: only what it gives with to_numpy(), as a table does."""

    def __init__(self, rows):
        self.rows = rows

    def to_numpy(self):
        return np.array(self.rows)


def test_tables_are_read_as_the_arrays_they_give():
    pd = pytest.importorskip("pandas")
    problem, data, _ = facility_location()
    solution = {"y": np.array([[1, 0]]), "x": np.array([[[1, 0], [1, 0], [1, 0]]])}
    expected = problem.evaluate(data, solution).energy
    for table in (pd.DataFrame(data["cost"], columns=["north", "south"]), Table(data["cost"])):
        given = {**data, "cost": table, "fixed": pd.Series(data["fixed"])}
        problem.check_instance_data(given)
        np.testing.assert_array_equal(problem.evaluate(given, solution).energy, expected)
    # The checks of arrays hold for tables.
    for cost, message in [
        (pd.DataFrame([[1, math.nan]] * 3), r"holds NaN at cost\[0, 1\]"),
        (pd.DataFrame({"a": ["x", "y"], "b": ["z", "w"]}), r"is not a numeric array"),
        (pd.DataFrame([[1, 4]]).iloc[0], r"has 1 dimension, the problem gives it 2"),
    ]:
        with pytest.raises(ValueError, match=message):
            problem.check_instance_data({**data, "cost": cost})


def test_a_bound_of_another_shape():
    u = vn.Placeholder("u", ndim=1)
    n = vn.Placeholder("n")
    y = vn.IntegerVar("y", shape=(n,), lower_bound=0, upper_bound=u)
    problem = vn.Problem("p")
    problem += vn.sum(vn.Element("i", belong_to=n), y[vn.Element("i", belong_to=n)])
    problem.check_instance_data({"u": [1, 2, math.inf], "n": 3})  # infinite bounds are bounds
    with pytest.raises(ValueError, match=r"the upper bound of the decision variable y must have "
                                         r"its shape \(3,\) with this data"):
        problem.check_instance_data({"u": [1, 2], "n": 3})


@pytest.mark.parametrize("solutions, message", [
    ({"x": np.ones((1, 3))}, r"the solutions give the decision variable x the shape \(3,\), "
                             r"the model gives it \(4,\) with this data"),
    (vn.Record({}, [1]), r"the solutions hold no values of the decision variable x"),
    (vn.Record({"x": [np.ones(4)], "q": [np.ones(1)]}, [1]),
     r"the solutions name q, which is no decision variable of the problem"),
    ({"x": np.ones((1, 4)), "q": np.ones((1, 4))},
     r"the solutions name q, which is no decision variable of the problem"),
    # other axes are another shape too: a sample axis missing, or one too many
    ({"x": np.ones(4)}, r"^the solutions of the decision variable x have 1 dimension, not 2: an "
                        r"axis of samples before the variable's 1$"),
    ({"x": [[[1.0]] * 4]}, r"^the solutions of the decision variable x have 3 dimensions, not 2"),
])
def test_solutions_that_do_not_fit(solutions, message):
    problem, data, _ = knapsack()
    with pytest.raises(ValueError, match=message):
        problem.evaluate(data, solutions)


def test_solutions_of_different_numbers_of_samples():
    problem, data, _ = knapsack()
    problem += vn.Constraint("y", vn.BinaryVar("y") <= 1)
    with pytest.raises(ValueError, match=r"^the solutions hold 3 samples of the decision variable "
                                         r"y but 2 of another$"):
        problem.evaluate(data, {"x": np.ones((2, 4)), "y": np.ones(3)})


@pytest.mark.parametrize("solutions", [[np.ones((1, 4))], {"x": "text"}, {"x": [["one"] * 4]},
                                       {"x": [[1.0, 1.0], [1.0]]}])
def test_solutions_that_are_no_arrays_of_numbers(solutions):
    problem, data, _ = knapsack()
    with pytest.raises(TypeError):
        problem.evaluate(data, solutions)


def test_data_are_a_dict_of_str():
    problem, data, _ = knapsack()
    with pytest.raises(TypeError):
        problem.check_instance_data([("W", 1)])
    with pytest.raises(TypeError, match="must be str"):
        problem.check_instance_data({1: 2})


# ---- hostile input

class Shrinking(list):
    """A row whose numbers empty the list being read as they are converted."""


class Emptier:
    def __init__(self, victim, value):
        self.victim, self.value = victim, value

    def __float__(self):
        self.victim.clear()
        return self.value


def test_a_list_emptied_while_it_is_read():
    problem, _, _ = knapsack()
    v = [10, 13, 7, 8]
    v[0] = Emptier(v, 10.0)
    problem.check_instance_data({"v": v, "w": [5, 6, 3, 4], "W": 10})


def test_an_interrupt_while_reading_data_propagates():
    class Interrupting:
        def __float__(self):
            raise KeyboardInterrupt

    problem, _, _ = knapsack()
    with pytest.raises(KeyboardInterrupt):
        problem.check_instance_data({"v": [Interrupting()] * 4, "w": [5, 6, 3, 4], "W": 10})


def test_an_interrupt_stops_a_long_walk():
    # A sum over 10**12 indices runs for hours; the walk polls for signals as it goes.
    n = vn.Placeholder("n")
    x = vn.BinaryVar("x")
    i = vn.Element("i", belong_to=n)
    problem = vn.Problem("p")
    problem += vn.sum(i, i) * x

    def interrupt(signum, frame):
        raise KeyboardInterrupt

    previous = signal.signal(signal.SIGALRM, interrupt)
    try:
        signal.setitimer(signal.ITIMER_REAL, 0.2)
        with pytest.raises(KeyboardInterrupt):
            problem.check_instance_data({"n": 10**12})
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)


DEEP = {
    "negation chain": "e = -(e + p * x)",
    "nested reductions": "e = vn.sum((i, i != p), e)",
    "nested conditions": "e = vn.sum((i, (i != p) & (i >= 0)), e)",
}


@pytest.mark.parametrize("step", DEEP.values(), ids=DEEP.keys())
def test_the_deepest_tree_a_problem_takes_evaluates_or_raises_cleanly(step):
    # In a subprocess, so that a crash fails the test instead of the run; once on the main
    # thread and once on a thread of a small stack.
    script = textwrap.dedent("""
        import threading
        import numpy as np
        import varnova as vn
        p = vn.Placeholder("p")
        x = vn.BinaryVar("x")
        i = vn.Element("i", 2)
        e, problem = x, vn.Problem("p")
        try:
            for depth in range(1, 10**5 + 1):
                {step}
                if depth in (10**3, 10**4, 3 * 10**4, 10**5):
                    problem += e
        except RecursionError:
            pass
        def run():
            try:
                problem.evaluate({{"p": 1}}, {{"x": np.ones(3)}})
            except RecursionError:
                pass
        run()
        threading.stack_size(512 * 1024)
        worker = threading.Thread(target=run)
        worker.start()
        worker.join()
        print("ok")
    """).format(step=step)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=600)
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout.strip() == "ok"


def test_deep_data_raise_cleanly():
    deep = vn.Placeholder("deep", ndim=100000)
    x = vn.BinaryVar("x")
    problem = vn.Problem("p")
    problem += deep.len_at(99999) * x
    nested = 1.0
    for _ in range(100000):
        nested = [nested]
    with pytest.raises((RecursionError, ValueError)):
        problem.check_instance_data({"deep": nested})


@pytest.mark.parametrize("shape, message", [
    ((2,), r"constraint each: the forall over i runs over 1099511627776 index tuples, more than "
           r"an instance may hold \(268435456\)"),
    (("n",), r"the decision variable x takes the columns of an instance beyond the most it may "
             r"have \(268435456\)"),
])
def test_a_huge_range_allocates_nothing_and_fails_cleanly(shape, message):
    n = vn.Placeholder("n")
    x = vn.BinaryVar("x", shape=tuple(n if axis == "n" else axis for axis in shape))
    i = vn.Element("i", belong_to=n)
    problem = vn.Problem("p")
    problem += x[0]
    problem += vn.Constraint("each", x[0] + i <= 1, forall=[i])
    with pytest.raises(ValueError, match=message):
        problem.check_instance_data({"n": 2 ** 40})
