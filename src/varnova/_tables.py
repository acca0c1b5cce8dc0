"""The pandas tables of the result classes, built from their plain Python forms.

The compiled classes hand these functions what their ``to_dict`` methods give (dicts, lists and
NumPy arrays). pandas is imported at the call, so that varnova imports without it.
"""

def record_table(record):
    """One row per sample: a column "solution[name]" per variable, then "num_occurrences".

    Args:
        record: A dict as ``Record.to_dict`` writes it.

    Returns:
        A pandas.DataFrame whose variable cells hold each sample's array or coordinate triple.
    """
    import pandas as pd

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
    import pandas as pd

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
    import pandas as pd

    return pd.concat([record_table(record), evaluation_table(evaluation)], axis=1)


def violation_summary_table(columns):
    """The per-constraint summary, indexed by constraint name.

    Args:
        columns: A dict of column name -> one entry per constraint; "constraint" holds the
            names.

    Returns:
        A pandas.DataFrame indexed by "constraint".
    """
    import pandas as pd

    return pd.DataFrame.from_dict(columns).set_index("constraint")

