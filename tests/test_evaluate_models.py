"""Any model the API builds, evaluated on fitting data: a number per sample or a clean error,
never a crash or an internal one."""

import numpy as np
from hypothesis import HealthCheck, given, settings

import varnova as vn
from models import problems

DATA = {"n": 3, "m": 2, "a": [0.5, 1.0, 2.0], "b": [[0, 1], [1, 0], [2, 2]]}
SHAPES = {"x": (3,), "y": (), "z": (2,), "w": (), "s": (3, 2), "X": (3, 3)}  # with DATA


@settings(max_examples=300, deadline=None, suppress_health_check=[HealthCheck.too_slow])
@given(problems())
def test_models_evaluate_or_raise_cleanly(problem):
    data = {name: DATA[name] for name in problem.placeholders()}
    rng = np.random.default_rng(0)
    solutions = {name: rng.integers(0, 2, size=(4,) + shape).astype(float)
                 for name, shape in SHAPES.items()}
    try:
        problem.check_instance_data(data)
    except (ValueError, vn.ModelingError) as error:
        assert "vn::" not in str(error)
        return
    for name in list(solutions):
        try:
            problem.evaluate(data, {name: solutions[name]})
        except ValueError as error:
            if "no decision variable of the problem" in str(error):
                del solutions[name]
        except vn.ModelingError:
            pass
    try:
        evaluation = problem.evaluate(data, solutions)
    except (ValueError, vn.ModelingError) as error:
        assert "vn::" not in str(error)
        return
    # A problem without decision variables has no solutions to count samples by.
    assert evaluation.objective.shape == ((4,) if solutions else (0,))
