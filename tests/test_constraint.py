"""Constraint, CustomPenaltyTerm and their senses."""

import pytest

import varnova as vn

N = vn.Placeholder("N")
i = vn.Element("i", belong_to=N)
j = vn.Element("j", belong_to=N)
x = vn.BinaryVar("x", shape=(N,))
y = vn.BinaryVar("y")
p = vn.Placeholder("p")

INVALID = ("Invalid constraint -- conditional must be a valid equality or non-strict inequality "
           "(==, >=, or <= only)")


@pytest.mark.parametrize("relation, sense, left, right", [
    (vn.sum(i, x[i]) == 1, vn.ConstraintSense.EQUAL, "sum(i in [0..N), x[i])", "1"),
    (1 <= y, vn.ConstraintSense.GREATER_THAN_EQUAL, "y", "1"),  # the interpreter mirrors it
    (y + p <= p, vn.ConstraintSense.LESS_THAN_EQUAL, "y + p", "p"),
    (y == y, vn.ConstraintSense.EQUAL, "y", "y"),
])
def test_sides_and_sense(relation, sense, left, right):
    c = vn.Constraint("c", relation)
    assert (c.name, c.sense, str(c.left), str(c.right)) == ("c", sense, left, right)
    assert c.is_equality() == (sense == vn.ConstraintSense.EQUAL) != c.is_inequality()
    rebuilt = c.expression
    assert type(rebuilt) is type(relation) and str(rebuilt) == str(relation)


@pytest.mark.parametrize("build, error, message", [
    (lambda: vn.Constraint("c", y < 1), vn.ModelingError, INVALID),
    (lambda: vn.Constraint("c", y != 1), vn.ModelingError, INVALID),
    (lambda: vn.Constraint("c", (y <= 1) & (y >= 0)), vn.ModelingError, INVALID),
    (lambda: vn.Constraint("c", p <= 1), vn.ModelingError,
     "expression does not contain a decision variable"),
    # The forall list is validated before the relation kind.
    (lambda: vn.Constraint("c", x[i] < 1), vn.ModelingError,
     "Invalid forall:\nExpression contained elements not used in the forall list or any "
     "operator: i"),
    (lambda: vn.Constraint("c", y), TypeError,
     "argument 'expression': failed to convert into a conditional expression."),
    (lambda: vn.Constraint(1, y <= 1), TypeError, "argument 'name'"),
    (lambda: vn.CustomPenaltyTerm("t", p), vn.ModelingError,
     "the custom penalty term does not contain a decision variable"),
    (lambda: vn.CustomPenaltyTerm("t", x), TypeError,
     "argument 'expression': failed to convert into expression."),
    (lambda: vn.CustomPenaltyTerm("t", "y"), TypeError, "argument 'expression'"),
    (lambda: vn.CustomPenaltyTerm("t", x[i]), vn.ModelingError, "^Invalid forall:"),
])
def test_refused(build, error, message):
    with pytest.raises(error, match=message if message.startswith("^") else None) as raised:
        build()
    assert message.lstrip("^") in str(raised.value)


def test_penalty_term():
    t = vn.CustomPenaltyTerm("t", (vn.sum(i, x[i]) - 1) ** 2)
    assert (t.name, str(t.expression), t.forall) == ("t", "(sum(i in [0..N), x[i]) - 1) ** 2", [])
    assert repr(t).startswith("<varnova.CustomPenaltyTerm object at ")
    assert vn.CustomPenaltyTerm("", y).name == ""


K = vn.Element("k", belong_to=N)


@pytest.mark.parametrize("right, forall, text", [
    (1, None, "{'expression': sum(i in [0..N), x[i]) == 1}"),
    (j, j, "{'expression': sum(i in [0..N), x[i]) == j, 'forall': [j]}"),
    (j + K, [j, (K, K != j)],
     "{'expression': sum(i in [0..N), x[i]) == j + k, 'forall': [j, (k, k != j)]}"),
])
def test_text(right, forall, text):
    c = vn.Constraint("constraint", vn.sum(i, x[i]) == right, forall=forall)
    assert str(c) == repr(c) == text


@pytest.mark.parametrize("enum, members", [
    (vn.ConstraintSense, {"EQUAL": 0, "LESS_THAN_EQUAL": 1, "GREATER_THAN_EQUAL": 2}),
    (vn.ProblemSense, {"MINIMIZE": 0, "MAXIMIZE": 1}),
])
def test_senses(enum, members):
    for name, value in members.items():
        member = getattr(enum, name)
        assert int(member) == value and member == value and member != value + 1
        assert repr(member) == str(member) == f"{enum.__name__}.{name}"
        assert member == getattr(enum, name) and member.__lt__(0) is NotImplemented
        assert (member == "EQUAL") is False
        with pytest.raises(TypeError, match="unhashable"):
            hash(member)
    with pytest.raises(TypeError):
        enum()


def test_no_comparison_or_hash_of_their_own():
    c = vn.Constraint("c", y <= 1)
    assert (c == vn.Constraint("c", y <= 1)) is False and c == c
    hash(c)
