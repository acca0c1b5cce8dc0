"""The type stub gives what the module returns: mypy's revealed types for a table of uses."""

import pathlib

import pytest

api = pytest.importorskip("mypy.api")

STUBS = pathlib.Path(__file__).parent.parent / "src"

PRELUDE = """
import varnova as vn
n = vn.Placeholder("n")
c = vn.Placeholder("c", ndim=1)
x = vn.BinaryVar("x", shape=(n,))
i = vn.Element("i", belong_to=n)
"""

CASES = [
    ("x[i]", "varnova.Subscript"),
    ("vn.sum(i, x[i])", "varnova.SumOp"),
    ("vn.prod((i, i != 0), c[i])", "varnova.ProdOp"),
    ("x[i] == 1", "varnova.EqualOp"),
    ("x[i] != 1", "varnova.NotEqualOp"),
    ("x[i] < 1", "varnova.LessThanOp"),
    ("x[i] <= c[i]", "varnova.LessThanEqualOp"),
    ("1 <= x[i]", "varnova.GreaterThanEqualOp"),
    ("x[i] >= 1", "varnova.GreaterThanEqualOp"),
    ("(x[i] == 1) & (i > 2)", "varnova.AndOp"),
    ("(x[i] == 1) | (i > 2)", "varnova.OrOp"),
    ("(x[i] == 1) ^ (i > 2)", "varnova.XorOp"),
    ("c.len_at(0)", "varnova.ArrayLength"),
    ("vn.Problem('p').constraints", "dict[str, varnova.Constraint]"),
    ("vn.SampleSet.from_json('{}').lowest()", "varnova.SampleSet"),
    ("vn.SampleSet.from_json('{}').best(sense=\"maximize\")", "varnova.SampleSet"),
    ("vn.SampleSet.from_json('{}').values(x)", "numpy.ndarray"),
    ("vn.extract_variables(x[i])", "list["),
]


@pytest.fixture(scope="module")
def mypy(tmp_path_factory):
    """mypy --strict over a source with the stub of the sources, its cache kept for this
    module's runs in one process: the standard library and NumPy are analysed once, not by
    every run, and the cache is new for every test session."""
    cache = tmp_path_factory.mktemp("mypy_cache")

    def run(source):
        return api.run(["--strict", f"--cache-dir={cache}", "--config-file=",
                        "--python-executable=", "-c", source])
    return run


def reveal(mypy, cases):
    source = PRELUDE + "".join(f"reveal_type({expression})\n" for expression, _ in cases)
    stdout, stderr, _ = mypy(source)
    assert not stderr, stderr
    return [line.split('Revealed type is "', 1)[1].rstrip('"')
            for line in stdout.splitlines() if "Revealed type is" in line]


def test_revealed_types(monkeypatch, mypy):
    monkeypatch.setenv("MYPYPATH", str(STUBS))
    revealed = reveal(mypy, CASES)
    assert len(revealed) == len(CASES)
    for (expression, expected), got in zip(CASES, revealed):
        assert got.startswith(expected), (expression, got)


@pytest.mark.parametrize("statement, error", [
    ("vn.Placeholder('p', 1)", "Too many positional arguments"),
    ("vn.BinaryVar('x') / 2", "Unsupported operand types"),
    ("vn.sum(i, x[i]).terms", 'has no attribute "terms"'),
    ("vn.Constraint('c', x[i] + 1)", "incompatible type"),
    ("vn.replace(vn.Constraint('c', x[i] <= 1), lambda node: node)", "incompatible type"),
])
def test_refused_uses(monkeypatch, mypy, statement, error):
    monkeypatch.setenv("MYPYPATH", str(STUBS))
    stdout, _, status = mypy(PRELUDE + statement + "\n")
    assert status == 1 and error in stdout, stdout
