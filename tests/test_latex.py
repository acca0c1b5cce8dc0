"""`_repr_latex_` of expressions, conditions and model objects: the exact text is the contract.

Whether every such text renders is proven apart, by real renderers, in test_latex_render.py."""

import pytest

import varnova as vn

a, b, c = (vn.Placeholder(name) for name in "abc")
N = vn.Placeholder("N")
E = vn.Placeholder("E", ndim=1)
Q = vn.Placeholder("Q", ndim=2)
v = vn.Placeholder("v", ndim=1)
w = vn.Placeholder("w", ndim=1)
i = vn.Element("i", belong_to=N)
j = vn.Element("j", belong_to=N)
e = vn.Element("e", belong_to=E)
x = vn.BinaryVar("x", shape=(N,))
y, z = vn.BinaryVar("y"), vn.BinaryVar("z")


def with_latex(obj, latex):
    obj.set_latex(latex)
    return obj


def formula(obj):
    """The formula inside the display wrapping, which every class but NumberLit has."""
    text = obj._repr_latex_()
    assert text.startswith("$$\\displaystyle ") and text.endswith("$$")
    return text[len("$$\\displaystyle "):-2]


@pytest.mark.parametrize("build, latex", [
    # operators and functions
    (lambda: y - z, "y - z"),
    (lambda: -y, "- y"),
    (lambda: 2 * y, "2 \\cdot y"),
    (lambda: -2 * y, "(-2) \\cdot y"),
    (lambda: z - 2 * y, "z - 2 \\cdot y"),
    (lambda: 3 - y, "- y + 3"),
    (lambda: (y + 1) ** 2, "\\left(y + 1\\right)^{2}"),
    (lambda: a / 2, "a \\cdot 2^{(-1)}"),
    (lambda: a ** (b + 1), "a^{b + 1}"),
    (lambda: a ** (b ** c), "a^{b^{c}}"),
    (lambda: (a ** b) ** c, "\\left(a^{b}\\right)^{c}"),
    (lambda: (a + b) * c, "\\left(a + b\\right) \\cdot c"),
    (lambda: a % 3, "a \\bmod 3"),
    (lambda: 2 * (a % 3), "2 \\cdot \\left(a \\bmod 3\\right)"),
    (lambda: vn.ln(a + 1), "\\ln \\left(a + 1\\right)"),
    (lambda: vn.ln(a), "\\ln a"),
    (lambda: vn.log10(2 * a), "\\log_{10} \\left(2 \\cdot a\\right)"),
    (lambda: vn.log2(a ** 2), "\\log_{2} \\left(a^{2}\\right)"),
    (lambda: vn.abs(a - 1), "\\left| a - 1 \\right|"),
    (lambda: vn.ceil(a), "\\left\\lceil a \\right\\rceil"),
    (lambda: vn.floor(a + b), "\\left\\lfloor a + b \\right\\rfloor"),
    (lambda: vn.max(a, b), "\\max\\left(a, b\\right)"),
    (lambda: vn.min(a, -1), "\\min\\left(a, (-1)\\right)"),
    (lambda: v.len_at(0), "\\mathrm{len}\\left(v, 0\\right)"),
    # negative literals: subtractions inside sums, bracketed everywhere else
    (lambda: a - 3, "a - 3"),
    (lambda: a - 0.5 * b, "a - 0.5 \\cdot b"),
    (lambda: a ** -1, "a^{(-1)}"),
    (lambda: (a == -1.5), "a = (-1.5)"),
    (lambda: vn.abs(vn.NumberLit(-2) + a), "\\left| a - 2 \\right|"),
    # user LaTeX: a child's text stands for it whole, without brackets or sign folding
    (lambda: with_latex(vn.Placeholder("a"), "\\alpha") * 2, "2 \\cdot \\alpha"),
    (lambda: with_latex(a + b, "S") * c, "S \\cdot c"),
    (lambda: y + with_latex(-2 * z, "T"), "y + T"),
    (lambda: with_latex(a + b, "S") ** 2, "S^{2}"),
    (lambda: with_latex(vn.Placeholder("v", ndim=1), "V")[i], "v_{i}"),
    (lambda: with_latex(vn.Placeholder("v", ndim=1), "V").len_at(0),
     "\\mathrm{len}\\left(v, 0\\right)"),
    (lambda: x[with_latex(vn.Element("k", belong_to=N), "\\kappa")], "x_{\\kappa}"),
    # conditions; a logical term of another kind is bracketed
    (lambda: y == 1, "y = 1"),
    (lambda: (y == 1) | (z != 2), "y = 1 \\lor z \\neq 2"),
    (lambda: (a < 1) | ((b >= 2) ^ (a != b)),
     "a < 1 \\lor \\left(b \\geq 2 \\oplus a \\neq b\\right)"),
    (lambda: ((a == 1) | (b == 2)) & (a == 3), "\\left(a = 1 \\lor b = 2\\right) \\land a = 3"),
    (lambda: (a == 1) & ((b == 2) & (a <= 3)), "a = 1 \\land b = 2 \\land a \\leq 3"),
    (lambda: (a > 1) & (b >= 2), "a > 1 \\land b \\geq 2"),
    # reductions
    (lambda: vn.sum(i, x[i]), "\\sum_{i = 0}^{N - 1} x_{i}"),
    (lambda: vn.sum(vn.Element("i", belong_to=10), vn.BinaryVar("x", shape=(10,))[vn.Element(
        "i", belong_to=10)]), "\\sum_{i = 0}^{9} x_{i}"),
    (lambda: vn.sum(vn.Element("k", belong_to=(N, 0)), a), "\\sum_{k = N}^{(-1)} a"),
    (lambda: vn.sum(vn.Element("k", belong_to=(a + 1, N + 1)), a),
     "\\sum_{k = \\left(a + 1\\right)}^{N} a"),
    (lambda: vn.sum(i, x[i] + 1), "\\sum_{i = 0}^{N - 1} \\left(x_{i} + 1\\right)"),
    (lambda: vn.sum(i, 2 * x[i]), "\\sum_{i = 0}^{N - 1} 2 \\cdot x_{i}"),
    (lambda: vn.sum(i, x[i]) ** 2, "\\left(\\sum_{i = 0}^{N - 1} x_{i}\\right)^{2}"),
    (lambda: vn.sum((i, i != j), x[i]), "\\sum_{\\substack{i = 0\\\\i \\neq j}}^{N - 1} x_{i}"),
    (lambda: vn.sum((i, with_latex(i != j, "C")), x[i]),
     "\\sum_{\\substack{i = 0\\\\i \\neq j}}^{N - 1} x_{i}"),
    (lambda: vn.sum((i, i + 1 != j), x[i]),
     "\\sum_{\\substack{i = 0\\\\\\left(i + 1\\right) \\neq j}}^{N - 1} x_{i}"),
    (lambda: vn.prod(e, w[e]), "\\prod_{e \\in E} w_{e}"),
    (lambda: vn.sum((e, e != j), w[e]), "\\sum_{\\substack{e \\in E\\\\e \\neq j}} w_{e}"),
    (lambda: vn.sum(vn.Element("e", belong_to=with_latex(vn.Placeholder("E", ndim=1), "\\cal E")),
                    a), "\\sum_{e \\in E} a"),
    (lambda: vn.sum(vn.Element("k", belong_to=Q[i]), a), "\\sum_{k \\in Q_{i}} a"),
    (lambda: vn.sum(vn.Element("f", belong_to=with_latex(vn.Element("g", belong_to=Q), "G")), a),
     "\\sum_{f \\in g} a"),
    (lambda: vn.sum(with_latex(vn.Element("i", belong_to=N), "\\iota"), a),
     "\\sum_{\\iota = 0}^{N - 1} a"),
    # names that would break a formula are set as text; plain identifiers stay as they are
    (lambda: vn.Placeholder("x_1"), "x_1"),
    (lambda: vn.BinaryVar("x_1", shape=(N,))[i], "{x_1}_{i}"),
    (lambda: vn.Placeholder("a%b"), "\\text{a\\%b}"),
    (lambda: vn.Placeholder("x_1_2"), "\\text{x\\_1\\_2}"),
    (lambda: vn.Placeholder("q", ndim=1)[vn.Element("__dummy_x_0", belong_to=N)],
     "q_{\\text{\\_\\_dummy\\_x\\_0}}"),
    (lambda: vn.Placeholder("t^2", ndim=1)[i], "\\text{t\\textasciicircum{}2}_{i}"),
    (lambda: vn.Placeholder("a b"), "\\text{a b}"),
])
def test_formula(build, latex):
    assert formula(build()) == latex


def test_root_latex_and_number_literals():
    p = vn.Placeholder("a")
    assert p._repr_latex_() == "$$\\displaystyle a$$"
    p.set_latex("\\alpha")
    assert p._repr_latex_() == "$$\\displaystyle \\alpha$$"
    p.set_latex()
    assert p._repr_latex_() == "$$\\displaystyle a$$"
    # a node's own LaTeX stands for the whole formula; a subscript has none
    assert formula(with_latex(vn.sum(i, x[i]), "\\Sigma")) == "\\Sigma"
    assert formula(with_latex(y == 1, "C")) == "C"
    assert [vn.NumberLit(n)._repr_latex_() for n in (123, -3, 2.0, -0.0, 1.5)] == \
        ["123", "(-3)", "2", "(-0)", "1.5"]


def test_set_latex_changes_only_its_own_object():
    p = vn.Placeholder("p")
    s = p + 1
    p.set_latex("\\pi")
    assert (formula(p), formula(s), formula(p + 1)) == ("\\pi", "p + 1", "\\pi + 1")
    condition = y == 1
    both = condition & (z == 0)
    condition.set_latex("C")
    assert formula(both) == "y = 1 \\land z = 0"
    assert formula(both.terms[0]) == "y = 1"


def test_classes_without_latex():
    assert not hasattr(vn.Range, "_repr_latex_")
    assert not hasattr(vn.DummyIndexedVar, "_repr_latex_")


def lines(*rows):
    return "\n".join(rows)


def problem(name="p", *parts, sense=None):
    result = vn.Problem(name) if sense is None else vn.Problem(name, sense=sense)
    for part in parts:
        result += part
    return result


I_SET = "\\left\\{0,\\ldots,N - 1\\right\\}"
X2 = vn.BinaryVar("x", shape=(N, N))


@pytest.mark.parametrize("build, latex", [
    (lambda: vn.Constraint("c", vn.sum(i, x[i]) == 1),
     lines("\\begin{array}{cccc}",
           " & \\text{c} & \\displaystyle \\sum_{i = 0}^{N - 1} x_{i} = 1 &  \\\\",
           "\\end{array}")),
    (lambda: vn.Constraint("c", X2[i, j] <= 1, forall=[i, (j, j != i)]),
     lines("\\begin{array}{cccc}",
           f" & \\text{{c}} & \\displaystyle x_{{i, j}} \\leq 1 & \\forall i \\in {I_SET} "
           f"\\forall j \\in \\left\\{{j \\in {I_SET} \\mid j \\neq i \\right\\}} \\\\",
           "\\end{array}")),
    # the relation is rebuilt, so its own LaTeX is not shown; the index's is
    (lambda: vn.Constraint("c", with_latex(1 <= y, "R")),
     lines("\\begin{array}{cccc}", " & \\text{c} & \\displaystyle y \\geq 1 &  \\\\",
           "\\end{array}")),
    (lambda: (lambda k: vn.Constraint("c", w[k] <= y, forall=k))(
        with_latex(vn.Element("e", belong_to=E), "\\epsilon")),
     lines("\\begin{array}{cccc}",
           " & \\text{c} & \\displaystyle w_{\\epsilon} \\leq y & \\forall \\epsilon \\in E \\\\",
           "\\end{array}")),
    (lambda: vn.Constraint("c", y <= vn.Placeholder("q", ndim=1)[vn.Element("k", belong_to=(1, 4))],
                           forall=vn.Element("k", belong_to=(1, 4))),
     lines("\\begin{array}{cccc}",
           " & \\text{c} & \\displaystyle y \\leq q_{k} & "
           "\\forall k \\in \\left\\{1,\\ldots,3\\right\\} \\\\",
           "\\end{array}")),
    # names inside \text are escaped
    (lambda: vn.Constraint("one_hot & 100% #1 $x {a} ~b ^c \\d", y == 1),
     lines("\\begin{array}{cccc}",
           " & \\text{one\\_hot \\& 100\\% \\#1 \\$x \\{a\\} \\textasciitilde{}b "
           "\\textasciicircum{}c \\textbackslash{}d} & \\displaystyle y = 1 &  \\\\",
           "\\end{array}")),
    (lambda: vn.CustomPenaltyTerm("t", (y + 1) ** 2),
     lines("\\begin{array}{cccc}",
           " & \\text{t} & \\displaystyle \\left(\\left(y + 1\\right)^{2}\\right) &  \\\\",
           "\\end{array}")),
    (lambda: vn.CustomPenaltyTerm("t_1", vn.sum(i, X2[i, j]), forall=j),
     lines("\\begin{array}{cccc}",
           f" & \\text{{t\\_1}} & \\displaystyle \\sum_{{i = 0}}^{{N - 1}} x_{{i, j}} & "
           f"\\forall j \\in {I_SET} \\\\",
           "\\end{array}")),
])
def test_constraint_and_penalty_term(build, latex):
    assert build()._repr_latex_() == latex


def problem_lines(objective, constraints="", penalties="", variables=("",) * 5, name="p",
                  sense="\\min"):
    where = "\\text{{where}} & & & \\\\" if any(variables) else ""
    return lines("\\begin{array}{cccc}", f"\\text{{Problem:}} & \\text{{{name}}} & & \\\\",
                 f"& & {sense} \\quad \\displaystyle {objective} & \\\\", constraints, penalties,
                 where, *variables, "\\end{array}")


def binary_rows(*rows):
    return (rows[0] if rows else "", "", "", "", "")


count = vn.IntegerVar("count", lower_bound=0, upper_bound=10, description="count")
lb, ub = vn.Placeholder("lb", ndim=1), vn.Placeholder("ub", ndim=2)


@pytest.mark.parametrize("build, latex", [
    (lambda: vn.Problem("q"), problem_lines("0", name="q")),
    (lambda: problem("p", vn.BinaryVar("x")),
     problem_lines("x", variables=binary_rows("& x & 0\\text{-dim binary variable}\\\\"))),
    (lambda: problem("p", vn.BinaryVar("x"), sense=vn.ProblemSense.MAXIMIZE),
     problem_lines("x", sense="\\max",
                   variables=binary_rows("& x & 0\\text{-dim binary variable}\\\\"))),
    # the objective is written standalone: a power comes out bracketed
    (lambda: problem("p", (y + 1) ** 2),
     problem_lines("\\left(\\left(y + 1\\right)^{2}\\right)",
                   variables=binary_rows("& y & 0\\text{-dim binary variable}\\\\"))),
    (lambda: problem("my_problem", count),
     problem_lines("count", name="my\\_problem", variables=(
         "", "& count & 0\\text{-dim integer variable}& \\text{count}\\\\ & & "
         "\\text{lower bound: }0 & \\\\ & & \\text{upper bound: }10 & \\\\", "", "", ""))),
])
def test_problem(build, latex):
    assert build()._repr_latex_() == latex


def test_problem_with_every_part():
    """Constraints and penalty terms in name order; the glossary by kind, then dimensionality,
    then name, each variable once, with its bounds: a literal, an array by name, a subscript."""
    b2, a1, c0 = (vn.BinaryVar("b", shape=(N, N)), vn.BinaryVar("a", shape=(N,)),
                  vn.BinaryVar("c"))
    s = vn.SemiContinuousVar("s", lower_bound=1, upper_bound=N)
    u = vn.ContinuousVar("u", shape=(N,), lower_bound=lb, upper_bound=ub[0])
    built = problem("p", vn.sum(i, vn.sum(j, b2[i, j])) + c0,
                    vn.Constraint("z", a1[i] + c0 <= 1, forall=i),
                    vn.Constraint("a", s + c0 >= 1),
                    vn.CustomPenaltyTerm("t", u[i], forall=i),
                    vn.CustomPenaltyTerm("r", vn.sum(i, a1[i]) - 1))
    assert built._repr_latex_() == problem_lines(
        r"\sum_{i = 0}^{N - 1} \sum_{j = 0}^{N - 1} b_{i, j} + c",
        constraints=r"\text{s.t.} & & & \\"
        r" & \text{a} & \displaystyle s + c \geq 1 &  \\"
        rf" & \text{{z}} & \displaystyle a_{{i}} + c \leq 1 & \forall i \in {I_SET} \\",
        penalties=r"\text{penalty terms} & & & \\"
        r" & \text{r} & \displaystyle \sum_{i = 0}^{N - 1} a_{i} - 1 &  \\"
        rf" & \text{{t}} & \displaystyle u_{{i}} & \forall i \in {I_SET} \\",
        variables=(
            r"& c & 0\text{-dim binary variable}\\"
            r"& a & 1\text{-dim binary variable}\\"
            r"& b & 2\text{-dim binary variable}\\",
            "",
            r"& u & 1\text{-dim continuous variable}\\ & & \text{lower bound: }lb & "
            r"\\ & & \text{upper bound: }ub_{0} & \\",
            "",
            r"& s & 0\text{-dim semi-continuous variable}\\ & & \text{lower bound: }1 & "
            r"\\ & & \text{upper bound: }N & \\"))
