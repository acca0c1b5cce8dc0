"""Textbook models with small instances whose optimum is known, shared by the tests of
evaluation and local solving. Each builder returns (problem, data, optimum)."""

import varnova as vn


def knapsack():
    v = vn.Placeholder("v", ndim=1)
    w = vn.Placeholder("w", ndim=1)
    capacity = vn.Placeholder("W")
    x = vn.BinaryVar("x", shape=(v.len_at(0),))
    i = vn.Element("i", belong_to=v.len_at(0))
    problem = vn.Problem("knapsack", sense=vn.ProblemSense.MAXIMIZE)
    problem += vn.sum(i, v[i] * x[i])
    problem += vn.Constraint("capacity", vn.sum(i, w[i] * x[i]) <= capacity)
    return problem, {"v": [10, 13, 7, 8], "w": [5, 6, 3, 4], "W": 10}, 21.0


def assignment():
    c = vn.Placeholder("c", ndim=2)
    n = c.len_at(0)
    x = vn.BinaryVar("x", shape=(n, n))
    i = vn.Element("i", belong_to=n)
    j = vn.Element("j", belong_to=n)
    problem = vn.Problem("assignment")
    problem += vn.sum([i, j], c[i, j] * x[i, j])
    problem += vn.Constraint("one_task", vn.sum(j, x[i, j]) == 1, forall=[i])
    problem += vn.Constraint("one_worker", vn.sum(i, x[i, j]) == 1, forall=[j])
    return problem, {"c": [[4, 1, 3], [2, 0, 5], [3, 2, 2]]}, 5.0


def tsp():
    d = vn.Placeholder("d", ndim=2)
    n = d.len_at(0)
    x = vn.BinaryVar("x", shape=(n, n))
    u = vn.IntegerVar("u", shape=(n,), lower_bound=0, upper_bound=n - 1)
    i = vn.Element("i", belong_to=n)
    j = vn.Element("j", belong_to=n)
    problem = vn.Problem("tsp")
    problem += vn.sum([i, (j, j != i)], d[i, j] * x[i, j])
    problem += vn.Constraint("leave", vn.sum((j, j != i), x[i, j]) == 1, forall=[i])
    problem += vn.Constraint("enter", vn.sum((i, i != j), x[i, j]) == 1, forall=[j])
    # Miller-Tucker-Zemlin: the order u grows along the tour, which rules out subtours.
    problem += vn.Constraint("mtz", u[i] - u[j] + n * x[i, j] <= n - 1,
                             forall=[(i, i != 0), (j, (j != 0) & (j != i))])
    square = [[0, 1, 2, 1], [1, 0, 1, 2], [2, 1, 0, 1], [1, 2, 1, 0]]
    return problem, {"d": square}, 4.0


def colouring():
    edges = vn.Placeholder("E", ndim=2)  # one row (u, v) per edge
    nodes = vn.Placeholder("V")
    colours = vn.Placeholder("K")
    x = vn.BinaryVar("x", shape=(nodes, colours))
    y = vn.BinaryVar("y", shape=(colours,))
    v = vn.Element("v", belong_to=nodes)
    k = vn.Element("k", belong_to=colours)
    e = vn.Element("e", belong_to=edges)
    problem = vn.Problem("colouring")
    problem += vn.sum(k, y[k])
    problem += vn.Constraint("one_colour", vn.sum(k, x[v, k]) == 1, forall=[v])
    problem += vn.Constraint("differ", x[e[0], k] + x[e[1], k] <= 1, forall=[e, k])
    problem += vn.Constraint("used", x[v, k] <= y[k], forall=[v, k])
    data = {"E": [[0, 1], [1, 2], [0, 2], [2, 3]], "V": 4, "K": 3}
    return problem, data, 3.0


def facility_location():
    fixed = vn.Placeholder("fixed", ndim=1)
    cost = vn.Placeholder("cost", ndim=2)
    y = vn.BinaryVar("y", shape=(fixed.len_at(0),))
    x = vn.BinaryVar("x", shape=(cost.len_at(0), cost.len_at(1)))
    f = vn.Element("f", belong_to=fixed.len_at(0))
    c = vn.Element("c", belong_to=cost.len_at(0))
    problem = vn.Problem("facility_location")
    problem += vn.sum(f, fixed[f] * y[f]) + vn.sum([c, f], cost[c, f] * x[c, f])
    problem += vn.Constraint("served", vn.sum(f, x[c, f]) == 1, forall=[c])
    problem += vn.Constraint("open", x[c, f] <= y[f], forall=[c, f])
    return problem, {"fixed": [3, 4], "cost": [[1, 4], [2, 1], [5, 1]]}, 10.0


def max_cut():
    edges = vn.Placeholder("E", ndim=2)
    weight = vn.Placeholder("weight", ndim=1)
    nodes = vn.Placeholder("V")
    x = vn.BinaryVar("x", shape=(nodes,))
    k = vn.Element("k", belong_to=edges.len_at(0))
    a, b = x[edges[k, 0]], x[edges[k, 1]]
    problem = vn.Problem("max_cut", sense=vn.ProblemSense.MAXIMIZE)
    problem += vn.sum(k, weight[k] * (a + b - 2 * a * b))
    data = {"E": [[0, 1], [1, 2], [2, 3], [3, 0], [0, 2]], "weight": [1, 1, 1, 1, 1], "V": 4}
    return problem, data, 4.0


MODELS = [knapsack, assignment, tsp, colouring, facility_location, max_cut]
