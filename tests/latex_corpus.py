"""Every shape of LaTeX the module writes, for the renderers to prove that each one renders.

`corpus()` returns (label, text) pairs: the `_repr_latex_` of expressions, conditions and model
objects covering every node kind and sub-kind, user LaTeX at the root and inside, negative
literals in every position, reductions over every kind of set with and without conditions, and
names holding every character that LaTeX reads as a command."""

import itertools

import varnova as vn

# Every character that LaTeX reads as a command somewhere, and a few that it does not.
SPECIAL_NAMES = ["one_hot", "x_1_2", "a%b", "a&b", "a#b", "a$b", "a{b}", "a~b", "a^b", "a\\b",
                 "__dummy_x_0", "a b", "x'", "a.b-c", "_x", "x_", "", "all_ & % # $ { } ~ ^ \\"]


def labelled(label, *objects):
    return [(f"{label} #{n}", obj._repr_latex_()) for n, obj in enumerate(objects)]


def with_latex(obj, latex):
    obj.set_latex(latex)
    return obj


def expressions():
    a, b = vn.Placeholder("a"), vn.Placeholder("b")
    N = vn.Placeholder("N")
    E, Q = vn.Placeholder("E", ndim=1), vn.Placeholder("Q", ndim=2)
    i, j = vn.Element("i", belong_to=N), vn.Element("j", belong_to=N)
    e = vn.Element("e", belong_to=E)
    x = vn.BinaryVar("x", shape=(N,))
    y = vn.BinaryVar("y")
    variables = [vn.BinaryVar("b_1", shape=(N,)),
                 vn.IntegerVar("n", shape=(N,), lower_bound=-1, upper_bound=N),
                 vn.ContinuousVar("c", shape=(N, N), lower_bound=Q, upper_bound=1.5),
                 vn.SemiIntegerVar("s", shape=(N,), lower_bound=1, upper_bound=E),
                 vn.SemiContinuousVar("t", shape=(N,), lower_bound=0.5, upper_bound=Q[0])]
    lits = [vn.NumberLit(v) for v in (3, -3, 0.5, -2.5, -0.0, 1e21, 5e-324, -2**63,
                                      float("inf"), float("-inf"), float("nan"))]
    # No decision variable: functions and exponents refuse them.
    atoms = [a, Q[i, j], E.len_at(0), a + 1, 2 * a, -a, a - b, a ** 2, a % 3, vn.sum(i, E[i]),
             vn.abs(a), *lits[:4]]
    out = []
    out += labelled("number", *lits)
    out += labelled("operand", a, N, i, e, y, x[i], E.len_at(0), Q[i, j], Q[i].len_at(0),
                    *variables, *(v[i] if v.ndim == 1 else v[i, j] for v in variables))
    functions = [vn.abs, vn.ceil, vn.floor, vn.ln, vn.log10, vn.log2]
    out += labelled("unary", *(f(t) for f in functions for t in atoms))
    bases = atoms[:9] + lits[:4]
    pairs = [(s, t) for s, t in itertools.product(bases, repeat=2)
             if not (isinstance(s, vn.NumberLit) and isinstance(t, vn.NumberLit))]  # would fold
    out += labelled("power", *(s ** t for s, t in pairs))
    dividends = [a, a + 1, 2 * a, a ** 2, a % 2, vn.sum(i, E[i])]
    out += labelled("modulo", *(s % t for s, t in itertools.product(dividends,
                                                                   [b, -3, b + 1, 3 * b])))
    out += labelled("sum and product", a + b - 3, 3 - a, a - 2 * b, a + -1 * b, -2 * a + b,
                    a - 0.5 * b * x[i], (a + b) * (a - b), -(a + b), -3 * (a + 1), a * -1,
                    x[i] - y, y - 2.5, 1e21 * a - float("inf"))
    out += labelled("min and max", vn.min(a, -1), vn.max(a, b + 1, -2.5), vn.min(a * b, a ** 2),
                    vn.max(vn.min(a, b), 3))
    comparisons = [lambda l, r: l == r, lambda l, r: l != r, lambda l, r: l < r,
                   lambda l, r: l <= r, lambda l, r: l > r, lambda l, r: l >= r]
    out += labelled("comparison", *(cmp(l, r) for cmp in comparisons
                                    for l, r in [(a, -1), (a + 1, b ** 2), (x[i], a % 2)]))
    logical = [lambda p, q: p & q, lambda p, q: p | q, lambda p, q: p ^ q]
    p, q, r = a == 1, b != -2, a < b
    out += labelled("logical", *(outer(inner(p, q), r) for outer in logical for inner in logical),
                    *(outer(p, inner(q, r)) for outer in logical for inner in logical))
    sets = [i, vn.Element("k", belong_to=(a + 1, N)), vn.Element("k", belong_to=(N, 0)),
            vn.Element("k", belong_to=(-3, 10)), e,
            vn.Element("f", belong_to=vn.Element("g", belong_to=Q)),
            vn.Element("k", belong_to=Q[i])]
    reductions = []
    for reduce_, index in itertools.product([vn.sum, vn.prod], sets):
        for condition in [None, index != j, (index != j) & (index > 0) | (a == 1)]:
            body = a * index + 1
            reductions.append(reduce_(index if condition is None else (index, condition), body))
    out += labelled("reduction", *reductions, vn.sum(i, x[i]) ** 2, vn.ln(vn.sum(i, E[i])),
                    vn.sum(i, vn.sum(j, x[i] * x[j])), vn.sum(i, E[i] % 2))
    out += labelled("user latex at the root", with_latex(a + b, "S_{ab}"),
                    with_latex(vn.Placeholder("p"), "\\alpha"),
                    with_latex(vn.sum(i, x[i]), "\\Sigma"), with_latex(a == 1, "C"),
                    with_latex(p & q, "P \\land Q"), with_latex(vn.abs(a), "|a|"),
                    with_latex(E.len_at(0), "|E|"), with_latex(vn.BinaryVar("z"), "\\zeta"))
    s = with_latex(-2 * a, "T")
    out += labelled("user latex inside", a + s, s * b, s ** 2, vn.ln(s), vn.abs(s), s % 3,
                    vn.sum(with_latex(vn.Element("i", belong_to=N), "\\iota"), s),
                    with_latex(vn.Placeholder("v", ndim=1), "V")[i],
                    x[with_latex(vn.Element("k", belong_to=N), "k_1")],
                    with_latex(vn.Element("h", belong_to=Q), "h_1")[0],
                    vn.sum((i, with_latex(i != j, "C")), x[i]))
    for name in SPECIAL_NAMES:
        named = vn.Placeholder(name, ndim=1)
        index = vn.Element(name, belong_to=N)
        var = vn.BinaryVar(name, shape=(N,))
        out += labelled(f"name {name!r}", named, named[i], vn.Placeholder(name), index, var[index],
                        vn.sum(index, var[index]), vn.sum(vn.Element("k", belong_to=named), a),
                        named.len_at(0))
    return out


def model_objects():
    N = vn.Placeholder("N")
    L, U = vn.Placeholder("L", ndim=1), vn.Placeholder("U", ndim=2)
    i, j = vn.Element("i", belong_to=N), vn.Element("j", belong_to=N)
    E = vn.Placeholder("E", ndim=1)
    e = vn.Element("e", belong_to=E)
    x = vn.BinaryVar("x", shape=(N, N), description="assignment")
    y = vn.IntegerVar("y", lower_bound=-5, upper_bound=N - 1, description="count")
    z = vn.ContinuousVar("z", shape=(N,), lower_bound=L, upper_bound=U[0])
    s = vn.SemiIntegerVar("s", lower_bound=1, upper_bound=N ** 2)
    t = vn.SemiContinuousVar("t", shape=(N,), lower_bound=-0.5, upper_bound=L)
    w = vn.ContinuousVar("w", lower_bound=vn.Placeholder("lo"),
                         upper_bound=with_latex(vn.Placeholder("hi"), "\\overline{h}"))
    constraints = [
        vn.Constraint("one_hot", vn.sum(j, x[i, j]) == 1, forall=i),
        vn.Constraint("order", x[i, j] <= x[j, i], forall=[i, (j, (j != i) & (j > 0))]),
        vn.Constraint("bound", y + s >= -3),
        vn.Constraint("sets", z[e] <= 1, forall=(e, e != 0)),
        vn.Constraint("range", t[vn.Element("k", belong_to=(1, N))] >= 0,
                      forall=vn.Element("k", belong_to=(1, N))),
    ]
    penalties = [vn.CustomPenaltyTerm("square", (vn.sum(i, z[i]) - 1) ** 2),
                 vn.CustomPenaltyTerm("pair_%", x[i, j] * x[j, i], forall=[i, (j, j < i)])]
    out = labelled("constraint", *constraints)
    out += labelled("penalty term", *penalties)
    out += labelled("constraint named", *(vn.Constraint(name, y == 1) for name in SPECIAL_NAMES))
    out += labelled("penalty term named",
                    *(vn.CustomPenaltyTerm(name, y) for name in SPECIAL_NAMES))

    def problem(name, objective, parts=(), sense=vn.ProblemSense.MINIMIZE):
        built = vn.Problem(name, sense=sense)
        if objective is not None:
            built += objective
        for part in parts:
            built += part
        return built

    out += labelled("problem", problem("empty", None), problem("objective only", y),
                    problem("maximize", vn.sum(i, z[i]), sense=vn.ProblemSense.MAXIMIZE),
                    problem("constraints only", None, constraints),
                    problem("penalties only", y + s, penalties),
                    problem("everything", vn.sum(i, vn.sum(j, x[i, j])) + y - 2.5 * t[0] + w,
                            constraints + penalties),
                    problem("power objective", (y + 1) ** 2))
    for name in SPECIAL_NAMES:
        described = vn.BinaryVar(name, description=name)
        out += labelled(f"problem named {name!r}",
                        problem(name, described, [vn.Constraint(name, described <= 1)]))
    return out


def corpus():
    return expressions() + model_objects()
