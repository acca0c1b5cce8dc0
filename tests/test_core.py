"""Runs the C++ tests of the core, built in the same CMake tree as the module under test."""

import os
import pathlib
import shutil
import subprocess
import sysconfig

import pytest

import varnova

ROOT = pathlib.Path(__file__).resolve().parent.parent
MODULE = pathlib.Path(varnova._core.__file__).resolve()


def build_tree():
    """The CMake tree that built the imported module: the tree on the import path itself
    (PYTHONPATH=build/dev), or the tree of build/ whose module is the installed one (pip keeps
    its tree in build/<wheel tag>)."""
    if MODULE.parent.parent.parent == ROOT / "build":
        return MODULE.parent.parent
    module = MODULE.read_bytes()
    name = "_core" + sysconfig.get_config_var("EXT_SUFFIX")
    for candidate in sorted((ROOT / "build").glob(f"*/varnova/{name}")):
        if candidate.read_bytes() == module:
            return candidate.parent.parent
    pytest.skip("the imported varnova was not built from this source tree")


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
    # may have configured its tree with the CMake and Ninja of a temporary environment that is
    # gone by now, so the tree is configured again with those of this one first.
    run("cmake", "-S", str(ROOT), "-B", str(tree), f"-DCMAKE_MAKE_PROGRAM={shutil.which('ninja')}")
    run("cmake", "--build", str(tree), "--target", "core_tests")
    assert " 0 failed" in run(str(tree / "core_tests"))
