"""Filling a Problem: the cost of += as the problem grows.

M1  adding n constraints of 10 terms each: time(10^4) / time(10^3), and the cost of one +=
    against building the constraint it adds

Run by bench/run.
"""

import varnova as vn

import _harness as h

table = h.Table("Problem: adding constraints")

N = vn.Placeholder("N")
x = vn.BinaryVar("x", shape=(N, N))
c = vn.Placeholder("c", ndim=2)
TERMS = 10
REPEATS = 5


def constraints(n):
    """n constraints of TERMS terms each, every one with symbols the others share."""
    return [vn.Constraint(f"c{k}", sum(c[k, t] * x[k, t] for t in range(TERMS)) <= 1)
            for k in range(n)]


def filling(parts):
    def run():
        problem = vn.Problem("p")
        for part in parts:
            problem += part
    return run


def building(n):
    def run():
        constraints(n)
    return run


small, large = constraints(1_000), constraints(10_000)
best = h.side_by_side({"small": filling(small), "large": filling(large),
                       "build": building(1_000)}, REPEATS)
ratio = best["large"] / best["small"]
table.check("M1", "`problem += constraint`, 10 terms: time(10^4) / time(10^3)", ratio,
            "<= 11", ratio <= 11)
per_add = best["small"] / 1_000
per_build = best["build"] / 1_000
table.note("M1", f"one `+=` ({per_add * 1e6:.1f} us) / building its constraint "
           f"({per_build * 1e6:.1f} us)", f"{per_add / per_build:.2f}x")
table.print()
