"""Speed of evaluating a problem on instance data, as a ratio against NumPy in this one process.

E1  the objective sum(i, c[i] * x[i]) of 100 terms on 10^6 samples of x, through
    Problem.evaluate, against the same computation written directly in NumPy (x @ c)

Both read the same float64 array of 10^6 x 100 solutions; evaluate also fills the rest of
its Evaluation (energy), which the NumPy line does not.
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


e1()
table.print()
