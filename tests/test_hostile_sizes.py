"""Inputs whose sizes are hostile: arrays with very many axes, lengths that lie, counts that
claim more than the input holds, stray NUL bytes. Each raises a clean exception, and a short
text can not make the reader allocate much."""

import json
import os
import subprocess
import sys
import textwrap
import tracemalloc

import pytest

import varnova as vn

MANY = 20_000  # axes, values or indices: enough to crash or exhaust memory before the bounds


def record_json(entry, form="Sparse"):
    return json.dumps({"solution": {form: {"x": [entry]}}, "num_occurrences": [1]},
                      separators=(",", ":"))


def sample_set_json(solution):
    return json.dumps({"record": {"solution": solution, "num_occurrences": [1]},
                       "evaluation": {}, "measuring_time": {}})


AXES = "more than the 64 an array may have"
TOO_MANY = [
    # (reader, argument, message)
    (vn.Record, [{"x": [((), [], (1,) * 100_000)]}, [1]], "has 100000 axes, " + AXES),
    (vn.Record, [{"x": [([[0]] * 65, [1.0], (1,) * 65)]}, [1]], "has 65 axes, " + AXES),
    (vn.Record.from_json, [record_json({"v": 1, "dim": [1] * MANY, "data": [1.0]}, "Dense")],
     f"the array has {MANY} axes, " + AXES),
    (vn.Record.from_json, [record_json([[[]] * MANY, [0.0] * MANY, []])],
     f"the array has {MANY} axes, " + AXES),
    (vn.Record.from_json, [record_json([[], [], [1] * MANY])], f"the array has {MANY} axes, " + AXES),
    (vn.SampleSet.from_json, [sample_set_json({"x": [[[], [], [1] * MANY]]})],
     f"has {MANY} axes, " + AXES),
]


@pytest.mark.parametrize("read, arguments, message", TOO_MANY)
def test_arrays_with_more_axes_than_numpy_allows_are_refused(read, arguments, message):
    with pytest.raises(ValueError, match=message):
        read(*arguments)


def test_sixty_four_axes_still_read_print_and_convert():
    record = vn.Record({"x": [((), [], (1,) * 64)]}, [1])
    dense = record.to_dense()
    assert dense.solution["x"][0].shape == (1,) * 64
    assert repr(dense).startswith("Record(solution={'x': [" + "[" * 64 + "0")
    assert vn.Record.from_json(dense.to_json()) == dense


@pytest.mark.parametrize("read", [vn.SolvingTime.from_json, vn.SystemTime.from_json,
                                  vn.MeasuringTime.from_json, vn.Record.from_json,
                                  vn.Evaluation.from_json])
@pytest.mark.parametrize("text, column", [('{"solve":1}\x00garbage', 11), ("\x00", 0),
                                          ('{"a\x00":1}', 3)])
def test_a_nul_byte_is_no_end_of_json_text(read, text, column):
    with pytest.raises(ValueError, match=f"^invalid character: a NUL byte at line 1, column "
                                         f"{column}$"):
        read(text)


class LyingLength:
    """Says it holds `length` items and yields two."""

    def __init__(self, length):
        self.length = length

    def __len__(self):
        return self.length

    def __getitem__(self, k):
        if k >= 2:
            raise IndexError(k)
        return 1


def problem_over_c():
    """A problem that reads the placeholder c and the variable x, both as long as c."""
    c = vn.Placeholder("c", ndim=1)
    x = vn.BinaryVar("x", shape=(c.len_at(0),))
    i = vn.Element("i", belong_to=c.len_at(0))
    problem = vn.Problem("over_c")
    problem += vn.Constraint("each", c[i] * x[i] <= 1, forall=i)
    return problem


@pytest.mark.parametrize("length", [0, 1, 10**6, 2**62])
@pytest.mark.parametrize("read", [
    lambda s: vn.BinaryVar("x", shape=s).shape,
    lambda s: vn.Record({"x": [((s, s), [1.0, 2.0], (2, 2))]}, s).to_dense().num_occurrences,
    lambda s: vn.Evaluation(energy=s).energy,
    # instance data as nested lists, and solutions, each read through the lying object
    lambda s: problem_over_c().evaluate({"c": s}, {"x": [s]}).constraint_forall["each"],
], ids=["shape", "record", "evaluation", "instance data and solutions"])
def test_lengths_that_lie_read_what_is_there(read, length):
    # Nothing is reserved for the items claimed: the claim of 10**6 would take 8 MB at once.
    tracemalloc.start()
    try:
        result = read(LyingLength(length))
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert len(result) == 2
    assert peak < 1_000_000


def test_data_is_read_as_deep_as_it_goes_whatever_the_dimensions_claimed():
    # Nothing is set aside per dimension before the data reaches it.
    deep = vn.Placeholder("deep", ndim=2**62)
    problem = vn.Problem("p")
    problem += deep.len_at(0) * vn.BinaryVar("x")
    with pytest.raises(ValueError, match=r"^the data of the placeholder deep has fewer than the "
                                         r"problem's 4611686018427387904 dimensions: deep\[0\] "
                                         r"is a float$"):
        problem.check_instance_data({"deep": [1.0]})


def test_a_shape_too_long_for_any_tuple_raises_memory_error():
    with pytest.raises(MemoryError):
        vn.Placeholder("a", ndim=2**63).shape


def test_values_of_a_constraint_without_forall_tuples():
    assert vn.Evaluation(constraint_values=[{"c": []}]).constraint_expr_values == [{"c": {}}]
    with pytest.raises(ValueError, match="^the constraint c has 0 forall index tuples but 1 values"
                                         " in sample 0$"):
        vn.Evaluation(constraint_values=[{"c": [1.0]}]).constraint_expr_values


# Texts of about 100 KB that claim far more than they hold; each is read in a process of its
# own, so that its peak memory is its own.
HOSTILE_TEXTS = {
    "empty axis lists": f"record_json([[[]] * {MANY}, [0.0] * {MANY}, []])",
    "long shape": f"record_json([[], [], [1] * {MANY}])",
    "long dim": f"record_json({{'v': 1, 'dim': [1] * {MANY}, 'data': [1.0]}}, 'Dense')",
    "shape of huge extents": f"record_json([[[0]] * 60, [0.0], [2**63] * 60])",
}


@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                    reason="the sanitizer's shadow memory and quarantine swamp the figure")
@pytest.mark.parametrize("text", HOSTILE_TEXTS.values(), ids=HOSTILE_TEXTS.keys())
def test_a_short_hostile_text_takes_little_memory(text):
    code = textwrap.dedent(f"""
        import json, resource
        import varnova as vn
        from test_hostile_sizes import record_json
        text = {text}
        assert len(text) < 150_000
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        try:
            vn.Record.from_json(text).to_dense()
        except (ValueError, IndexError):
            pass
        print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before)
    """)
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          cwd=os.path.dirname(__file__),
                          env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    assert done.returncode == 0, done.stderr
    assert int(done.stdout) < 50 * 1024  # kilobytes
