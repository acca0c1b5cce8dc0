"""Hypothesis strategies for models built through the public API alone, reaching every node kind:
numbers, placeholders, elements over ranges, arrays and subscripted decision variables, the five
decision-variable kinds with every kind of bound, subscripts (a placeholder subscripted by a
decision variable too), array lengths, every operator and function, reductions with conditions,
comparisons and logical operators, and the constraints, penalty terms and problems around them.
A combination the API refuses is replaced by its first operand."""

import warnings

import hypothesis.strategies as st

import varnova as vn

n = vn.Placeholder("n")
m = vn.Placeholder("m")
a = vn.Placeholder("a", ndim=1)
b = vn.Placeholder("b", ndim=2)
i = vn.Element("i", belong_to=n)
j = vn.Element("j", belong_to=(1, m))
k = vn.Element("k", belong_to=a)
row = vn.Element("row", belong_to=b)
x = vn.BinaryVar("x", shape=[n])
y = vn.IntegerVar("y", lower_bound=-3, upper_bound=n)
z = vn.ContinuousVar("z", shape=[m], lower_bound=a, upper_bound=b[0])
w = vn.SemiIntegerVar("w", lower_bound=1, upper_bound=x[0] + 2)
s = vn.SemiContinuousVar("s", shape=[n, m], lower_bound=0, upper_bound=b)
X = vn.BinaryVar("X", shape=[3, n])
e = vn.Element("e", belong_to=X[0])

INDICES = [i, j, k, e]
LEAVES = [n, m, i, j, k, e, row[0], a[i], b[i, j], a[k], a[y], x[i], x[e], y, z[j], w, s[i, j],
          X[1, e], a.len_at(0), b.len_at(1), row.len_at(0), b[i].len_at(0)]

numbers = st.one_of(st.integers(-2**63, 2**63 - 1), st.integers(-5, 5),
                    st.floats(allow_nan=False))


def attempt(build, fallback):
    try:
        return build()
    except (vn.ModelingError, ZeroDivisionError, ValueError, TypeError, IndexError):
        return fallback


def expressions(depth=3):
    leaf = st.one_of(st.sampled_from(LEAVES), numbers.map(vn.NumberLit))
    if depth == 0:
        return leaf
    sub = st.deferred(lambda: expressions(depth - 1))
    binary = st.tuples(st.sampled_from(["+", "-", "*", "/", "%", "**"]), sub, sub).map(
        lambda t: attempt(lambda: {"+": lambda p, q: p + q, "-": lambda p, q: p - q,
                                   "*": lambda p, q: p * q, "/": lambda p, q: p / q,
                                   "%": lambda p, q: p % q, "**": lambda p, q: p ** q}[t[0]](
            t[1], t[2]), t[1]))
    function = st.tuples(st.sampled_from([vn.abs, vn.ceil, vn.floor, vn.ln, vn.log2, vn.log10,
                                          lambda p: -p]), sub).map(
        lambda t: attempt(lambda: t[0](t[1]), t[1]))
    extremum = st.tuples(st.sampled_from([vn.min, vn.max]), st.lists(sub, min_size=1, max_size=3)).map(
        lambda t: attempt(lambda: t[0](*t[1]), t[1][0]))
    reduction = st.tuples(st.sampled_from([vn.sum, vn.prod]), st.sampled_from(INDICES),
                          st.none() | conditions(sub), sub).map(
        lambda t: attempt(lambda: t[0](t[1] if t[2] is None else (t[1], t[2]), t[3]), t[3]))
    return st.one_of(leaf, binary, function, extremum, reduction)


def conditions(operands=None):
    operands = expressions(2) if operands is None else operands
    comparison = st.tuples(st.sampled_from(["==", "!=", "<", "<=", ">", ">="]), operands,
                           operands).map(lambda t: {
                               "==": lambda p, q: p == q, "!=": lambda p, q: p != q,
                               "<": lambda p, q: p < q, "<=": lambda p, q: p <= q,
                               ">": lambda p, q: p > q, ">=": lambda p, q: p >= q}[t[0]](
                                   vn.NumberLit(0) + t[1], t[2]))
    return st.recursive(comparison, lambda sub: st.tuples(
        st.sampled_from(["&", "|", "^"]), sub, sub).map(
        lambda t: {"&": lambda p, q: p & q, "|": lambda p, q: p | q,
                   "^": lambda p, q: p ^ q}[t[0]](t[1], t[2])), max_leaves=3)


FORALLS = [[], [i], [j], [k], [i, j], [(i, i < n)], [j, (i, i != j)], [e], [(k, k >= 1)]]


def quantified(make, body):
    """The object over the first forall list that fits the body's free elements, if any."""
    for forall in FORALLS:
        try:
            return make(body, forall)
        except vn.ModelingError:
            continue
    return None


@st.composite
def constraints(draw, name=None):
    name = name or draw(st.sampled_from(["c", "d", "f"]))
    relation = draw(st.tuples(st.sampled_from(["==", "<=", ">="]), expressions(), expressions()))
    left = relation[1] + x[0]  # a decision variable on one side at least
    rel = {"==": left == relation[2], "<=": left <= relation[2], ">=": left >= relation[2]}[relation[0]]
    made = quantified(lambda body, forall: vn.Constraint(name, body, forall=forall), rel)
    return made or vn.Constraint(name, x[0] <= 1)


@st.composite
def penalty_terms(draw, name=None):
    name = name or draw(st.sampled_from(["t", "u"]))
    body = draw(expressions()) * y
    made = quantified(lambda term, forall: vn.CustomPenaltyTerm(name, term, forall=forall), body)
    return made or vn.CustomPenaltyTerm(name, y)


@st.composite
def problems(draw):
    p = vn.Problem(draw(st.sampled_from(["p", "", "π"])),
                   sense=draw(st.sampled_from([vn.ProblemSense.MINIMIZE, vn.ProblemSense.MAXIMIZE])))
    p += draw(expressions())
    with warnings.catch_warnings():  # parts of one name replace each other, as drawn
        warnings.simplefilter("ignore", UserWarning)
        for part in draw(st.lists(st.one_of(constraints(), penalty_terms()), max_size=3)):
            p += part
    return p


def objects():
    """Any of the five kinds to_protobuf accepts."""
    return st.one_of(expressions(), conditions(), constraints(), penalty_terms(), problems())


def same_model(back, obj, same_tree):
    """Whether `back` is `obj` again, part by part, with trees compared by `same_tree`."""
    if type(back) is not type(obj):
        return False
    if isinstance(obj, vn.Problem):
        return (back.name == obj.name and back.sense == obj.sense
                and same_tree(back.objective, obj.objective)
                and all(getattr(back, parts).keys() == getattr(obj, parts).keys()
                        and all(same_model(getattr(back, parts)[name], part, same_tree)
                                for name, part in getattr(obj, parts).items())
                        for parts in ("constraints", "custom_penalty_terms")))
    if isinstance(obj, (vn.Constraint, vn.CustomPenaltyTerm)):
        return (back.name == obj.name and same_tree(back.expression, obj.expression)
                and repr(back.forall) == repr(obj.forall))
    return same_tree(back, obj)
