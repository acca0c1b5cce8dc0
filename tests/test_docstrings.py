"""The examples in the module's docstrings run as written."""

import doctest

import pytest

import varnova as vn


def examples():
    finder = doctest.DocTestFinder()
    tests = []
    for name in vn.__all__:
        obj = getattr(vn, name)
        if callable(obj):
            tests += [test for test in finder.find(obj, f"varnova.{name}", module=False,
                                                   globs={"vn": vn}) if test.examples]
    return tests


@pytest.mark.parametrize("test", examples(), ids=lambda test: test.name)
def test_example(test):
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    runner.run(test)
    assert runner.failures == 0, f"{test.name}: see the output above"


def test_documented():
    # Every function and constructor documents its arguments and shows an example.
    for name in vn.__all__:
        obj = getattr(vn, name)
        if callable(obj) and getattr(obj, "__text_signature__", None) not in (None, "()"):
            if name in {"concatenate", "Evaluation", "Record", "SolvingTime", "SystemTime",
                        "MeasuringTime", "SampleSet"}:
                continue  # the result classes are documented with their module
            assert "Args:" in obj.__doc__ and "Example:" in obj.__doc__, name
