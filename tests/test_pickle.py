"""Pickling and copying: every model and result object comes back exactly, LaTeX and
descriptions included, through any pickle protocol and copy.copy/deepcopy; a hostile pickle
raises and never crashes."""

import copy
import math
import pathlib
import pickle

import numpy as np
import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import varnova as vn
from models import objects, same_model
from protobuf_peer import messages

PROTOCOLS = range(pickle.HIGHEST_PROTOCOL + 1)
RESULT = pathlib.Path(__file__).parent.parent / "examples" / "result.json"


def latex(obj):
    return obj._repr_latex_() if hasattr(obj, "_repr_latex_") else None


def exactly(back, obj):
    """Everything a reader can see of a tree: the structure is_same compares, and the texts,
    whose reprs and LaTeX name the LaTeX and descriptions is_same ignores."""
    return vn.is_same(back, obj) and repr(back) == repr(obj) and latex(back) == latex(obj)


def same(back, obj):
    return same_model(back, obj, exactly) and latex(back) == latex(obj)


@st.composite
def labelled_objects(draw):
    """Objects of the model generator, some given LaTeX of their own at the root."""
    obj = draw(objects())
    text = draw(st.none() | st.sampled_from(["", r"\alpha_{1}", "ü"]))
    if text is not None and hasattr(obj, "set_latex"):
        obj = copy.copy(obj)  # the generator's leaves are shared by every test
        try:
            obj.set_latex(text)
        except TypeError:  # a number, which carries no LaTeX
            pass
    return obj


@settings(max_examples=300, deadline=None, suppress_health_check=[HealthCheck.too_slow])
@given(labelled_objects(), st.sampled_from(PROTOCOLS))
def test_every_model_object_pickles_and_copies_exactly(obj, protocol):
    assert same(pickle.loads(pickle.dumps(obj, protocol)), obj)
    for copied in (copy.copy(obj), copy.deepcopy(obj)):
        assert copied is not obj and same(copied, obj)


# The exchange format leaves out exactly these: LaTeX and descriptions on every kind that carries
# them, sums with a LaTeX-bearing term (which the operators would have spliced), and a term list
# with a number in its middle, which only a replacement builds.
n = vn.Placeholder("n", latex=r"\nu", description="the count")
x = vn.BinaryVar("x", shape=(n,), latex=r"\xi", description="")
y = vn.IntegerVar("y", lower_bound=0, upper_bound=n, latex="Y", description="how many")
i = vn.Element("i", belong_to=n, latex=r"\iota", description="an item")
length = vn.Placeholder("c", ndim=1).len_at(0, latex="L", description="d")
inner = x[i] + y
inner.set_latex(r"\mathrm{inner}")
literal_inside = vn.replace(x[i] + y + x[0],
                            lambda node: vn.NumberLit(2) if isinstance(node, vn.IntegerVar) else node)
relation = (inner <= length)
relation.set_latex(r"\heartsuit")
DETAILED = [n, x, y, i, length, inner + 1, 3 * inner, literal_inside, relation, relation & (y >= 1),
            vn.sum(i, x[i]), i.belong_to, x[:], x[1:n], vn.Constraint("c", inner <= n, forall=[i]),
            vn.CustomPenaltyTerm("t", inner, forall=[(i, i > 0)]),
            vn.ProblemSense.MAXIMIZE, vn.ConstraintSense.EQUAL, vn.DataType.FLOAT]


@pytest.mark.parametrize("obj", DETAILED, ids=lambda o: type(o).__name__)
@pytest.mark.parametrize("protocol", [0, pickle.HIGHEST_PROTOCOL])
def test_what_the_exchange_format_leaves_out_is_kept(obj, protocol):
    back = pickle.loads(pickle.dumps(obj, protocol))
    if isinstance(obj, vn.Range):
        assert type(back) is vn.Range and repr(back) == repr(obj)
    elif isinstance(obj, vn.DummyIndexedVar):
        assert type(back) is vn.DummyIndexedVar and same(back.sum(), obj.sum())
    elif isinstance(obj, (vn.ProblemSense, vn.ConstraintSense, vn.DataType)):
        assert back == obj and repr(back) == repr(obj)
    else:
        assert same(back, obj)


def test_a_problem_keeps_its_parts_sense_and_latex():
    problem = vn.Problem("cover", sense=vn.ProblemSense.MAXIMIZE)
    problem += inner
    problem += vn.Constraint("c", inner <= n, forall=[i])
    problem += vn.CustomPenaltyTerm("t", inner, forall=[(i, i > 0)])
    back = pickle.loads(pickle.dumps(problem))
    assert same(back, problem)
    assert r"\mathrm{inner}" in latex(back)
    back += vn.Constraint("d", x[i] >= 0, forall=[i])  # the name table came back too
    with pytest.raises(vn.ModelingError):
        back += vn.Constraint("e", vn.BinaryVar("n") >= 0)


def test_copies_are_independent():
    problem = vn.Problem("p")
    problem += vn.Constraint("c", x[i] <= 1, forall=[i])
    for copied in (copy.copy(problem), copy.deepcopy(problem), pickle.loads(pickle.dumps(problem))):
        copied += vn.Constraint("d", x[i] >= 0, forall=[i])
        assert list(problem.constraints) == ["c"]
    p = vn.Placeholder("p")
    q = copy.copy(p)
    q.set_latex("q")
    assert latex(p) != latex(q)


def results():
    samples = vn.SampleSet.from_json(RESULT.read_text())
    samples.metadata = {"solver": {"name": "local", "spans": [1, 2.5]}}
    evaluation = vn.Evaluation(energy=[1.0, math.nan], objective=[-0.0, math.inf],
                               constraint_violations={"c": [0.0, 1e-300]})
    return [samples, samples.to_dense(), samples.record, samples.record.to_sparse(), samples.record.to_dense(), evaluation,
            samples.measuring_time, samples.measuring_time.solve, samples.measuring_time.system]


@pytest.mark.parametrize("result", results(), ids=lambda r: type(r).__name__)
def test_results_pickle_and_copy_exactly(result):
    for back in [pickle.loads(pickle.dumps(result, p)) for p in PROTOCOLS] + [
            copy.copy(result), copy.deepcopy(result)]:
        assert type(back) is type(result) and back is not result
        assert back.to_json() == result.to_json()
        if isinstance(result, vn.SampleSet):
            assert back.metadata == result.metadata and back.is_dense() == result.is_dense()


def test_a_deep_copy_of_a_sample_set_does_not_share_its_metadata():
    samples = results()[0]
    assert copy.deepcopy(samples).metadata is not samples.metadata


@pytest.mark.parametrize("cls, payload, error", [
    (vn.Placeholder, b"", vn.ProtobufDeserializationError),
    (vn.Placeholder, b"\xff" * 64, vn.ProtobufDeserializationError),
    (vn.Placeholder, "text", TypeError),
    (vn.Placeholder, pickle.dumps(n)[:-20], vn.ProtobufDeserializationError),
    (vn.AddOp, n.__reduce__()[1][0], pickle.UnpicklingError),   # another class's payload
    (vn.Problem, n.__reduce__()[1][0], pickle.UnpicklingError),
    (vn.Record, {"solution": 1}, TypeError),
    (vn.SampleSet, [], TypeError),
], ids=["empty", "garbage", "text", "truncated", "another class's", "another class's to Problem",
        "a dict that is no Record", "a list"])  # stable: the payloads hold fresh UUIDs
def test_hostile_payloads_raise(cls, payload, error):
    with pytest.raises(error):
        cls._from_pickle(payload)


@pytest.mark.parametrize("text", ["latex", "description"])
def test_texts_on_a_node_that_carries_none_are_refused(text):
    header = messages().Header.FromString(vn.NumberLit(3).__reduce__()[1][0])
    setattr(header.expr.expr_nodes[0], text, "a")
    with pytest.raises(vn.ProtobufDeserializationError):
        vn.NumberLit._from_pickle(header.SerializeToString())


@settings(max_examples=200, deadline=None)
@given(st.binary(max_size=200))
def test_random_bytes_never_crash(data):
    payload = pickle.dumps(inner)
    try:
        pickle.loads(payload[:len(data) % len(payload)] + data)
    except Exception:
        pass
