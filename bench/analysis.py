"""The analyses' scaling, as ratios of times taken in this one process.

A1  each analysis on a tree of 10^6 nodes against the same tree of 10^5 (linear: <= 11)
A2  is_same of two trees sharing their large subtrees, against two trees built apart
A3  replace with an identity callback, against a plain walk plus one Python call per node

Two shapes of tree: a long flat sum of products of subscripts, and a balanced tree of powers
of sums (deep enough that every pass recurses, shallow enough for any stack).
Run: python bench/analysis.py (or bench/run, with the other tables).
"""

import varnova as vn

import _harness as h

table = h.Table("Analyses: degree, equality, extraction and replacement")
REPEATS = 9
CLASSES = tuple(getattr(vn, name) for name in vn.__all__ if isinstance(getattr(vn, name), type))


def flat(terms):
    """sum of q[k] * x[k % 1000] + 1: five or so nodes a term."""
    q = vn.Placeholder("q", ndim=1)
    x = vn.BinaryVar("x", shape=[1000])
    e = 0
    for k in range(terms):
        e = e + q[k] * x[k % 1000]
    return e


def balanced(leaves):
    """Sums of pairs raised to 1, pair by pair up to one root: the powers keep sums apart."""
    q = vn.Placeholder("q", ndim=1)
    x = vn.BinaryVar("x", shape=[1000])
    level = [q[k] * x[k % 1000] for k in range(leaves)]
    while len(level) > 1:
        level = [(level[k] + level[k + 1]) ** 1 if k + 1 < len(level) else level[k]
                 for k in range(0, len(level), 2)]
    return level[0]


def size(e):
    return len(vn.extract_nodes(e, CLASSES))


def identity(node):
    return node


ANALYSES = {
    "is_linear": lambda e, twin: vn.is_linear(e),
    "is_dynamic_degree": lambda e, twin: vn.is_dynamic_degree(e),
    "extract_nodes": lambda e, twin: vn.extract_nodes(e, vn.Placeholder),
    "extract_variables": lambda e, twin: vn.extract_variables(e),
    "is_same": lambda e, twin: vn.is_same(e, twin),
    "replace (identity)": lambda e, twin: vn.replace(e, identity),
}


def a1(shape, build, small):
    trees = {n: (build(n), build(n)) for n in (small, 10 * small)}
    nodes = {n: size(trees[n][0]) for n in trees}
    for name, run in ANALYSES.items():
        best = h.side_by_side({n: (lambda t=trees[n]: run(*t)) for n in trees}, REPEATS)
        growth = best[10 * small] / best[small]
        table.check("A1", f"{shape}, `{name}`: time({nodes[10 * small]:.1e} nodes) / "
                    f"time({nodes[small]:.1e})", growth, "<= 11", growth <= 11)


def a2(shape, build, n):
    shared = build(n)
    apart = build(n)
    contenders = {
        "sharing": lambda: vn.is_same(shared + 1, shared + 2),
        "apart": lambda: vn.is_same(shared + 1, apart + 2),
    }
    best = h.side_by_side(contenders, REPEATS)
    ratio = best["sharing"] / best["apart"]
    table.check("A2", f"{shape}: is_same of trees sharing subtrees / built apart", ratio, "< 1",
                ratio < 1)


def a3(shape, build, n):
    e = build(n)
    objects = vn.extract_nodes(e, CLASSES)  # one object a node, made before the clock runs

    def walk_and_calls():
        vn.extract_nodes(e, ())
        for node in objects:
            identity(node)

    best = h.side_by_side({"replace": lambda: vn.replace(e, identity),
                           "walk + calls": walk_and_calls}, REPEATS)
    ratio = best["replace"] / best["walk + calls"]
    table.check("A3", f"{shape}, {len(objects):.1e} nodes: replace(identity) / (walk + one call "
                "a node)", ratio, "<= 3x", ratio <= 3)


for shape, build, terms in (("flat sum", flat, 12_500), ("balanced", balanced, 9_000)):
    a1(shape, build, terms)
    a2(shape, build, 10 * terms)
    a3(shape, build, terms)
table.print()
