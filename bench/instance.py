"""Instances: a problem and its data expanded into the arrays a solver takes, against the same
arrays built by hand with NumPy and against the peers building the same model for HiGHS.

I1  `problem.instantiate(data)` against the floor: the same arrays (the cost vector, the
    bounds, each constraint's rows in CSR with their right-hand sides) assembled by hand with
    NumPy, as a user who knows the model's structure writes them, copying the data as the
    instance does
I2  model + data -> HiGHS holding the whole model: `instantiate` and
    `varnova.solvers.highs.model` against PyOptInterface, linopy, Pyomo, PuLP and python-mip
    building the same model, each its idiomatic way; the floor's arrays passed to HiGHS by hand
    as information
I3  peak memory during `instantiate`, in a fresh interpreter: the growth of the peak resident
    set against the bytes of the arrays it returns
I4  time(10n) / time(n) of `instantiate`, from I1's timings

The workloads: a knapsack; an assignment; facility location with big-M rows over customers,
facilities and products, and over periods too; a grid whose 5-point stencil rows read their
neighbours over the interior (a discretised Poisson equation). Each problem is built once,
outside the timing; the timed part takes the data as NumPy arrays. Each case checks once that
its arrays equal the floor's (each row's columns sorted), and that each peer's HiGHS model has
our numbers of columns and rows, so that the contenders do the same work.

Run: python bench/instance.py [i1 i2 i3] (or bench/run, with the other tables); I4 comes with
I1.
"""

import dataclasses
import gc
import logging
import subprocess
import sys
import textwrap
import warnings
from typing import Any, Callable

import highspy
import numpy as np
import scipy.sparse

import varnova as vn
from varnova.solvers import highs as varnova_highs
from varnova.solvers.highs import _quiet as highs_output_closed

import _harness as h

table = h.Table("Instances: model + data -> solver-ready arrays")
REPEATS = 9  # I1's runs are short: many repeats give the minimum a run without preemption
PEER_REPEATS = 3
INF = float("inf")


@dataclasses.dataclass
class Arrays:
    """What the floor builds: the arrays of the instance that a solver reads. `rows` holds
    each constraint's (sense, row_start, columns, coefficients, rhs) by name."""

    cost: np.ndarray
    lower: np.ndarray
    upper: np.ndarray
    rows: dict


def csr(start, columns, coefficients, count):
    """Rows in CSR as a scipy matrix."""
    return scipy.sparse.csr_array((coefficients, columns, start), shape=(len(start) - 1, count))


def check_same(instance, floor):
    """Raises AssertionError unless the instance holds the floor's arrays."""
    count = len(floor.cost)
    np.testing.assert_array_equal(instance.objective.linear, floor.cost)
    np.testing.assert_array_equal(instance.lower, floor.lower)
    np.testing.assert_array_equal(instance.upper, floor.upper)
    assert sorted(instance.constraints) == sorted(floor.rows)
    for name, (sense, start, columns, coefficients, rhs) in floor.rows.items():
        part = instance.constraints[name]
        assert part.sense == sense, (name, part.sense, sense)
        ours = part.matrix(count).sorted_indices()
        theirs = csr(start, columns, coefficients, count).sorted_indices()
        for a, b in ((ours.indptr, theirs.indptr), (ours.indices, theirs.indices),
                     (ours.data, theirs.data), (part.rhs, rhs)):
            np.testing.assert_array_equal(a, b, err_msg=name)


def array_bytes(value):
    """The bytes of every NumPy array held by an instance, its parts and their fields."""
    if isinstance(value, np.ndarray):
        return value.nbytes
    if isinstance(value, dict):
        return sum(array_bytes(item) for item in value.values())
    if dataclasses.is_dataclass(value):
        return sum(array_bytes(getattr(value, field.name)) for field in dataclasses.fields(value))
    if isinstance(value, vn.instance.Instance):
        return sum(array_bytes(getattr(value, name)) for name in value.__slots__ if name != "_core")
    return 0


def quietly(build, data):
    """build(data) with standard output closed: HiGHS prints its banner from C whenever a peer
    makes a Highs object, before any option can silence it. The closing costs microseconds
    against the peers' milliseconds."""
    with highs_output_closed():
        return build(data)


# --- The workloads: each model in varnova, its data, and its floor --------------------------

def knapsack():
    """max sum(v[i] x[i]) subject to sum(w[i] x[i]) <= W, x binary."""
    v, w, capacity = vn.Placeholder("v", ndim=1), vn.Placeholder("w", ndim=1), vn.Placeholder("W")
    x = vn.BinaryVar("x", shape=(v.len_at(0),))
    i = vn.Element("i", belong_to=v.len_at(0))
    problem = vn.Problem("knapsack", sense=vn.ProblemSense.MAXIMIZE)
    problem += vn.sum(i, v[i] * x[i])
    problem += vn.Constraint("capacity", vn.sum(i, w[i] * x[i]) <= capacity)
    return problem


def knapsack_data(n):
    rng = np.random.default_rng(n)
    return {"v": rng.uniform(1, 10, n), "w": rng.uniform(1, 10, n), "W": 2.5 * n}


def knapsack_floor(d):
    n = len(d["v"])
    return Arrays(np.array(d["v"], np.float64), np.zeros(n), np.ones(n), {
        "capacity": ("<=", np.array([0, n]), np.arange(n), np.array(d["w"], np.float64),
                     np.array([d["W"]], np.float64))})


def assignment():
    """min sum(c[i, j] x[i, j]): each worker i one task j, each task one worker."""
    c = vn.Placeholder("c", ndim=2)
    x = vn.BinaryVar("x", shape=(c.len_at(0), c.len_at(1)))
    i, j = vn.Element("i", belong_to=c.len_at(0)), vn.Element("j", belong_to=c.len_at(1))
    problem = vn.Problem("assignment")
    problem += vn.sum([i, j], c[i, j] * x[i, j])
    problem += vn.Constraint("one_task", vn.sum(j, x[i, j]) == 1, forall=[i])
    problem += vn.Constraint("one_worker", vn.sum(i, x[i, j]) == 1, forall=[j])
    return problem


def assignment_data(n):
    return {"c": np.random.default_rng(n).uniform(1, 10, (n, n))}


def assignment_floor(d):
    n = len(d["c"])
    columns = np.arange(n * n).reshape(n, n)
    return Arrays(d["c"].flatten(), np.zeros(n * n), np.ones(n * n), {
        "one_task": ("==", np.arange(0, n * n + 1, n), columns.flatten(), np.ones(n * n),
                     np.ones(n)),
        "one_worker": ("==", np.arange(0, n * n + 1, n), columns.T.flatten(), np.ones(n * n),
                       np.ones(n))})


def facility():
    """Facility location, customers i, facilities j, products k: open facility j at cost f[j]
    (y[j]), ship x[i, j, k] of product k to customer i at c[i, j, k] per unit; meet every
    demand d[i, k], ship only from an open facility (big-M rows, M[j]), within its capacity
    u[j]."""
    f, c = vn.Placeholder("f", ndim=1), vn.Placeholder("c", ndim=3)
    d, big = vn.Placeholder("d", ndim=2), vn.Placeholder("M", ndim=1)
    u = vn.Placeholder("u", ndim=1)
    customers, facilities, products = c.len_at(0), c.len_at(1), c.len_at(2)
    x = vn.ContinuousVar("x", shape=(customers, facilities, products), lower_bound=0,
                         upper_bound=INF)
    y = vn.BinaryVar("y", shape=(facilities,))
    i, j = vn.Element("i", belong_to=customers), vn.Element("j", belong_to=facilities)
    k = vn.Element("k", belong_to=products)
    problem = vn.Problem("facility_location")
    problem += vn.sum(j, f[j] * y[j]) + vn.sum([i, j, k], c[i, j, k] * x[i, j, k])
    problem += vn.Constraint("demand", vn.sum(j, x[i, j, k]) == d[i, k], forall=[i, k])
    problem += vn.Constraint("open", x[i, j, k] <= big[j] * y[j], forall=[i, j, k])
    problem += vn.Constraint("capacity", vn.sum([i, k], x[i, j, k]) <= u[j] * y[j], forall=[j])
    return problem


def facility_data(shape):
    customers, facilities, products = shape
    rng = np.random.default_rng(customers)
    return {"f": rng.uniform(100, 200, facilities), "c": rng.uniform(1, 10, shape),
            "d": rng.uniform(1, 5, (customers, products)), "M": rng.uniform(5, 10, facilities),
            "u": rng.uniform(50, 100, facilities) * customers}


def facility_floor(d):
    customers, facilities, products = d["c"].shape
    shipped = customers * facilities * products  # x comes first: columns go by variable name
    x = np.arange(shipped).reshape(customers, facilities, products)
    y = shipped + np.arange(facilities)
    per_customer = customers * products
    return Arrays(
        np.concatenate([d["c"].ravel(), d["f"]]), np.zeros(shipped + facilities),
        np.concatenate([np.full(shipped, INF), np.ones(facilities)]), {
            "demand": ("==", np.arange(0, shipped + 1, facilities),
                       x.transpose(0, 2, 1).flatten(), np.ones(shipped), d["d"].flatten()),
            "open": big_m_rows(x, np.broadcast_to(y[:, None], x.shape),
                               np.broadcast_to(d["M"][:, None], x.shape)),
            "capacity": ("<=", np.arange(0, (per_customer + 1) * facilities + 1, per_customer + 1),
                         np.hstack([x.transpose(1, 0, 2).reshape(facilities, per_customer),
                                    y[:, None]]).ravel(),
                         np.hstack([np.ones((facilities, per_customer)), -d["u"][:, None]]).ravel(),
                         np.zeros(facilities))})


def big_m_rows(x, y, big):
    """Rows x - M y <= 0, one per entry of the arrays of columns x and y and of factors M."""
    rows = x.size
    return ("<=", np.arange(0, 2 * rows + 1, 2), np.column_stack([x.ravel(), y.ravel()]).ravel(),
            np.column_stack([np.ones(rows), -big.ravel()]).ravel(), np.zeros(rows))


def facility_periods():
    """The facility location over periods t too: x[i, j, k, t], y[j, t], demand d[i, k, t], and
    a facility once opened stays open (y[j, t] <= y[j, t + 1])."""
    f, c = vn.Placeholder("f", ndim=1), vn.Placeholder("c", ndim=3)
    d, big = vn.Placeholder("d", ndim=3), vn.Placeholder("M", ndim=1)
    u = vn.Placeholder("u", ndim=1)
    customers, facilities, products, periods = c.len_at(0), c.len_at(1), c.len_at(2), d.len_at(2)
    x = vn.ContinuousVar("x", shape=(customers, facilities, products, periods), lower_bound=0,
                         upper_bound=INF)
    y = vn.BinaryVar("y", shape=(facilities, periods))
    i, j = vn.Element("i", belong_to=customers), vn.Element("j", belong_to=facilities)
    k, t = vn.Element("k", belong_to=products), vn.Element("t", belong_to=periods)
    before_last = vn.Element("s", belong_to=(0, periods - 1))
    problem = vn.Problem("facility_location_over_periods")
    problem += vn.sum([j, t], f[j] * y[j, t]) + vn.sum([i, j, k, t], c[i, j, k] * x[i, j, k, t])
    problem += vn.Constraint("demand", vn.sum(j, x[i, j, k, t]) == d[i, k, t], forall=[i, k, t])
    problem += vn.Constraint("open", x[i, j, k, t] <= big[j] * y[j, t], forall=[i, j, k, t])
    problem += vn.Constraint("capacity", vn.sum([i, k], x[i, j, k, t]) <= u[j] * y[j, t],
                             forall=[j, t])
    problem += vn.Constraint("stay_open", y[j, before_last] <= y[j, before_last + 1],
                             forall=[j, before_last])
    return problem


def facility_periods_data(shape):
    customers, facilities, products, periods = shape
    data = facility_data((customers, facilities, products))
    data["d"] = np.random.default_rng(periods).uniform(1, 5, (customers, products, periods))
    return data


def facility_periods_floor(d):
    customers, facilities, products = d["c"].shape
    periods = d["d"].shape[2]
    shipped = customers * facilities * products * periods
    x = np.arange(shipped).reshape(customers, facilities, products, periods)
    y = shipped + np.arange(facilities * periods).reshape(facilities, periods)
    per_customer = customers * products
    opened = facilities * (periods - 1)
    return Arrays(
        np.concatenate([np.repeat(d["c"].ravel(), periods), np.repeat(d["f"], periods)]),
        np.zeros(shipped + facilities * periods),
        np.concatenate([np.full(shipped, INF), np.ones(facilities * periods)]), {
            "demand": ("==", np.arange(0, shipped + 1, facilities),
                       x.transpose(0, 2, 3, 1).flatten(), np.ones(shipped), d["d"].flatten()),
            "open": big_m_rows(x, np.broadcast_to(y[:, None, :], x.shape),
                               np.broadcast_to(d["M"][:, None, None], x.shape)),
            "capacity": ("<=", np.arange(0, (per_customer + 1) * facilities * periods + 1,
                                         per_customer + 1),
                         np.hstack([x.transpose(1, 3, 0, 2).reshape(-1, per_customer),
                                    y.reshape(-1, 1)]).ravel(),
                         np.hstack([np.ones((facilities * periods, per_customer)),
                                    -np.repeat(d["u"], periods)[:, None]]).ravel(),
                         np.zeros(facilities * periods)),
            "stay_open": ("<=", np.arange(0, 2 * opened + 1, 2),
                          np.column_stack([y[:, :-1].ravel(), y[:, 1:].ravel()]).ravel(),
                          np.tile([1.0, -1.0], opened), np.zeros(opened))})


def grid():
    """A discretised Poisson equation on an n x m grid: minimise sum(c[a, b] y[a, b]), y >= 0,
    subject to the 5-point stencil 4 y[i, j] - y[i - 1, j] - y[i + 1, j] - y[i, j - 1]
    - y[i, j + 1] == f[i, j] over the interior points."""
    c, f = vn.Placeholder("c", ndim=2), vn.Placeholder("f", ndim=2)
    n, m = c.len_at(0), c.len_at(1)
    y = vn.ContinuousVar("y", shape=(n, m), lower_bound=0, upper_bound=INF)
    a, b = vn.Element("a", belong_to=n), vn.Element("b", belong_to=m)
    i, j = vn.Element("i", belong_to=(1, n - 1)), vn.Element("j", belong_to=(1, m - 1))
    problem = vn.Problem("poisson")
    problem += vn.sum([a, b], c[a, b] * y[a, b])
    problem += vn.Constraint(
        "stencil", 4 * y[i, j] - y[i - 1, j] - y[i + 1, j] - y[i, j - 1] - y[i, j + 1] == f[i, j],
        forall=[i, j])
    return problem


def grid_data(shape):
    rng = np.random.default_rng(shape[0])
    return {"c": rng.uniform(1, 2, shape), "f": rng.uniform(0, 1, shape)}


def grid_floor(d):
    n, m = d["c"].shape
    centre = np.arange(n * m).reshape(n, m)[1:-1, 1:-1].ravel()
    rows = len(centre)
    return Arrays(d["c"].flatten(), np.zeros(n * m), np.full(n * m, INF), {
        "stencil": ("==", np.arange(0, 5 * rows + 1, 5),
                    np.column_stack([centre, centre - m, centre + m, centre - 1,
                                     centre + 1]).ravel(),
                    np.tile([4.0, -1.0, -1.0, -1.0, -1.0], rows), d["f"][1:-1, 1:-1].flatten())})


@dataclasses.dataclass
class Workload:
    model: Callable[[], vn.Problem]
    data: Callable[[Any], dict]  # from a size
    floor: Callable[[dict], Arrays]  # from the data
    sizes: tuple  # I1's, 10x apart where I4 reads them
    label: Callable[[Any], str]  # of a size


WORKLOADS = {
    "knapsack": Workload(knapsack, knapsack_data, knapsack_floor, (10**5, 10**6),
                         lambda n: f"10^{len(str(n)) - 1} items"),
    "assignment": Workload(assignment, assignment_data, assignment_floor, (300, 1000),
                           lambda n: f"{n}x{n}"),
    "facility": Workload(facility, facility_data, facility_floor, ((200, 50, 20),),
                         lambda s: "x".join(map(str, s)) + " (customers x facilities x products)"),
    "facility_periods": Workload(facility_periods, facility_periods_data, facility_periods_floor,
                                 ((100, 20, 10, 12),),
                                 lambda s: "x".join(map(str, s)) + " (... x periods)"),
    "grid": Workload(grid, grid_data, grid_floor, ((100, 1000), (1000, 1000)),
                     lambda s: f"{s[0]}x{s[1]}"),
}
SCALED = ("knapsack", "grid")  # I4: their sizes are 10x apart


# --- I1 and I4 --------------------------------------------------------------------------------

def i1():
    for name, workload in WORKLOADS.items():
        problem = workload.model()
        data = {size: workload.data(size) for size in workload.sizes}
        contenders = {}
        for size in workload.sizes:
            check_same(problem.instantiate(data[size]), workload.floor(data[size]))
            contenders[("ours", size)] = lambda size=size: problem.instantiate(data[size])
            contenders[("floor", size)] = lambda size=size: workload.floor(data[size])
        best = h.side_by_side(contenders, REPEATS)
        for size in workload.sizes:
            ours, floor = best[("ours", size)], best[("floor", size)]
            table.check("I1", f"{name} {workload.label(size)}: instantiate / NumPy floor "
                        f"({ours * 1e3:.1f} ms / {floor * 1e3:.1f} ms)", ours / floor, "<= 2x",
                        ours <= 2 * floor)
        if name in SCALED:
            small, large = workload.sizes
            growth = best[("ours", large)] / best[("ours", small)]
            table.check("I4", f"{name}: instantiate time({workload.label(large)}) / "
                        f"time({workload.label(small)})", growth, "<= 11", growth <= 11)


# --- I2: the peers, each building the same model its own way down to HiGHS --------------------

# Each peer builds the model its documented way: its variables, its sums of terms, one
# constraint per row in Python loops (linopy: whole arrays at once), then HiGHS's model.

class PyOptInterface:
    ends_with = "its HiGHS model, which add_variables and add_linear_constraint write as they go"

    def __init__(self):
        import pyoptinterface as poi
        from pyoptinterface import highs

        if not highs.autoload_library():
            raise ImportError("PyOptInterface finds no HiGHS library (install highsbox)")
        self.poi, self.highs = poi, highs

    def model(self):
        model = self.highs.Model()
        model.set_model_attribute(self.poi.ModelAttribute.Silent, True)
        return model

    @staticmethod
    def size(model):
        return model.getnumcol(), model.getnumrow()

    def knapsack(self, d):
        poi, model = self.poi, self.model()
        v, w, n = d["v"].tolist(), d["w"].tolist(), len(d["v"])
        x = model.add_variables(range(n), domain=poi.VariableDomain.Binary)
        model.set_objective(poi.quicksum(v[i] * x[i] for i in range(n)),
                            poi.ObjectiveSense.Maximize)
        model.add_linear_constraint(poi.quicksum(w[i] * x[i] for i in range(n)), poi.Leq, d["W"])
        return model

    def assignment(self, d):
        poi, model = self.poi, self.model()
        c, n = d["c"].tolist(), len(d["c"])
        x = model.add_variables(range(n), range(n), domain=poi.VariableDomain.Binary)
        model.set_objective(poi.quicksum(c[i][j] * x[i, j] for i in range(n) for j in range(n)))
        for i in range(n):
            model.add_linear_constraint(poi.quicksum(x[i, j] for j in range(n)), poi.Eq, 1)
        for j in range(n):
            model.add_linear_constraint(poi.quicksum(x[i, j] for i in range(n)), poi.Eq, 1)
        return model

    def facility(self, d):
        poi, model = self.poi, self.model()
        (I, J, K), f, c, dem, big, u = shape_and_lists(d)
        x = model.add_variables(range(I), range(J), range(K), lb=0)
        y = model.add_variables(range(J), domain=poi.VariableDomain.Binary)
        model.set_objective(poi.quicksum(f[j] * y[j] for j in range(J)) + poi.quicksum(
            c[i][j][k] * x[i, j, k] for i in range(I) for j in range(J) for k in range(K)))
        for i in range(I):
            for k in range(K):
                model.add_linear_constraint(poi.quicksum(x[i, j, k] for j in range(J)), poi.Eq,
                                            dem[i][k])
        for i in range(I):
            for j in range(J):
                for k in range(K):
                    model.add_linear_constraint(x[i, j, k] - big[j] * y[j], poi.Leq, 0)
        for j in range(J):
            model.add_linear_constraint(poi.quicksum(x[i, j, k] for i in range(I) for k in range(K))
                                        - u[j] * y[j], poi.Leq, 0)
        return model

    def grid(self, d):
        poi, model = self.poi, self.model()
        c, f = d["c"].tolist(), d["f"].tolist()
        n, m = d["c"].shape
        y = model.add_variables(range(n), range(m), lb=0)
        model.set_objective(poi.quicksum(c[a][b] * y[a, b] for a in range(n) for b in range(m)))
        for i in range(1, n - 1):
            for j in range(1, m - 1):
                model.add_linear_constraint(4 * y[i, j] - y[i - 1, j] - y[i + 1, j] - y[i, j - 1]
                                            - y[i, j + 1], poi.Eq, f[i][j])
        return model


class Linopy:
    ends_with = "a highspy.Highs from to_highspy(), after a model of xarray-labelled arrays"

    def __init__(self):
        import linopy
        import pandas as pd
        import xarray as xr

        self.linopy, self.pd, self.xr = linopy, pd, xr
        # The stencil reads neighbours through shift, whose absent slots at the edge lie outside
        # the interior the constraints keep: linopy's warning about them does not apply.
        if hasattr(linopy, "LinopySemanticsWarning"):
            warnings.filterwarnings("ignore", category=linopy.LinopySemanticsWarning)

    @staticmethod
    def size(highs):
        return highs.getNumCol(), highs.getNumRow()

    def axes(self, *lengths_and_names):
        return [self.pd.RangeIndex(n, name=name) for n, name in lengths_and_names]

    def knapsack(self, d):
        model, xr = self.linopy.Model(), self.xr
        axes = self.axes((len(d["v"]), "i"))
        x = model.add_variables(binary=True, coords=axes, name="x")
        model.add_objective((xr.DataArray(d["v"], coords=axes) * x).sum(), sense="max")
        model.add_constraints((xr.DataArray(d["w"], coords=axes) * x).sum() <= d["W"],
                              name="capacity")
        return model.to_highspy()

    def assignment(self, d):
        model, xr = self.linopy.Model(), self.xr
        n = len(d["c"])
        axes = self.axes((n, "i"), (n, "j"))
        x = model.add_variables(binary=True, coords=axes, name="x")
        model.add_objective((xr.DataArray(d["c"], coords=axes) * x).sum())
        model.add_constraints(x.sum("j") == 1, name="one_task")
        model.add_constraints(x.sum("i") == 1, name="one_worker")
        return model.to_highspy()

    def facility(self, d):
        model, xr = self.linopy.Model(), self.xr
        I, J, K = d["c"].shape
        i, j, k = self.axes((I, "i"), (J, "j"), (K, "k"))
        x = model.add_variables(lower=0, coords=[i, j, k], name="x")
        y = model.add_variables(binary=True, coords=[j], name="y")
        f, c = xr.DataArray(d["f"], coords=[j]), xr.DataArray(d["c"], coords=[i, j, k])
        big, u = xr.DataArray(d["M"], coords=[j]), xr.DataArray(d["u"], coords=[j])
        model.add_objective((f * y).sum() + (c * x).sum())
        model.add_constraints(x.sum("j") == xr.DataArray(d["d"], coords=[i, k]), name="demand")
        model.add_constraints(x - big * y <= 0, name="open")
        model.add_constraints(x.sum(["i", "k"]) - u * y <= 0, name="capacity")
        return model.to_highspy()

    def grid(self, d):
        model, xr = self.linopy.Model(), self.xr
        n, m = d["c"].shape
        axes = self.axes((n, "i"), (m, "j"))
        y = model.add_variables(lower=0, coords=axes, name="y")
        model.add_objective((xr.DataArray(d["c"], coords=axes) * y).sum())
        stencil = 4 * y - y.shift(i=1) - y.shift(i=-1) - y.shift(j=1) - y.shift(j=-1)
        interior = {"i": slice(1, n - 2), "j": slice(1, m - 2)}  # labels, both ends included
        f = xr.DataArray(d["f"], coords=axes)
        model.add_constraints(stencil.sel(interior) == f.sel(interior), name="stencil")
        return model.to_highspy()


class Pyomo:
    ends_with = "a highspy.Highs from appsi's Highs().set_instance, after a ConcreteModel"

    def __init__(self):
        import pyomo.environ as pyo
        from pyomo.contrib.appsi.solvers import Highs

        if not Highs().available():
            raise ImportError("Pyomo's appsi finds no highspy")
        self.pyo, self.Highs = pyo, Highs

    @staticmethod
    def size(solver):
        return solver._solver_model.getNumCol(), solver._solver_model.getNumRow()

    def to_highs(self, model):
        solver = self.Highs()
        solver.set_instance(model)
        return solver

    def knapsack(self, d):
        pyo, model = self.pyo, self.pyo.ConcreteModel()
        v, w, n = d["v"].tolist(), d["w"].tolist(), len(d["v"])
        model.x = pyo.Var(range(n), domain=pyo.Binary)
        model.value = pyo.Objective(expr=pyo.quicksum(v[i] * model.x[i] for i in range(n)),
                                    sense=pyo.maximize)
        model.capacity = pyo.Constraint(expr=pyo.quicksum(w[i] * model.x[i] for i in range(n))
                                        <= d["W"])
        return self.to_highs(model)

    def assignment(self, d):
        pyo, model = self.pyo, self.pyo.ConcreteModel()
        c, n = d["c"].tolist(), len(d["c"])
        model.x = pyo.Var(range(n), range(n), domain=pyo.Binary)
        x = model.x
        model.cost = pyo.Objective(expr=pyo.quicksum(c[i][j] * x[i, j] for i in range(n)
                                                     for j in range(n)))
        model.one_task = pyo.Constraint(range(n), rule=lambda _, i: pyo.quicksum(
            x[i, j] for j in range(n)) == 1)
        model.one_worker = pyo.Constraint(range(n), rule=lambda _, j: pyo.quicksum(
            x[i, j] for i in range(n)) == 1)
        return self.to_highs(model)

    def facility(self, d):
        pyo, model = self.pyo, self.pyo.ConcreteModel()
        (I, J, K), f, c, dem, big, u = shape_and_lists(d)
        model.x = pyo.Var(range(I), range(J), range(K), domain=pyo.NonNegativeReals)
        model.y = pyo.Var(range(J), domain=pyo.Binary)
        x, y = model.x, model.y
        model.cost = pyo.Objective(expr=pyo.quicksum(f[j] * y[j] for j in range(J)) + pyo.quicksum(
            c[i][j][k] * x[i, j, k] for i in range(I) for j in range(J) for k in range(K)))
        model.demand = pyo.Constraint(range(I), range(K), rule=lambda _, i, k: pyo.quicksum(
            x[i, j, k] for j in range(J)) == dem[i][k])
        model.open = pyo.Constraint(range(I), range(J), range(K),
                                    rule=lambda _, i, j, k: x[i, j, k] <= big[j] * y[j])
        model.capacity = pyo.Constraint(range(J), rule=lambda _, j: pyo.quicksum(
            x[i, j, k] for i in range(I) for k in range(K)) <= u[j] * y[j])
        return self.to_highs(model)

    def grid(self, d):
        pyo, model = self.pyo, self.pyo.ConcreteModel()
        c, f = d["c"].tolist(), d["f"].tolist()
        n, m = d["c"].shape
        model.y = pyo.Var(range(n), range(m), domain=pyo.NonNegativeReals)
        y = model.y
        model.cost = pyo.Objective(expr=pyo.quicksum(c[a][b] * y[a, b] for a in range(n)
                                                     for b in range(m)))
        model.stencil = pyo.Constraint(range(1, n - 1), range(1, m - 1), rule=lambda _, i, j: (
            4 * y[i, j] - y[i - 1, j] - y[i + 1, j] - y[i, j - 1] - y[i, j + 1] == f[i][j]))
        return self.to_highs(model)


class PuLP:
    ends_with = "a highspy.Highs from its HiGHS adapter's buildSolverModel, after an LpProblem"

    def __init__(self):
        import pulp

        if not pulp.HiGHS().available():
            raise ImportError("PuLP finds no highspy")
        self.pulp = pulp

    @staticmethod
    def size(problem):
        return problem.solverModel.getNumCol(), problem.solverModel.getNumRow()

    def to_highs(self, problem):
        solver = self.pulp.HiGHS(msg=False)
        solver.createAndConfigureSolver(problem)
        solver.buildSolverModel(problem)
        return problem

    def knapsack(self, d):
        pulp = self.pulp
        v, w, n = d["v"].tolist(), d["w"].tolist(), len(d["v"])
        problem = pulp.LpProblem("knapsack", pulp.LpMaximize)
        x = pulp.LpVariable.dicts("x", range(n), cat=pulp.LpBinary)
        problem += pulp.lpSum(v[i] * x[i] for i in range(n))
        problem += pulp.lpSum(w[i] * x[i] for i in range(n)) <= d["W"], "capacity"
        return self.to_highs(problem)

    def assignment(self, d):
        pulp = self.pulp
        c, n = d["c"].tolist(), len(d["c"])
        problem = pulp.LpProblem("assignment", pulp.LpMinimize)
        x = pulp.LpVariable.dicts("x", (range(n), range(n)), cat=pulp.LpBinary)
        problem += pulp.lpSum(c[i][j] * x[i][j] for i in range(n) for j in range(n))
        for i in range(n):
            problem += pulp.lpSum(x[i][j] for j in range(n)) == 1, f"one_task_{i}"
        for j in range(n):
            problem += pulp.lpSum(x[i][j] for i in range(n)) == 1, f"one_worker_{j}"
        return self.to_highs(problem)

    def facility(self, d):
        pulp = self.pulp
        (I, J, K), f, c, dem, big, u = shape_and_lists(d)
        problem = pulp.LpProblem("facility_location", pulp.LpMinimize)
        x = pulp.LpVariable.dicts("x", (range(I), range(J), range(K)), lowBound=0)
        y = pulp.LpVariable.dicts("y", range(J), cat=pulp.LpBinary)
        problem += pulp.lpSum(f[j] * y[j] for j in range(J)) + pulp.lpSum(
            c[i][j][k] * x[i][j][k] for i in range(I) for j in range(J) for k in range(K))
        for i in range(I):
            for k in range(K):
                problem += pulp.lpSum(x[i][j][k] for j in range(J)) == dem[i][k], f"demand_{i}_{k}"
        for i in range(I):
            for j in range(J):
                for k in range(K):
                    problem += x[i][j][k] <= big[j] * y[j], f"open_{i}_{j}_{k}"
        for j in range(J):
            problem += pulp.lpSum(x[i][j][k] for i in range(I) for k in range(K)) <= u[j] * y[j], \
                f"capacity_{j}"
        return self.to_highs(problem)

    def grid(self, d):
        pulp = self.pulp
        c, f = d["c"].tolist(), d["f"].tolist()
        n, m = d["c"].shape
        problem = pulp.LpProblem("poisson", pulp.LpMinimize)
        y = pulp.LpVariable.dicts("y", (range(n), range(m)), lowBound=0)
        problem += pulp.lpSum(c[a][b] * y[a][b] for a in range(n) for b in range(m))
        for i in range(1, n - 1):
            for j in range(1, m - 1):
                problem += (4 * y[i][j] - y[i - 1][j] - y[i + 1][j] - y[i][j - 1] - y[i][j + 1]
                            == f[i][j]), f"stencil_{i}_{j}"
        return self.to_highs(problem)


class PythonMIP:
    ends_with = "its HiGHS model (solver_name=HIGHS), which add_var and += write as they go"

    def __init__(self):
        # python-mip logs a warning when it loads HiGHS from highsbox rather than highspy
        logging.getLogger("mip").setLevel(logging.ERROR)
        import mip

        self.mip = mip

    @staticmethod
    def size(model):
        return model.num_cols, model.num_rows

    def model(self, sense=None):
        mip = self.mip
        model = mip.Model(sense=sense or mip.MINIMIZE, solver_name=mip.HIGHS)
        model.verbose = 0
        return model

    def knapsack(self, d):
        mip = self.mip
        model = self.model(mip.MAXIMIZE)
        v, w, n = d["v"].tolist(), d["w"].tolist(), len(d["v"])
        x = [model.add_var(var_type=mip.BINARY) for _ in range(n)]
        model.objective = mip.xsum(v[i] * x[i] for i in range(n))
        model += mip.xsum(w[i] * x[i] for i in range(n)) <= d["W"], "capacity"
        return model

    def assignment(self, d):
        mip, model = self.mip, self.model()
        c, n = d["c"].tolist(), len(d["c"])
        x = [[model.add_var(var_type=mip.BINARY) for _ in range(n)] for _ in range(n)]
        model.objective = mip.xsum(c[i][j] * x[i][j] for i in range(n) for j in range(n))
        for i in range(n):
            model += mip.xsum(x[i][j] for j in range(n)) == 1
        for j in range(n):
            model += mip.xsum(x[i][j] for i in range(n)) == 1
        return model

    def facility(self, d):
        mip, model = self.mip, self.model()
        (I, J, K), f, c, dem, big, u = shape_and_lists(d)
        x = [[[model.add_var(lb=0) for _ in range(K)] for _ in range(J)] for _ in range(I)]
        y = [model.add_var(var_type=mip.BINARY) for _ in range(J)]
        model.objective = mip.xsum(f[j] * y[j] for j in range(J)) + mip.xsum(
            c[i][j][k] * x[i][j][k] for i in range(I) for j in range(J) for k in range(K))
        for i in range(I):
            for k in range(K):
                model += mip.xsum(x[i][j][k] for j in range(J)) == dem[i][k]
        for i in range(I):
            for j in range(J):
                for k in range(K):
                    model += x[i][j][k] <= big[j] * y[j]
        for j in range(J):
            model += mip.xsum(x[i][j][k] for i in range(I) for k in range(K)) <= u[j] * y[j]
        return model

    def grid(self, d):
        mip, model = self.mip, self.model()
        c, f = d["c"].tolist(), d["f"].tolist()
        n, m = d["c"].shape
        y = [[model.add_var(lb=0) for _ in range(m)] for _ in range(n)]
        model.objective = mip.xsum(c[a][b] * y[a][b] for a in range(n) for b in range(m))
        for i in range(1, n - 1):
            for j in range(1, m - 1):
                model += (4 * y[i][j] - y[i - 1][j] - y[i + 1][j] - y[i][j - 1] - y[i][j + 1]
                          == f[i][j])
        return model


PEERS = {"PyOptInterface": PyOptInterface, "linopy": Linopy, "Pyomo": Pyomo, "PuLP": PuLP,
         "python-mip": PythonMIP}


def shape_and_lists(d):
    """The facility data as a Python loop reads it: its shape, then lists of numbers."""
    return d["c"].shape, d["f"].tolist(), d["c"].tolist(), d["d"].tolist(), d["M"].tolist(), \
        d["u"].tolist()


def floor_to_highs(floor, integrality, maximize):
    """The floor's arrays passed to HiGHS in one call, its rows stacked."""
    count, parts = len(floor.cost), list(floor.rows.values())
    matrix = scipy.sparse.vstack([csr(start, columns, coefficients, count)
                                  for _, start, columns, coefficients, _ in parts], format="csr")
    row_lower = np.concatenate([rhs if sense != "<=" else np.full(len(rhs), -INF)
                                for sense, *_, rhs in parts])
    row_upper = np.concatenate([rhs if sense != ">=" else np.full(len(rhs), INF)
                                for sense, *_, rhs in parts])
    with highs_output_closed():
        highs = highspy.Highs()
    highs.setOptionValue("output_flag", False)
    highs.passModel(count, len(row_lower), matrix.nnz, 2, -1 if maximize else 1, 0.0, floor.cost,
                    floor.lower, floor.upper, row_lower, row_upper,
                    matrix.indptr.astype(np.int32), matrix.indices.astype(np.int32), matrix.data,
                    integrality)
    return highs


# The peers build a model a term at a time in Python, linopy by whole arrays: all of them at
# about 10^4 columns, which the slowest build in about a second, and linopy at I1's sizes too.
EVERY_PEER = tuple(PEERS)
PEER_CASES = [("knapsack", 10**4, EVERY_PEER), ("assignment", 100, EVERY_PEER),
              ("facility", (25, 20, 20), EVERY_PEER), ("grid", (100, 100), EVERY_PEER),
              ("knapsack", 10**6, ("linopy",)), ("assignment", 1000, ("linopy",)),
              ("facility", (200, 50, 20), ("linopy",)), ("grid", (1000, 1000), ("linopy",))]


def i2():
    peers = {}
    for name, peer in PEERS.items():
        try:
            peers[name] = peer()
        except Exception as error:  # noqa: BLE001 - a peer that fails is reported, not hidden
            table.note("I2", f"{name}", f"skipped: {type(error).__name__}: {error}"[:120])
    for name, peer in peers.items():
        table.note("I2", f"{name}: the timed part ends with {peer.ends_with}", "")
    for workload_name, size, names in PEER_CASES:
        against_peers(workload_name, size, {name: peers[name] for name in names if name in peers})


def against_peers(workload_name, size, peers):
    """One I2 case: ours, the floor and the peers side by side, each peer's model checked to have
    our columns and rows first."""
    workload = WORKLOADS[workload_name]
    problem, data = workload.model(), workload.data(size)
    instance = problem.instantiate(data)
    ours = varnova_highs.model(instance)
    expected = ours.getNumCol(), ours.getNumRow()
    integrality = np.where(instance.column_kinds == vn.instance.KINDS.index("ContinuousVar"),
                           0, 1).astype(np.int32)
    maximize = instance.sense == "maximize"
    assert floor_to_highs(workload.floor(data), integrality, maximize).getNumNz() == ours.getNumNz()
    del instance, ours
    contenders = {
        "ours": lambda: varnova_highs.model(problem.instantiate(data)),
        "floor": lambda: floor_to_highs(workload.floor(data), integrality, maximize)}
    label = f"{workload_name} {workload.label(size)}"
    for name, peer in peers.items():
        build = getattr(peer, workload_name)
        try:
            built = peer.size(quietly(build, data))
            if built != expected:
                raise AssertionError(f"its HiGHS model has (columns, rows) {built}, "
                                     f"ours {expected}")
        except Exception as error:  # noqa: BLE001 - reported, not hidden
            table.note("I2", f"{label}: {name}", f"failed: {type(error).__name__}: {error}"[:120])
            continue
        contenders[name] = lambda build=build: quietly(build, data)
    best = h.side_by_side(contenders, PEER_REPEATS)
    table.note("I2", f"{label}: ours (instantiate + highs.model) / NumPy floor + passModel "
               f"({best['ours'] * 1e3:.1f} ms / {best['floor'] * 1e3:.1f} ms)",
               f"{best['ours'] / best['floor']:.3g}x")
    for name in peers:
        if name in best:
            ratio = best[name] / best["ours"]
            table.check("I2", f"{label}: {name} time / ours ({best[name] * 1e3:.0f} ms)", ratio,
                        "> 1x", ratio > 1)


# --- I3 ---------------------------------------------------------------------------------------

def peak_rss_bytes():
    """The peak resident set size of this process since the last reset_peak_rss, from /proc."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise OSError("/proc/self/status has no VmHWM")


def reset_peak_rss():
    """Sets the peak resident set size to the current one (Linux's clear_refs)."""
    with open("/proc/self/clear_refs", "w") as clear_refs:
        clear_refs.write("5")


def peak_growth(workload_name, size):
    """(bytes by which the peak resident set grew during instantiate, the bytes of the arrays
    it returned), measured in this process, which should be fresh."""
    workload = WORKLOADS[workload_name]
    problem, data = workload.model(), workload.data(size)
    gc.collect()
    before = h.rss_bytes()
    reset_peak_rss()
    instance = problem.instantiate(data)
    return peak_rss_bytes() - before, array_bytes(instance)


MEMORY_PROBE = textwrap.dedent("""
    import sys
    sys.path.insert(0, {bench!r})
    import instance
    print(*instance.peak_growth({workload!r}, {size!r}))
""")


def i3():
    for workload_name, size in (("knapsack", 10**6), ("grid", (1000, 1000))):
        code = MEMORY_PROBE.format(bench=h.ROOT + "/bench", workload=workload_name, size=size)
        output = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                                check=True)
        growth, returned = map(int, output.stdout.split()[-2:])
        ratio = growth / returned
        table.check("I3", f"{workload_name} {WORKLOADS[workload_name].label(size)}: peak growth "
                    f"during instantiate / bytes of its arrays ({growth / 2**20:.0f} MiB / "
                    f"{returned / 2**20:.0f} MiB)", ratio, "<= 2x", ratio <= 2)


def main():
    """All parts, or those named on the command line (`instance.py i1 i3`)."""
    print("varnova benchmarks: instances")
    parts = set(sys.argv[1:]) or {"i1", "i2", "i3"}
    for name, part in [("i1", i1), ("i2", i2), ("i3", i3)]:
        if name in parts:
            part()
    table.print()


if __name__ == "__main__":
    main()
