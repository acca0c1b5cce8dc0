"""HiGHS (highspy): linear and mixed-integer models of every variable kind, and quadratic
objectives of continuous variables (convex: HiGHS solves convex quadratic programs), passed whole
from the instance's arrays in one call.

What HiGHS minimises is the energy of a feasible sample: the objective (negated when the problem
maximises) plus every penalty term. Options: ``time_limit``, ``mip_gap`` (HiGHS's
``mip_rel_gap``), ``threads``, ``seed`` (``random_seed``), ``verbose`` (HiGHS's log on the
console; nothing is printed otherwise), ``initial`` (a starting solution, partial or whole), and
``options``: HiGHS's own settings by name, e.g. ``{"presolve": "off"}``.
"""

from __future__ import annotations

import contextlib
import os
import sys
import threading
from collections.abc import Iterator
from typing import Any

import numpy as np

from varnova.instance import Instance
from varnova.solvers._common import (Outcome, Settings, minimised, refuse_beyond, refuse_term,
                                     require, sign, stacked_rows)

NAME = "HiGHS"
TAKES = frozenset({"time_limit", "mip_gap", "threads", "seed", "initial"})

# HiGHS's variable types by our kinds.
_INTEGRALITY = {"ContinuousVar": 0, "BinaryVar": 1, "IntegerVar": 1, "SemiContinuousVar": 2,
                "SemiIntegerVar": 3}
_ROWWISE, _TRIANGULAR, _MINIMIZE = 2, 1, 1
_QUIET = threading.Lock()


@contextlib.contextmanager
def _quiet() -> Iterator[None]:
    """Standard output closed at the descriptor while a Highs object is made: HiGHS writes its
    banner there, from C, before any option can turn its output off."""
    with _QUIET:
        sys.stdout.flush()
        saved = os.dup(1)
        try:
            with open(os.devnull, "w") as devnull:
                os.dup2(devnull.fileno(), 1)
            yield
        finally:
            os.dup2(saved, 1)
            os.close(saved)


def _set(highs: Any, name: str, value: Any) -> None:
    highspy = require("highspy", "highspy")
    if highs.setOptionValue(name, value) != highspy.HighsStatus.kOk:
        raise ValueError(f"HiGHS has no option {name!r} that takes {value!r}")


def model(instance: Instance, settings: Settings = Settings()) -> Any:
    """A ``highspy.Highs`` holding the whole instance, with the settings applied, not yet run.

    Raises:
        ValueError: the model has what HiGHS cannot take (naming the term), or an option HiGHS
            does not have.
        ImportError: highspy is not installed.
    """
    highspy = require("highspy", "highspy")
    refuse_beyond(instance, NAME, "linear constraints and quadratic objectives",
                  quadratic_objective=True, quadratic_constraints=False)
    constant, cost, (qa, qb, qc) = minimised(instance)
    if len(qc):
        for variable in instance.variables.values():
            if variable.kind != "ContinuousVar":
                refuse_term(instance, NAME, "a quadratic objective of continuous variables",
                            "the objective", (qa[0], qb[0]))
    integrality = np.empty(instance.num_columns, dtype=np.int32)
    for variable in instance.variables.values():
        integrality[variable.first_column:variable.first_column + variable.size] = \
            _INTEGRALITY[variable.kind]
    rows = stacked_rows(instance.constraints)

    if settings.verbose:
        highs = highspy.Highs()
    else:
        with _quiet():
            highs = highspy.Highs()
    _set(highs, "output_flag", bool(settings.verbose))
    sizes = (instance.num_columns, len(rows), len(rows.columns))
    lp = (cost, np.asarray(instance.lower, np.float64), np.asarray(instance.upper, np.float64),
          rows.lower, rows.upper, rows.start.astype(np.int32), rows.columns.astype(np.int32),
          rows.coefficients)
    if len(qc):
        # HiGHS takes the lower triangle of Q in x'Qx / 2, column by column: the pairs come
        # sorted by (a, b), which is by column, then row.
        q_start = np.searchsorted(qa, np.arange(instance.num_columns + 1)).astype(np.int32)
        q_value = np.where(qa == qb, 2 * qc, qc)
        status = highs.passModel(*sizes, len(qc), _ROWWISE, _TRIANGULAR, _MINIMIZE, constant, *lp,
                                 q_start, qb.astype(np.int32), q_value, integrality)
    else:
        status = highs.passModel(*sizes, _ROWWISE, _MINIMIZE, constant, *lp, integrality)
    if status == highspy.HighsStatus.kError:
        raise ValueError("HiGHS refused the model")

    options = {"time_limit": settings.time_limit, "mip_rel_gap": settings.mip_gap,
               "threads": settings.threads, "random_seed": settings.seed}
    for name, value in options.items():
        if value is not None:
            _set(highs, name, value)
    for name, value in settings.options.items():
        _set(highs, name, value)
    if settings.initial is not None:
        start = settings.initial_columns(instance)
        given = np.flatnonzero(~np.isnan(start)).astype(np.int32)
        highs.setSolution(len(given), given, start[given])
    return highs


def write(instance: Instance, path: str) -> None:
    """Writes the model HiGHS holds for the instance to an MPS or LP file, its columns and rows
    named as messages name them, without spaces (``x[0,1]``, ``capacity[2]``)."""
    highspy = require("highspy", "highspy")
    highs = model(instance)
    for column in range(instance.num_columns):
        highs.passColName(column, instance.entry_text(column).replace(" ", ""))
    row = 0
    for name, part in instance.constraints.items():
        for r in range(part.rows):
            highs.passRowName(row, f"{name}[{r}]")
            row += 1
    if highs.writeModel(path) not in (highspy.HighsStatus.kOk, highspy.HighsStatus.kWarning):
        raise ValueError(f"HiGHS could not write {path}")


def _status(highs: Any) -> str:
    highspy = require("highspy", "highspy")
    s = highspy.HighsModelStatus
    status = highs.getModelStatus()
    if status in (s.kOptimal, s.kModelEmpty):
        return "optimal"
    if status == s.kInfeasible:
        return "infeasible"
    if status == s.kUnbounded:
        return "unbounded"
    if status in (s.kTimeLimit, s.kIterationLimit, s.kSolutionLimit, s.kInterrupt,
                  s.kHighsInterrupt, s.kObjectiveBound, s.kObjectiveTarget, s.kMemoryLimit):
        feasible = highs.getInfo().primal_solution_status == 2  # kSolutionStatusFeasible
        return "feasible" if feasible else "no solution"
    raise RuntimeError(f"HiGHS failed: {highs.modelStatusToString(status)}")


def solve(instance: Instance, settings: Settings) -> Outcome:
    highspy = require("highspy", "highspy")
    highs = model(instance, settings)
    if settings.threads is not None:
        # HiGHS's threads are made once per process, with the first run's count: another count
        # needs them made again.
        highspy.Highs.resetGlobalScheduler(True)
    highs.run()
    if highs.getModelStatus() == highspy.HighsModelStatus.kUnboundedOrInfeasible:
        # Presolve may find that a model has no optimum without telling why; without it, the
        # solver tells.
        _set(highs, "presolve", "off")
        highs.run()
        if highs.getModelStatus() == highspy.HighsModelStatus.kUnboundedOrInfeasible:
            raise RuntimeError("HiGHS could not tell whether the model is infeasible or unbounded")
    status = _status(highs)
    info = highs.getInfo()
    found = status in ("optimal", "feasible")
    values = (np.asarray(highs.getSolution().col_value, dtype=np.float64)[np.newaxis]
              if found else np.zeros((0, instance.num_columns)))
    integral = any(v.kind != "ContinuousVar" for v in instance.variables.values())
    bound = info.mip_dual_bound if integral else info.objective_function_value
    return Outcome(
        status=status, values=values, counts=[1] * len(values), version=highs.version(),
        solve_time=highs.getRunTime(),
        bound=sign(instance) * bound if found and np.isfinite(bound) else None,
        gap=(info.mip_gap if integral else 0.0) if found else None)
