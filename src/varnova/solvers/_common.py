"""What every solver adapter shares: its settings, its outcome, and the instance's arrays read
the way solvers take them (what is minimised, the constraint rows stacked, what a solver cannot
take named)."""

from __future__ import annotations

import dataclasses
import importlib
from collections.abc import Iterator, Mapping
from typing import Any

import numpy as np

from varnova.instance import FUNCTIONS, Instance, Part

EXTRA = 'pip install "varnova[solve]"'


def require(module: str, package: str) -> Any:
    """The solver's package, imported on first use."""
    try:
        return importlib.import_module(module)
    except ImportError as error:
        raise ImportError(f"the solver needs the package {package}, which is not installed: "
                          f"{EXTRA}") from error


@dataclasses.dataclass(frozen=True)
class Settings:
    """The options of ``Problem.solve``, one spelling for every solver; None where not given."""

    time_limit: float | None = None
    mip_gap: float | None = None
    threads: int | None = None
    seed: int | None = None
    verbose: bool = False
    initial: Mapping[str, Any] | None = None
    options: Mapping[str, Any] = dataclasses.field(default_factory=dict)

    def given(self) -> set[str]:
        """The options set to something other than their defaults (verbose and options aside,
        which every solver takes)."""
        return {field.name for field in dataclasses.fields(self)
                if field.name not in ("verbose", "options")
                and getattr(self, field.name) is not None}

    def initial_columns(self, instance: Instance) -> np.ndarray:
        """The starting solution as one value per column; NaN where it gives none."""
        values = np.full(instance.num_columns, np.nan)
        for name, array in (self.initial or {}).items():
            if name not in instance.variables:
                raise ValueError(f"the starting solution names {name}, which is no decision "
                                 f"variable of the problem")
            variable = instance.variables[name]
            array = np.asarray(array, dtype=np.float64)
            if array.shape != variable.shape:
                raise ValueError(f"the starting solution gives {name} the shape {array.shape}, "
                                 f"the problem gives it {variable.shape}")
            values[variable.first_column:variable.first_column + variable.size] = array.ravel()
        return values


@dataclasses.dataclass
class Outcome:
    """What a solver found: its status, the columns' values (one row per sample), how often
    each sample was seen, and what the solver reports of itself."""

    status: str
    values: np.ndarray
    counts: list[int]
    version: str
    solve_time: float | None = None
    bound: float | None = None
    gap: float | None = None
    heuristic: bool = False  # "feasible" only where a sample holds every constraint


def parts(instance: Instance) -> Iterator[tuple[str, Any]]:
    """Every polynomial of the instance with its name as messages give it."""
    yield "the objective", instance.objective
    for name, part in instance.constraints.items():
        yield f"constraint {name}", part
    for name, part in instance.penalties.items():
        yield f"penalty term {name}", part


def refuse_term(instance: Instance, solver: str, taken: str, part: str, factors: Any) -> None:
    """Raises ValueError naming the term a solver cannot take."""
    functions = [FUNCTIONS[instance.nodes.function[-1 - f]] for f in factors if f < 0]
    what = (f"the function {functions[0]} of a decision variable" if functions
            else f"degree {len(factors)}")
    raise ValueError(f"{solver} takes {taken} only: {part} has the term "
                     f"{instance.monomial_text(factors)}, of {what}")


def refuse_beyond(instance: Instance, solver: str, taken: str, *, quadratic_objective: bool,
                  quadratic_constraints: bool) -> None:
    """Refuses, naming the first, terms of degree three and more, function nodes, and
    quadratic terms where the solver takes none."""
    for part, polynomial in parts(instance):
        quadratic = quadratic_objective if part == "the objective" or part.startswith(
            "penalty term") else quadratic_constraints
        q = polynomial.quadratic
        if len(q) and not quadratic:
            refuse_term(instance, solver, taken, part, (q.a[0], q.b[0]))
        for monomials in (polynomial.nonlinear, polynomial.higher):
            if len(monomials):
                refuse_term(instance, solver, taken, part, monomials.factors_of(0))


def refuse_kinds(instance: Instance, kinds: tuple[str, ...], solver: str) -> None:
    for variable in instance.variables.values():
        if variable.kind not in kinds:
            raise ValueError(f"{solver} takes {' and '.join(kinds)} variables only: "
                             f"{variable.name} is a {variable.kind}")


def sign(instance: Instance) -> float:
    """The factor that turns the objective into what a solver minimises."""
    return -1.0 if instance.sense == "maximize" else 1.0


def minimised(instance: Instance) -> tuple[float, np.ndarray, tuple[np.ndarray, ...]]:
    """What every solver minimises, the energy of a feasible sample: the objective (negated to
    maximise) plus every penalty term summed over its rows, as (constant, a cost per column,
    (a, b, coefficients) of the quadratic terms, each pair once)."""
    s = sign(instance)
    objective = instance.objective
    constant = s * objective.constant
    linear = s * np.asarray(objective.linear, dtype=np.float64)
    a, b, c = [objective.quadratic.a], [objective.quadratic.b], [s * objective.quadratic.coefficients]
    for part in instance.penalties.values():
        constant += float(part.constant.sum())
        linear = linear + np.bincount(part.columns, part.coefficients, minlength=len(linear))
        a.append(part.quadratic.a)
        b.append(part.quadratic.b)
        c.append(part.quadratic.coefficients)
    return constant, linear, merged_pairs(np.concatenate(a), np.concatenate(b), np.concatenate(c),
                                          instance.num_columns)


def merged_pairs(a: np.ndarray, b: np.ndarray, c: np.ndarray,
                 columns: int) -> tuple[np.ndarray, np.ndarray, np.ndarray]:
    """Quadratic terms with each pair once, sorted by (a, b), those that cancel dropped."""
    keys = a.astype(np.int64) * columns + b.astype(np.int64)
    unique, inverse = np.unique(keys, return_inverse=True)
    sums = np.bincount(inverse.ravel(), c, minlength=len(unique))
    keep = sums != 0
    unique = unique[keep]
    return ((unique // max(columns, 1)).astype(np.int32), (unique % max(columns, 1)).astype(np.int32),
            sums[keep])


@dataclasses.dataclass(frozen=True)
class Rows:
    """Every constraint's rows stacked, in the order of the instance's constraints: the linear
    terms in compressed sparse rows, with each row's lower and upper bound."""

    start: np.ndarray
    columns: np.ndarray
    coefficients: np.ndarray
    lower: np.ndarray
    upper: np.ndarray

    def __len__(self) -> int:
        return len(self.lower)


def stacked_rows(constraints: Mapping[str, Part]) -> Rows:
    starts, columns, coefficients, lower, upper = [np.zeros(1, np.int64)], [], [], [], []
    offset = 0
    for part in constraints.values():
        starts.append(part.row_start[1:].astype(np.int64) + offset)
        offset += len(part.columns)
        columns.append(part.columns)
        coefficients.append(part.coefficients)
        rhs = part.rhs
        lower.append(rhs if part.sense in (">=", "==") else np.full(part.rows, -np.inf))
        upper.append(rhs if part.sense in ("<=", "==") else np.full(part.rows, np.inf))
    return Rows(np.concatenate(starts), np.concatenate(columns or [np.zeros(0, np.int32)]),
                np.concatenate(coefficients or [np.zeros(0)]), np.concatenate(lower or [np.zeros(0)]),
                np.concatenate(upper or [np.zeros(0)]))
