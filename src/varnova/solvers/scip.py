"""SCIP (PySCIPOpt): objectives and constraints of any degree, integer, binary, continuous and
semi-continuous variables, and the functions of decision variables SCIP takes (powers, absolute
values, logarithms, products kept whole); a function it cannot take (floor, ceil, modulo,
minimum, maximum) is refused by name.

The objective, a polynomial or worse, is minimised through a variable bounded by it when it is
not linear, as SCIP takes only linear objectives. A semi-continuous (or semi-integer) column x
is 0 or between its bounds: x <= upper * z and x >= lower * z for a binary z of its own.
Options: ``time_limit`` (``limits/time``), ``mip_gap`` (``limits/gap``), ``seed``
(``randomization/randomseedshift``), ``verbose``, ``initial`` (a partial solution), and
``options``: SCIP's own parameters by name, e.g. ``{"presolving/maxrounds": 0}``.
"""

from __future__ import annotations

import math
from typing import Any

import numpy as np

from varnova.instance import FUNCTIONS, Instance, Monomials
from varnova.solvers._common import Outcome, Settings, minimised, require

NAME = "SCIP"
TAKES = frozenset({"time_limit", "mip_gap", "seed", "initial"})
_TAKEN_FUNCTIONS = frozenset({"abs", "ln", "log10", "log2", "pow", "product"})
_VTYPES = {"BinaryVar": "B", "IntegerVar": "I", "ContinuousVar": "C", "SemiIntegerVar": "I",
           "SemiContinuousVar": "C"}


class _Builder:
    """SCIP expressions of an instance's columns, function nodes and monomials."""

    def __init__(self, scip: Any, instance: Instance) -> None:
        self.ps = require("pyscipopt", "PySCIPOpt")
        self.scip = scip
        self.instance = instance
        self.columns = self._columns()
        self.nodes: list[Any] = []
        nodes = instance.nodes
        for n in range(len(nodes)):
            self.nodes.append(self._node(n))

    def _columns(self) -> list[Any]:
        instance, scip = self.instance, self.scip
        columns = []
        for variable in instance.variables.values():
            semi = variable.kind.startswith("Semi")
            for column in range(variable.first_column, variable.first_column + variable.size):
                lower, upper = instance.lower[column], instance.upper[column]
                x = scip.addVar(name=instance.entry_text(column), vtype=_VTYPES[variable.kind],
                                lb=None if semi or lower == -math.inf else lower,
                                ub=None if upper == math.inf else upper)
                if semi:
                    on = scip.addVar(vtype="B")
                    scip.addCons(x <= upper * on)
                    scip.addCons(x >= lower * on)
                columns.append(x)
        return columns

    def factor(self, f: int) -> Any:
        return self.columns[f] if f >= 0 else self.nodes[-1 - f]

    def monomial(self, m: Monomials, k: int) -> Any:
        term = float(m.coefficients[k])
        for f in m.factors_of(k):
            term = term * self.factor(int(f))
        return term

    def _node(self, n: int) -> Any:
        nodes, ps = self.instance.nodes, self.ps
        name = FUNCTIONS[nodes.function[n]]
        if name not in _TAKEN_FUNCTIONS:
            raise ValueError(f"{NAME} cannot take the function {name} of a decision variable")
        arguments = []
        for a in range(nodes.first_argument[n], nodes.first_argument[n + 1]):
            value = float(nodes.argument_constant[a])
            for k in range(nodes.first_term[a], nodes.first_term[a + 1]):
                value = value + self.monomial(nodes.terms, k)
            arguments.append(value)
        if name == "abs":
            return abs(arguments[0])
        if name == "ln":
            return ps.log(arguments[0])
        if name in ("log10", "log2"):
            return ps.log(arguments[0]) / math.log(10 if name == "log10" else 2)
        if name == "pow":
            base, exponent = arguments
            if isinstance(exponent, float):
                return base**exponent
            return ps.exp(exponent * ps.log(base))
        product = 1.0
        for argument in arguments:
            product = product * argument
        return product

    def rows(self, part: Any) -> list[Any]:
        """Each row's value, an expression: its constant plus its terms."""
        values: list[Any] = [float(c) for c in part.constant]
        columns, coefficients = part.columns, part.coefficients
        for r in range(part.rows):
            span = range(part.row_start[r], part.row_start[r + 1])
            values[r] = values[r] + self.ps.quicksum(
                float(coefficients[k]) * self.columns[columns[k]] for k in span)
        q = part.quadratic
        for t in range(len(q)):
            values[part.quadratic_rows[t]] += float(q.coefficients[t]) * self.columns[q.a[t]] * \
                self.columns[q.b[t]]
        for rows, monomials in ((part.higher_rows, part.higher),
                                (part.nonlinear_rows, part.nonlinear)):
            for k in range(len(monomials)):
                values[rows[k]] += self.monomial(monomials, k)
        return values

    def minimised(self) -> tuple[Any, bool]:
        """What SCIP minimises, the objective with its sign plus every penalty term, and whether
        it is linear."""
        instance, ps = self.instance, self.ps
        constant, cost, (qa, qb, qc) = minimised(instance)
        sign = -1.0 if instance.sense == "maximize" else 1.0
        value = constant + ps.quicksum(float(c) * self.columns[j] for j, c in enumerate(cost) if c)
        value += ps.quicksum(float(c) * self.columns[a] * self.columns[b]
                             for a, b, c in zip(qa, qb, qc))
        objective = instance.objective
        for monomials in (objective.higher, objective.nonlinear):
            for k in range(len(monomials)):
                value += sign * self.monomial(monomials, k)
        linear = not len(qc) and not len(objective.higher) and not len(objective.nonlinear)
        for part in instance.penalties.values():
            for monomials in (part.higher, part.nonlinear):
                linear = linear and not len(monomials)
                for k in range(len(monomials)):
                    value += self.monomial(monomials, k)
        return value, linear


def model(instance: Instance, settings: Settings = Settings()) -> Any:
    """A ``pyscipopt.Model`` holding the whole instance, with the settings applied, not yet
    run; its variables are named as messages name the entries (``x[0, 1]``).

    Raises:
        ValueError: a function SCIP cannot take, or a parameter SCIP does not have.
        ImportError: PySCIPOpt is not installed.
    """
    ps = require("pyscipopt", "PySCIPOpt")
    scip = ps.Model()
    if not settings.verbose:
        scip.hideOutput()
    builder = _Builder(scip, instance)
    objective, linear = builder.minimised()
    if linear:
        scip.setObjective(objective, "minimize")
    else:
        bound = scip.addVar(lb=None, ub=None, name="objective")
        scip.addCons(bound >= objective)
        scip.setObjective(bound, "minimize")
    for name, part in instance.constraints.items():
        for r, value in enumerate(builder.rows(part)):
            relation = {"<=": value <= 0, ">=": value >= 0, "==": value == 0}[part.sense]
            scip.addCons(relation, name=f"{name}[{r}]")
    parameters = {"limits/time": settings.time_limit, "limits/gap": settings.mip_gap,
                  "randomization/randomseedshift": settings.seed}
    for name, value in {**{k: v for k, v in parameters.items() if v is not None},
                        **settings.options}.items():
        try:
            scip.setParam(name, value)
        except (KeyError, LookupError, TypeError, ValueError) as error:
            raise ValueError(f"SCIP has no parameter {name!r} that takes {value!r}") from error
    if settings.initial is not None:
        start = settings.initial_columns(instance)
        solution = scip.createPartialSol()
        for column in np.flatnonzero(~np.isnan(start)):
            scip.setSolVal(solution, builder.columns[column], float(start[column]))
        scip.addSol(solution)
    scip.data = builder.columns
    return scip


def solve(instance: Instance, settings: Settings) -> Outcome:
    scip = model(instance, settings)
    scip.optimize()
    status = scip.getStatus()
    solutions = scip.getNSols()
    if status in ("optimal", "gaplimit"):  # within the gap asked for, as HiGHS's optimum is
        outcome = "optimal"
    elif status == "infeasible":
        outcome = "infeasible"
    elif status == "unbounded":
        outcome = "unbounded"
    elif status == "inforunbd":
        outcome = "unbounded" if solutions else "infeasible"
    else:  # a limit or an interrupt
        outcome = "feasible" if solutions else "no solution"
    found = outcome in ("optimal", "feasible")
    if found:
        best = scip.getBestSol()
        values = np.array([[scip.getSolVal(best, x) for x in scip.data]], dtype=np.float64)
    else:
        values = np.zeros((0, instance.num_columns))
    sign = -1.0 if instance.sense == "maximize" else 1.0
    bound = scip.getDualbound()
    return Outcome(outcome, values, [1] * len(values), scip.version().__str__(),
                   solve_time=scip.getSolvingTime(),
                   bound=sign * bound if found and math.isfinite(bound) else None,
                   gap=scip.getGap() if found else None)
