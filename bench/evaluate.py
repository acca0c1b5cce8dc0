"""Speed of evaluating a problem on instance data, as a ratio against NumPy in this one process.

E1  the objective sum(i, c[i] * x[i]) of 100 terms on 10^6 samples of x, through
    Problem.evaluate, against the same computation written directly in NumPy (x @ c)

Both read the same float64 array of 10^6 x 100 solutions; evaluate also fills the rest of
its Evaluation (energy), which the NumPy line does not.

E2-E5 are the growth of the time with the size of the model, time(10 n) / time(n). A walk
that repeats itself per part or per level grows with the square, 100x. Linear work grows 10x
in instructions (callgrind counts 10.5x for E2 and 10.3x for E3), but the larger model no
longer fits the caches, which adds up to half again to any walk on our shared 2-core machine:
on E2's problem, its LaTeX grows 12x and problem.constraints, a copy of each, 12-18x. Hence
the goal of 20x, well clear of both.
E2  check_instance_data on n constraints c[k] * x[k] <= 1, n = 10^4
E3  evaluate of the same problem on 10 samples
E4  evaluate of one constraint over a forall of n index tuples, n = 10^4, on 10 samples
E5  check_instance_data on nested subscripts a[a[...a[0]...]] of depth n, n = 500 (the main
    thread's stack holds some 7 000 levels of them)
Run: python bench/evaluate.py (or bench/run, with the other tables).
"""

import numpy as np

import varnova as vn

import _harness as h

table = h.Table("Evaluation of a problem on instance data")
REPEATS = 5
SAMPLES, TERMS = 10**6, 100


def e1():
    c = vn.Placeholder("c", ndim=1)
    x = vn.BinaryVar("x", shape=(TERMS,))
    i = vn.Element("i", belong_to=TERMS)
    problem = vn.Problem("linear")
    problem += vn.sum(i, c[i] * x[i])

    rng = np.random.default_rng(0)
    weights = rng.random(TERMS)
    solutions = rng.integers(0, 2, size=(SAMPLES, TERMS)).astype(np.float64)
    data = {"c": weights}
    np.testing.assert_allclose(problem.evaluate(data, {"x": solutions[:1000]}).objective,
                               solutions[:1000] @ weights)

    best = h.side_by_side({
        "evaluate": lambda: problem.evaluate(data, {"x": solutions}),
        "numpy": lambda: solutions @ weights,
    }, REPEATS)
    ratio = best["evaluate"] / best["numpy"]
    table.check("E1", f"{SAMPLES:.0e} samples x {TERMS}-term objective: evaluate / NumPy "
                f"x @ c ({best['evaluate'] * 1e3:.0f} ms / {best['numpy'] * 1e3:.0f} ms)",
                ratio, "<= 2x", ratio <= 2)


def growth(ident, workload, build, n, goal=20):
    """time(10 n) / time(n) of the call that build(size) returns, side by side."""
    small, large = build(n), build(10 * n)
    small()  # warm up
    best = h.side_by_side({"n": small, "10 n": large}, REPEATS)
    ratio = best["10 n"] / best["n"]
    table.check(ident, f"{workload}: time(10 n) / time(n), n = {n} ({text(best['n'])} / "
                f"{text(best['10 n'])})", ratio, f"<= {goal}x", ratio <= goal)


def text(seconds):
    return f"{seconds * 1e3:.3g} ms" if seconds < 1 else f"{seconds:.3g} s"


c = vn.Placeholder("c", ndim=1)
x = vn.BinaryVar("x", shape=(c.len_at(0),))


def one_term_constraints(n):
    problem = vn.Problem("constraints")
    for k in range(n):
        problem += vn.Constraint(f"c{k}", c[k] * x[k] <= 1)
    return problem, {"c": np.ones(n)}, {"x": np.ones((10, n))}


def e2(n):
    problem, data, _ = one_term_constraints(n)
    return lambda: problem.check_instance_data(data)


def e3(n):
    problem, data, solutions = one_term_constraints(n)
    return lambda: problem.evaluate(data, solutions)


def e4(n):
    i = vn.Element("i", belong_to=c.len_at(0))
    problem = vn.Problem("forall")
    problem += vn.Constraint("each", c[i] * x[i] <= 1, forall=i)
    data, solutions = {"c": np.ones(n)}, {"x": np.ones((10, n))}
    return lambda: problem.evaluate(data, solutions)


def e5(depth):
    a = vn.Placeholder("a", ndim=1)
    nested = a[0]
    for _ in range(depth):
        nested = a[nested]
    problem = vn.Problem("nested")
    problem += nested * vn.BinaryVar("y")
    data = {"a": [0.0, 0.0, 0.0]}
    return lambda: problem.check_instance_data(data)


e1()
growth("E2", "check_instance_data, n constraints", e2, 10**4)
growth("E3", "evaluate, n constraints, 10 samples", e3, 10**4)
growth("E4", "evaluate, a forall of n tuples, 10 samples", e4, 10**4)
growth("E5", "check_instance_data, subscripts nested n deep", e5, 500)
table.print()
