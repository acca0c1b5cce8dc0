"""The errors a modeller meets first say what to write instead, in a note below the message; the
message itself stays as it is."""

import sys
import traceback

import pytest

import varnova as vn

n = vn.Placeholder("n")
p = vn.Placeholder("p")
c = vn.Placeholder("c", ndim=2)
x = vn.ContinuousVar("x", shape=(n, n), lower_bound=0, upper_bound=1)
y = vn.BinaryVar("y", shape=(n,))
i = vn.Element("i", belong_to=n)
j = vn.Element("j", belong_to=n)
row = vn.Element("row", belong_to=c)

HINTS = {
    # operation, exception, message, note
    "an array as an operand": (
        lambda: x + 1, vn.ModelingError,
        "the dimensionality of the ContinuousVar { name: x } must be zero, but is actually 2",
        "Use one entry, x[i, j], with an element or a number for each axis, or sum entries, as "
        "vn.sum(i, x[i, j]) sums over i."),
    "a subscript short of indices": (
        lambda: c[i] * 2, vn.ModelingError,
        "the dimensionality of the subscripted variable `c[i]` must be zero, but actually 1",
        "Use one entry, c[i, j], with an element or a number for each axis, or sum entries, as "
        "vn.sum(j, c[i, j]) sums over j."),
    "an element over rows": (
        lambda: row + 1, vn.ModelingError,
        "the dimensionality of the Element { name: row } must be zero, but is actually 1",
        "Use one entry, row[i], with an element or a number for each axis, or sum entries, as "
        "vn.sum(i, row[i]) sums over i."),
    "a slice compared": (
        lambda: x[:, 0] <= 1, TypeError,
        "'<=' not supported between instances of 'DummyIndexedVar' and 'int'",
        "A slice stands for a whole axis: compare its sum, x[:, 0].sum() <= ..., or one entry, "
        "with an element in place of each \":\"."),
    "a slice compared with a string": (
        lambda: y[:] > "a", TypeError,
        "'>' not supported between instances of 'DummyIndexedVar' and 'str'",
        "A slice stands for a whole axis: compare its sum, y[:].sum() > ..., or one entry"),
    "max of decision variables": (
        lambda: vn.max(y[0], y[1]), vn.ModelingError,
        "the 0-th term contains a decision variable",
        "vn.min and vn.max take numbers and instance data only"),
    "abs of a decision variable": (
        lambda: vn.abs(y[0] - y[1]), vn.ModelingError,
        "the operand of the unary op contains a decision variable",
        "vn.abs, ceil, floor, ln, log2 and log10 take numbers and instance data only"),
    "a decision variable as exponent": (
        lambda: 2 ** y[0], vn.ModelingError,
        "the exponent contains a decision variable",
        "An exponent is a number or instance data"),
    "division by a decision variable": (
        lambda: p / y[0], vn.ModelingError,
        "a decision variable can be raised to only a positive power",
        "Raise it to a positive number, as x ** 2"),
    "modulo of a decision variable": (
        lambda: p % y[0], vn.ModelingError,
        "the modulo op contains a decision variable",
        "% takes numbers and instance data only"),
    "a free element": (
        lambda: vn.Constraint("c", x[i, j] <= 1), vn.ModelingError,
        "Invalid forall:\nExpression contained elements not used in the forall list or any "
        "operator: i, j",
        "Quantify the free elements, forall=[i, j], for one constraint per value, or sum over "
        "them, vn.sum([i, j], ...)."),
    "an element summed and quantified": (
        lambda: vn.Constraint("c", vn.sum(i, y[i]) <= 1, forall=[i]), vn.ModelingError,
        "Invalid forall -- Elements in forall list are already associated with operators in the "
        "expression: i",
        "An element summed over inside the expression takes each of its values there: leave i "
        "out of forall"),
    "an element quantified but unused": (
        lambda: vn.Constraint("c", y[j] <= 1, forall=[i, j]), vn.ModelingError,
        "Invalid forall:\nForall list contained elements not in expression or already "
        "associated with operators: i",
        "Leave out of forall the elements the expression does not use: i."),
    "a constraint without a comparison": (
        lambda: vn.Constraint("c", y[0] + 1), TypeError,
        "argument 'expression': failed to convert into a conditional expression.",
        "A constraint is a comparison, ==, <= or >="),
}


@pytest.mark.parametrize("operation, error, message, note", HINTS.values(), ids=HINTS.keys())
def test_the_message_stays_and_a_note_says_what_to_write(operation, error, message, note):
    with pytest.raises(error) as raised:
        operation()
    assert str(raised.value) == message
    assert len(raised.value.__notes__) == 1
    assert raised.value.__notes__[0].startswith(note)


@pytest.mark.skipif(sys.version_info < (3, 11), reason="tracebacks show notes from 3.11 on")
def test_the_traceback_shows_the_note():
    try:
        x + 1
    except vn.ModelingError as error:
        shown = "".join(traceback.format_exception(error))
    assert shown.endswith("is actually 2\nUse one entry, x[i, j], with an element or a number for "
                          "each axis, or sum entries, as vn.sum(i, x[i, j]) sums over i.\n")


def test_slices_keep_what_the_interpreter_does_besides():
    assert (x[:, 0] == 1) is False and (x[:, 0] != 1) is True  # identity, as for any object
    with pytest.raises(vn.ModelingError, match="dummy indexed ContinuousVar with name 'x'"):
        x[:, 0] <= x[0, 0]  # the expression's own comparison answers, as it did
    with pytest.raises(vn.ModelingError, match="dummy indexed"):
        x[0, 0] >= x[:, 0]
