"""Every LaTeX text of the corpus renders in KaTeX and in pdflatex, two independent renderers.

The checks run wherever the programs are; elsewhere they are skipped, unless
VARNOVA_RENDER_CHECK=1 (set by CI, which installs them) makes a missing program a failure."""

import json
import os
import pathlib
import re
import shutil
import subprocess

import pytest

from latex_corpus import corpus

HERE = pathlib.Path(__file__).resolve().parent
KATEX_PATH = "/usr/share/nodejs"  # Debian's katex package; node does not search it by itself


def require(available, what):
    if available:
        return
    if os.environ.get("VARNOVA_RENDER_CHECK") == "1":
        pytest.fail(f"{what} is required by VARNOVA_RENDER_CHECK=1 but is not installed")
    pytest.skip(f"{what} is not installed (Debian: katex, node-commander, texlive-latex-base, "
                f"texlive-latex-recommended); set VARNOVA_RENDER_CHECK=1 to require it")


@pytest.fixture(scope="module")
def formulas():
    """(label, formula): the display delimiters are the notebook's, not part of the formula."""
    return [(label, text[2:-2] if text.startswith("$$") else text) for label, text in corpus()]


def katex_available():
    node = shutil.which("node")
    return node and subprocess.run(
        [node, "-e", "require('katex')"], env={**os.environ, "NODE_PATH": KATEX_PATH},
        capture_output=True).returncode == 0


def test_katex_renders_every_formula(formulas):
    require(katex_available(), "KaTeX (node with Debian's katex)")
    result = subprocess.run(
        ["node", str(HERE / "katex_check.js")], input=json.dumps([f for _, f in formulas]),
        env={**os.environ, "NODE_PATH": KATEX_PATH}, capture_output=True, text=True, check=True)
    failures = [f"{formulas[i][0]}: {message}\n  {formulas[i][1]!r}"
                for i, message in json.loads(result.stdout)]
    assert not failures, f"{len(failures)} of {len(formulas)} fail:\n" + "\n".join(failures)


def test_pdflatex_renders_every_formula(formulas, tmp_path):
    require(shutil.which("pdflatex"), "pdflatex")
    # A blank line would end the paragraph inside the display; the problem layout keeps an empty
    # line for each empty block, which notebooks read as a space, so the document does too.
    body, line_of = [], {}
    for label, formula in formulas:
        line_of[len(body) + 1 + 3] = label  # the formula's line, after the preamble's three
        body.append("\\[" + formula.replace("\n", " ") + "\\]")
    document = "\n".join(["\\documentclass{article}", "\\usepackage{amsmath}",
                          "\\begin{document}", *body, "\\end{document}", ""])
    (tmp_path / "corpus.tex").write_text(document)
    result = subprocess.run(["pdflatex", "-interaction=nonstopmode", "corpus.tex"],
                            cwd=tmp_path, capture_output=True, text=True, errors="replace")
    log = (tmp_path / "corpus.log").read_text(errors="replace")
    errors = [f"{line_of.get(int(line), 'line ' + line)}: {message}"
              for message, line in re.findall(r"^! (.*?)$.*?^l\.(\d+)", log, re.M | re.S)]
    assert not errors and result.returncode == 0, \
        f"{len(errors)} errors:\n" + "\n".join(errors) + "\n" + result.stdout[-2000:]
