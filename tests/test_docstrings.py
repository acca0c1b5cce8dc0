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
    # Every function, class and method documents its arguments and shows an example.
    for name in vn.__all__:
        obj = getattr(vn, name)
        if not callable(obj) or isinstance(obj, type) and issubclass(obj, Exception):
            continue
        callables = {name: obj}
        if isinstance(obj, type):
            callables.update({f"{name}.{member}": getattr(obj, member) for member in vars(obj)
                              if not member.startswith("_") and callable(getattr(obj, member))})
        for qualname, member in callables.items():
            doc = member.__doc__ or ""
            assert "Example:" in doc, qualname
            if getattr(member, "__text_signature__", None) not in (None, "()", "($self)", "($self, /)"):
                assert "Args:" in doc, qualname
