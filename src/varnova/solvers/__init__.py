"""The solvers behind ``Problem.solve`` and ``Instance.solve``, with one spelling of their
options for all of them:

- "highs" (:mod:`varnova.solvers.highs`): linear and mixed-integer models of every variable kind,
  and quadratic objectives of continuous variables;
- "scip" (:mod:`varnova.solvers.scip`): objectives and constraints of any degree, every variable
  kind, absolute values, logarithms and powers of decision variables;
- "exact" (:mod:`varnova.solvers.annealing`): binary and bounded integer variables, quadratic
  objectives and linear constraints, every assignment tried, up to about a million;
- "anneal" (:mod:`varnova.solvers.annealing`): the same, as a binary quadratic model sampled by
  simulated annealing.

Every outcome of a valid solve is a SampleSet. Its metadata holds "solver", "solver_version",
"sense" (the problem's: ``best()`` reads it) and "status", one of ``STATUSES``: "optimal", "feasible"
(stopped at a limit with a solution, or a heuristic's samples of which one at least is feasible),
"infeasible", "unbounded", "no solution" (stopped without one; the annealer keeps its infeasible
samples). Where the solver has them, "bound" (the best bound it proved on the objective, penalty
terms included) and "gap" (relative) too. An infeasible or unbounded model gives an empty
sample set; only bad input and a solver's failure raise. The solver's own time is the solve
time of the MeasuringTime record; making the instance is its preprocess time and evaluating the
samples its postprocess time.
"""

from __future__ import annotations

import numbers
import time
from collections.abc import Mapping
from typing import Any

import numpy as np

import varnova as vn
from varnova.instance import Instance
from varnova.solvers import annealing, highs, scip
from varnova.solvers._common import Outcome, Settings

SOLVERS = ("highs", "scip", "exact", "anneal")
STATUSES = ("optimal", "feasible", "infeasible", "unbounded", "no solution")
INTEGRAL = ("BinaryVar", "IntegerVar", "SemiIntegerVar")

# Each solver: its name in messages, the options it honours, and its solve.
_ADAPTERS = {
    "highs": (highs.NAME, highs.TAKES, highs.solve),
    "scip": (scip.NAME, scip.TAKES, scip.solve),
    "exact": (annealing.EXACT, annealing.EXACT_TAKES, annealing.exact),
    "anneal": (annealing.ANNEALER, annealing.ANNEALER_TAKES, annealing.anneal),
}


def _settings(time_limit: Any, mip_gap: Any, threads: Any, seed: Any, verbose: Any,
              initial: Any, options: Any) -> Settings:
    def number(name: str, value: Any, kind: type, least: float) -> Any:
        if value is None:
            return None
        if isinstance(value, bool) or not isinstance(value, (numbers.Real if kind is float
                                                             else numbers.Integral)):
            raise TypeError(f"solve() argument '{name}' must be {kind.__name__} or None, not "
                            f"{type(value).__name__}")
        if not float(value) >= least:
            raise ValueError(f"solve() argument '{name}' must be at least {least}, not {value}")
        return kind(value)

    if initial is not None and not isinstance(initial, Mapping):
        raise TypeError("solve() argument 'initial' must be a dict of variable name -> array")
    if options is not None and not isinstance(options, Mapping):
        raise TypeError("solve() argument 'options' must be a dict of the solver's settings")
    return Settings(time_limit=number("time_limit", time_limit, float, 0.0),
                    mip_gap=number("mip_gap", mip_gap, float, 0.0),
                    threads=number("threads", threads, int, 1),
                    seed=number("seed", seed, int, 0), verbose=bool(verbose),
                    initial=initial, options=dict(options or {}))


def _record(instance: Instance, outcome: Outcome) -> Any:
    samples = {}
    for variable in instance.variables.values():
        block = outcome.values[:, variable.first_column:variable.first_column + variable.size]
        if variable.kind in INTEGRAL:
            block = np.round(block)  # a solver's integers are whole within a tolerance
        samples[variable.name] = block.reshape((len(block),) + variable.shape) + 0.0  # no -0.0
    # One array per sample, a 0-d one for a scalar variable, as a Record holds them.
    return vn.Record({name: [np.asarray(v) for v in values] for name, values in samples.items()},
                     outcome.counts)


def solve(instance: Instance, solver: str = "highs", *, time_limit: float | None = None,
          mip_gap: float | None = None, threads: int | None = None, seed: int | None = None,
          verbose: bool = False, initial: Mapping[str, Any] | None = None,
          options: Mapping[str, Any] | None = None, preprocess: float | None = None) -> Any:
    """Solves an instance with the named solver: see ``Problem.solve``.

    ``preprocess`` is the time it took to make the instance, for the MeasuringTime record.
    """
    if not isinstance(solver, str):
        raise TypeError(f"solve() argument 'solver' must be str, not {type(solver).__name__}")
    if solver not in _ADAPTERS:
        raise ValueError(f"solver must be one of {', '.join(map(repr, SOLVERS))}, not {solver!r}")
    name, takes, run = _ADAPTERS[solver]
    settings = _settings(time_limit, mip_gap, threads, seed, verbose, initial, options)
    refused = sorted(settings.given() - takes)
    if refused:
        raise ValueError(f"{name} takes no {refused[0]} option")

    started = time.perf_counter()
    outcome = run(instance, settings)
    solved = time.perf_counter()
    record = _record(instance, outcome)
    evaluation = instance.evaluate(record)
    metadata: dict[str, Any] = {"solver": solver, "solver_version": outcome.version,
                                "sense": instance.sense, "status": outcome.status}
    for key in ("bound", "gap"):
        if getattr(outcome, key) is not None:
            metadata[key] = float(getattr(outcome, key))
    if outcome.heuristic and not len(
            vn.SampleSet(record, evaluation, vn.MeasuringTime(), {}).feasible().record.num_occurrences):
        metadata["status"] = "no solution"  # samples of which none holds every constraint
    done = time.perf_counter()
    timing = vn.MeasuringTime(
        vn.SolvingTime(preprocess=preprocess,
                       solve=outcome.solve_time if outcome.solve_time is not None
                       else solved - started,
                       postprocess=done - solved),
        total=(preprocess or 0.0) + done - started)
    return vn.SampleSet(record, evaluation, timing, metadata)


def solve_problem(problem: Any, data: Any, solver: str = "highs", **options: Any) -> Any:
    """``Problem.solve``: the problem instantiated with its data, then solved."""
    if not isinstance(solver, str):
        raise TypeError(f"solve() argument 'solver' must be str, not {type(solver).__name__}")
    started = time.perf_counter()
    instance = problem.instantiate(data)
    return solve(instance, solver, preprocess=time.perf_counter() - started, **options)
