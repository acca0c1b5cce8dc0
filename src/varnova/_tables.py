"""The pandas tables of the result classes, built from their plain Python forms.

The compiled classes hand these functions what their ``to_dict`` methods give (dicts, lists and
NumPy arrays) or, for the long table, one stacked array per variable.
"""

import importlib
import math

import numpy as np


def _pandas():
    """pandas, imported at the call, so that varnova imports without it."""
    return importlib.import_module("pandas")


def record_table(record):
    """One row per sample: a column "solution[name]" per variable, then "num_occurrences".

    Args:
        record: A dict as ``Record.to_dict`` writes it.

    Returns:
        A pandas.DataFrame whose variable cells hold each sample's array or coordinate triple.
    """
    pd = _pandas()
    columns = {f"solution[{name}]": samples for name, samples in record["solution"].items()}
    columns["num_occurrences"] = record["num_occurrences"]
    return pd.DataFrame.from_dict(columns)


def evaluation_table(evaluation):
    """One row per sample: energy, objective, constraint_forall, constraint_values, then a
    column per constraint's violation and per penalty term.

    Args:
        evaluation: A dict as ``Evaluation.to_dict`` writes it.

    Returns:
        A pandas.DataFrame; constraint_forall and constraint_values are None when empty.
    """
    pd = _pandas()
    forall = evaluation["constraint_forall"]
    columns = {
        "energy": evaluation["energy"],
        "objective": evaluation["objective"],
        # The forall tables belong to every sample alike: a copy of them in each row.
        "constraint_forall": [{name: table.copy() for name, table in forall.items()}
                              for _ in range(len(evaluation["energy"]))] if forall else None,
        "constraint_values": evaluation["constraint_values"] or None,
    }
    for name, violations in evaluation["constraint_violations"].items():
        columns[f"constraint_violation[{name}]"] = violations
    for name, values in evaluation["penalty"].items():
        columns[f"penalty[{name}]"] = values
    return pd.DataFrame.from_dict(columns)


def sample_set_table(record, evaluation):
    """The record's table and the evaluation's side by side, one row per sample.

    Args:
        record: A dict as ``Record.to_dict`` writes it.
        evaluation: A dict as ``Evaluation.to_dict`` writes it.

    Returns:
        A pandas.DataFrame.
    """
    pd = _pandas()
    return pd.concat([record_table(record), evaluation_table(evaluation)], axis=1)


def violation_summary_table(columns):
    """The per-constraint summary, indexed by constraint name.

    Args:
        columns: A dict of column name -> one entry per constraint; "constraint" holds the
            names.

    Returns:
        A pandas.DataFrame indexed by "constraint".
    """
    pd = _pandas()
    return pd.DataFrame.from_dict(columns).set_index("constraint")


def values_table(values):
    """One row per sample and entry of each variable, the long form of the solutions.

    Rows run over the variables in the given order, then the samples, then each entry in
    row-major order. The columns are sample_id (the sample's position, the row of the
    sample set's own table), variable (categorical: a long table repeats a few names over
    many rows), one index column per axis (index_0, index_1, ...: as many as the variable with
    the most axes has; missing where a variable has fewer, which makes that column a nullable
    integer column), and value.

    Args:
        values: A dict of variable name -> float64 array of shape (samples, *shape).

    Returns:
        A pandas.DataFrame.
    """
    pd = _pandas()
    axes = max((array.ndim - 1 for array in values.values()), default=0)
    sample_ids, codes, values_of = [], [], []
    indices = [[] for _ in range(axes)]
    masks = [[] for _ in range(axes)]
    for code, array in enumerate(values.values()):
        samples, shape = array.shape[0], array.shape[1:]
        size = math.prod(shape)
        rows = samples * size
        sample_ids.append(np.repeat(np.arange(samples, dtype=np.int64), size))
        codes.append(np.full(rows, code, dtype=np.int64))
        values_of.append(array.reshape(rows))
        entry = np.indices(shape, dtype=np.int64).reshape(len(shape), size)  # row-major
        for axis in range(axes):
            present = axis < len(shape)
            indices[axis].append(np.tile(entry[axis], samples) if present
                                 else np.zeros(rows, dtype=np.int64))
            masks[axis].append(np.full(rows, not present))

    def joined(parts, dtype):
        return np.concatenate(parts) if parts else np.zeros(0, dtype=dtype)

    columns = {"sample_id": joined(sample_ids, np.int64),
               "variable": pd.Categorical.from_codes(joined(codes, np.int64), list(values))}
    for axis in range(axes):
        index, missing = joined(indices[axis], np.int64), joined(masks[axis], bool)
        columns[f"index_{axis}"] = pd.arrays.IntegerArray(index, missing) if missing.any() \
            else index
    columns["value"] = joined(values_of, np.float64)
    return pd.DataFrame(columns)
