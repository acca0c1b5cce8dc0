"""is_linear, is_quadratic, is_higher_order and is_dynamic_degree."""

import pytest

import varnova as vn

x, y, z = vn.BinaryVar("x"), vn.BinaryVar("y"), vn.ContinuousVar("z", lower_bound=0, upper_bound=9)
a, b, p, r, t = (vn.Placeholder(name) for name in "abprt")
arr = vn.Placeholder("arr", ndim=1)
i = vn.Element("i", belong_to=arr)
xs = vn.BinaryVar("xs", shape=(arr.len_at(0),))
j3, j24 = vn.Element("j", (0, 3)), vn.Element("j", (2, 4))
v = vn.BinaryVar("v", shape=[5])
q = vn.Placeholder("q", ndim=1)

# expression -> (linear, quadratic, higher order, dynamic)
CASES = {
    "x": (x, (True, False, False, False)),
    "2x + 3": (2 * x + 3, (True, False, False, False)),
    "xy": (x * y, (False, True, False, False)),
    "xyz": (x * y * z, (False, False, True, False)),
    "number": (5, (False, False, False, False)),
    "float": (0.5, (False, False, False, False)),
    "placeholder": (p + a * b, (False, False, False, False)),
    "x ** 2": (x ** 2, (False, True, False, False)),
    "x ** 3": (x ** 3, (False, False, True, False)),
    "(x + y) ** 2": ((x + y) ** 2, (False, True, False, False)),
    "a ** b": (a ** b, (False, False, False, True)),
    "prod over data-sized set": (vn.prod(i, xs[i]), (False, False, False, True)),
    "sum over data-sized set": (vn.sum(i, xs[i]), (True, False, False, False)),
    "prod over (0, 3)": (vn.prod(j3, v[j3]), (False, False, True, False)),
    "prod over (2, 4)": (vn.prod(j24, v[j24]), (False, True, False, False)),
    "prod over (2, 4) with condition": (vn.prod((j24, j24 != 3), v[j24]),
                                        (False, True, False, False)),
    "power of dynamic prod": (vn.prod(i, xs[i]) ** 2, (False, False, False, True)),
    "abs of data": (vn.abs(p), (False, False, False, False)),
    "x * abs(p)": (x * vn.abs(p), (True, False, False, False)),
    "x * ceil(p) * log2(q[0])": (x * vn.ceil(p) * vn.log2(q[0]), (True, False, False, False)),
    "x ** 0.5": (x ** 0.5, (False, False, False, False)),
    "(x ** 2) ** 0.5": ((x ** 2) ** 0.5, (True, False, False, False)),
    "(x * y) ** 1.5": ((x * y) ** 1.5, (False, False, True, False)),
    "x * (p / 2)": (x * (p / 2), (True, False, False, False)),
    # A term with decision variables passes its unknown degree on; a term of data does not.
    "prod over data-sized set + 1": (vn.prod(i, xs[i]) + 1, (False, False, False, True)),
    "x + a ** b": (x + a ** b, (True, False, False, False)),
    "discount factor": (x * (1 + r) ** t, (True, False, False, False)),
    "max of dynamic prod": (vn.max(p, vn.prod(i, q[i])), (False, False, False, False)),
    "x * (p % a)": (x * (p % a), (True, False, False, False)),
    "sum of squares": (vn.sum(i, xs[i] * xs[i]), (False, True, False, False)),
    "subscript of placeholder": (q[0] * x, (True, False, False, False)),
    "array length": (arr.len_at(0) * x, (True, False, False, False)),
    "element": (i * x, (True, False, False, False)),
    "min of variables": (vn.min(p, q[1]) + x * y, (False, True, False, False)),
}


@pytest.mark.parametrize("expr, expected", CASES.values(), ids=CASES.keys())
def test_degree(expr, expected):
    got = (vn.is_linear(expr), vn.is_quadratic(expr), vn.is_higher_order(expr),
           vn.is_dynamic_degree(expr))
    assert got == expected


FUNCTIONS = [vn.is_linear, vn.is_quadratic, vn.is_higher_order, vn.is_dynamic_degree]


@pytest.mark.parametrize("function", FUNCTIONS)
@pytest.mark.parametrize("value, error, message", [
    (x == 1, TypeError, "argument 'expr': failed to convert into expression."),
    ("x", TypeError, "argument 'expr': failed to convert into expression."),
    (q, TypeError, "argument 'expr': failed to convert into expression."),
    (v, TypeError, "argument 'expr': failed to convert into expression."),
    (v[:], vn.ModelingError, None),
])
def test_degree_arguments(function, value, error, message):
    with pytest.raises(error) as raised:
        function(value)
    if message:
        assert str(raised.value) == message
    assert function(expr=x) in (True, False)
