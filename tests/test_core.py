"""Runs the C++ tests of the core, built in the same CMake tree as the module under test."""

import os
import pathlib
import shutil
import subprocess
import sys
import sysconfig

import numpy
import pytest

import varnova

ROOT = pathlib.Path(__file__).resolve().parent.parent
MODULE = pathlib.Path(varnova._core.__file__).resolve()


def build_tree():
    """The CMake tree that built the imported module: the tree on the import path itself
    (PYTHONPATH=build/dev), or, for an installed module, the tree pip keeps in build/<wheel
    tag> (pyproject.toml), named as scikit-build-core names it."""
    if MODULE.parent.parent.parent == ROOT / "build":
        return MODULE.parent.parent
    version = f"{sys.version_info.major}{sys.version_info.minor}"
    abi = version + ("t" if sysconfig.get_config_var("Py_GIL_DISABLED") else "")
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    tree = ROOT / "build" / f"cp{version}-cp{abi}-{platform}"
    if not (tree / "CMakeCache.txt").exists():
        pytest.skip(f"the imported varnova was built elsewhere than in {tree}")
    return tree


def run(*command):
    # Under the sanitizer run the runtime is preloaded into this interpreter; the compilers are
    # not ours to check, and the core tests link their own when built sanitized.
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    done = subprocess.run(command, capture_output=True, text=True, env=env)
    assert done.returncode == 0, done.stdout + done.stderr
    return done.stdout


def test_core_unit_tests():
    tree = build_tree()
    # The tree has built the core library already: only the tests' own units compile here. pip
    # may have configured its tree with the CMake, Ninja and NumPy of a temporary environment
    # that is gone by now, so the tree is configured again with those of this one first.
    run("cmake", "-S", str(ROOT), "-B", str(tree), f"-DCMAKE_MAKE_PROGRAM={shutil.which('ninja')}",
        f"-DPython_NumPy_INCLUDE_DIR={numpy.get_include()}")
    run("cmake", "--build", str(tree), "--target", "core_tests")
    assert " 0 failed" in run(str(tree / "core_tests"))
