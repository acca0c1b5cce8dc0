"""The analyses on chains of 10**6 levels: each answers or raises RecursionError, never crashes,
on the main thread and on one with a 512 KiB stack. Each case runs in a subprocess, so that a
crash fails the test instead of the run."""

import subprocess
import sys

import pytest

CHAINS = {
    "power chain": "e = p\nfor _ in range(10**6): e = e ** 1",
    "negation chain": "e = p\nfor _ in range(10**6): e = -(e + 1)",
    "abs chain": "e = p\nfor _ in range(10**6): e = vn.abs(e)",
}

ANALYSES = """
def analyses(e, twin):
    for run in (vn.is_linear, vn.is_quadratic, vn.is_higher_order, vn.is_dynamic_degree,
                lambda e: vn.extract_nodes(e, vn.Placeholder), vn.extract_variables,
                lambda e: vn.is_same(e, twin), lambda e: vn.replace(e, lambda n: n),
                lambda e: vn.replace(e, lambda n: vn.Placeholder("q") if type(n) is vn.Placeholder
                                     else n)):
        try:
            run(e)
        except RecursionError:
            pass
"""


@pytest.mark.parametrize("thread", [False, True], ids=["main thread", "512 KiB thread"])
@pytest.mark.parametrize("build", CHAINS.values(), ids=CHAINS.keys())
def test_analyses_of_deep_chains(build, thread):
    run = ("import threading\nthreading.stack_size(512 * 1024)\n"
           "worker = threading.Thread(target=analyses, args=(e, twin))\n"
           "worker.start()\nworker.join()") if thread else "analyses(e, twin)"
    script = "\n".join(["import varnova as vn", "p = vn.Placeholder('p')", build, "twin = e", build,
                        ANALYSES, run, "del e, twin", "print('ok')"])
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=600)
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout.strip() == "ok"
