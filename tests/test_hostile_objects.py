"""Objects whose hooks (__index__, __float__, __len__, __getitem__, __iter__, __eq__, __hash__)
empty, refill or free the containers being read, lie about lengths or raise. Every reader takes
them without crashing: it gives a result or raises an exception. A regression crashes the run,
and the sanitizer run of CI names the first bad read."""

import numpy as np
import pytest
from hypothesis import given, settings, strategies as st

import varnova as vn


# ---- the reproducers, one per reader that held a borrowed reference or a length

class Clears:
    """A number whose __index__ and __float__ empty `victim` before they answer."""

    def __init__(self, victim, value=1):
        self.victim, self.value = victim, value

    def __index__(self):
        self.victim.clear()
        return int(self.value)

    def __float__(self):
        self.victim.clear()
        return float(self.value)


def shape_cleared_by_index():
    s = []
    s += [Clears(s, 3), Clears(s, 3)]
    return vn.BinaryVar("x", shape=s)


def coo_triple_cleared_by_float():
    t = []
    t += [[[0]], [Clears(t)], (2,)]
    return vn.Record({"x": [t]}, [1])


def solution_dict_freed_by_getitem():
    outer = {}

    class S:
        def __len__(self):
            return 1

        def __getitem__(self, k):
            outer.clear()
            if k:
                raise IndexError
            return 1.0
    outer["solution"] = {"x": S(), **{f"k{n}": 0 for n in range(30)}}
    return vn.Record.from_dict(outer)


def timing_dict_freed_by_float():
    outer = {}
    outer["solve"] = {"preprocess": Clears(outer), "solve": Clears(outer)}
    return vn.MeasuringTime.from_dict(outer)


class ClearsOnLen:
    """A one-item sequence whose __len__ empties `victim`."""

    def __init__(self, victim):
        self.victim = victim

    def __len__(self):
        self.victim.clear()
        return 1

    def __getitem__(self, k):
        if k:
            raise IndexError
        return 1.0


def violations_freed_by_len():
    outer = {}
    outer["constraint_violations"] = {"c": ClearsOnLen(outer),
                                      **{f"k{n}": [1.0] for n in range(30)}}
    return vn.Evaluation.from_dict(outer)


def violations_argument_cleared_by_len():
    d = {}
    d.update({"c": ClearsOnLen(d), **{f"k{n}": [1.0] for n in range(30)}})
    return vn.Evaluation(constraint_violations=d)


def constraint_values_freed_by_len():
    samples = []
    samples.append({"c": ClearsOnLen(samples), **{f"k{n}": [1.0] for n in range(30)}})
    return vn.Evaluation(constraint_values=samples)


def solution_key_freed_by_len():
    d = {}
    d["x" * 50] = ClearsOnLen(d)
    return vn.Record(d, [1])


def sample_set_parts_freed_by_float():
    outer = {}
    outer.update(record={"solution": {}}, evaluation={"energy": [Clears(outer)]},
                 measuring_time={"total": Clears(outer)})
    return vn.SampleSet.from_dict(outer)


def subscripts_cleared_by_index():
    s = []
    s += [Clears(s, 0), Clears(s, 0)]
    return vn.Placeholder("a", ndim=2)[s]


@pytest.mark.parametrize("read", [
    shape_cleared_by_index, coo_triple_cleared_by_float, solution_dict_freed_by_getitem,
    timing_dict_freed_by_float, violations_freed_by_len, violations_argument_cleared_by_len,
    constraint_values_freed_by_len, solution_key_freed_by_len, sample_set_parts_freed_by_float,
    subscripts_cleared_by_index,
], ids=lambda f: f.__name__)
def test_readers_survive_callbacks_that_free_what_they_read(read):
    # The items were read before the callback ran, or are still held by the reader's own
    # snapshot, so each succeeds, except where the reader finds what is left malformed.
    try:
        result = read()
    except (TypeError, ValueError, IndexError, vn.ModelingError):
        return
    repr(result)


def test_a_snapshot_reads_the_items_as_they_were():
    assert shape_cleared_by_index().shape[1].value == 3
    assert coo_triple_cleared_by_float().solution == {"x": [(([0],), [1.0], (2,))]}
    assert timing_dict_freed_by_float().solve.solve == 1.0
    assert violations_argument_cleared_by_len().constraint_violations["c"].tolist() == [1.0]


# ---- the fuzzer: hostile objects in every position of every reader

class Hostile:
    """Every hook runs `act` on one of the containers built around this object, then answers
    with `answer` (an int, a float, a length, an item) or raises."""

    def __init__(self, plan, world):
        self.action, self.target, self.answer, self.length = plan
        self.world = world

    def _act(self):
        if not self.world:
            return
        victim = self.world[self.target % len(self.world)]
        if self.action == "clear":
            victim.clear()
        elif self.action == "grow":
            if isinstance(victim, dict):
                victim.update({f"grown{len(victim)}": [1.0], 7: 7})
            else:
                victim.extend([1.5, [0], (1,)])
        elif self.action == "shrink" and victim:
            if isinstance(victim, dict):
                victim.pop(next(iter(victim)))
            else:
                victim.pop()
        elif self.action == "raise":
            raise ArithmeticError("hostile")

    def __index__(self):
        self._act()
        return int(self.answer)

    def __float__(self):
        self._act()
        return float(self.answer)

    def __len__(self):
        self._act()
        return self.length  # may lie

    def __getitem__(self, k):
        self._act()
        if not isinstance(k, int) or k >= 2:
            raise IndexError(k)
        return self.answer

    def __iter__(self):
        self._act()
        return iter([self.answer, self.answer][: max(0, min(self.length, 2))])

    def __eq__(self, other):
        self._act()
        return False

    def __hash__(self):
        return 1


plans = st.tuples(st.sampled_from(["clear", "grow", "shrink", "raise", "none"]),
                  st.integers(0, 7), st.sampled_from([0, 1, 2, -1, 2.5, 2**64]),
                  st.sampled_from([0, 1, 2, 3, 2**31]))

# A tree of plain containers and hostile objects; materialized with a shared list of every
# container, which the hostile objects mutate.
trees = st.recursive(
    st.one_of(plans.map(lambda p: ("hostile", p)), st.sampled_from([0, 1, 2.5, "x", None]),
              st.just(("array",))),
    lambda inner: st.one_of(st.lists(inner, max_size=4).map(lambda xs: ("list", xs)),
                            st.lists(inner, max_size=4).map(lambda xs: ("tuple", xs)),
                            st.dictionaries(st.sampled_from(
                                ["x", "c", "solution", "record", "evaluation", "measuring_time",
                                 "energy", "constraint_violations", "solve", "total"]),
                                inner, max_size=4).map(lambda d: ("dict", d))),
    max_leaves=12)


def build(tree, world):
    if isinstance(tree, tuple):
        kind = tree[0]
        if kind == "hostile":
            return Hostile(tree[1], world)
        if kind == "array":
            return np.array([1.0, 2.0])
        if kind == "list":
            built = []
            world.append(built)
            built.extend(build(item, world) for item in tree[1])
            return built
        if kind == "tuple":
            return tuple(build(item, world) for item in tree[1])
        built = {}
        world.append(built)
        built.update((key, build(value, world)) for key, value in tree[1].items())
        return built
    return tree


x1 = vn.BinaryVar("x", shape=[3])
a2 = vn.Placeholder("a", ndim=2)
i = vn.Element("i", belong_to=3)

READERS = {
    "shape": lambda v: vn.BinaryVar("x", shape=v),
    "bound": lambda v: vn.IntegerVar("y", lower_bound=v, upper_bound=v),
    "ndim": lambda v: vn.Placeholder("p", ndim=v),
    "belong_to": lambda v: vn.Element("e", belong_to=v),
    "subscript": lambda v: a2[v],
    "operand": lambda v: x1[0] + v,
    "function": lambda v: vn.abs(v),
    "reduction": lambda v: vn.sum(v, x1[i]),
    "extremum": lambda v: vn.min(v),
    "forall": lambda v: vn.Constraint("c", x1[i] <= 1, forall=v),
    "penalty forall": lambda v: vn.CustomPenaltyTerm("t", x1[i], forall=v),
    "objective": lambda v: vn.Problem("p").__iadd__(v),
    "node classes": lambda v: vn.extract_nodes(x1[i] + 1, v),
    "replacement": lambda v: vn.replace(x1[i] + 1, lambda node: v),
    "record": lambda v: vn.Record(v, v),
    "record dict": lambda v: vn.Record.from_dict(v),
    "evaluation": lambda v: vn.Evaluation(v, v, v, v, v, v),
    "evaluation dict": lambda v: vn.Evaluation.from_dict(v),
    "timing": lambda v: vn.SolvingTime(v, v, v),
    "timing dict": lambda v: vn.MeasuringTime.from_dict(v),
    "sample set dict": lambda v: vn.SampleSet.from_dict(v),
    "concatenate": lambda v: vn.concatenate(v),
}


@pytest.mark.parametrize("reader", READERS)
@settings(max_examples=150, deadline=None)
@given(tree=trees)
def test_hostile_objects_raise_or_read(reader, tree):
    world = []
    value = build(tree, world)
    if reader.endswith("dict") and not isinstance(value, dict):  # else refused at once
        value = {"solution": value, "energy": value, "solve": value, "total": value}
        world.append(value)
    try:
        result = READERS[reader](value)
        repr(result)
    except Exception:  # any exception is an outcome; only a crash is not
        pass
