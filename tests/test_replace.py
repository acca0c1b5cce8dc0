"""replace: the nodes offered, the rebuild of each kind, and callbacks that misbehave."""

import re
import sys

import pytest
from hypothesis import given, settings, strategies as st

import varnova as vn

p, a, c, d = (vn.Placeholder(name) for name in ("p", "a", "c", "d"))
b = vn.Placeholder("b")
x, y = vn.BinaryVar("x"), vn.BinaryVar("y")
q = vn.Placeholder("q", ndim=2)
q1 = vn.Placeholder("q1", ndim=1)
xs = vn.BinaryVar("xs", shape=(1000, 1000))
i = vn.Element("i", 3)
k = vn.Element("k", belong_to=q1)


def identity(node):
    return node


def when(cls, value, name=None):
    """A replacer answering `value` for nodes of `cls` (of that name, if given)."""
    def replacer(node):
        if type(node) is cls and (name is None or node.name == name):
            return value
        return node
    return replacer


def test_placeholder_replaced_by_variable():
    assert vn.is_same(vn.replace(vn.Placeholder("placeholder"), when(vn.Placeholder, x)), x)


def test_subscripted_placeholder_replaced_by_subscripted_variable():
    ph = vn.Placeholder("ph", ndim=2)
    elt = vn.Element("elt", belong_to=ph)
    result = vn.replace(ph[123, 456] + elt[123],
                        lambda n: xs[n.subscripts] if isinstance(n, vn.Subscript)
                        and isinstance(n.variable, vn.Placeholder) else n)
    assert vn.is_same(result, xs[123, 456] + elt[123])


TREES = {
    "sum": x + 2 * y + 3,
    "power": (p + 1) ** 2,
    "unary": vn.abs(p) * vn.ceil(q[0, 1]),
    "reduction with condition": vn.sum((i, (i != p) & (i <= 2)), xs[i, 0] * p),
    "nested reductions": vn.prod(i, vn.sum(k, q[i, k])),
    "array length": q.len_at(1) * x + q1[0] % 3,
    "array length of subscript": vn.Placeholder("r", ndim=3)[1].len_at(0),
    "extrema": vn.min(p, a) + vn.max(1, q1[2]),
}


@pytest.mark.parametrize("tree", TREES.values(), ids=TREES.keys())
def test_identity_gives_the_same_tree(tree):
    assert vn.is_same(vn.replace(tree, identity), tree)
    assert vn.is_same(vn.replace(tree, lambda n: n + 0 if isinstance(n, vn.NumberLit) else n),
                      tree)


def offered(tree):
    seen = []
    vn.replace(tree, lambda n: seen.append((type(n).__name__, str(n))) or n)
    return seen


def test_nodes_are_offered_top_down_in_order():
    assert offered(vn.sum((i, i != a), xs[i, 0]) + vn.abs(p)) == [
        ("AddOp", str(vn.sum((i, i != a), xs[i, 0]) + vn.abs(p))),
        ("SumOp", str(vn.sum((i, i != a), xs[i, 0]))),
        ("Element", "i"),
        ("NotEqualOp", "i != a"), ("Element", "i"), ("Placeholder", "a"),
        ("Subscript", "xs[i, 0]"), ("BinaryVar", "xs"), ("Element", "i"), ("NumberLit", "0"),
        ("AbsOp", "|p|"), ("Placeholder", "p"),
    ]
    assert offered(q.len_at(0) + q[1].len_at(0)) == [
        ("AddOp", "len(q, 0) + len(q[1], 0)"),
        ("ArrayLength", "len(q, 0)"), ("Placeholder", "q"),
        ("ArrayLength", "len(q[1], 0)"), ("Subscript", "q[1]"),
    ]


def test_a_changed_node_is_not_descended_into():
    assert offered(vn.replace(p * (a + c), when(vn.AddOp, d))) == [
        ("MulOp", "p * d"), ("Placeholder", "p"), ("Placeholder", "d")]


def test_no_flattening():
    result = vn.replace(a + b, when(vn.Placeholder, c + d, "b"))
    assert type(result) is vn.AddOp and len(result.terms) == 2
    assert type(result.terms[1]) is vn.AddOp and str(result.terms[1]) == "c + d"
    assert str(vn.replace(a + b, when(vn.Placeholder, 2, "b"))) == "a + 2"  # not folded


def test_replacing_conditions():
    tree = vn.sum((i, i != a), xs[i, 0])
    result = vn.replace(tree, when(vn.NotEqualOp, i >= 1))
    assert vn.is_same(result, vn.sum((i, i >= 1), xs[i, 0]))
    # A condition answered by anything but a condition is descended into.
    assert vn.is_same(vn.replace(tree, when(vn.NotEqualOp, 5)), tree)
    assert vn.is_same(vn.replace(tree, when(vn.Placeholder, c, "a")),
                      vn.sum((i, i != c), xs[i, 0]))


def test_the_input_is_unchanged():
    tree = (p + 1) * vn.sum(i, xs[i, 0])
    text = str(tree)
    vn.replace(tree, when(vn.Placeholder, y))
    assert str(tree) == text


def raises_for(cls, error=ValueError("refused")):
    def replacer(node):
        if type(node) is cls:
            raise error
        return node
    return replacer


# What a replacer does that fails at an operator node: the node is descended into.
@pytest.mark.parametrize("replacer", [
    raises_for(vn.AddOp), raises_for(vn.MulOp), raises_for(vn.SumOp), raises_for(vn.AbsOp),
    raises_for(vn.Subscript), raises_for(vn.ArrayLength), raises_for(vn.NotEqualOp),
    raises_for(vn.AddOp, vn.ModelingError("m")), when(vn.AddOp, "text"), when(vn.AddOp, q),
    when(vn.AddOp, x == 1), when(vn.MulOp, xs[:]),
])
def test_failures_at_operator_nodes_are_discarded(replacer):
    tree = x * p + vn.sum((i, i != 1), xs[i, 0]) + vn.abs(q.len_at(0))
    assert vn.is_same(vn.replace(tree, replacer), tree)


Q2 = vn.Placeholder("q2", ndim=2)
R3 = vn.Placeholder("r3", ndim=3)

# tree, replacer, error, message: the failures that replace raises.
FAILURES = {
    "leaf raises": (x + p, raises_for(vn.Placeholder), ValueError, "refused"),
    "leaf answers text": (x + p, when(vn.Placeholder, "text"), TypeError,
                          "failed to convert into expression."),
    "leaf answers a condition": (x + p, when(vn.Placeholder, x == 1), TypeError,
                                 "failed to convert into expression."),
    "leaf answers an array": (x + p, when(vn.Placeholder, q), TypeError,
                              "failed to convert into expression."),
    "leaf answers a dummy-indexed variable": (x + p, when(vn.Placeholder, xs[:, 1]),
                                              vn.ModelingError, None),
    "index to placeholder": (vn.sum(i, xs[i, 0]), when(vn.Element, p), TypeError,
                             "'Placeholder' object cannot be converted to 'Element'"),
    "subscripted placeholder to element": (q[0, 1] + 1, when(vn.Placeholder, k, "q"), TypeError,
                                           "'Element' object cannot be converted to 'Placeholder'"),
    "subscripted element to placeholder": (vn.Element("e", q)[0] + 1, when(vn.Element, q),
                                           TypeError,
                                           "'Placeholder' object cannot be converted to 'Element'"),
    "subscripted variable to placeholder": (xs[0, 1] + 1, when(vn.BinaryVar, q), TypeError,
                                            "failed to convert into decision var"),
    "subscript to a variable": (q[0, p] + 1, when(vn.Placeholder, x, "p"), vn.ModelingError,
                                "a subscript contains a decision variable"),
    "subscript left with dimensions": (q[0, 1] + 1, when(vn.Placeholder, R3, "q"),
                                       vn.ModelingError,
                                       "the dimensionality of the subscripted variable `r3[0, 1]` "
                                       "must be zero, but actually 1"),
    "too many subscripts": (q[0, 1] + 1, when(vn.Placeholder, q1, "q"), vn.ModelingError,
                            "the number of subscripts (= 2) is greater than the dimensionality of "
                            "the variable `q1` (= 1)"),
    "unary operand to a variable": (vn.abs(p), when(vn.Placeholder, x), vn.ModelingError,
                                    "the operand of the unary op contains a decision variable"),
    "condition to a variable": (vn.sum((i, i != p), xs[i, 0]), when(vn.Placeholder, x),
                                vn.ModelingError,
                                "the condition expression contains a decision variable"),
    "array to a scalar placeholder": (q.len_at(1), when(vn.Placeholder, p), vn.ModelingError,
                                      "the placeholder p is a scalar"),
    "array to an element": (q.len_at(1), when(vn.Placeholder, k), TypeError,
                            "'Element' object cannot be converted to 'Placeholder'"),
    "array axis out of bounds": (q.len_at(1), when(vn.Placeholder, q1), vn.ModelingError,
                                 "axis 1 is out of bounds for the axis of the array q1"),
    "element array to a scalar element": (vn.Element("e", Q2).len_at(0), when(vn.Element, i),
                                          vn.ModelingError, "the element i is a scalar"),
    "subscript array to a variable": (R3[1].len_at(0), when(vn.Subscript, xs[1]),
                                      vn.ModelingError,
                                      "the subscripted variable xs[1] is a decision variable"),
    "subscript array to a scalar": (R3[1].len_at(0), when(vn.Subscript, Q2[1, 1]),
                                    vn.ModelingError, "the subscripted variable q2[1, 1] is a scalar"),
    "subscript array to a placeholder": (R3[1].len_at(0), when(vn.Subscript, q), TypeError,
                                         "'Placeholder' object cannot be converted to 'Subscript'"),
}


@pytest.mark.parametrize("tree, replacer, error, message", FAILURES.values(), ids=FAILURES.keys())
def test_failures_raised(tree, replacer, error, message):
    text = str(tree)
    with pytest.raises(error) as raised:
        vn.replace(tree, replacer)
    if message is not None:
        assert str(raised.value) == message
    assert str(tree) == text


def test_array_lengths_keep_their_node_unless_the_array_changes():
    length = q.len_at(1)
    assert vn.is_same(vn.replace(length, when(vn.Placeholder, vn.Placeholder("q", ndim=2))), length)
    assert vn.is_same(vn.replace(length, when(vn.Placeholder, Q2)), Q2.len_at(1))
    assert vn.is_same(vn.replace(R3[1].len_at(0), when(vn.Subscript, Q2[0])), Q2[0].len_at(0))


@pytest.mark.parametrize("error", [KeyboardInterrupt, SystemExit, GeneratorExit])
def test_errors_that_are_no_exceptions_always_propagate(error):
    with pytest.raises(error):
        vn.replace(x + p, raises_for(vn.AddOp, error()))
    with pytest.raises(error):
        vn.replace(vn.sum((i, i != 1), xs[i, 0]), raises_for(vn.NotEqualOp, error()))


@pytest.mark.parametrize("expr, replacer, message", [
    (x, 5, "argument 'replacer': replacer must be callable"),
    (x, None, "argument 'replacer': replacer must be callable"),
    (x == 1, identity, "argument 'expr': failed to convert into expression."),
    (q, identity, "argument 'expr': failed to convert into expression."),
    ("x", 5, "argument 'expr': failed to convert into expression."),
    (vn.Constraint("c", x <= 1), identity, "argument 'expr': failed to convert into expression."),
    (vn.CustomPenaltyTerm("t", x), identity,
     "argument 'expr': failed to convert into expression."),
    (vn.Problem("p"), identity, "argument 'expr': failed to convert into expression."),
])
def test_arguments(expr, replacer, message):
    with pytest.raises(TypeError) as raised:
        vn.replace(expr, replacer)
    assert str(raised.value) == message


def test_numbers_are_expressions():
    assert vn.is_same(vn.replace(1, when(vn.NumberLit, x)), x)
    assert vn.is_same(vn.replace(expr=2.5, replacer=identity), 2.5)


def test_replacer_reentering_replace():
    inner = when(vn.Placeholder, y)
    result = vn.replace(p * a + 1, lambda n: vn.replace(n, inner) if type(n) is vn.MulOp else n)
    assert vn.is_same(result, y * y + 1)


def test_replacer_changing_a_problem_of_the_tree():
    problem = vn.Problem("problem")
    problem += x + p

    def replacer(node):
        nonlocal problem
        problem += vn.Constraint(f"c{len(problem.constraints)}", x <= 1)
        if type(node) is vn.BinaryVar:
            problem += node * 2
        return node

    for expected in (x + p, 2 * x):
        assert vn.is_same(vn.replace(problem.objective, replacer), expected)
    assert len(problem.constraints) == 3 + 3  # one per node offered


def test_replacer_keeping_what_it_was_offered():
    kept = []
    tree = vn.sum(i, xs[i, 0] * p) + q.len_at(0)
    vn.replace(tree, lambda n: kept.append(n) or n)
    del tree
    assert [str(n) for n in kept][-2:] == ["len(q, 0)", "q"]


def test_no_references_leak():
    answer = vn.Placeholder("answer")
    error = ValueError("refused")
    tree = vn.sum((i, i != p), xs[i, 0] * p) + q.len_at(0) + vn.abs(p)

    def replacer(node):
        if type(node) is vn.AddOp:
            raise error
        return answer if type(node) is vn.Placeholder and node.ndim == 0 else node

    def failing(node):
        if type(node) is vn.Placeholder:
            raise error
        return node

    counts = [sys.getrefcount(o) for o in (answer, error, tree, replacer, failing)]
    for _ in range(10**4):
        vn.replace(tree, replacer)
        try:
            vn.replace(tree, failing)
        except ValueError:
            pass
    error.__traceback__ = None
    assert [sys.getrefcount(o) for o in (answer, error, tree, replacer, failing)] == counts


# Random trees for the properties: every kind the operators build, from a few symbols.
ELEMENT = vn.Element("j", (0, vn.Placeholder("n")))
LEAVES = [p, a, x, y, q1[1], q[0, ELEMENT], xs[ELEMENT, 2], ELEMENT, q.len_at(1)]
NAMES = {"p", "a", "x", "y", "q1", "q", "xs", "j", "n"}
WORDS = {"sum", "prod", "in", "min", "max", "ceil", "floor", "ln", "log2", "log10", "len", "s", "t"}

leaves = st.one_of(st.sampled_from(LEAVES), st.integers(-5, 5), st.sampled_from([0.5, 2.5]))


def combine(children):
    free_of_variables = lambda e: not vn.extract_nodes(e, (vn.BinaryVar,))
    return st.one_of(
        st.tuples(children, children).map(lambda t: t[0] + t[1]),
        st.tuples(children, children).map(lambda t: t[0] * t[1]),
        st.tuples(children, st.integers(1, 3)).map(lambda t: t[0] ** t[1]),
        children.filter(free_of_variables).map(vn.floor),
        st.tuples(children, children).filter(lambda t: all(map(free_of_variables, t)))
        .map(lambda t: vn.min(*t)),
        children.map(lambda e: vn.sum((vn.Element("i", 3), vn.Element("i", 3) != 1), e)),
        children.map(lambda e: vn.prod(vn.Element("i", 3), e)),
    )


trees = st.recursive(leaves, combine, max_leaves=12)


@settings(max_examples=150, deadline=None)
@given(trees)
def test_identity_replacement_and_extraction_properties(tree):
    assert vn.is_same(vn.replace(tree, identity), tree)
    mentioned = set(re.findall(r"[A-Za-z_]\w*", str(tree))) - WORDS
    named = vn.extract_nodes(tree, (vn.Placeholder, vn.Element, vn.BinaryVar))
    found = {node.name for node in named}
    assert mentioned <= found <= NAMES | {"i"}
