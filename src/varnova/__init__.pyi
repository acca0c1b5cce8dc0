"""Type information of the varnova extension module."""

from collections.abc import Callable, Iterable, Mapping, Sequence
from typing import Any, ClassVar, Literal, TypeAlias, final

from typing_extensions import Self

import numpy as np
import numpy.typing as npt

from varnova.instance import Instance as _Instance

__all__ = [
    "__version__",
    "ModelingError",
    "ProtobufSerializationError",
    "ProtobufDeserializationError",
    "is_linear",
    "is_quadratic",
    "is_higher_order",
    "is_dynamic_degree",
    "extract_nodes",
    "extract_variables",
    "is_same",
    "abs",
    "ceil",
    "floor",
    "log2",
    "log10",
    "ln",
    "min",
    "max",
    "sum",
    "prod",
    "to_protobuf",
    "from_protobuf",
    "replace",
    "concatenate",
    "DataType",
    "NumberLit",
    "Placeholder",
    "Range",
    "Element",
    "Subscript",
    "ArrayLength",
    "DummyIndexedVar",
    "BinaryVar",
    "IntegerVar",
    "ContinuousVar",
    "SemiIntegerVar",
    "SemiContinuousVar",
    "AbsOp",
    "CeilOp",
    "FloorOp",
    "Log2Op",
    "Log10Op",
    "LnOp",
    "AddOp",
    "MulOp",
    "ModOp",
    "MinOp",
    "MaxOp",
    "PowOp",
    "SumOp",
    "ProdOp",
    "AndOp",
    "OrOp",
    "XorOp",
    "EqualOp",
    "NotEqualOp",
    "LessThanOp",
    "LessThanEqualOp",
    "GreaterThanOp",
    "GreaterThanEqualOp",
    "Problem",
    "ProblemSense",
    "Constraint",
    "ConstraintSense",
    "CustomPenaltyTerm",
    "Evaluation",
    "Record",
    "SolvingTime",
    "SystemTime",
    "MeasuringTime",
    "SampleSet",
]

__version__: str

class ModelingError(Exception): ...
class ProtobufSerializationError(Exception): ...
class ProtobufDeserializationError(Exception): ...

# What the module builds and accepts.
_Number: TypeAlias = int | float | np.integer[Any] | np.floating[Any]
_DecisionVar: TypeAlias = BinaryVar | IntegerVar | ContinuousVar | SemiIntegerVar | SemiContinuousVar
_Expression: TypeAlias = (
    NumberLit
    | Placeholder
    | Element
    | Subscript
    | ArrayLength
    | _DecisionVar
    | AbsOp
    | CeilOp
    | FloorOp
    | Log2Op
    | Log10Op
    | LnOp
    | AddOp
    | MulOp
    | ModOp
    | MinOp
    | MaxOp
    | PowOp
    | SumOp
    | ProdOp
)
_ExpressionLike: TypeAlias = _Expression | _Number
_Comparison: TypeAlias = (
    EqualOp | NotEqualOp | LessThanOp | LessThanEqualOp | GreaterThanOp | GreaterThanEqualOp
)
_Condition: TypeAlias = _Comparison | AndOp | OrOp | XorOp
_Array: TypeAlias = Placeholder | Element | Subscript | _DecisionVar
_SubscriptKey: TypeAlias = _ExpressionLike | slice | tuple[_ExpressionLike | slice, ...]
_SetLike: TypeAlias = (
    Placeholder | Element | Subscript | _ExpressionLike | tuple[_ExpressionLike, _ExpressionLike]
)
_IndexItem: TypeAlias = Element | tuple[Element, _Condition]
_Index: TypeAlias = _IndexItem | Sequence[_IndexItem]
_ForallItem: TypeAlias = Element | tuple[Element, _Condition | None]
_ModelObject: TypeAlias = _Expression | _Condition | Constraint | CustomPenaltyTerm | Problem
_SerializableObject: TypeAlias = _Expression | _Condition | Constraint | CustomPenaltyTerm | Problem
_Bound: TypeAlias = _ExpressionLike

def is_linear(expr: _ExpressionLike) -> bool: ...
def is_quadratic(expr: _ExpressionLike) -> bool: ...
def is_higher_order(expr: _ExpressionLike) -> bool: ...
def is_dynamic_degree(expr: _ExpressionLike) -> bool: ...
def extract_nodes(obj: _ModelObject, class_or_tuple: type | tuple[type, ...]) -> list[Any]: ...
def extract_variables(obj: _ModelObject) -> list[_DecisionVar]: ...
def is_same(src: object, dst: object) -> bool: ...
def abs(operand: _ExpressionLike) -> _Expression: ...
def ceil(operand: _ExpressionLike) -> _Expression: ...
def floor(operand: _ExpressionLike) -> _Expression: ...
def log2(operand: _ExpressionLike) -> _Expression: ...
def log10(operand: _ExpressionLike) -> _Expression: ...
def ln(operand: _ExpressionLike) -> _Expression: ...
def min(*operands: _ExpressionLike) -> _Expression: ...
def max(*operands: _ExpressionLike) -> _Expression: ...
def sum(index: _Index, operand: _ExpressionLike) -> SumOp: ...
def prod(index: _Index, operand: _ExpressionLike) -> ProdOp: ...
def to_protobuf(obj: _SerializableObject) -> bytes: ...
def from_protobuf(buf: bytes) -> _SerializableObject: ...
def replace(expr: _ExpressionLike, replacer: Callable[[Any], Any]) -> _Expression: ...
def concatenate(sample_sets: Iterable[SampleSet]) -> SampleSet: ...

class _Enumeration:
    def __int__(self) -> int: ...
    def __lt__(self, value: Any, /) -> bool: ...
    def __le__(self, value: Any, /) -> bool: ...
    def __gt__(self, value: Any, /) -> bool: ...
    def __ge__(self, value: Any, /) -> bool: ...

@final
class DataType(_Enumeration):
    INTEGER: ClassVar[DataType]
    FLOAT: ClassVar[DataType]
    def __hash__(self) -> int: ...

# Copies of model objects hold copies of their values; pickles keep them exactly.
class _Copyable:
    def __copy__(self) -> Self: ...
    def __deepcopy__(self, memo: Any) -> Self: ...

# The operators every expression has. Comparisons build conditions, so expressions are
# unhashable and `==` is not equality (that is `is_same`).
class _ExpressionBase(_Copyable):
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __add__(self, other: _ExpressionLike) -> _Expression: ...
    def __radd__(self, other: _ExpressionLike) -> _Expression: ...
    def __sub__(self, other: _ExpressionLike) -> _Expression: ...
    def __rsub__(self, other: _ExpressionLike) -> _Expression: ...
    def __mul__(self, other: _ExpressionLike) -> _Expression: ...
    def __rmul__(self, other: _ExpressionLike) -> _Expression: ...
    def __pow__(self, exponent: _ExpressionLike, modulo: None = None) -> _Expression: ...
    def __rpow__(self, base: _ExpressionLike, modulo: None = None) -> _Expression: ...
    def __neg__(self) -> _Expression: ...
    def __eq__(self, value: _ExpressionLike, /) -> EqualOp: ...  # type: ignore[override]
    def __ne__(self, value: _ExpressionLike, /) -> NotEqualOp: ...  # type: ignore[override]
    def __lt__(self, value: _ExpressionLike, /) -> LessThanOp: ...  # type: ignore[misc]
    def __le__(self, value: _ExpressionLike, /) -> LessThanEqualOp: ...  # type: ignore[misc]
    def __gt__(self, value: _ExpressionLike, /) -> GreaterThanOp: ...  # type: ignore[misc]
    def __ge__(self, value: _ExpressionLike, /) -> GreaterThanEqualOp: ...  # type: ignore[misc]
    def _repr_latex_(self) -> str: ...

# Division and modulo: refused on decision variables, so not among their operators.
class _Arithmetic(_ExpressionBase):
    def __truediv__(self, other: _ExpressionLike) -> _Expression: ...
    def __rtruediv__(self, other: _ExpressionLike) -> _Expression: ...
    def __mod__(self, other: _ExpressionLike) -> _Expression: ...
    def __rmod__(self, other: _ExpressionLike) -> _Expression: ...

class _Latex:
    def set_latex(self, latex: str | None = None) -> None: ...

class _Shaped:
    @property
    def ndim(self) -> int: ...
    @property
    def shape(self) -> tuple[_Expression, ...]: ...

class _Subscriptable:
    def __getitem__(self, key: _SubscriptKey, /) -> Subscript: ...
    def len_at(
        self, axis: int, *, latex: str | None = None, description: str | None = None
    ) -> ArrayLength: ...

@final
class NumberLit(_Arithmetic):
    def __new__(cls, value: _Number) -> Self: ...
    @property
    def value(self) -> int | float: ...
    @property
    def dtype(self) -> DataType: ...

@final
class Placeholder(_Arithmetic, _Latex, _Shaped, _Subscriptable):
    def __new__(
        cls,
        name: str,
        *,
        ndim: int = 0,
        latex: str | None = None,
        description: str | None = None,
    ) -> Self: ...
    @property
    def name(self) -> str: ...
    @property
    def description(self) -> str | None: ...

@final
class Range(_Copyable):
    @property
    def start(self) -> _Expression: ...
    @property
    def end(self) -> _Expression: ...

@final
class Element(_Arithmetic, _Latex, _Shaped, _Subscriptable):
    def __new__(
        cls,
        name: str,
        belong_to: _SetLike,
        *,
        latex: str | None = None,
        description: str | None = None,
    ) -> Self: ...
    @property
    def name(self) -> str: ...
    @property
    def belong_to(self) -> Range | Placeholder | Element | Subscript: ...
    @property
    def description(self) -> str | None: ...

@final
class Subscript(_Arithmetic, _Shaped, _Subscriptable):
    @property
    def variable(self) -> Placeholder | Element | Subscript | _DecisionVar: ...
    @property
    def subscripts(self) -> list[_Expression]: ...

@final
class ArrayLength(_Arithmetic, _Latex):
    def __new__(
        cls,
        array: _Array,
        axis: int,
        *,
        latex: str | None = None,
        description: str | None = None,
    ) -> Self: ...
    @property
    def array(self) -> _Array: ...
    @property
    def axis(self) -> int: ...
    @property
    def description(self) -> str | None: ...

@final
class DummyIndexedVar(_Copyable):
    def sum(self) -> SumOp: ...
    def prod(self) -> ProdOp: ...

class _DecisionVarBase(_ExpressionBase, _Latex, _Shaped):
    def __getitem__(self, key: _SubscriptKey, /) -> Subscript: ...
    @property
    def name(self) -> str: ...
    @property
    def description(self) -> str | None: ...

@final
class BinaryVar(_DecisionVarBase):
    def __new__(
        cls,
        name: str,
        *,
        shape: Sequence[_ExpressionLike] | None = None,
        latex: str | None = None,
        description: str | None = None,
    ) -> Self: ...

class _BoundedVar(_DecisionVarBase):
    def __new__(
        cls,
        name: str,
        *,
        shape: Sequence[_ExpressionLike] | None = None,
        lower_bound: _Bound,
        upper_bound: _Bound,
        latex: str | None = None,
        description: str | None = None,
    ) -> Self: ...
    @property
    def lower_bound(self) -> _Expression: ...
    @property
    def upper_bound(self) -> _Expression: ...

@final
class IntegerVar(_BoundedVar): ...

@final
class ContinuousVar(_BoundedVar): ...

@final
class SemiIntegerVar(_BoundedVar): ...

@final
class SemiContinuousVar(_BoundedVar): ...

class _UnaryOp(_Arithmetic, _Latex):
    @property
    def operand(self) -> _Expression: ...

@final
class AbsOp(_UnaryOp): ...

@final
class CeilOp(_UnaryOp): ...

@final
class FloorOp(_UnaryOp): ...

@final
class Log2Op(_UnaryOp): ...

@final
class Log10Op(_UnaryOp): ...

@final
class LnOp(_UnaryOp): ...

class _CommutativeOp(_Arithmetic, _Latex):
    @property
    def terms(self) -> list[_Expression]: ...

@final
class AddOp(_CommutativeOp): ...

@final
class MulOp(_CommutativeOp): ...

@final
class MinOp(_CommutativeOp): ...

@final
class MaxOp(_CommutativeOp): ...

@final
class ModOp(_Arithmetic, _Latex):
    @property
    def left(self) -> _Expression: ...
    @property
    def right(self) -> _Expression: ...

@final
class PowOp(_Arithmetic, _Latex):
    @property
    def base(self) -> _Expression: ...
    @property
    def exponent(self) -> _Expression: ...

class _ReductionOp(_Arithmetic, _Latex):
    @property
    def index(self) -> Element: ...
    @property
    def condition(self) -> _Condition | None: ...
    @property
    def operand(self) -> _Expression: ...

@final
class SumOp(_ReductionOp): ...

@final
class ProdOp(_ReductionOp): ...

# Conditions combine with `&`, `|` and `^`; they have no truth value (bool() raises).
class _ConditionBase(_Latex, _Copyable):
    def __bool__(self) -> bool: ...
    def __and__(self, value: _Condition, /) -> AndOp: ...
    def __rand__(self, value: _Condition, /) -> AndOp: ...
    def __or__(self, value: _Condition, /) -> OrOp: ...
    def __ror__(self, value: _Condition, /) -> OrOp: ...
    def __xor__(self, value: _Condition, /) -> XorOp: ...
    def __rxor__(self, value: _Condition, /) -> XorOp: ...
    def _repr_latex_(self) -> str: ...

class _LogicalOp(_ConditionBase):
    @property
    def terms(self) -> list[_Condition]: ...

@final
class AndOp(_LogicalOp): ...

@final
class OrOp(_LogicalOp): ...

@final
class XorOp(_LogicalOp): ...

class _ComparisonOp(_ConditionBase):
    @property
    def left(self) -> _Expression: ...
    @property
    def right(self) -> _Expression: ...

@final
class EqualOp(_ComparisonOp): ...

@final
class NotEqualOp(_ComparisonOp): ...

@final
class LessThanOp(_ComparisonOp): ...

@final
class LessThanEqualOp(_ComparisonOp): ...

@final
class GreaterThanOp(_ComparisonOp): ...

@final
class GreaterThanEqualOp(_ComparisonOp): ...

@final
class Problem(_Copyable):
    def __new__(cls, name: str, *, sense: ProblemSense = ...) -> Self: ...
    def __iadd__(self, value: _ExpressionLike | Constraint | CustomPenaltyTerm, /) -> Problem: ...
    def _repr_latex_(self) -> str: ...
    @property
    def name(self) -> str: ...
    @property
    def sense(self) -> ProblemSense: ...
    @sense.setter
    def sense(self, value: ProblemSense) -> None: ...
    @property
    def objective(self) -> _Expression: ...
    @property
    def constraints(self) -> dict[str, Constraint]: ...
    @property
    def custom_penalty_terms(self) -> dict[str, CustomPenaltyTerm]: ...
    def placeholders(self) -> dict[str, dict[str, Any]]: ...
    def check_instance_data(self, data: Mapping[str, _InstanceValue]) -> None: ...
    def instantiate(self, data: Mapping[str, _InstanceValue]) -> _Instance: ...
    def evaluate(
        self, data: Mapping[str, _InstanceValue], solutions: Record | Mapping[str, npt.ArrayLike]
    ) -> Evaluation: ...
    def solve(
        self,
        data: Mapping[str, _InstanceValue],
        *,
        solver: Literal["highs", "scip", "exact", "anneal"] = ...,
        time_limit: float | None = ...,
        mip_gap: float | None = ...,
        threads: int | None = ...,
        seed: int | None = ...,
        verbose: bool = ...,
        initial: Mapping[str, npt.ArrayLike] | None = ...,
        options: Mapping[str, Any] | None = ...,
    ) -> SampleSet: ...

# A placeholder's data: a number, an array, or nested lists whose rows may differ in length.
_InstanceValue: TypeAlias = float | npt.ArrayLike | Sequence[Any]

@final
class ProblemSense(_Enumeration):
    MINIMIZE: ClassVar[ProblemSense]
    MAXIMIZE: ClassVar[ProblemSense]
    __hash__: ClassVar[None]  # type: ignore[assignment]

@final
class Constraint(_Copyable):
    def __new__(
        cls, name: str, expression: _Comparison, *, forall: Sequence[_ForallItem] | None = None
    ) -> Self: ...
    def is_equality(self) -> bool: ...
    def is_inequality(self) -> bool: ...
    def _repr_latex_(self) -> str: ...
    @property
    def name(self) -> str: ...
    @property
    def sense(self) -> ConstraintSense: ...
    @property
    def left(self) -> _Expression: ...
    @property
    def right(self) -> _Expression: ...
    @property
    def forall(self) -> list[tuple[Element, _Condition | None]]: ...
    @property
    def expression(self) -> _Comparison: ...

@final
class ConstraintSense(_Enumeration):
    EQUAL: ClassVar[ConstraintSense]
    LESS_THAN_EQUAL: ClassVar[ConstraintSense]
    GREATER_THAN_EQUAL: ClassVar[ConstraintSense]
    __hash__: ClassVar[None]  # type: ignore[assignment]

@final
class CustomPenaltyTerm(_Copyable):
    def __new__(
        cls, name: str, expression: _ExpressionLike, *, forall: Sequence[_ForallItem] | None = None
    ) -> Self: ...
    def _repr_latex_(self) -> str: ...
    @property
    def name(self) -> str: ...
    @property
    def expression(self) -> _Expression: ...
    @property
    def forall(self) -> list[tuple[Element, _Condition | None]]: ...

_FloatArray: TypeAlias = npt.NDArray[np.float64]
_SparseSolution: TypeAlias = tuple[tuple[list[int], ...], list[float], tuple[int, ...]]

# The result containers compare by value and are unhashable.
class _Result:
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...
    def __lt__(self, value: object, /) -> bool: ...
    def __le__(self, value: object, /) -> bool: ...
    def __gt__(self, value: object, /) -> bool: ...
    def __ge__(self, value: object, /) -> bool: ...
    def to_dict(self) -> dict[str, Any]: ...
    def to_json(self) -> str: ...

@final
class Evaluation(_Result):
    energy: _FloatArray
    objective: _FloatArray
    constraint_violations: dict[str, _FloatArray]
    constraint_forall: dict[str, npt.NDArray[np.int64]]
    constraint_values: list[dict[str, _FloatArray]]
    penalty: dict[str, _FloatArray]
    def __new__(
        cls,
        energy: Sequence[float] | _FloatArray | None = None,
        objective: Sequence[float] | _FloatArray | None = None,
        constraint_violations: Mapping[str, Sequence[float] | _FloatArray] | None = None,
        constraint_forall: Mapping[str, Any] | None = None,
        constraint_values: Sequence[Mapping[str, Sequence[float] | _FloatArray]] | None = None,
        penalty: Mapping[str, Sequence[float] | _FloatArray] | None = None,
    ) -> Self: ...
    @property
    def constraint_expr_values(self) -> list[dict[str, _FloatArray]]: ...
    @staticmethod
    def from_dict(dict: Mapping[str, Any]) -> Evaluation: ...
    @staticmethod
    def from_json(json: str) -> Evaluation: ...
    def to_pandas(self) -> Any: ...

@final
class Record(_Result):
    solution: dict[str, list[Any]]
    num_occurrences: list[int]
    def __new__(
        cls, solution: Mapping[str, Sequence[Any]], num_occurrences: Sequence[int]
    ) -> Self: ...
    @staticmethod
    def from_dict(dict: Mapping[str, Any]) -> Record: ...
    @staticmethod
    def from_json(json: str) -> Record: ...
    def is_dense(self) -> bool: ...
    def is_sparse(self) -> bool: ...
    def to_dense(self) -> Record: ...
    def to_sparse(self) -> Record: ...
    def to_pandas(self) -> Any: ...

@final
class SolvingTime(_Result):
    preprocess: float | None
    solve: float | None
    postprocess: float | None
    def __new__(
        cls,
        preprocess: float | None = None,
        solve: float | None = None,
        postprocess: float | None = None,
    ) -> Self: ...
    @staticmethod
    def from_dict(dict: Mapping[str, Any]) -> SolvingTime: ...
    @staticmethod
    def from_json(json: str) -> SolvingTime: ...

@final
class SystemTime(_Result):
    post_problem_and_instance_data: float | None
    request_queue: float | None
    fetch_problem_and_instance_data: float | None
    fetch_result: float | None
    deserialize_solution: float | None
    def __new__(
        cls,
        post_problem_and_instance_data: float | None = None,
        request_queue: float | None = None,
        fetch_problem_and_instance_data: float | None = None,
        fetch_result: float | None = None,
        deserialize_solution: float | None = None,
    ) -> Self: ...
    @staticmethod
    def from_dict(dict: Mapping[str, Any]) -> SystemTime: ...
    @staticmethod
    def from_json(json: str) -> SystemTime: ...

@final
class MeasuringTime(_Result):
    solve: SolvingTime
    system: SystemTime
    total: float | None
    def __new__(
        cls,
        solve: SolvingTime | None = None,
        system: SystemTime | None = None,
        total: float | None = None,
    ) -> Self: ...
    @staticmethod
    def from_dict(dict: Mapping[str, Any]) -> MeasuringTime: ...
    @staticmethod
    def from_json(json: str) -> MeasuringTime: ...

@final
class SampleSet(_Result):
    record: Record
    evaluation: Evaluation
    measuring_time: MeasuringTime
    metadata: dict[str, Any]
    def __len__(self) -> int: ...
    def __new__(
        cls,
        record: Record,
        evaluation: Evaluation,
        measuring_time: MeasuringTime,
        metadata: dict[str, Any] | None = None,
    ) -> Self: ...
    @staticmethod
    def from_dict(dict: Mapping[str, Any]) -> SampleSet: ...
    @staticmethod
    def from_json(json: str) -> SampleSet: ...
    def to_pandas(self) -> Any: ...
    def to_dense(self) -> SampleSet: ...
    def feasible(self, rtol: float = 1e-05, atol: float = 1e-08) -> SampleSet: ...
    def infeasible(self, rtol: float = 1e-05, atol: float = 1e-08) -> SampleSet: ...
    def lowest(self, rtol: float = 1e-05, atol: float = 1e-08) -> SampleSet: ...
    def best(
        self,
        rtol: float = 1e-05,
        atol: float = 1e-08,
        *,
        sense: ProblemSense | Literal["minimize", "maximize"] | None = None,
    ) -> SampleSet: ...
    def values(self, variable: _DecisionVar | str) -> _FloatArray: ...
    def values_table(self, *variables: _DecisionVar | str) -> Any: ...
    def violation_summary(self, rtol: float = 1e-05, atol: float = 1e-08) -> Any: ...
    def is_dense(self) -> bool: ...
    def is_sparse(self) -> bool: ...
    def get_backend_calculation_time(self) -> dict[str, float]: ...
