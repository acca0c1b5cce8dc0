"""is_same, extract_nodes and extract_variables."""

import math

import pytest

import varnova as vn

a, b = vn.Placeholder("a"), vn.Placeholder("b")
x, y = vn.BinaryVar("x"), vn.ContinuousVar("y", lower_bound=0, upper_bound=1)
n = vn.Placeholder("n")
i = vn.Element("i", belong_to=n)
xs = vn.BinaryVar("x", shape=[10])
ys = vn.BinaryVar("y", shape=[10])
zs = vn.BinaryVar("z", shape=[10])


def problem():
    p = vn.Problem("problem")
    p += vn.sum(i, xs[i])
    p += vn.Constraint("c", ys[i] == 1, forall=i)
    p += vn.CustomPenaltyTerm("penalty", zs[i], forall=i)
    return p


def other_problem():
    p = problem()
    p += vn.Constraint("d", ys[i] <= 1, forall=i)
    return p


# src, dst, result: each pair built twice where it matters, so that equality is structural.
SAME = {
    "placeholders": (vn.Placeholder("name"), vn.Placeholder("name"), True),
    "placeholder ndim": (vn.Placeholder("name"), vn.Placeholder("name", ndim=2), False),
    "latex is ignored": (vn.Placeholder("p", latex="src"), vn.Placeholder("p", latex="dst"), True),
    "description is ignored": (vn.Placeholder("p", ndim=1, description="d"),
                               vn.Placeholder("p", ndim=1), True),
    "term order": (x + y, y + x, False),
    "sums built twice": (x + y, vn.BinaryVar("x") + y, True),
    "literal and int": (vn.NumberLit(1), 1, True),
    "int and float": (1, 1.0, True),
    # NaN is the same as NaN here, so that every tree is the same as itself.
    "NaN": (math.nan, math.nan, True),
    "NaN in trees built twice": (a * math.nan + x, a * math.nan + x, True),
    "NaN and a number": (a * math.nan, a * 1.0, False),
    "NaN and an int": (vn.NumberLit(math.nan), 0, False),
    "NaN bounds": (vn.ContinuousVar("w", lower_bound=math.nan, upper_bound=1),
                   vn.ContinuousVar("w", lower_bound=math.nan, upper_bound=1), True),
    "scalar classes differ": (vn.BinaryVar("x"), vn.IntegerVar("x", lower_bound=0, upper_bound=1),
                              False),
    "placeholder and number": (a, 1, False),
    "arrays": (vn.BinaryVar("x", shape=[2]), vn.BinaryVar("x", shape=[2]), True),
    "array shapes": (vn.BinaryVar("x", shape=[2]), vn.BinaryVar("x", shape=[3]), False),
    "elements": (vn.Element("k", (0, n)), vn.Element("k", (0, n)), True),
    "element sets": (vn.Element("k", (0, n)), vn.Element("k", (1, n)), False),
    "array elements": (vn.Element("k", vn.Placeholder("q", ndim=2)),
                       vn.Element("k", vn.Placeholder("q", ndim=2)), True),
    "ranges": (vn.Element("k", (0, n)).belong_to, vn.Element("l", (0, n)).belong_to, True),
    "subscripts": (vn.Placeholder("q", ndim=2)[1], vn.Placeholder("q", ndim=2)[1], True),
    "subscript indices": (vn.Placeholder("q", ndim=2)[1], vn.Placeholder("q", ndim=2)[2], False),
    "conditions": ((a == 1) & (b <= 2), (a == 1) & (b <= 2), True),
    "condition kinds": (a == 1, a <= 1, False),
    "reductions": (vn.sum((i, i != 2), xs[i]), vn.sum((i, i != 2), xs[i]), True),
    "reduction conditions": (vn.sum((i, i != 2), xs[i]), vn.sum(i, xs[i]), False),
    "constraints": (vn.Constraint("c", xs[i] <= 1, forall=i),
                    vn.Constraint("c", xs[i] <= 1, forall=i), True),
    "constraint senses": (vn.Constraint("c", x <= 1), vn.Constraint("c", x >= 1), False),
    "constraint forall conditions": (vn.Constraint("c", xs[i] <= 1, forall=(i, i != 1)),
                                     vn.Constraint("c", xs[i] <= 1, forall=i), False),
    "penalty terms": (vn.CustomPenaltyTerm("p", x), vn.CustomPenaltyTerm("p", x), True),
    "penalty names": (vn.CustomPenaltyTerm("p", x), vn.CustomPenaltyTerm("q", x), False),
    "problems": (problem(), problem(), True),
    "problem parts": (problem(), other_problem(), False),
    "problem senses": (vn.Problem("p"), vn.Problem("p", sense=vn.ProblemSense.MAXIMIZE), False),
}


@pytest.mark.parametrize("src, dst, result", SAME.values(), ids=SAME.keys())
def test_is_same(src, dst, result):
    assert vn.is_same(src, dst) is result
    assert vn.is_same(dst=dst, src=src) is result


@pytest.mark.parametrize("src, dst", [
    (vn.Placeholder("a"), "a"),
    (vn.BinaryVar("x", shape=[2]), vn.IntegerVar("x", shape=[2], lower_bound=0, upper_bound=1)),
    (vn.Placeholder("q", ndim=1), vn.Element("q", 3)),
    (vn.Constraint("c", x <= 1), vn.CustomPenaltyTerm("c", x)),
    (vn.Problem("p"), None),
    (a == 1, a),
])
def test_is_same_of_unrelated_types(src, dst):
    message = (f"the type of src (= {type(src).__qualname__}) is different from the type of dst "
               f"(= {type(dst).__qualname__}), or one of them is unsupported type")
    with pytest.raises(TypeError) as raised:
        vn.is_same(src, dst)
    assert str(raised.value) == message


def names(nodes):
    return [(type(node).__name__, str(node)) for node in nodes]


ELEMENT_OVER_RANGE = vn.Element("k", (a, b))
LENGTH = vn.Placeholder("q", ndim=1).len_at(0)
SHAPED = vn.BinaryVar("v", shape=[n, a])

# obj, classes, the (class, str) of what is found in order
NODES = {
    "placeholders": (a + b, vn.Placeholder, [("Placeholder", "a"), ("Placeholder", "b")]),
    "class identity": (a * x + b * y + 123, (vn.BinaryVar, vn.Placeholder),
                       [("Placeholder", "a"), ("BinaryVar", "x"), ("Placeholder", "b")]),
    "other types": (a + b, int, []),
    "tuple of other things": (a + b, (int, "Placeholder", None), []),
    "index and subscript": (vn.sum(i, xs[i]), vn.Element, [("Element", "i"), ("Element", "i")]),
    "node before children": (vn.sum(i, xs[i]), (vn.SumOp, vn.Subscript, vn.BinaryVar),
                             [("SumOp", str(vn.sum(i, xs[i]))), ("Subscript", "x[i]"),
                              ("BinaryVar", "x")]),
    "range ends": (ELEMENT_OVER_RANGE + 1, vn.Placeholder,
                   [("Placeholder", "a"), ("Placeholder", "b")]),
    "range is no node": (ELEMENT_OVER_RANGE + 1, vn.Range, []),
    "shape, not bounds": (SHAPED[0, 1], vn.Placeholder, [("Placeholder", "n"), ("Placeholder", "a")]),
    "bounds are not visited": (vn.ContinuousVar("w", lower_bound=a, upper_bound=b),
                               vn.Placeholder, []),
    "array length then array": (LENGTH * x, (vn.ArrayLength, vn.Placeholder),
                                [("ArrayLength", str(LENGTH)), ("Placeholder", "q")]),
    "condition": (a == b, (vn.EqualOp, vn.Placeholder),
                  [("EqualOp", "a == b"), ("Placeholder", "a"), ("Placeholder", "b")]),
    "logical": ((a == 1) | (b == 2), vn.NumberLit, [("NumberLit", "1"), ("NumberLit", "2")]),
    "reduction condition": (vn.sum((i, i != a), xs[i]), vn.Placeholder,
                            [("Placeholder", "n"), ("Placeholder", "n"), ("Placeholder", "a"),
                             ("Placeholder", "n")]),
    "repetitions": (a * a + a, vn.Placeholder, [("Placeholder", "a")] * 3),
    "number": (5, vn.NumberLit, [("NumberLit", "5")]),
    "constraint": (vn.Constraint("c", xs[i] <= a, forall=(i, i != b)), vn.Placeholder,
                   [("Placeholder", "n"), ("Placeholder", "a"), ("Placeholder", "n"),
                    ("Placeholder", "n"), ("Placeholder", "b")]),
    "penalty term": (vn.CustomPenaltyTerm("p", xs[i] * a, forall=i), vn.Placeholder,
                     [("Placeholder", "n"), ("Placeholder", "a"), ("Placeholder", "n")]),
    "problem": (problem(), (vn.BinaryVar, vn.SumOp),
                [("SumOp", str(vn.sum(i, xs[i]))), ("BinaryVar", "x"), ("BinaryVar", "y"),
                 ("BinaryVar", "z")]),
    "forall list": ([(i, i != a)], vn.Placeholder,
                    [("Placeholder", "n"), ("Placeholder", "n"), ("Placeholder", "a")]),
    "array element as forall list": (vn.Element("e", vn.Placeholder("q", ndim=2)), vn.Placeholder,
                                     [("Placeholder", "q")]),
}


@pytest.mark.parametrize("obj, classes, found", NODES.values(), ids=NODES.keys())
def test_extract_nodes(obj, classes, found):
    assert names(vn.extract_nodes(obj, classes)) == found


@pytest.mark.parametrize("obj, classes, error, message", [
    (x, 5, TypeError, "argument 'class_or_tuple': 2nd arg of extract_node() must be a type or "
                      "tuple of types, but the given type is int"),
    (x, [vn.BinaryVar], TypeError, "argument 'class_or_tuple': 2nd arg of extract_node() must be "
                                   "a type or tuple of types, but the given type is list"),
    ("text", vn.Placeholder, TypeError, "the type of obj (= str) is unsupported"),
    (vn.Placeholder("q", ndim=1), vn.Placeholder, TypeError,
     "the type of obj (= Placeholder) is unsupported"),
    # The classes are read before the object.
    ("text", 5, TypeError, "argument 'class_or_tuple': 2nd arg of extract_node() must be a type "
                           "or tuple of types, but the given type is int"),
])
def test_extract_nodes_refuses(obj, classes, error, message):
    with pytest.raises(error) as raised:
        vn.extract_nodes(obj, classes)
    assert str(raised.value) == message


VARIABLES = {
    "problem": (problem(), ["i", "n", "x", "y", "z"]),
    "index once": (vn.sum(i, xs[i]), ["i", "n", "x"]),
    "first appearance": (b + a * b + x, ["b", "a", "x"]),
    "equal copies are one": (vn.Placeholder("p", latex="one") + vn.Placeholder("p", latex="two"),
                             ["p"]),
    "different symbols of one name": (vn.Placeholder("p") + vn.Placeholder("p", ndim=1)[0],
                                      ["p", "p"]),
    "array length before its array": (LENGTH * x, [str(LENGTH), "q", "x"]),
    "variable before its shape": (SHAPED[0, 1], ["v", "n", "a"]),
    "element before its set": (ELEMENT_OVER_RANGE * 2, ["k", "a", "b"]),
    "condition": (a < b, ["a", "b"]),
    "no variables": (3, []),
}


@pytest.mark.parametrize("obj, found", VARIABLES.values(), ids=VARIABLES.keys())
def test_extract_variables(obj, found):
    assert [getattr(v, "name", str(v)) for v in vn.extract_variables(obj)] == found


def test_extract_variables_keeps_classes():
    semi = vn.SemiIntegerVar("s", lower_bound=0, upper_bound=3)
    found = vn.extract_variables(semi + x + i)
    assert [type(v) for v in found] == [vn.SemiIntegerVar, vn.BinaryVar, vn.Element, vn.Placeholder]


def test_extract_variables_with_nan_bounds_lists_a_variable_once():
    w = vn.ContinuousVar("w", lower_bound=math.nan, upper_bound=1)
    twin = vn.ContinuousVar("w", lower_bound=math.nan, upper_bound=1)
    assert len(vn.extract_variables(w + twin)) == 1


def test_extract_variables_refuses():
    with pytest.raises(TypeError, match=r"^the type of obj \(= dict\) is unsupported$"):
        vn.extract_variables({})
