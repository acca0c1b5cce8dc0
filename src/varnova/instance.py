"""Instances: a problem expanded with its data into the arrays a solver takes.

``problem.instantiate(data)`` returns an :class:`Instance`. Every entry of every decision
variable is a *column*; the objective, each constraint and each penalty term are polynomials in
the columns, one *row* per index tuple of their forall list, held in flat NumPy arrays that the
core built without a Python object per term. The arrays are read-only views of the core's memory.

A polynomial is laid out by degree:

- linear terms: the objective's as one cost per column (``linear``); a part's row by row, in
  compressed sparse rows (``row_start``, ``columns``, ``coefficients``: row ``r``'s terms are
  positions ``row_start[r]`` to ``row_start[r + 1] - 1``), each column once per row;
- quadratic terms: ``QuadraticTerms`` (``a``, ``b``, ``coefficients``), column ``a <= b``, each
  pair once per row, with the row of each in ``quadratic_rows`` for a part;
- terms of degree three and more: ``Monomials`` (``start``, ``factors``, ``coefficients``:
  monomial ``k`` is ``coefficients[k]`` times the product of ``factors[start[k]:start[k + 1]]``);
- nonlinear terms: monomials with a *function node* among their factors. Functions of decision
  variables (``abs``, ``floor``, ``ln``, a fractional power, ...) are kept as they are: a factor
  ``f < 0`` is node ``-1 - f`` of ``instance.nodes``, which applies its function to arguments
  that are themselves polynomials in columns and earlier nodes. A solver takes them or refuses
  them by name (``FUNCTIONS``).

A constraint's row value is ``constant[r]`` plus its terms, which is its left side minus its
right side; the row holds when that value compares with 0 as ``sense`` says, so its right-hand
side is ``rhs = -constant``.
"""

from __future__ import annotations

import dataclasses
from typing import Any

import numpy as np

from varnova import _core  # type: ignore[attr-defined]  # the compiled core has no stub

__all__ = ["Instance", "Variable", "Part", "Objective", "QuadraticTerms", "Monomials",
           "FunctionNodes", "KINDS", "FUNCTIONS"]

# The kinds of decision variables, as ``Instance.column_kinds`` numbers them.
KINDS = ("BinaryVar", "IntegerVar", "ContinuousVar", "SemiIntegerVar", "SemiContinuousVar")
# The functions of function nodes, as ``FunctionNodes.function`` numbers them; "product" is a
# product of polynomials too large to expand.
FUNCTIONS = ("abs", "ceil", "floor", "ln", "log10", "log2", "pow", "mod", "min", "max", "product")


@dataclasses.dataclass(frozen=True)
class Variable:
    """A decision variable's columns: its entries, row-major, from ``first_column`` on."""

    name: str
    kind: str
    shape: tuple[int, ...]
    first_column: int

    @property
    def size(self) -> int:
        """The number of entries (and columns)."""
        return int(np.prod(self.shape, dtype=np.int64))

    @property
    def columns(self) -> np.ndarray:
        """The column of each entry, an int64 array of the variable's shape."""
        return (self.first_column + np.arange(self.size, dtype=np.int64)).reshape(self.shape)


@dataclasses.dataclass(frozen=True)
class QuadraticTerms:
    """Terms ``coefficients[t] * x[a[t]] * x[b[t]]``, ``a[t] <= b[t]``."""

    a: np.ndarray
    b: np.ndarray
    coefficients: np.ndarray

    def __len__(self) -> int:
        return len(self.coefficients)


@dataclasses.dataclass(frozen=True)
class Monomials:
    """Monomial ``k`` is ``coefficients[k]`` times the product of its factors,
    ``factors[start[k]:start[k + 1]]`` (columns, or function nodes as ``-1 - node``)."""

    start: np.ndarray
    factors: np.ndarray
    coefficients: np.ndarray

    def __len__(self) -> int:
        return len(self.coefficients)

    def factors_of(self, k: int) -> np.ndarray:
        """The factors of monomial ``k``."""
        return self.factors[self.start[k]:self.start[k + 1]]


@dataclasses.dataclass(frozen=True)
class FunctionNodes:
    """The functions of decision variables that parts apply beyond polynomials.

    Node ``n`` applies ``FUNCTIONS[function[n]]`` to its arguments
    ``first_argument[n]`` to ``first_argument[n + 1] - 1``; argument ``a`` is the polynomial
    ``argument_constant[a]`` plus monomials ``first_term[a]`` to ``first_term[a + 1] - 1`` of
    ``terms``, whose factors are columns and earlier nodes.
    """

    function: np.ndarray
    first_argument: np.ndarray
    argument_constant: np.ndarray
    first_term: np.ndarray
    terms: Monomials

    def __len__(self) -> int:
        return len(self.function)


@dataclasses.dataclass(frozen=True)
class Objective:
    """The objective: ``constant``, a cost per column, and its terms of higher degree."""

    constant: float
    linear: np.ndarray
    quadratic: QuadraticTerms
    higher: Monomials
    nonlinear: Monomials


@dataclasses.dataclass(frozen=True)
class Part:
    """A constraint or a penalty term: one row per index tuple of its forall list.

    ``forall[r]`` holds row ``r``'s index tuple (each element's value, or its position in its set
    when the value is not a whole number), ``elements`` names its columns. A constraint's row
    holds when its value compares with 0 as ``sense`` ("<=", ">=" or "==") says; a penalty
    term's sense means nothing.
    """

    name: str
    sense: str
    rows: int
    elements: tuple[str, ...]
    forall: np.ndarray
    constant: np.ndarray
    row_start: np.ndarray
    columns: np.ndarray
    coefficients: np.ndarray
    quadratic_rows: np.ndarray
    quadratic: QuadraticTerms
    higher_rows: np.ndarray
    higher: Monomials
    nonlinear_rows: np.ndarray
    nonlinear: Monomials

    @property
    def rhs(self) -> np.ndarray:
        """Each row's right-hand side: the row holds when its terms compare with it by sense."""
        return -self.constant

    def matrix(self, num_columns: int) -> Any:
        """The linear terms as a ``scipy.sparse.csr_array`` of shape (rows, num_columns)."""
        import scipy.sparse  # type: ignore[import-untyped]

        return scipy.sparse.csr_array((self.coefficients, self.columns, self.row_start),
                                      shape=(self.rows, num_columns))


def _quadratic(arrays: tuple[np.ndarray, np.ndarray, np.ndarray]) -> QuadraticTerms:
    return QuadraticTerms(*arrays)


def _monomials(arrays: tuple[np.ndarray, np.ndarray, np.ndarray]) -> Monomials:
    return Monomials(*arrays)


def _part(arrays: dict[str, Any]) -> Part:
    rows, elements = arrays["rows"], tuple(arrays["elements"])
    return Part(
        name=arrays["name"], sense=arrays["sense"], rows=rows, elements=elements,
        forall=arrays["forall"].reshape(rows, len(elements)), constant=arrays["constant"],
        row_start=arrays["row_start"], columns=arrays["columns"],
        coefficients=arrays["coefficients"], quadratic_rows=arrays["quadratic_rows"],
        quadratic=_quadratic(arrays["quadratic"]), higher_rows=arrays["higher_rows"],
        higher=_monomials(arrays["higher"]), nonlinear_rows=arrays["nonlinear_rows"],
        nonlinear=_monomials(arrays["nonlinear"]))


def _range_text(values: np.ndarray) -> str:
    """[least, greatest] of the non-zero magnitudes, as solvers' model statistics show them."""
    magnitudes = np.abs(values[np.isfinite(values)])
    magnitudes = magnitudes[magnitudes != 0]
    if magnitudes.size == 0:
        return "[]"
    return f"[{magnitudes.min():.3g}, {magnitudes.max():.3g}]"


class Instance:
    """A problem expanded with its instance data: see the module's documentation.

    Made by ``Problem.instantiate(data)``; pickles and copies (its arrays are immutable, so a
    copy shares them).

    Attributes:
        sense: "minimize" or "maximize".
        variables: Each decision variable's columns, by name (in name order).
        lower, upper: Each column's bounds (0 and 1 for binary variables).
        objective: The objective.
        constraints: Each constraint, by name.
        penalties: Each custom penalty term, by name.
        nodes: The function nodes of the nonlinear terms.
    """

    __slots__ = ("_core", "sense", "variables", "lower", "upper", "objective", "constraints",
                 "penalties", "nodes")
    _core: Any
    sense: str
    variables: dict[str, Variable]
    lower: np.ndarray
    upper: np.ndarray
    objective: Objective
    constraints: dict[str, Part]
    penalties: dict[str, Part]
    nodes: FunctionNodes

    @classmethod
    def _from_core(cls, core: Any) -> Instance:
        self = cls.__new__(cls)
        arrays = core.arrays()
        self._core = core
        self.sense = arrays["sense"]
        self.variables = {name: Variable(name, kind, tuple(shape), first)
                          for name, kind, shape, first in arrays["variables"]}
        self.lower, self.upper = arrays["lower"], arrays["upper"]
        objective = arrays["objective"]
        self.objective = Objective(
            constant=objective["constant"], linear=objective["linear"],
            quadratic=_quadratic(objective["quadratic"]), higher=_monomials(objective["higher"]),
            nonlinear=_monomials(objective["nonlinear"]))
        self.constraints = {part["name"]: _part(part) for part in arrays["constraints"]}
        self.penalties = {part["name"]: _part(part) for part in arrays["penalties"]}
        nodes = arrays["nodes"]
        self.nodes = FunctionNodes(nodes["function"], nodes["first_argument"],
                                   nodes["argument_constant"], nodes["first_term"],
                                   _monomials(nodes["terms"]))
        return self

    def __reduce__(self) -> tuple[Any, ...]:
        return _from_arrays, (self._core.arrays(),)

    def __copy__(self) -> Instance:
        return self

    def __deepcopy__(self, memo: dict[int, Any]) -> Instance:
        return self

    @property
    def num_columns(self) -> int:
        """The number of columns: every entry of every decision variable."""
        return len(self.lower)

    @property
    def column_kinds(self) -> np.ndarray:
        """Each column's kind, a uint8 array of positions in ``KINDS``."""
        kinds = np.empty(self.num_columns, dtype=np.uint8)
        for variable in self.variables.values():
            kinds[variable.first_column:variable.first_column + variable.size] = \
                KINDS.index(variable.kind)
        return kinds

    def column(self, variable: Any, index: Any = ()) -> int:
        """The column of an entry: ``instance.column(x, (1, 2))`` or ``column("x", (1, 2))``.

        Raises:
            KeyError: the instance has no such variable.
            IndexError: the index is outside the variable's shape.
        """
        found = self._variable(variable)
        index = index if isinstance(index, tuple) else (index,)
        if len(index) != len(found.shape) or not all(
                0 <= int(i) < n for i, n in zip(index, found.shape)):
            raise IndexError(f"{found.name}{list(index)} is outside its shape {found.shape}")
        flat = int(np.ravel_multi_index(tuple(int(i) for i in index), found.shape)) \
            if found.shape else 0
        return found.first_column + flat

    def entry(self, column: int) -> tuple[str, tuple[int, ...]]:
        """The variable name and index of a column: the inverse of ``column``."""
        column = int(column)
        for variable in self.variables.values():
            if variable.first_column <= column < variable.first_column + variable.size:
                flat = column - variable.first_column
                index = np.unravel_index(flat, variable.shape) if variable.shape else ()
                return variable.name, tuple(int(i) for i in index)
        raise IndexError(f"the instance has no column {column}")

    def entry_text(self, column: int) -> str:
        """How messages write a column: ``x[1, 2]``."""
        name, index = self.entry(column)
        return f"{name}[{', '.join(map(str, index))}]" if index else name

    def monomial_text(self, factors: Any) -> str:
        """How messages write a monomial's factors: ``x[0] * abs(...)``."""
        return " * ".join(self.entry_text(f) if f >= 0 else f"{FUNCTIONS[self.nodes.function[-1 - f]]}(...)"
                          for f in factors) or "1"

    def evaluate(self, solutions: Any) -> Any:
        """Evaluates solutions on the instance, as ``Problem.evaluate`` does with its data.

        Args:
            solutions: A Record, dense or sparse, or a dict of decision variable name -> array
                whose first axis runs over the samples and whose other axes are the variable's.

        Returns:
            An Evaluation with every field filled, one entry per sample.

        Raises:
            ValueError: a solution misses a variable, has another shape or names an unknown one.
            TypeError: solutions is neither a Record nor a dict.
        """
        return self._core.evaluate(solutions)

    def solve(self, solver: str = "highs", **options: Any) -> Any:
        """Solves the instance: as ``Problem.solve``, with the same solvers and options."""
        from varnova import solvers

        return solvers.solve(self, solver, **options)

    def write(self, path: Any) -> None:
        """Writes the instance in a standard file form chosen by the path's suffix.

        ".mps" and ".lp" are written by HiGHS's own writer, as HiGHS holds the instance (see
        ``varnova.solvers.highs``; what it minimises is the energy of a feasible sample);
        ".bqm" writes the binary quadratic model of ``to_bqm()`` in dimod's file form.

        Raises:
            ValueError: another suffix, or a model the writer cannot take.
        """
        import os

        suffix = os.path.splitext(os.fspath(path))[1].lower()
        if suffix in (".mps", ".lp"):
            from varnova.solvers import highs

            highs.write(self, os.fspath(path))
        elif suffix == ".bqm":
            with open(path, "wb") as file:
                file.write(self.to_bqm().to_file().read())
        else:
            raise ValueError(f"an instance is written to .mps, .lp or .bqm files, not {suffix!r}")

    def to_bqm(self, penalty_weights: dict[str, float] | None = None) -> Any:
        """The instance as a dimod ``BinaryQuadraticModel``, as the annealer samples it.

        Its variables are labelled (name, index) for the entries of binary variables,
        (name, index, k) for bit k of an integer entry, and ("slack", constraint, row, k) for
        the slack bits of an inequality; ``decode`` reads samples of it back.
        ``varnova.solvers.annealing`` tells the encoding and the default penalty weights.
        """
        from varnova.solvers import annealing

        model = annealing.binary_model(self, penalty_weights)
        return model.bqm.relabel_variables(dict(enumerate(model.labels)), inplace=False)

    def to_qubo(self, penalty_weights: dict[str, float] | None = None) -> tuple[dict[Any, float], float]:
        """``to_bqm()`` as a QUBO: (a dict of (label, label) -> bias, the offset)."""
        qubo: tuple[dict[Any, float], float] = self.to_bqm(penalty_weights).to_qubo()
        return qubo

    def decode(self, samples: Any) -> dict[str, np.ndarray]:
        """Samples of ``to_bqm()`` back as each variable's values, by name: an array whose first
        axis runs over the samples and whose other axes are the variable's. The samples are a
        dimod SampleSet, or a list of dicts label -> 0 or 1."""
        rows = list(samples.samples()) if hasattr(samples, "samples") else list(samples)
        values = np.tile(np.ceil(np.asarray(self.lower, np.float64)), (len(rows), 1))
        for r, sample in enumerate(rows):
            for label, bit in sample.items():
                if bit and label[0] in self.variables:
                    weight = 1 if len(label) == 2 else _bit_weight(self, label)
                    values[r, self.column(label[0], label[1])] += weight
        return {name: values[:, v.first_column:v.first_column + v.size].reshape((len(rows),) + v.shape)
                for name, v in self.variables.items()}

    def _variable(self, variable: Any) -> Variable:
        name = variable if isinstance(variable, str) else getattr(variable, "name", variable)
        found: Variable = self.variables[name]
        return found

    def __repr__(self) -> str:
        constraints = len(self.constraints)
        lines = [f"Instance of a problem to {self.sense}: {self.num_columns} columns, "
                 f"{constraints} constraint{'s' * (constraints != 1)} "
                 f"({sum(p.rows for p in self.constraints.values())} rows), "
                 f"{len(self.penalties)} penalty terms, {len(self.nodes)} function nodes"]
        for variable in self.variables.values():
            span = slice(variable.first_column, variable.first_column + variable.size)
            lines.append(f"  variable {variable.name}: {variable.kind} {variable.shape}, "
                         f"bounds [{self.lower[span].min() if variable.size else ''}, "
                         f"{self.upper[span].max() if variable.size else ''}]")
        o = self.objective
        lines.append(f"  objective: {np.count_nonzero(o.linear)} linear, {len(o.quadratic)} "
                     f"quadratic, {len(o.higher)} higher, {len(o.nonlinear)} nonlinear terms; "
                     f"coefficients {_range_text(np.concatenate([o.linear, o.quadratic.coefficients]))}")
        for kind, parts in (("constraint", self.constraints), ("penalty term", self.penalties)):
            for part in parts.values():
                sense = f" {part.sense}" if kind == "constraint" else ""
                lines.append(
                    f"  {kind} {part.name}:{sense} {part.rows} rows, {len(part.columns)} "
                    f"nonzeros, {len(part.quadratic)} quadratic, {len(part.higher)} higher, "
                    f"{len(part.nonlinear)} nonlinear terms; coefficients "
                    f"{_range_text(np.concatenate([part.coefficients, part.quadratic.coefficients]))}"
                    + (f", rhs {_range_text(part.rhs)}" if kind == "constraint" else ""))
        return "\n".join(lines)


def _bit_weight(instance: Instance, label: tuple[Any, ...]) -> int:
    """The weight of bit k of an integer entry, as the annealer's encoding gives it."""
    from varnova.solvers.annealing import _bit_weights

    column = instance.column(label[0], label[1])
    span = int(np.floor(instance.upper[column]) - np.ceil(instance.lower[column]))
    weight: int = _bit_weights(span)[label[2]]
    return weight


def _from_arrays(arrays: dict[str, Any]) -> Instance:
    """The instance of a pickle, its arrays checked as any input is."""
    return Instance._from_core(_core.instance_from_arrays(arrays))
