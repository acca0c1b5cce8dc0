"""varnova._tables, the module that builds the result classes' pandas tables from their plain
Python forms: usable on its own, and its errors come with the module's own frames."""

import traceback

import numpy as np
import pytest

pd = pytest.importorskip("pandas")

import varnova as vn  # noqa: E402
from varnova import _tables  # noqa: E402


def test_the_module_builds_tables_from_plain_dicts():
    record = {"solution": {"x": [np.array([1.0, 0.0])]}, "num_occurrences": [3]}
    evaluation = vn.Evaluation(energy=[1.0], objective=[2.0]).to_dict()
    table = _tables.sample_set_table(record, evaluation)
    assert list(table.columns) == ["solution[x]", "num_occurrences", "energy", "objective",
                                   "constraint_forall", "constraint_values"]
    assert table["num_occurrences"].tolist() == [3]


def test_each_row_holds_its_own_copy_of_the_forall_tables():
    e = vn.Evaluation(energy=[1.0, 2.0], objective=[1.0, 2.0],
                      constraint_forall={"c": [[0], [1]]})
    rows = e.to_pandas()["constraint_forall"]
    rows[0]["c"][0, 0] = 7
    assert rows[1]["c"].tolist() == [[0], [1]]
    assert e.constraint_forall["c"].tolist() == [[0], [1]]


@pytest.mark.parametrize("build", [
    lambda: vn.Evaluation(energy=[1.0, 2.0], objective=[1.0]).to_pandas(),
    lambda: vn.SampleSet(vn.Record({"x": [np.zeros(1)]}, [1]),
                         vn.Evaluation(energy=[1.0], objective=[1.0, 2.0]),
                         vn.MeasuringTime()).to_pandas(),
])
def test_an_error_inside_pandas_shows_the_module_in_its_traceback(build):
    with pytest.raises(ValueError) as error:
        build()
    frames = [frame.filename for frame in traceback.extract_tb(error.value.__traceback__)]
    assert any(name.endswith("varnova/_tables.py") for name in frames), frames
