"""Walks on threads with small stacks, as servers and thread pools set them: ordinary models
walk on a stack of 128 KiB or more, and trees deeper than the stack raise RecursionError on
every size, never crash. Each stack size runs in a subprocess, so that a crash fails its test
instead of the run."""

import os
import subprocess
import sys
import threading

import numpy as np
import pytest

import varnova as vn
import textbook

DEEP = 30_000  # levels: more than a 1 MiB stack holds in any walk
DEEP_PROBLEM = 10_000  # levels of the trees in problems, which evaluate in time linear in them
ORDINARY_FROM_KIB = 128
CALLBACK_WORK = textbook.tsp()[0].objective


def expression_walks(e):
    """Every walk over one expression, by name."""
    return {
        "str": str, "repr": repr, "latex": lambda e: e._repr_latex_(),
        "is_linear": vn.is_linear, "is_higher_order": vn.is_higher_order,
        "extract_variables": vn.extract_variables,
        "extract_nodes": lambda e: vn.extract_nodes(e, vn.Placeholder),
        "is_same": lambda e: vn.is_same(e, vn.from_protobuf(vn.to_protobuf(e))),
        "replace": lambda e: vn.replace(e, lambda n: n),
        # a callback that walks a model of its own at every node, near the end of the stack
        "replace walking in the callback":
            lambda e: vn.replace(e, lambda n: (str(CALLBACK_WORK), n)[1]),
        "exchange": lambda e: vn.from_protobuf(vn.to_protobuf(e)),
    }


def problem_walks(problem, data, solutions):
    """Every walk over a problem holding the tree, by name."""
    def refill():
        again = vn.Problem("again")
        again += problem.objective
        for constraint in problem.constraints.values():
            again += constraint
    walks = {"problem +=": refill, "problem latex": problem._repr_latex_,
             "placeholders": problem.placeholders,
             "check_instance_data": lambda: problem.check_instance_data(data)}
    if solutions is not None:
        walks["evaluate"] = lambda: problem.evaluate(data, solutions)
    return walks


def ordinary_cases():
    """(name, call) for every walk over the textbook models and their parts."""
    for build in textbook.MODELS:
        problem, data, _ = build()
        solutions = {"x": np.zeros((2, 4))} if build is textbook.knapsack else None
        for walk, call in problem_walks(problem, data, solutions).items():
            yield f"{build.__name__}: {walk}", call
        for walk, call in expression_walks(problem.objective).items():
            yield f"{build.__name__} objective: {walk}", lambda call=call: call(problem.objective)


def deep_cases():
    """(name, call) for every walk over trees deeper than the stack."""
    p, i = vn.Placeholder("p"), vn.Element("i", 3)
    a, x = vn.Placeholder("a", ndim=1), vn.BinaryVar("x")
    chains = {"power": lambda e: e ** 2, "negation": lambda e: -(e + p * x),
              "abs": vn.abs, "subscripts": lambda e: a[e],
              "reductions": lambda e: vn.sum((i, i != p), e)}
    def chain_of(step, depth):
        e = a[0] if step is chains["subscripts"] else p
        for _ in range(depth):
            e = step(e)
        return e

    for chain, step in chains.items():
        e = chain_of(step, DEEP)
        for walk, call in expression_walks(e).items():
            yield f"{chain} chain: {walk}", lambda call=call, e=e: call(e)
        if chain in ("negation", "subscripts"):  # the others evaluate in exponential time
            e = chain_of(step, DEEP_PROBLEM)
            problem = vn.Problem(chain)
            problem += vn.Constraint("deep", e * x <= 1)
            data = {"p": 1} if chain == "negation" else {"a": [0.0, 0.0, 0.0]}
            for walk, call in problem_walks(problem, data, {"x": np.ones((2,))}).items():
                yield f"{chain} chain: {walk}", call
    deep = vn.Placeholder("deep", ndim=DEEP)
    problem = vn.Problem("deep data")
    problem += deep.len_at(0) * x
    nested = 1.0
    for _ in range(DEEP):
        nested = [nested]
    yield "nested lists: check_instance_data", lambda: problem.check_instance_data({"deep": nested})


def on_thread(stack_kib, work):
    threading.stack_size(stack_kib * 1024)
    worker = threading.Thread(target=work)
    worker.start()
    worker.join()


def run_on_thread(stack_kib):
    """Prints one line per walk that failed to do what it must on a thread of this stack."""
    cases = [("ordinary", name, call) for name, call in ordinary_cases()]
    # The deep problems are built where they fit (the sanitizer's frames are three times ours).
    on_thread(256 * 1024, lambda: cases.extend(("deep", name, call) for name, call in deep_cases()))

    def walk_all():
        for kind, name, call in cases:
            try:
                call()
            except RecursionError:
                if kind == "ordinary" and stack_kib >= ORDINARY_FROM_KIB:
                    print(f"{name}: RecursionError on an ordinary model")
            except Exception as error:
                print(f"{name}: {type(error).__name__}: {error}")

    on_thread(stack_kib, walk_all)
    print("done")


@pytest.mark.parametrize("stack_kib", [32, 64, 128, 256, 1024], ids=lambda k: f"{k} KiB")
def test_walks_on_a_thread_of_small_stack(stack_kib):
    here = os.path.dirname(__file__)
    env = {**os.environ, "PYTHONPATH": os.pathsep.join([here, *sys.path])}
    # LeakSanitizer's exit-time tracer has been seen to fault after a thread of a non-default
    # stack size; leaks are checked in the main run.
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] += ":detect_leaks=0"
    done = subprocess.run(
        [sys.executable, "-c", f"import test_thread_stacks; test_thread_stacks.run_on_thread({stack_kib})"],
        capture_output=True, text=True, timeout=600, env=env, cwd=here)
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout == "done\n"
