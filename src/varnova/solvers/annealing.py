"""Annealing (dwave-samplers' simulated annealing) and exhaustive search (dimod's exact
solver), for models of binary and bounded integer variables with linear constraints and
objectives of degree two at most.

The annealer samples a binary quadratic model built from the instance's arrays:

- every integer column ``x`` in ``[lower, upper]`` is written in binary,
  ``x = lower + b0 + 2 b1 + 4 b2 + ... + w b(m-1)``, the last weight ``w`` capped so that the
  bits reach ``upper`` exactly (a bounded logarithmic encoding), and decoded back the same way;
- every constraint row becomes a penalty ``weight * (a.x + s - rhs)**2``, where ``s`` is a slack
  in binary (the same encoding) for ``<=`` and ``>=`` rows and absent for ``==``: each row
  costs nothing when it holds and at least ``weight * m**2`` when it does not, ``m`` the
  smallest coefficient of the row;
- each constraint's weight is ``(1 + F) / min(1, m)**2``, ``F`` the largest amount by which
  flipping one bit can change the objective, so that breaking any row costs more than any
  single flip can gain; ``options={"penalty_weights": {name: weight}}`` sets a constraint's
  weight by name.

Options of the annealer: ``seed`` (default 0: the same reads every run), ``initial``, and
``options`` ``num_reads`` (default 100), ``num_sweeps`` (default 1000), ``beta_range`` and
``penalty_weights``. The exact solver tries every assignment, after counting them: a model of
more than ``MAX_ASSIGNMENTS`` is refused before anything is enumerated.
"""

from __future__ import annotations

import dataclasses
import math
import time
from collections.abc import Mapping
from typing import Any

import numpy as np

from varnova.instance import Instance
from varnova.solvers._common import (Outcome, Settings, minimised, refuse_beyond, refuse_kinds,
                                     require)

ANNEALER = "the annealer"
EXACT = "the exact solver"
ANNEALER_TAKES = frozenset({"seed", "initial"})
EXACT_TAKES: frozenset[str] = frozenset()
ANNEALER_OPTIONS = frozenset({"num_reads", "num_sweeps", "beta_range", "penalty_weights"})
# The most assignments the exact solver tries (about a million: 20 binary variables).
MAX_ASSIGNMENTS = 2**20


def _bit_weights(span: int) -> list[int]:
    """The weights of the bits that write 0..span: 1, 2, 4, ..., the last capped at the rest."""
    weights: list[int] = []
    while sum(weights) < span:
        weights.append(min(1 << len(weights), span - sum(weights)))
    return weights


def _check(instance: Instance, solver: str) -> None:
    refuse_kinds(instance, ("BinaryVar", "IntegerVar"), solver)
    refuse_beyond(instance, solver, "quadratic objectives and linear constraints",
                  quadratic_objective=True, quadratic_constraints=False)
    for variable in instance.variables.values():
        span = slice(variable.first_column, variable.first_column + variable.size)
        if not (np.isfinite(instance.lower[span]).all() and np.isfinite(instance.upper[span]).all()):
            raise ValueError(f"{solver} takes bounded integer variables only: {variable.name} has "
                             f"an infinite bound")


@dataclasses.dataclass(frozen=True)
class BinaryModel:
    """An instance as a binary quadratic model over bits: column ``c`` is
    ``lower[c] + (encoding @ bits)[c]``; the bits after the columns' are the slacks."""

    bqm: Any
    lower: np.ndarray
    encoding: Any  # scipy.sparse matrix, columns x bits
    labels: list[Any]

    def decode(self, bits: np.ndarray) -> np.ndarray:
        """Each sample's columns from its bits (one row per sample, bits in bqm order)."""
        values: np.ndarray = self.lower + np.asarray(self.encoding @ np.asarray(bits, np.float64).T).T
        return values


def binary_model(instance: Instance, penalty_weights: Mapping[str, float] | None = None,
                 solver: str = ANNEALER) -> BinaryModel:
    """The instance as a binary quadratic model (see the module's documentation)."""
    dimod = require("dimod", "dimod")
    sparse = require("scipy.sparse", "scipy")
    _check(instance, solver)
    penalty_weights = dict(penalty_weights or {})
    unknown = set(penalty_weights) - set(instance.constraints)
    if unknown:
        raise ValueError(f"penalty_weights names {sorted(unknown)[0]}, which is no constraint "
                         f"of the problem")

    # Columns in binary: column c is lower[c] plus its bits' weights.
    lower = np.ceil(np.asarray(instance.lower, np.float64))
    upper = np.floor(np.asarray(instance.upper, np.float64))
    bit_column: list[int] = []
    bit_weight: list[int] = []
    labels: list[tuple[Any, ...]] = []
    for variable in instance.variables.values():
        for flat in range(variable.size):
            column = variable.first_column + flat
            index = tuple(int(i) for i in np.unravel_index(flat, variable.shape)) \
                if variable.shape else ()
            weights = _bit_weights(int(upper[column] - lower[column]))
            for k, weight in enumerate(weights):
                bit_column.append(column)
                bit_weight.append(weight)
                labels.append((variable.name, index) if variable.kind == "BinaryVar"
                              else (variable.name, index, k))
    bits = len(bit_column)
    encoding = sparse.csr_array((np.asarray(bit_weight, np.float64), (bit_column, np.arange(bits))),
                                shape=(instance.num_columns, bits))

    # The objective and penalty terms in bits: x = L + E z.
    constant, cost, (qa, qb, qc) = minimised(instance)
    q = sparse.csr_array((qc, (qa, qb)), shape=(instance.num_columns,) * 2)
    symmetric = q + q.T
    z_linear = encoding.T @ (cost + symmetric @ lower)
    z_quadratic = (encoding.T @ q @ encoding).tocoo()
    offset = constant + cost @ lower + lower @ (q @ lower)

    # Each row a penalty weight * (M z - beta)**2, its slack bits appended to z.
    rows_m: list[tuple[Any, list[tuple[int, int, int]]]] = []
    rows_beta: list[np.ndarray] = []
    rows_w: list[np.ndarray] = []
    slack_bits = 0
    z_field = np.abs(z_linear) + np.asarray(abs(z_quadratic + z_quadratic.T).sum(axis=1)).ravel()
    field = 1.0 + (float(z_field.max()) if len(z_field) else 0.0)
    for name, part in instance.constraints.items():
        a = part.matrix(instance.num_columns)
        m = a @ encoding
        rhs = part.rhs - a @ lower
        sign = {"<=": 1.0, ">=": -1.0, "==": 0.0}[part.sense]
        slack_columns: list[tuple[int, int, int]] = []
        if sign:
            # The slack s >= 0 with sign * (M z) + s = sign * rhs; its range from the bounds.
            least = np.asarray((m.minimum(0) if sign > 0 else -m.maximum(0)).sum(axis=1)).ravel()
            spans = np.floor(sign * rhs - least).astype(np.int64)
            m = sign * m
            rhs = sign * rhs
            for r, span in enumerate(spans):
                for k, weight in enumerate(_bit_weights(max(int(span), 0))):
                    slack_columns.append((r, slack_bits, weight))
                    labels.append(("slack", name, r, k))
                    slack_bits += 1
        smallest = float(np.abs(m.data[m.data != 0]).min()) if m.nnz else 1.0
        row_weight = float(penalty_weights.get(name, field / min(1.0, smallest) ** 2))
        rows_m.append((m, slack_columns))
        rows_beta.append(rhs)
        rows_w.append(np.full(part.rows, row_weight))

    total = bits + slack_bits
    blocks = []
    for m, slack_columns in rows_m:
        slack = sparse.csr_array(
            ([w for _, _, w in slack_columns], ([r for r, _, _ in slack_columns],
                                                [bits + s for _, s, _ in slack_columns])),
            shape=(m.shape[0], total)) if slack_columns else sparse.csr_array((m.shape[0], total))
        blocks.append(sparse.hstack([m, sparse.csr_array((m.shape[0], slack_bits))]) + slack)
    linear = np.concatenate([z_linear, np.zeros(slack_bits)])
    quadratic = sparse.coo_array(
        (z_quadratic.data, (z_quadratic.row, z_quadratic.col)), shape=(total, total)).tocsr()
    if blocks:
        m = sparse.vstack(blocks).tocsr()
        beta = np.concatenate(rows_beta)
        w = np.concatenate(rows_w)
        weighted = m.T.multiply(w)
        quadratic = quadratic + weighted @ m
        linear = linear - 2 * (weighted @ beta)
        offset += float(w @ beta**2)
    quadratic = quadratic.tocoo()
    # Bits are 0 or 1: z * z is z, and each pair is one bias.
    diagonal = quadratic.row == quadratic.col
    linear = linear + np.bincount(quadratic.row[diagonal], quadratic.data[diagonal], minlength=total)
    off = ~diagonal
    row, col = quadratic.row[off], quadratic.col[off]
    bqm = dimod.BinaryQuadraticModel.from_numpy_vectors(
        linear, (np.minimum(row, col), np.maximum(row, col), quadratic.data[off]), offset,
        dimod.BINARY)
    padded = sparse.hstack([encoding, sparse.csr_array((instance.num_columns, slack_bits))]).tocsr()
    return BinaryModel(bqm, lower, padded, labels)


def _initial_bits(instance: Instance, settings: Settings, model: BinaryModel) -> np.ndarray | None:
    """The starting solution in bits, greedily from each column's highest bit; slacks 0."""
    if settings.initial is None:
        return None
    start = settings.initial_columns(instance)
    start = np.where(np.isnan(start), model.lower, start)
    rest = np.round(start - model.lower)
    bits = np.zeros(model.encoding.shape[1])
    coo = model.encoding.tocoo()
    for k in np.argsort(-coo.data, kind="stable"):
        column, bit = coo.row[k], coo.col[k]
        if rest[column] >= coo.data[k]:
            bits[bit] = 1
            rest[column] -= coo.data[k]
    return bits[np.newaxis]


def anneal(instance: Instance, settings: Settings) -> Outcome:
    require("dimod", "dimod")
    samplers = require("dwave.samplers", "dwave-samplers")
    unknown = set(settings.options) - ANNEALER_OPTIONS
    if unknown:
        raise ValueError(f"{ANNEALER} has no option {sorted(unknown)[0]!r} (it takes "
                         f"{', '.join(sorted(ANNEALER_OPTIONS))})")
    options = dict(settings.options)
    model = binary_model(instance, options.pop("penalty_weights", None))
    options.setdefault("num_reads", 100)
    options.setdefault("num_sweeps", 1000)
    initial = _initial_bits(instance, settings, model)
    if initial is not None:
        options["initial_states"] = (initial.astype(np.int8), list(model.bqm.variables))
        options["initial_states_generator"] = "random"
    started = time.perf_counter()
    found = samplers.SimulatedAnnealingSampler().sample(
        model.bqm, seed=0 if settings.seed is None else settings.seed, **options).aggregate()
    elapsed = time.perf_counter() - started
    order = [found.variables.index(v) for v in model.bqm.variables]
    values = model.decode(found.record.sample[:, order])
    counts = [int(n) for n in found.record.num_occurrences]
    # A heuristic proves nothing: its samples are feasible or not as their evaluation shows.
    return Outcome("feasible", values, counts, samplers.__version__, solve_time=elapsed,
                   heuristic=True)


def assignments(instance: Instance) -> int:
    """How many assignments the columns' bounds allow."""
    spans = np.floor(instance.upper) - np.ceil(instance.lower) + 1
    return math.prod(int(s) for s in np.maximum(spans, 0))


def exact(instance: Instance, settings: Settings) -> Outcome:
    dimod = require("dimod", "dimod")
    _check(instance, EXACT)
    if settings.options:
        raise ValueError(f"{EXACT} has no option {sorted(settings.options)[0]!r}")
    count = assignments(instance)
    if count > MAX_ASSIGNMENTS:
        raise ValueError(f"{EXACT} would try {count} assignments, more than the {MAX_ASSIGNMENTS} "
                         f"it tries at the most")
    cqm = dimod.ConstrainedQuadraticModel()
    columns = range(instance.num_columns)
    for variable in instance.variables.values():
        span = range(variable.first_column, variable.first_column + variable.size)
        for column in span:
            if variable.kind == "BinaryVar":
                cqm.add_variable("BINARY", column)
            else:
                cqm.add_variable("INTEGER", column, lower_bound=instance.lower[column],
                                 upper_bound=instance.upper[column])
    constant, cost, (qa, qb, qc) = minimised(instance)
    objective = dimod.QuadraticModel()
    for column in columns:
        objective.add_variable(cqm.vartype(column), column, lower_bound=cqm.lower_bound(column),
                               upper_bound=cqm.upper_bound(column))
    objective.add_linear_from((c, bias) for c, bias in enumerate(cost) if bias)
    for a, b, c in zip(qa.tolist(), qb.tolist(), qc.tolist()):
        if a == b and cqm.vartype(a) is dimod.BINARY:
            objective.add_linear(a, c)  # x * x is x for a binary
        else:
            objective.add_quadratic(a, b, c)
    objective.offset += constant
    cqm.set_objective(objective)
    for name, part in instance.constraints.items():
        for r in range(part.rows):
            row = slice(part.row_start[r], part.row_start[r + 1])
            terms = list(zip(part.columns[row].tolist(), part.coefficients[row].tolist()))
            cqm.add_constraint_from_iterable(terms, part.sense, rhs=float(part.rhs[r]),
                                             label=(name, r))
    started = time.perf_counter()
    found = dimod.ExactCQMSolver().sample_cqm(cqm)
    elapsed = time.perf_counter() - started
    feasible = found.filter(lambda datum: datum.is_feasible)
    order = [feasible.variables.index(c) for c in columns]
    values = np.asarray(feasible.record.sample, dtype=np.float64)[:, order] \
        if len(feasible) else np.zeros((0, instance.num_columns))
    # Every assignment was tried: none feasible proves the model infeasible.
    status = "optimal" if len(values) else "infeasible"
    return Outcome(status, values, [1] * len(values), dimod.__version__, solve_time=elapsed)
