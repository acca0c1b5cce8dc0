"""Instances: a problem expanded with its data into arrays, held against the same arrays built
by hand with NumPy and SciPy, evaluated as the problem evaluates, pickled, read-only, and built
in parallel threads."""

import copy
import pickle
import threading

import numpy as np
import pytest
import scipy.sparse

import varnova as vn
from textbook import MODELS, assignment, colouring, knapsack, max_cut

from varnova.instance import Instance


def dense(part, columns):
    return part.matrix(columns).toarray()


def test_knapsack_arrays_are_its_data():
    problem, data, _ = knapsack()
    instance = problem.instantiate(data)
    assert instance.sense == "maximize" and instance.num_columns == 4
    np.testing.assert_array_equal(instance.objective.linear, data["v"])
    np.testing.assert_array_equal(instance.lower, 0)
    np.testing.assert_array_equal(instance.upper, 1)
    capacity = instance.constraints["capacity"]
    assert capacity.sense == "<=" and capacity.rows == 1 and capacity.elements == ()
    np.testing.assert_array_equal(dense(capacity, 4), [data["w"]])
    np.testing.assert_array_equal(capacity.rhs, [data["W"]])


def test_assignment_rows_are_the_hand_built_matrix():
    problem, data, _ = assignment()
    instance = problem.instantiate(data)
    n = 3
    np.testing.assert_array_equal(instance.objective.linear, np.ravel(data["c"]))
    one_task = scipy.sparse.kron(scipy.sparse.eye(n), np.ones((1, n))).toarray()
    one_worker = scipy.sparse.kron(np.ones((1, n)), scipy.sparse.eye(n)).toarray()
    np.testing.assert_array_equal(dense(instance.constraints["one_task"], n * n), one_task)
    np.testing.assert_array_equal(dense(instance.constraints["one_worker"], n * n), one_worker)
    np.testing.assert_array_equal(instance.constraints["one_task"].forall, [[0], [1], [2]])
    np.testing.assert_array_equal(instance.constraints["one_worker"].rhs, [1, 1, 1])


def test_rows_of_a_forall_over_rows_of_data():
    # differ: x[e[0], k] + x[e[1], k] <= 1 for each edge e and colour k: an element over the
    # rows of an array is written by its position in the forall table.
    problem, data, _ = colouring()
    instance = problem.instantiate(data)
    differ = instance.constraints["differ"]
    assert differ.elements == ("e", "k") and differ.rows == len(data["E"]) * data["K"]
    np.testing.assert_array_equal(differ.forall[:4], [[0, 0], [0, 1], [0, 2], [1, 0]])
    x = instance.variables["x"]
    first = differ.columns[differ.row_start[0]:differ.row_start[1]]
    assert sorted(first) == [x.columns[0, 0], x.columns[1, 0]]


def twice_all_but_own(n):
    """Row i: x[j] twice for each j, less x[i] twice, and x[0] less itself: 2 off the diagonal."""
    x = vn.BinaryVar("x", shape=(n,))
    i, j = vn.Element("i", belong_to=n), vn.Element("j", belong_to=n)
    left = vn.sum(j, x[j]) + vn.sum(j, x[j]) - 2 * x[i] + x[0] - x[0]
    return vn.Constraint("c", left <= 1, forall=[i]), 2 * (np.ones((n, n)) - np.eye(n))


def difference(n):
    """Row i: x[i + 1] - x[i], its columns out of order, over more rows than a chunk."""
    x = vn.BinaryVar("x", shape=(n,))
    i = vn.Element("i", belong_to=(0, n - 1))
    matrix = scipy.sparse.diags([-np.ones(n - 1), np.ones(n - 1)], [0, 1], (n - 1, n))
    return vn.Constraint("c", x[i + 1] - x[i] >= 0, forall=[i]), matrix


# Short rows merge their repeated columns within the row, long ones through a table per column.
@pytest.mark.parametrize("case, n", [(twice_all_but_own, 3), (twice_all_but_own, 40),
                                     (difference, 10_000)])
def test_repeated_columns_merge_and_what_cancels_drops(case, n):
    constraint, expected = case(n)
    problem = vn.Problem("p")
    problem += constraint
    part = problem.instantiate({}).constraints["c"]
    expected = scipy.sparse.csr_array(expected)
    assert abs(part.matrix(n) - expected).max() == 0
    assert np.count_nonzero(part.coefficients) == len(part.coefficients) == expected.nnz


def test_a_quadratic_objective_keeps_each_pair_once():
    problem, data, _ = max_cut()
    instance = problem.instantiate(data)
    q = instance.objective.quadratic
    pairs = sorted(zip(q.a.tolist(), q.b.tolist()))
    assert pairs == sorted(tuple(sorted(edge)) for edge in data["E"])
    np.testing.assert_array_equal(q.coefficients, -2)
    np.testing.assert_array_equal(instance.objective.linear, [3, 2, 3, 2])  # degree of each node


def test_elements_over_ranges_under_conditions_read_as_numbers_and_indices():
    # An element over a range is kept as whole numbers, made numbers only where the model
    # computes with it; the rows a condition drops are dropped from both.
    x = vn.ContinuousVar("x", shape=(7,), lower_bound=0, upper_bound=10)
    i = vn.Element("i", belong_to=7)
    problem = vn.Problem("p")
    problem += vn.sum((i, (i % 2 == 0) & (i != 0)), i * x[i] + 0.5 * i)
    problem += vn.Constraint("c", x[i] - x[i - 1] <= i * 1.5, forall=[(i, i >= 3)])
    instance = problem.instantiate({})
    np.testing.assert_array_equal(instance.objective.linear, [0, 0, 2, 0, 4, 0, 6])
    assert instance.objective.constant == 6
    c = instance.constraints["c"]
    np.testing.assert_array_equal(c.forall.ravel(), [3, 4, 5, 6])
    np.testing.assert_array_equal(c.rhs, [4.5, 6, 7.5, 9])
    np.testing.assert_array_equal(dense(c, 7), np.eye(7, k=1)[2:6] - np.eye(7)[2:6])


def test_an_objective_of_sums_over_many_chunks_merges_across_its_terms():
    # Each sum's terms go into the objective a chunk of its indices at a time (n * n indices are
    # several chunks): each pair once across chunks and terms, the constants summed in full.
    n = 100
    x = vn.BinaryVar("x", shape=(n,))
    i, j = vn.Element("i", belong_to=n), vn.Element("j", belong_to=n)
    problem = vn.Problem("p")
    problem += vn.sum([i, j], x[i] * x[j] + 0.5) + vn.sum(i, x[i] * x[i] + 2 * x[i] - x[0] * x[1])
    objective = problem.instantiate({}).objective
    q = objective.quadratic
    coefficients = dict(zip(zip(q.a.tolist(), q.b.tolist()), q.coefficients.tolist()))
    expected = {(a, b): 2.0 for a in range(n) for b in range(a, n)}  # x[a] x[b] and x[b] x[a]
    expected[0, 1] -= n
    assert coefficients == expected
    assert objective.constant == 0.5 * n * n
    np.testing.assert_array_equal(objective.linear, 2)


@pytest.mark.parametrize("build", MODELS, ids=lambda build: build.__name__)
def test_the_instance_evaluates_as_the_problem(build):
    problem, data, _ = build()
    instance = problem.instantiate(data)
    rng = np.random.default_rng(1)
    samples = {name: rng.integers(0, 3, size=(5,) + variable.shape).astype(float)
               for name, variable in instance.variables.items()}
    assert instance.evaluate(samples) == problem.evaluate(data, samples)
    # The linear and quadratic arrays give the objective as NumPy computes it.
    flat = np.concatenate([samples[name].reshape(5, -1) for name in instance.variables], axis=1)
    o = instance.objective
    by_hand = o.constant + flat @ o.linear + (
        o.quadratic.coefficients * flat[:, o.quadratic.a] * flat[:, o.quadratic.b]).sum(axis=1)
    np.testing.assert_allclose(instance.evaluate(samples).objective, by_hand)


def test_columns_and_entries_map_back_and_forth():
    problem, data, _ = colouring()
    instance = problem.instantiate(data)
    x = instance.variables["x"]
    assert x.shape == (4, 3) and x.kind == "BinaryVar" and x.size == 12
    for column in range(instance.num_columns):
        name, index = instance.entry(column)
        assert instance.column(name, index) == column
    assert instance.column("x", (2, 1)) == x.columns[2, 1] == x.first_column + 7
    assert instance.entry_text(x.columns[2, 1]) == "x[2, 1]"
    with pytest.raises(IndexError):
        instance.column("x", (4, 0))
    with pytest.raises(IndexError):
        instance.entry(instance.num_columns)
    assert set(instance.column_kinds) == {0}


def test_functions_of_variables_are_nodes_evaluated_exactly():
    z = vn.ContinuousVar("z", shape=(3,), lower_bound=0, upper_bound=9)
    i = vn.Element("i", belong_to=3)
    problem = vn.Problem("p")
    problem += vn.sum(i, z[i] ** 1.5) + (z[1] + 1) ** 0.5 + vn.prod(i, z[i] + 1) ** 9
    instance = problem.instantiate({})
    assert {vn.instance.FUNCTIONS[f] for f in instance.nodes.function} == {"pow"}
    # the product expanded: z0**a * z1**b * z2**c, but for the constant and degrees one and two
    assert len(instance.objective.higher) == 10**3 - 1 - 3 - 6
    values = np.array([[1.0, 2.0, 3.0], [0.5, 4.0, 9.0]])
    expected = ((values ** 1.5).sum(axis=1) + (values[:, 1] + 1) ** 0.5
                + ((values + 1).prod(axis=1)) ** 9)
    np.testing.assert_allclose(instance.evaluate({"z": values}).objective, expected, rtol=1e-12)


def test_arrays_are_read_only():
    problem, data, _ = knapsack()
    instance = problem.instantiate(data)
    for array in (instance.objective.linear, instance.lower, instance.constraints["capacity"].columns):
        with pytest.raises(ValueError):
            array[0] = 1
        with pytest.raises(ValueError):
            array.flags.writeable = True


def test_pickles_and_copies():
    problem, data, _ = colouring()
    instance = problem.instantiate(data)
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        back = pickle.loads(pickle.dumps(instance, protocol))
        assert repr(back) == repr(instance)
        np.testing.assert_array_equal(back.constraints["differ"].columns,
                                      instance.constraints["differ"].columns)
    assert copy.copy(instance) is instance and copy.deepcopy(instance) is instance
    samples = {"x": np.ones((2, 4, 3)), "y": np.ones((2, 3))}
    assert back.evaluate(samples) == instance.evaluate(samples)


@pytest.mark.parametrize("edit", [
    lambda a: a["constraints"][0].update(columns=np.array([99], np.int64)),
    lambda a: a["constraints"][0].update(row_start=np.array([0, 5])),
    lambda a: a.update(lower=np.zeros(1)),
    lambda a: a["objective"].update(linear=np.zeros(2)),
    lambda a: a["nodes"].update(function=np.array([42], np.uint8)),
    lambda a: a.update(variables=[("x", "BinaryVar", (2**40, 2**40), 0)]),
    lambda a: a["constraints"][0].update(sense="<"),
])
def test_a_damaged_pickle_is_refused(edit):
    problem, data, _ = knapsack()
    reduce, (arrays,) = problem.instantiate(data).__reduce__()
    arrays = {key: (dict(value) if isinstance(value, dict) else
                    [dict(part) for part in value] if key in ("constraints", "penalties")
                    else value) for key, value in arrays.items()}
    edit(arrays)
    with pytest.raises(ValueError):
        reduce(arrays)


def test_the_repr_shows_model_statistics():
    problem, data, _ = knapsack()
    text = repr(problem.instantiate(data))
    assert text.splitlines()[0] == ("Instance of a problem to maximize: 4 columns, 1 constraint "
                                    "(1 rows), 0 penalty terms, 0 function nodes")
    assert "constraint capacity: <= 1 rows, 4 nonzeros" in text
    assert "coefficients [3, 6], rhs [10, 10]" in text


def test_instances_build_in_parallel_threads_while_the_model_changes():
    # The expansion runs without the interpreter lock: other threads build instances and grow
    # the very sums the problem holds meanwhile, and every instance comes out whole.
    n = 20000
    c = vn.Placeholder("c", ndim=1)
    x = vn.BinaryVar("x", shape=(n,))
    i = vn.Element("i", belong_to=n)
    objective = vn.sum(i, c[i] * x[i])
    listed = sum(x[k] for k in range(100))
    problem = vn.Problem("p")
    problem += objective + listed
    data = {"c": np.arange(n, dtype=float)}
    expected = problem.instantiate(data).objective.linear.copy()
    results, errors = [], []

    def build():
        try:
            for _ in range(5):
                results.append(problem.instantiate(data).objective.linear.copy())
        except Exception as error:  # pragma: no cover - reported below
            errors.append(error)

    def grow():
        grown = listed
        for k in range(100, 3000):
            grown = grown + x[k]

    threads = [threading.Thread(target=build) for _ in range(3)] + [threading.Thread(target=grow)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not errors and len(results) == 15
    for linear in results:
        np.testing.assert_array_equal(linear, expected)


def test_an_instance_is_no_new_top_level_name():
    assert "Instance" not in vn.__all__ and isinstance(
        knapsack()[0].instantiate(knapsack()[1]), Instance)
