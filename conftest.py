"""Every Python block of the Markdown pages that pytest collects (the README and docs/, as
pyproject.toml lists them) runs as written, as a test: the blocks of one page in order, in one
namespace, from the root of the source tree (where the pages' paths, such as
examples/result.json, start). A block of `>>>` lines is a doctest, its output checked. A new
page is picked up as it is."""

import doctest
import pathlib

import pytest
from sybil import Sybil
from sybil.parsers.markdown import PythonCodeBlockParser

ROOT = pathlib.Path(__file__).parent


@pytest.fixture
def source_root(monkeypatch):
    monkeypatch.chdir(ROOT)


def pytest_collection_modifyitems(items):
    # A page's blocks share one namespace, so they run in one process, in order: each page is a
    # group that pytest-xdist hands to one worker whole.
    for item in items:
        if item.path.suffix == ".md":
            item.add_marker(pytest.mark.xdist_group(item.path.name))


pytest_collect_file = Sybil(
    parsers=[PythonCodeBlockParser(doctest_optionflags=doctest.ELLIPSIS)],
    patterns=["*.md"],
    fixtures=["source_root"],
).pytest()
