import inspect
import subprocess
import sys

import pytest

import varnova as vn

# The registered names so far, in their final order: every later name is inserted among them.
REGISTERED = [
    "__version__",
    "ModelingError", "ProtobufSerializationError", "ProtobufDeserializationError",
    "is_linear", "is_quadratic", "is_higher_order", "is_dynamic_degree", "extract_nodes",
    "extract_variables", "is_same",
    "abs", "ceil", "floor", "log2", "log10", "ln", "min", "max", "sum", "prod", "to_protobuf",
    "from_protobuf", "replace",
    "concatenate",
    "DataType", "NumberLit", "Placeholder", "Range", "Element", "Subscript", "ArrayLength",
    "DummyIndexedVar", "BinaryVar", "IntegerVar", "ContinuousVar", "SemiIntegerVar",
    "SemiContinuousVar", "AbsOp", "CeilOp", "FloorOp", "Log2Op", "Log10Op", "LnOp",
    "AddOp", "MulOp", "ModOp", "MinOp", "MaxOp", "PowOp", "SumOp", "ProdOp",
    "AndOp", "OrOp", "XorOp", "EqualOp", "NotEqualOp", "LessThanOp", "LessThanEqualOp",
    "GreaterThanOp", "GreaterThanEqualOp",
    "Problem", "ProblemSense", "Constraint", "ConstraintSense", "CustomPenaltyTerm",
    "Evaluation", "Record", "SolvingTime", "SystemTime", "MeasuringTime", "SampleSet",
]
FUNCTIONS = {"is_linear", "is_quadratic", "is_higher_order", "is_dynamic_degree", "extract_nodes",
             "extract_variables", "is_same", "abs", "ceil", "floor", "log2", "log10", "ln", "min",
             "max", "sum", "prod", "to_protobuf", "from_protobuf", "replace",
             "concatenate"}


def test_version():
    assert vn.__version__ == "1.0.0-rc4"


def test_all_lists_the_registered_names_in_order():
    assert vn.__all__ == REGISTERED
    for name in vn.__all__:
        assert hasattr(vn, name)


@pytest.mark.parametrize("name", ["ModelingError", "ProtobufSerializationError",
                                  "ProtobufDeserializationError"])
def test_exception_types(name):
    error = getattr(vn, name)
    assert error.__bases__ == (Exception,)
    assert error.__name__ == name
    assert error.__module__ == "varnova"
    assert error.__doc__ is None


def test_exception_types_are_unrelated():
    assert not issubclass(vn.ProtobufSerializationError, vn.ModelingError)
    assert not issubclass(vn.ModelingError, vn.ProtobufDeserializationError)


@pytest.mark.parametrize("name", [n for n in REGISTERED[4:] if n not in FUNCTIONS])
def test_classes_have_bare_names_and_derive_from_object(name):
    cls = getattr(vn, name)
    assert cls.__name__ == cls.__qualname__ == name
    assert cls.__bases__ == (object,)
    assert cls.__module__ == "varnova"


def test_classes_cannot_be_subclassed():
    with pytest.raises(TypeError):
        type("Sub", (vn.Placeholder,), {})


@pytest.mark.parametrize("cls", [vn.DataType, vn.Range, vn.Subscript, vn.DummyIndexedVar,
                                 vn.AbsOp, vn.AddOp, vn.MulOp, vn.PowOp, vn.ModOp, vn.MaxOp,
                                 vn.SumOp, vn.AndOp, vn.EqualOp, vn.GreaterThanEqualOp])
def test_classes_without_constructor(cls):
    with pytest.raises(TypeError, match="^No constructor defined$"):
        cls()
    assert "--" not in (cls.__doc__ or "")


def test_second_initialization_in_one_process_raises_import_error():
    code = (
        "import sys, varnova\n"
        "del sys.modules['varnova'], sys.modules['varnova._core']\n"
        "try:\n"
        "    import varnova\n"
        "except ImportError as error:\n"
        "    print('ImportError:', error)\n"
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert out.stdout.startswith("ImportError: the varnova module may only be initialized once")


@pytest.mark.parametrize("obj, signature", [
    (vn.NumberLit, "(value)"),
    (vn.Placeholder, "(name, *, ndim=0, latex=None, description=None)"),
    (vn.ArrayLength, "(array, axis, *, latex=None, description=None)"),
    (vn.Element, "(name, belong_to, *, latex=None, description=None)"),
    (vn.BinaryVar, "(name, *, shape=None, latex=None, description=None)"),
    (vn.SemiContinuousVar,
     "(name, *, shape=None, lower_bound, upper_bound, latex=None, description=None)"),
    (vn.Placeholder.len_at, "(self, /, axis, *, latex=None, description=None)"),
    (vn.AddOp.set_latex, "(self, /, latex=None)"),
    (vn.XorOp.set_latex, "(self, /, latex=None)"),
    (vn.abs, "(operand)"),
    (vn.is_linear, "(expr)"),
    (vn.extract_nodes, "(obj, class_or_tuple)"),
    (vn.extract_variables, "(obj)"),
    (vn.is_same, "(src, dst)"),
    (vn.replace, "(expr, replacer)"),
    (vn.min, "(*operands)"),
    (vn.sum, "(index, operand)"),
    (vn.DummyIndexedVar.prod, "(self, /)"),
    (vn.Placeholder.__add__, "(self, /, other)"),
    (vn.SumOp.__rtruediv__, "(self, /, other)"),
    (vn.BinaryVar.__pow__, "(self, /, exponent, modulo=None)"),
    (vn.NumberLit.__rpow__, "(self, /, base, modulo=None)"),
])
def test_text_signatures(obj, signature):
    assert str(inspect.signature(obj)) == signature


@pytest.mark.parametrize("name", sorted(FUNCTIONS))
def test_functions_are_builtins_of_the_module(name):
    function = getattr(vn, name)
    assert function.__module__ == "varnova" and function.__name__ == name


def test_the_package_holds_its_compiled_core_stub_and_python_modules():
    import pathlib

    import varnova.solvers

    package = pathlib.Path(vn.__file__).parent
    assert vn.__name__ == "varnova" and vn._core.__name__ == "varnova._core"
    assert pathlib.Path(vn._core.__file__).parent == package
    assert (package / "py.typed").exists() and (package / "__init__.pyi").exists()
    # A Python module of the package is a file of its own, so its tracebacks show its lines.
    assert pathlib.Path(varnova.solvers.__file__).parent == package / "solvers"
    assert vn.Placeholder is vn._core.Placeholder and vn.__all__ is vn._core.__all__
