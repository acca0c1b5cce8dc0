"""The example answer, examples/result.json, is what a service answers for the knapsack of
docs/local-evaluation.md: its evaluation is what the problem's own evaluation gives."""

import json
import pathlib

import numpy as np

import varnova as vn
from textbook import knapsack

RESULT = pathlib.Path(__file__).parent.parent / "examples" / "result.json"


def test_the_example_answer_is_the_knapsacks():
    result = vn.SampleSet.from_json(RESULT.read_text())
    problem, data, optimum = knapsack()
    expected = problem.evaluate(data, result.record)
    for field in ("energy", "objective"):
        np.testing.assert_array_equal(getattr(result.evaluation, field), getattr(expected, field))
    assert json.loads(result.evaluation.to_json()) == json.loads(expected.to_json())
    # The knapsack maximises: its energy is the objective negated, plus each violation.
    np.testing.assert_array_equal(
        result.evaluation.energy,
        -result.evaluation.objective + result.evaluation.constraint_violations["capacity"])
    assert result.feasible().evaluation.objective.max() == optimum
