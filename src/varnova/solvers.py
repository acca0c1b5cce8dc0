"""The Python half of Problem.solve: a problem, expanded by the core with its data into
polynomials in the entries of its decision variables, handed to HiGHS or to dimod's samplers.

The model it receives is a dict:
    sense        "minimize" or "maximize"
    variables    [{"name", "kind" (the class name), "shape", "lower", "upper"}], the bounds
                 one float64 array each, row-major
    objective    [(coefficient, ((variable name, row-major position), ...), text), ...]
    constraints  [(name, "<=" | ">=" | "==", terms)], one per forall instance, the terms those
                 of left - right
    penalties    [(name, terms)], one per forall instance
The solvers come from PyPI as the "solve" extra; each is imported on first use.
"""

import importlib
import math

import numpy as np

EXTRA = 'pip install "varnova[solve]"'
SOLVERS = ("highs", "exact", "anneal")
INTEGRAL = ("BinaryVar", "IntegerVar", "SemiIntegerVar")


def _require(module, package):
    try:
        return importlib.import_module(module)
    except ImportError as error:
        raise ImportError(f"the solver needs the package {package}, which is not installed: "
                          f"{EXTRA}") from error


def _parts(model):
    yield "the objective", model["objective"]
    for name, _, terms in model["constraints"]:
        yield f"constraint {name}", terms
    for name, terms in model["penalties"]:
        yield f"penalty term {name}", terms


def _refuse_degree(model, degree, solver):
    for part, terms in _parts(model):
        for _, entries, text in terms:
            if len(entries) > degree:
                kind = "linear" if degree == 1 else "quadratic"
                raise ValueError(f"{solver} takes {kind} models only: {part} has the term "
                                 f"{text}, of degree {len(entries)}")


def _refuse_kinds(model, kinds, solver):
    for variable in model["variables"]:
        if variable["kind"] not in kinds:
            raise ValueError(f"{solver} takes {' and '.join(kinds)} variables only: "
                             f"{variable['name']} is a {variable['kind']}")


def _entries(model):
    """Every entry of every variable: (name, position), kind, lower, upper."""
    for variable in model["variables"]:
        for position in range(int(np.prod(variable["shape"], dtype=np.int64))):
            yield ((variable["name"], position), variable["kind"],
                   float(variable["lower"][position]), float(variable["upper"][position]))


def _arrays(model, samples):
    """{name: array of (samples, *shape)} from a list of {(name, position): value}."""
    arrays = {}
    for variable in model["variables"]:
        shape = tuple(variable["shape"])
        size = int(np.prod(shape, dtype=np.int64))
        values = np.array([[sample.get((variable["name"], k), 0.0) for k in range(size)]
                           for sample in samples], dtype=np.float64).reshape((len(samples),) + shape)
        if variable["kind"] in INTEGRAL:
            values = np.round(values)  # a MIP solver's integers are whole within a tolerance
        arrays[variable["name"]] = values + 0.0  # no -0.0

    return arrays


def _objective_and_penalties(model):
    """What the solver minimises: the objective (negated to maximise) and every penalty."""
    sign = -1.0 if model["sense"] == "maximize" else 1.0
    terms = [(sign * c, entries, text) for c, entries, text in model["objective"]]
    for _, penalty in model["penalties"]:
        terms += penalty
    return terms


# ---- HiGHS

def _highs(model):
    highspy = _require("highspy", "highspy")
    _refuse_degree(model, 1, "HiGHS")
    integrality = {"BinaryVar": highspy.HighsVarType.kInteger,
                   "IntegerVar": highspy.HighsVarType.kInteger,
                   "ContinuousVar": highspy.HighsVarType.kContinuous,
                   "SemiIntegerVar": highspy.HighsVarType.kSemiInteger,
                   "SemiContinuousVar": highspy.HighsVarType.kSemiContinuous}
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    column = {}
    for key, kind, lower, upper in _entries(model):
        column[key] = len(column)
        h.addVar(lower, upper)
        h.changeColIntegrality(column[key], integrality[kind])
    offset = 0.0
    costs = {}
    for coefficient, entries, _ in _objective_and_penalties(model):
        if entries:
            costs[column[entries[0]]] = costs.get(column[entries[0]], 0.0) + coefficient
        else:
            offset += coefficient
    for col, cost in costs.items():
        h.changeColCost(col, cost)
    h.changeObjectiveOffset(offset)
    for _, sense, terms in model["constraints"]:
        row, constant = {}, 0.0
        for coefficient, entries, _ in terms:
            if entries:
                row[column[entries[0]]] = row.get(column[entries[0]], 0.0) + coefficient
            else:
                constant += coefficient
        lower = -constant if sense in (">=", "==") else -math.inf
        upper = -constant if sense in ("<=", "==") else math.inf
        h.addRow(lower, upper, len(row), np.array(list(row), dtype=np.int32),
                 np.array(list(row.values()), dtype=np.float64))
    h.run()
    status = h.getModelStatus()
    if status != highspy.HighsModelStatus.kOptimal:
        raise ValueError(f"HiGHS found no optimal solution: {h.modelStatusToString(status)}")
    values = h.getSolution().col_value
    return [{key: values[col] for key, col in column.items()}], [1]


# ---- dimod

def _quadratic_model(dimod, model, solver):
    _refuse_degree(model, 2, solver)
    _refuse_kinds(model, ("BinaryVar", "IntegerVar"), solver)
    cqm = dimod.ConstrainedQuadraticModel()
    for key, kind, lower, upper in _entries(model):
        if kind == "BinaryVar":
            cqm.add_variable("BINARY", key)
        else:
            if not (math.isfinite(lower) and math.isfinite(upper)):
                raise ValueError(f"{solver} takes bounded integer variables only: "
                                 f"{key[0]} has an infinite bound")
            cqm.add_variable("INTEGER", key, lower_bound=lower, upper_bound=upper)

    def expression(terms):
        qm = dimod.QuadraticModel()
        for key, kind, lower, upper in _entries(model):
            vartype = "BINARY" if kind == "BinaryVar" else "INTEGER"
            qm.add_variable(vartype, key, lower_bound=max(lower, 0) if vartype == "BINARY"
                            else lower, upper_bound=1 if vartype == "BINARY" else upper)
        for coefficient, entries, _ in terms:
            if not entries:
                qm.offset += coefficient
            elif len(entries) == 1:
                qm.add_linear(entries[0], coefficient)
            elif entries[0] == entries[1] and qm.vartype(entries[0]) is dimod.BINARY:
                qm.add_linear(entries[0], coefficient)  # x * x is x for a binary
            else:
                qm.add_quadratic(entries[0], entries[1], coefficient)
        return qm

    cqm.set_objective(expression(_objective_and_penalties(model)))
    for k, (name, sense, terms) in enumerate(model["constraints"]):
        cqm.add_constraint(expression(terms), sense=sense, rhs=0, label=f"{name}#{k}")
    return cqm


def _exact(model):
    dimod = _require("dimod", "dimod")
    cqm = _quadratic_model(dimod, model, "the exact solver")
    found = dimod.ExactCQMSolver().sample_cqm(cqm)
    # Every assignment is enumerated: the feasible ones are kept, all of them when none is.
    kept = found.filter(lambda datum: datum.is_feasible) or found
    samples = [dict(sample) for sample in kept.samples()]
    return samples, [1] * len(samples)


def _anneal(model, reads=100, seed=0):
    dimod = _require("dimod", "dimod")
    samplers = _require("dwave.samplers", "dwave-samplers")
    cqm = _quadratic_model(dimod, model, "the annealer")
    # A violation must cost more than any gain in the objective: one more than the sum of the
    # objective's coefficients does so for constraints on whole numbers.
    weight = 1.0 + sum(abs(bias) for bias in cqm.objective.linear.values()) + sum(
        abs(bias) for bias in cqm.objective.quadratic.values())
    bqm, invert = dimod.cqm_to_bqm(cqm, lagrange_multiplier=weight)
    found = samplers.SimulatedAnnealingSampler().sample(bqm, num_reads=reads, seed=seed)
    aggregated = found.aggregate()
    samples = [invert(dict(sample)) for sample in aggregated.samples()]
    return samples, [int(n) for n in aggregated.record.num_occurrences]


def solve(vn, problem, data, model, solver):
    if solver not in SOLVERS:
        raise ValueError(f"solver must be one of {', '.join(map(repr, SOLVERS))}, not {solver!r}")
    samples, counts = {"highs": _highs, "exact": _exact, "anneal": _anneal}[solver](model)
    arrays = _arrays(model, samples)
    record = vn.Record({name: list(values) for name, values in arrays.items()}, counts)
    evaluation = problem.evaluate(data, record)
    return vn.SampleSet(record, evaluation, vn.MeasuringTime(),
                        {"solver": solver, "sense": model["sense"]})
