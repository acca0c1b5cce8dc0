"""Forall lists: how the argument is read, what is stored and returned, and the validation of a
list against the body it quantifies."""

import math

import pytest

import varnova as vn

N = vn.Placeholder("N")
E = vn.Placeholder("E", ndim=2)
i = vn.Element("i", belong_to=N)
j = vn.Element("j", belong_to=N)
k = vn.Element("k", belong_to=E[i])  # brings i along
x = vn.BinaryVar("x", shape=(N,))
x2 = vn.BinaryVar("x2", shape=(N, N))
y = vn.Placeholder("y", ndim=1)

UNUSABLE = "^argument 'forall': failed to create a forall list object$"


@pytest.mark.parametrize("relation, forall", [
    (lambda: vn.sum(i, x2[i, j]) == 1, j),
    (lambda: x2[i, j] <= 1, [i, (j, j != i)]),
    (lambda: x2[i, j] <= 1, (i, j)),            # two elements: two items
    (lambda: x[j] <= 1, (j, None)),             # one item without condition
    (lambda: x[j] <= 1, [(j, (j != 0) & (j < N))]),
    (lambda: x[k] <= 1, [i, k]),
    (lambda: x[j] <= 1, ((j, None),)),
])
def test_accepted(relation, forall):
    vn.Constraint("c", relation(), forall=forall)


@pytest.mark.parametrize("relation, forall, message", [
    (lambda: x[i] <= 1, None,
     "Invalid forall:\nExpression contained elements not used in the forall list or any "
     "operator: i"),
    (lambda: vn.sum(i, x[i]) == 1, [i],
     "Invalid forall -- Elements in forall list are already associated with operators in the "
     "expression: i"),
    (lambda: x[j] <= 1, [i, j],
     "Invalid forall:\nForall list contained elements not in expression or already associated "
     "with operators: i"),
    (lambda: x[k] <= 1, [k],
     "Invalid forall:\nExpression contained elements not used in the forall list or any "
     "operator: i"),
    (lambda: x[i] <= 1, [j],
     "Invalid forall:\nExpression contained elements not used in the forall list or any "
     "operator: i\nForall list contained elements not in expression or already associated with "
     "operators: j"),
    # An index is bound inside its own reduction only: beside it, before or after, it is free.
    (lambda: vn.sum(i, x[i]) + y[i] <= 1, None,
     "Invalid forall:\nExpression contained elements not used in the forall list or any "
     "operator: i"),
    (lambda: y[i] + vn.sum(i, x[i]) <= 1, None,
     "Invalid forall:\nExpression contained elements not used in the forall list or any "
     "operator: i"),
    (lambda: x[i] <= 1, (i, x[i] == 1), "the forall condition contains a decision variable"),
])
def test_refused_with_modeling_error(relation, forall, message):
    with pytest.raises(vn.ModelingError) as error:
        vn.Constraint("c", relation(), forall=forall)
    assert str(error.value) == message


def test_an_index_used_beside_its_reduction_is_listed_like_any_free_element():
    for body in (vn.sum(i, x[i]) + y[i], y[i] + vn.sum(i, x[i])):
        with pytest.raises(vn.ModelingError, match="already associated with operators"):
            vn.Constraint("c", body <= 1, forall=i)


class Lying:
    def __len__(self):
        return 3

    def __getitem__(self, index):
        raise IndexError if index else RuntimeError("no")


class Raising:
    def __len__(self):
        raise RuntimeError("no length")

    def __getitem__(self, index):
        return i


@pytest.mark.parametrize("forall", [
    [(j, j != i), i], [i, i], (i, i), "i", 3, [3], [[i]], [(i,)], [(i, j, None)], [(i, 1)],
    (e for e in [i]), {"i": i}, Lying(), Raising(), E, x, x[i] == 1, [i, (j, j != k)],
])
def test_unusable_forall(forall):
    with pytest.raises(TypeError, match=UNUSABLE):
        vn.Constraint("c", x2[i, j] <= 1, forall=forall)


def test_the_getter_returns_pairs_in_order():
    c = vn.Constraint("c", x2[i, j] <= 1, forall=[i, (j, j != i)])
    (first, none), (second, condition) = c.forall
    assert (first.name, none, second.name) == ("i", None, "j")
    assert type(condition) is vn.NotEqualOp and str(condition) == "j != i"
    assert c.forall is not c.forall  # a new list each time
    penalty = vn.CustomPenaltyTerm("t", x[j], forall=j)
    assert [(e.name, cond) for e, cond in penalty.forall] == [("j", None)]


def test_element_identity_ignores_latex_and_compares_sets():
    twin = vn.Element("i", belong_to=N, latex="I", description="the same i")
    vn.Constraint("c", x[twin] <= 1, forall=i)
    other = vn.Element("i", belong_to=vn.Placeholder("M"))
    with pytest.raises(vn.ModelingError, match="^Invalid forall:"):
        vn.Constraint("c", x[other] <= 1, forall=i)


def test_an_element_over_nan_is_itself():
    nan_i = vn.Element("i", belong_to=(0, math.nan))
    vn.Constraint("c", x[nan_i] <= 1, forall=nan_i)


def test_long_forall_lists():
    n = 10_000
    elements = [vn.Element(f"e{m}", belong_to=N) for m in range(n)]
    body = vn.Placeholder("w", ndim=n)[tuple(elements)] * x[0] <= 1
    c = vn.Constraint("c", body, forall=elements)
    assert len(c.forall) == n and str(c).endswith(f"e{n - 1}]}}")


class Interrupting:
    def __len__(self):
        raise KeyboardInterrupt

    def __getitem__(self, index):
        return i


def test_an_interrupt_while_reading_is_not_turned_into_a_type_error():
    with pytest.raises(KeyboardInterrupt):
        vn.Constraint("c", x[i] <= 1, forall=Interrupting())
