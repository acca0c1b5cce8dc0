"""The arithmetic operators and the normal form of the sums and products they build."""

import operator

import pytest
from hypothesis import given, settings, strategies as st

import varnova as vn

a, b, c, d, p, q = (vn.Placeholder(name) for name in "abcdpq")
x, y = vn.BinaryVar("x"), vn.ContinuousVar("y", lower_bound=0, upper_bound=1)


def shape(e):
    """The class, then the terms (or operands) as text: enough to see the normal form."""
    if isinstance(e, (vn.AddOp, vn.MulOp)):
        return (type(e).__name__, [str(t) for t in e.terms])
    if isinstance(e, vn.PowOp):
        return ("PowOp", [str(e.base), str(e.exponent)])
    if isinstance(e, vn.ModOp):
        return ("ModOp", [str(e.left), str(e.right)])
    return (type(e).__name__, str(e))


@pytest.mark.parametrize("build, expected", [
    # sums: flattened, one numeric term kept last, zeros dropped
    (lambda: a + b + c + d, ("AddOp", ["a", "b", "c", "d"])),
    (lambda: (a + 1) + (b + 2), ("AddOp", ["a", "b", "3"])),
    (lambda: (a + 1) + (b - 1), ("AddOp", ["a", "b"])),
    (lambda: (a + 1) + (-1), ("Placeholder", "a")),
    (lambda: 1 + a, ("AddOp", ["a", "1"])),
    (lambda: p + (a + b), ("AddOp", ["a", "b", "p"])),
    (lambda: (a + 1) + b, ("AddOp", ["a", "b", "1"])),
    (lambda: 2 + (a + 1), ("AddOp", ["a", "3"])),
    (lambda: p + 0, ("Placeholder", "p")),
    (lambda: 0 + p, ("Placeholder", "p")),
    (lambda: a * b + c, ("AddOp", ["a * b", "c"])),
    # subtraction and negation rewrite into sums and products with -1
    (lambda: x - y, ("AddOp", ["x", "- y"])),
    (lambda: x - 3, ("AddOp", ["x", "-3"])),
    (lambda: 3 - x, ("AddOp", ["- x", "3"])),
    (lambda: 0 - p, ("MulOp", ["-1", "p"])),
    (lambda: p - 0, ("Placeholder", "p")),
    (lambda: -(a + b), ("MulOp", ["-1", "a + b"])),
    (lambda: -(-x), ("MulOp", ["1", "x"])),
    # products: one coefficient kept first, ones dropped, zero absorbs
    (lambda: 2 * a, ("MulOp", ["2", "a"])),
    (lambda: a * 2, ("MulOp", ["2", "a"])),
    (lambda: (2 * a) * 3, ("MulOp", ["6", "a"])),
    (lambda: 3 * (2 * a), ("MulOp", ["6", "a"])),
    (lambda: (2 * a) * (3 * b * c), ("MulOp", ["6", "a", "c", "b"])),
    (lambda: (2 * x) * (0.5 * y), ("MulOp", ["1", "x", "y"])),
    (lambda: (a * b) * (c * d), ("MulOp", ["a", "b", "c", "d"])),
    (lambda: p * 1, ("Placeholder", "p")),
    (lambda: 1 * p, ("Placeholder", "p")),
    (lambda: p * 1.0, ("Placeholder", "p")),
    (lambda: x * 0.0, ("NumberLit", "0")),
    # powers: never folded, equal bases merged
    (lambda: p ** 2 * p ** 3, ("PowOp", ["p", "5"])),
    (lambda: p ** 2 * p ** -2, ("PowOp", ["p", "0"])),
    (lambda: p ** 2 * q ** 2, ("MulOp", ["p ** 2", "q ** 2"])),
    (lambda: p ** 2 * 3, ("MulOp", ["3", "p ** 2"])),
    (lambda: p ** 2 * (2 * q), ("MulOp", ["2", "q", "p ** 2"])),
    (lambda: vn.NumberLit(2) ** 3, ("PowOp", ["2", "3"])),
    (lambda: x ** 0.5, ("PowOp", ["x", "0.5"])),
    (lambda: vn.NumberLit(0) ** p, ("PowOp", ["0", "p"])),
    # division is a product with a power -1, never folded
    (lambda: vn.NumberLit(6) / 3, ("MulOp", ["6", "3 ** -1"])),
    (lambda: a / 2, ("MulOp", ["a", "2 ** -1"])),
    (lambda: pow(p, 2, 3), ("ModOp", ["p ** 2", "3"])),
    (lambda: p % q, ("ModOp", ["p", "q"])),
])
def test_normal_form(build, expected):
    assert shape(build()) == expected


@pytest.mark.parametrize("build, value", [
    (lambda: vn.NumberLit(2) + 3, 5),
    (lambda: vn.NumberLit(2) + 0.5, 2.5),
    (lambda: vn.NumberLit(1) - 0.5, 0.5),
    (lambda: vn.NumberLit(0.5) - 1, -0.5),
    (lambda: vn.NumberLit(0.0) + 0.0, 0.0),
    (lambda: vn.NumberLit(0.0) - 0.0, 0),
    (lambda: vn.NumberLit(3) * 4, 12),
    (lambda: -vn.NumberLit(5), -5),
    (lambda: -vn.NumberLit(-2**63), -2**63),
    (lambda: vn.NumberLit(2**63 - 1) + 1, -2**63),
    (lambda: vn.NumberLit(2**62) * 4, 0),
    (lambda: vn.NumberLit(-2**63) - 1, 2**63 - 1),
])
def test_literals_fold_with_wrap_around(build, value):
    result = build()
    assert type(result) is vn.NumberLit
    assert result.value == value and type(result.value) is type(value)


def test_custom_latex_operands_stay_opaque():
    s = a + b
    s.set_latex("S")
    assert shape(s + c) == ("AddOp", ["a + b", "c"])
    assert shape(c + s) == ("AddOp", ["c", "a + b"])
    assert shape((c + d) + s) == ("AddOp", ["c", "d", "a + b"])
    assert shape(1 + s) == ("AddOp", ["a + b", "1"])
    assert shape((c + 1) + s) == ("AddOp", ["c", "a + b", "1"])
    m = 2 * a
    m.set_latex("M")
    assert shape(m * 3) == ("MulOp", ["3", "2 * a"])
    assert shape((3 * b) * m) == ("MulOp", ["3", "b", "2 * a"])
    p2 = p ** 2
    p2.set_latex("P")
    assert shape(p2 * p ** 3) == ("MulOp", ["p ** 2", "p ** 3"])


def test_operands_are_not_changed_by_operations():
    s = a + b
    t = s + c
    u = s + d  # grows from the same sum as t
    assert [str(term) for term in s.terms] == ["a", "b"]
    assert [str(term) for term in t.terms] == ["a", "b", "c"]
    assert [str(term) for term in u.terms] == ["a", "b", "d"]


leaves = [vn.Placeholder(f"t{i}") for i in range(40)]
# Each step builds a new sum (or product) from earlier ones: `source` plus a leaf, a leaf plus
# `source`, or `source` plus another earlier one. Long sums are grown again from every length,
# across the blocks their terms are stored in.
growth_steps = st.lists(st.tuples(st.integers(0, 10**6), st.sampled_from(["term", "rterm", "merge"]),
                                  st.integers(0, 10**6)), max_size=60)


def joined(left, right):
    """The terms of left + right (or left * right) for sums and products without numbers: a
    single term joins a longer list at its end, from either side."""
    return right + left if len(left) == 1 < len(right) else left + right


@settings(max_examples=60, deadline=None)
@given(st.sampled_from([operator.add, operator.mul]), st.integers(2, 80), growth_steps)
def test_every_result_keeps_its_own_terms_when_operands_are_grown_again(apply, start, steps):
    built = [leaves[0]]
    expected = [["t0"]]
    for i in range(1, start):
        built.append(apply(built[-1], leaves[i % len(leaves)]))
        expected.append(joined(expected[-1], [leaves[i % len(leaves)].name]))
    for source, how, other in steps:
        source %= len(built)
        if how == "merge":
            other %= len(built)
            built.append(apply(built[source], built[other]))
            expected.append(joined(expected[source], expected[other]))
            continue
        leaf = leaves[other % len(leaves)]
        pair = (built[source], leaf) if how == "term" else (leaf, built[source])
        built.append(apply(*pair))
        expected.append(joined(expected[source], [leaf.name]) if how == "term" else
                        joined([leaf.name], expected[source]))
    for result, terms in zip(built, expected):
        assert [str(t) for t in result.terms] == terms if len(terms) > 1 else str(result) == terms[0]


def test_set_latex_changes_only_its_own_object():
    s = a + b
    total = s + c
    s.set_latex("S")
    a.set_latex(r"\alpha")
    assert shape(total + d) == ("AddOp", ["a", "b", "c", "d"])
    s.set_latex(None)
    assert shape(s + c) == ("AddOp", ["a", "b", "c"])


@pytest.mark.parametrize("build, error, message", [
    (lambda: p / 0, ZeroDivisionError, "division by zero"),
    (lambda: vn.NumberLit(1) / 0.0, ZeroDivisionError, "division by zero"),
    (lambda: p % 0, ZeroDivisionError, "modulo by zero"),
    (lambda: vn.NumberLit(0) ** -1, ZeroDivisionError, "zero cannot be raised to a negative power"),
    (lambda: vn.NumberLit(0.0) ** -0.0, ZeroDivisionError,
     "zero cannot be raised to a negative power"),
    (lambda: 2 ** x, vn.ModelingError, "the exponent contains a decision variable"),
    (lambda: x ** 0, vn.ModelingError, "a decision variable can be raised to only a positive power"),
    (lambda: x ** -1, vn.ModelingError, "a decision variable can be raised to only a positive power"),
    (lambda: x ** 0.0, vn.ModelingError, "a decision variable can be raised to only a positive power"),
    (lambda: x ** p, vn.ModelingError, "a decision variable can be raised to only a positive power"),
    (lambda: (x + 1) ** -1, vn.ModelingError,
     "a decision variable can be raised to only a positive power"),
    (lambda: p / x, vn.ModelingError, "a decision variable can be raised to only a positive power"),
    (lambda: p % (2 * x), vn.ModelingError, "the modulo op contains a decision variable"),
    (lambda: pow(x, 2, 3), vn.ModelingError, "the modulo op contains a decision variable"),
])
def test_errors(build, error, message):
    with pytest.raises(error) as raised:
        build()
    assert str(raised.value) == message
    assert type(raised.value) is error


def test_operator_methods_can_be_called_by_name():
    assert shape(p.__radd__(2)) == ("AddOp", ["p", "2"])
    assert shape(p.__rsub__(1)) == ("AddOp", ["- p", "1"])
    assert shape(p.__pow__(2, 3)) == ("ModOp", ["p ** 2", "3"])
    assert shape(p.__rpow__(2)) == ("PowOp", ["2", "p"])
    assert shape(p.__rtruediv__(1)) == ("PowOp", ["p", "-1"])
    with pytest.raises(TypeError, match="^failed to convert into expression.$"):
        p.__mul__("q")
    assert not hasattr(x, "__truediv__") and not hasattr(x, "__mod__")


def test_getters_return_copies():
    power = p ** 2
    assert power.base is not power.base
    assert str(power.base) == "p" and str(power.exponent) == "2"
    assert (p % 3).left.name == "p" and (p % 3).right.value == 3


class Hooked:
    """A number read through its hooks (__index__ or __float__), which the operators convert on
    their general path instead of reading the plain int or float in place."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        if isinstance(self.value, float):
            raise TypeError("not an integer")
        return self.value

    def __float__(self):
        return float(self.value)


def labelled(e, text):
    e.set_latex(text)
    return e


vector = vn.BinaryVar("v", shape=(3,))
plain_numbers = st.one_of(st.integers(-3, 3), st.integers(-2**63, 2**63 - 1),
                          st.floats(allow_nan=True), st.sampled_from([0.0, -0.0, 1.0]))
expression_operands = st.sampled_from([
    lambda: a, lambda: x, lambda: y, lambda: vector, lambda: vector[1], lambda: a + b,
    lambda: x + 1, lambda: 2 * a, lambda: a * b, lambda: p ** 2, lambda: p % 3,
    lambda: labelled(a + b, "S"), lambda: labelled(2 * p, "M"), lambda: labelled(c + 0, "C"),
    lambda: vn.NumberLit(0), lambda: vn.NumberLit(1.5),
]).map(lambda build: build())
binary_operators = st.sampled_from([operator.add, operator.sub, operator.mul, operator.truediv,
                                    operator.mod, operator.pow])


def outcome(build):
    """What an operation gives: the class and text of its result, or its error."""
    try:
        result = build()
    except Exception as error:  # noqa: BLE001 - the error itself is compared
        return type(error), str(error)
    return type(result), repr(result), result._repr_latex_()


@settings(max_examples=300, deadline=None)
@given(binary_operators, expression_operands, st.one_of(expression_operands, plain_numbers),
       st.booleans())
def test_operands_read_in_place_give_what_their_general_conversion_gives(op, e, other, reflected):
    """Expressions and plain numbers are read in place; a number with hooks, and the operator
    method called by name, take the general conversion."""
    left, right = (other, e) if reflected else (e, other)
    fast = outcome(lambda: op(left, right))
    if isinstance(other, (int, float)):
        hooked = Hooked(other)
        general = outcome(lambda: op(hooked, e) if reflected else op(e, hooked))
        # the interpreter's own message, where no class has the operator, names the class
        general = tuple(part.replace("'Hooked'", f"'{type(other).__name__}'")
                        if isinstance(part, str) else part for part in general)
    else:  # the method by name, the reflected one where the left class lacks the operator
        forward = getattr(left, f"__{op.__name__}__", None)
        reverse = getattr(right, f"__r{op.__name__}__", None)
        if not forward and not reverse:  # the interpreter's own TypeError
            return
        general = outcome(lambda: forward(right) if forward else reverse(left))
    assert fast == general
