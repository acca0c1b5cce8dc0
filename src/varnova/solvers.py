"""The solvers behind ``Problem.solve``: an Instance handed to HiGHS or to dimod's samplers.

Every solver reads the instance's arrays (see ``varnova.instance``) and gives back the values of
its columns, one row per sample; the samples are then evaluated on the instance, as a solving
service would. The solvers come from PyPI as the "solve" extra; each is imported on first use.
"""

from __future__ import annotations

import importlib
from typing import Any

import numpy as np

import varnova as vn
from varnova.instance import FUNCTIONS, Instance

EXTRA = 'pip install "varnova[solve]"'
SOLVERS = ("highs", "exact", "anneal")
INTEGRAL = ("BinaryVar", "IntegerVar", "SemiIntegerVar")


def _require(module: str, package: str) -> Any:
    try:
        return importlib.import_module(module)
    except ImportError as error:
        raise ImportError(f"the solver needs the package {package}, which is not installed: "
                          f"{EXTRA}") from error


# ---- what a solver can take

def _parts(instance: Instance):
    """Each part's name as messages give it, with its polynomial's arrays."""
    yield "the objective", instance.objective, None
    for name, part in instance.constraints.items():
        yield f"constraint {name}", part, part
    for name, part in instance.penalties.items():
        yield f"penalty term {name}", part, part


def _refuse(instance: Instance, solver: str, taken: str, part: str, factors: Any) -> None:
    degree = len(factors)
    functions = [FUNCTIONS[instance.nodes.function[-1 - f]] for f in factors if f < 0]
    what = (f"the function {functions[0]} of a decision variable" if functions
            else f"degree {degree}")
    raise ValueError(f"{solver} takes {taken} only: {part} has the term "
                     f"{instance.monomial_text(factors)}, of {what}")


def _refuse_beyond(instance: Instance, solver: str, degree: int,
                   quadratic_in_constraints: bool = True) -> None:
    """Refuses terms of more than `degree`, and function nodes, naming the first."""
    taken = "linear models" if degree == 1 else "quadratic models"
    for part, polynomial, rows in _parts(instance):
        if degree < 2 or (rows is not None and not quadratic_in_constraints):
            if len(polynomial.quadratic):
                q = polynomial.quadratic
                _refuse(instance, solver, taken, part, (q.a[0], q.b[0]))
        for monomials in (polynomial.higher, polynomial.nonlinear):
            if len(monomials):
                _refuse(instance, solver, taken, part, monomials.factors_of(0))


def _refuse_kinds(instance: Instance, kinds: tuple[str, ...], solver: str) -> None:
    for variable in instance.variables.values():
        if variable.kind not in kinds:
            raise ValueError(f"{solver} takes {' and '.join(kinds)} variables only: "
                             f"{variable.name} is a {variable.kind}")


# ---- what the solver minimises

def _minimised(instance: Instance) -> tuple[float, np.ndarray, tuple]:
    """The objective (negated to maximise) plus every penalty term, summed over its rows:
    (constant, cost per column, (a, b, coefficients) of the quadratic terms)."""
    sign = -1.0 if instance.sense == "maximize" else 1.0
    objective = instance.objective
    constant = sign * objective.constant
    linear = sign * np.asarray(objective.linear)
    a = [objective.quadratic.a]
    b = [objective.quadratic.b]
    c = [sign * objective.quadratic.coefficients]
    for part in instance.penalties.values():
        constant += part.constant.sum()
        linear = linear + np.bincount(part.columns, part.coefficients, minlength=len(linear))
        a.append(part.quadratic.a)
        b.append(part.quadratic.b)
        c.append(part.quadratic.coefficients)
    return constant, linear, (np.concatenate(a), np.concatenate(b), np.concatenate(c))


def _constraint_rows(instance: Instance) -> tuple[np.ndarray, np.ndarray, np.ndarray, np.ndarray,
                                                     np.ndarray]:
    """Every constraint's rows stacked: (row_start, columns, coefficients, lower, upper)."""
    starts, columns, coefficients, lower, upper = [np.zeros(1, np.int64)], [], [], [], []
    offset = 0
    for part in instance.constraints.values():
        starts.append(part.row_start[1:].astype(np.int64) + offset)
        offset += len(part.columns)
        columns.append(part.columns)
        coefficients.append(part.coefficients)
        rhs = part.rhs
        lower.append(rhs if part.sense in (">=", "==") else np.full(part.rows, -np.inf))
        upper.append(rhs if part.sense in ("<=", "==") else np.full(part.rows, np.inf))
    empty = [np.zeros(0)]
    return (np.concatenate(starts), np.concatenate(columns or [np.zeros(0, np.int32)]),
            np.concatenate(coefficients or empty), np.concatenate(lower or empty),
            np.concatenate(upper or empty))


# ---- HiGHS

def _highs(instance: Instance) -> tuple[np.ndarray, list[int]]:
    highspy = _require("highspy", "highspy")
    _refuse_beyond(instance, "HiGHS", 2, quadratic_in_constraints=False)
    constant, cost, (qa, qb, qc) = _minimised(instance)
    if len(qc):
        integral = [v for v in instance.variables.values() if v.kind != "ContinuousVar"]
        if integral:
            _refuse(instance, "HiGHS", "a quadratic objective of continuous variables",
                    "the objective", (qa[0], qb[0]))
    kinds = {"BinaryVar": 1, "IntegerVar": 1, "ContinuousVar": 0, "SemiContinuousVar": 2,
             "SemiIntegerVar": 3}
    integrality = np.empty(instance.num_columns, dtype=np.int32)
    for variable in instance.variables.values():
        integrality[variable.first_column:variable.first_column + variable.size] = \
            kinds[variable.kind]
    starts, columns, coefficients, lower, upper = _constraint_rows(instance)
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    rowwise, minimize = 2, 1
    arguments = [instance.num_columns, len(lower), len(columns)]
    lp = [cost, instance.lower, instance.upper, lower, upper, starts.astype(np.int32),
          columns.astype(np.int32), coefficients]
    if len(qc):
        # HiGHS takes the lower triangle of the Hessian Q of x'Qx / 2, column by column.
        order = np.lexsort((qb, qa))
        q_start = np.searchsorted(qa[order], np.arange(instance.num_columns + 1)).astype(np.int32)
        q_value = np.where(qa == qb, 2 * qc, qc)[order]
        h.passModel(*arguments, len(qc), rowwise, 1, minimize, constant, *lp, q_start,
                    qb[order].astype(np.int32), q_value, integrality)
    else:
        h.passModel(*arguments, rowwise, minimize, constant, *lp, integrality)
    h.run()
    status = h.getModelStatus()
    if status != highspy.HighsModelStatus.kOptimal:
        raise ValueError(f"HiGHS found no optimal solution: {h.modelStatusToString(status)}")
    return np.asarray(h.getSolution().col_value, dtype=np.float64)[np.newaxis], [1]


# ---- dimod

def _quadratic_model(dimod: Any, instance: Instance, solver: str) -> Any:
    _refuse_beyond(instance, solver, 2)
    _refuse_kinds(instance, ("BinaryVar", "IntegerVar"), solver)
    vartypes, lower, upper = [], instance.lower, instance.upper
    for variable in instance.variables.values():
        if variable.kind == "IntegerVar":
            span = slice(variable.first_column, variable.first_column + variable.size)
            if not (np.isfinite(lower[span]).all() and np.isfinite(upper[span]).all()):
                raise ValueError(f"{solver} takes bounded integer variables only: "
                                 f"{variable.name} has an infinite bound")
        vartypes += [dimod.BINARY if variable.kind == "BinaryVar" else dimod.INTEGER] * variable.size

    def model(linear: np.ndarray, quadratic: tuple, offset: float) -> Any:
        qm = dimod.QuadraticModel()
        for column, vartype in enumerate(vartypes):
            qm.add_variable(vartype, column, lower_bound=lower[column], upper_bound=upper[column])
        qm.add_linear_from((int(c), bias) for c, bias in enumerate(linear) if bias)
        for a, b, c in zip(*quadratic):
            if a == b and vartypes[a] is dimod.BINARY:
                qm.add_linear(int(a), c)  # x * x is x for a binary
            else:
                qm.add_quadratic(int(a), int(b), c)
        qm.offset += offset
        return qm

    cqm = dimod.ConstrainedQuadraticModel()
    constant, cost, quadratic = _minimised(instance)
    cqm.set_objective(model(cost, quadratic, constant))
    for name, part in instance.constraints.items():
        q = part.quadratic
        for r in range(part.rows):
            span = slice(part.row_start[r], part.row_start[r + 1])
            linear = np.bincount(part.columns[span], part.coefficients[span],
                                 minlength=instance.num_columns)
            mask = part.quadratic_rows == r
            cqm.add_constraint(model(linear, (q.a[mask], q.b[mask], q.coefficients[mask]),
                                     part.constant[r]),
                               sense=part.sense, rhs=0, label=f"{name}#{r}")
    return cqm


def _exact(instance: Instance) -> tuple[np.ndarray, list[int]]:
    dimod = _require("dimod", "dimod")
    cqm = _quadratic_model(dimod, instance, "the exact solver")
    found = dimod.ExactCQMSolver().sample_cqm(cqm)
    # Every assignment is enumerated: the feasible ones are kept, all of them when none is.
    kept = found.filter(lambda datum: datum.is_feasible) or found
    return _columns(kept, instance.num_columns), [1] * len(kept)


def _anneal(instance: Instance, reads: int = 100, seed: int = 0) -> tuple[np.ndarray, list[int]]:
    dimod = _require("dimod", "dimod")
    samplers = _require("dwave.samplers", "dwave-samplers")
    cqm = _quadratic_model(dimod, instance, "the annealer")
    # A violation must cost more than any gain in the objective: one more than the sum of the
    # objective's coefficients does so for constraints on whole numbers.
    weight = 1.0 + sum(abs(bias) for bias in cqm.objective.linear.values()) + sum(
        abs(bias) for bias in cqm.objective.quadratic.values())
    bqm, invert = dimod.cqm_to_bqm(cqm, lagrange_multiplier=weight)
    found = samplers.SimulatedAnnealingSampler().sample(bqm, num_reads=reads, seed=seed)
    aggregated = found.aggregate()
    samples = [invert(dict(sample)) for sample in aggregated.samples()]
    values = np.array([[sample[c] for c in range(instance.num_columns)] for sample in samples],
                      dtype=np.float64).reshape(len(samples), instance.num_columns)
    return values, [int(n) for n in aggregated.record.num_occurrences]


def _columns(sample_set: Any, columns: int) -> np.ndarray:
    """A dimod sample set's values, one row per sample, one column per instance column."""
    values = np.zeros((len(sample_set), columns))
    for k, sample in enumerate(sample_set.samples()):
        for column, value in sample.items():
            values[k, column] = value
    return values


def solve(problem: Any, instance: Instance, solver: str) -> Any:
    """Solves an instance of `problem` with the named solver, as ``Problem.solve`` documents."""
    if solver not in SOLVERS:
        raise ValueError(f"solver must be one of {', '.join(map(repr, SOLVERS))}, not {solver!r}")
    values, counts = {"highs": _highs, "exact": _exact, "anneal": _anneal}[solver](instance)
    solutions = {}
    for variable in instance.variables.values():
        block = values[:, variable.first_column:variable.first_column + variable.size]
        if variable.kind in INTEGRAL:
            block = np.round(block)  # a MIP solver's integers are whole within a tolerance
        solutions[variable.name] = block.reshape((len(values),) + variable.shape) + 0.0  # no -0.0
    record = vn.Record({name: list(array) for name, array in solutions.items()}, counts)
    return vn.SampleSet(record, instance.evaluate(record), vn.MeasuringTime(), {"solver": solver})
