"""Each public API, its error paths included, called a few thousand times: neither the memory the
interpreter traces nor the reference counts of its arguments may grow with the calls. (What the
C++ core allocates is checked by the leak detector of the sanitizer run.) New APIs join the
table as they land."""

import gc
import sys
import tracemalloc

import numpy as np
import pytest

import varnova as vn
from test_hostile_objects import Clears

CALLS = 2000

n = vn.Placeholder("n")
a = vn.Placeholder("a", ndim=2)
x = vn.BinaryVar("x", shape=[n])
i = vn.Element("i", belong_to=n)
shape = [n, 3]
dense = {"x": [np.array([0.0, 1.5])]}
sparse = {"x": [(([1],), [1.5], (2,))]}
record = vn.Record(sparse, [1])
evaluation = vn.Evaluation(energy=[1.0], objective=[2.0], constraint_violations={"c": [0.0]},
                           constraint_forall={"c": [[0]]}, constraint_values=[{"c": [0.5]}],
                           penalty={"p": [0.0]})
timing = vn.MeasuringTime(vn.SolvingTime(solve=1.0), vn.SystemTime(), 2.0)
samples = vn.SampleSet(record, evaluation, timing, {"k": 1})
samples_dict = samples.to_dict()
samples_json = samples.to_json()


def read_cleared_list():
    items = []
    items += [Clears(items), 2.0]
    return vn.Evaluation(energy=items)


CASES = {
    # expressions
    "decision variable": lambda: vn.BinaryVar("y", shape=shape),
    "bounded variable": lambda: vn.IntegerVar("y", shape=[n], lower_bound=0, upper_bound=a[0]),
    "element": lambda: vn.Element("j", belong_to=(0, n)),
    "subscript": lambda: a[i, 1],
    "arithmetic": lambda: (x[i] + 2) * n - 1.5,
    "reduction": lambda: vn.sum(i, x[i]),
    "text": lambda: repr(vn.sum(i, x[i]) <= n),
    "shape getter": lambda: x.shape,
    "unconvertible operand": lambda: n + "s",
    "non-scalar operand": lambda: a + 1,
    "shape of a str": lambda: vn.BinaryVar("y", shape="ab"),
    "missing argument": lambda: vn.IntegerVar("y", lower_bound=0),
    "unexpected keyword": lambda: vn.Placeholder("p", size=1),
    # result classes
    "dense record": lambda: vn.Record(dense, [1]),
    "sparse record": lambda: vn.Record(sparse, [1]),
    "record conversions": lambda: (record.to_dense().to_sparse(), repr(record)),
    "record dict": lambda: vn.Record.from_dict(record.to_dict()),
    "record json": lambda: vn.Record.from_json(record.to_json()),
    "not a solution": lambda: vn.Record({"x": 1}, [1]),
    "coordinates without values": lambda: vn.Record({"x": [(([0, 1],), [1.0], (2,))]}, [1]),
    "too many axes": lambda: vn.Record({"x": [((), [], (1,) * 65)]}, [1]),
    "malformed json": lambda: vn.Record.from_json('{"solution": ['),
    "nul byte": lambda: vn.SolvingTime.from_json('{"solve":1}\x00'),
    "evaluation": lambda: vn.Evaluation(energy=[1.0, 2.0], constraint_violations={"c": [0.0]}),
    "evaluation fields": lambda: (evaluation.constraint_expr_values, evaluation.to_dict()),
    "evaluation json": lambda: vn.Evaluation.from_json(evaluation.to_json()),
    "not an array": lambda: vn.Evaluation(energy=[[1.0]]),
    "cleared while read": read_cleared_list,
    "timing": lambda: vn.MeasuringTime.from_dict(timing.to_dict()),
    "timing json": lambda: vn.MeasuringTime.from_json(timing.to_json()),
    "timing part not a dict": lambda: vn.MeasuringTime.from_dict({"solve": 1}),
    "sample set dict": lambda: vn.SampleSet.from_dict(samples_dict),
    "sample set json": lambda: (vn.SampleSet.from_json(samples_json), samples.to_json()),
    "sample set filters": lambda: (samples.feasible(), samples.lowest(), samples.to_dense()),
    "missing part": lambda: vn.SampleSet.from_dict({"record": {}}),
    "concatenate": lambda: vn.concatenate([samples, samples]),
    "concatenate nothing": lambda: vn.concatenate([]),
}


def traced_growth(call):
    """The least growth of traced memory over two rounds of calls. Caches and free lists fill
    in the first rounds (orjson keeps up to 2048 keys); a leak grows in every round."""
    growths = []
    for _ in range(3):
        gc.collect()
        before = tracemalloc.get_traced_memory()[0]
        for _ in range(CALLS):
            call()
        gc.collect()
        growths.append(tracemalloc.get_traced_memory()[0] - before)
    return min(growths[1:])


@pytest.fixture(scope="module")
def tracing():
    tracemalloc.start()
    yield
    tracemalloc.stop()


@pytest.mark.parametrize("case", CASES)
def test_calls_do_not_grow_memory_or_reference_counts(tracing, case):
    def call():
        try:
            CASES[case]()
        except (TypeError, ValueError, IndexError, vn.ModelingError):
            pass

    held = [n, a, x, i, shape, dense, sparse, record, evaluation, timing, samples, samples_dict]
    counts = [sys.getrefcount(obj) for obj in held]
    growth = traced_growth(call)
    # One leaked object per call would be CALLS * 16 bytes at the least.
    assert growth < CALLS * 4, f"{growth} bytes more after {CALLS} calls"
    assert [sys.getrefcount(obj) for obj in held] == counts
