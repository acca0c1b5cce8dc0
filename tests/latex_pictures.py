"""Renders a few model layouts to PNG pictures (pdflatex, then pdftoppm), for a person to look at.

    PYTHONPATH=build/dev python tests/latex_pictures.py OUT_DIR [NAME ...]

Each picture is one page cut to one layout, as a document would show it. The README's picture
is `knapsack`, the main example's problem: `python tests/latex_pictures.py docs/_static knapsack`."""

import contextlib
import io
import pathlib
import runpy
import subprocess
import sys
import tempfile

import varnova as vn


def layouts():
    N = vn.Placeholder("N")
    L = vn.Placeholder("L", ndim=1)
    i, j = vn.Element("i", belong_to=N), vn.Element("j", belong_to=N)
    x = vn.BinaryVar("x", shape=(N, N), description="assignment")
    y = vn.IntegerVar("y", lower_bound=0, upper_bound=N - 1, description="count")
    z = vn.ContinuousVar("z", shape=(N,), lower_bound=L, upper_bound=1.5)
    problem = vn.Problem("assignment_problem")
    problem += vn.sum(i, vn.sum((j, j != i), x[i, j])) + y
    problem += vn.Constraint("one_hot", vn.sum(j, x[i, j]) == 1, forall=i)
    problem += vn.Constraint("order", x[i, j] <= x[j, i], forall=[i, (j, (j != i) & (j > 0))])
    problem += vn.CustomPenaltyTerm("balance_%", (vn.sum(i, z[i]) - 1) ** 2)
    with contextlib.redirect_stdout(io.StringIO()):
        example = runpy.run_path(str(pathlib.Path(__file__).parent.parent / "examples" / "model.py"))
    return {
        "knapsack": example["problem"]._repr_latex_(),
        "problem": problem._repr_latex_(),
        "empty_problem": vn.Problem("q")._repr_latex_(),
        "constraint": vn.Constraint("c_1 & c_2", vn.sum(i, z[i]) <= N, forall=None)._repr_latex_(),
    }


# The layout set in a box, and the page cut to the box with a margin of 4 mm.
DOCUMENT = r"""\documentclass{article}
\usepackage{amsmath}
\newsavebox\layout
\begin{document}
\savebox\layout{$\displaystyle %s$}
\hoffset=-1in \voffset=-1in
\pdfpagewidth=\dimexpr\wd\layout+8mm\relax
\pdfpageheight=\dimexpr\ht\layout+\dp\layout+8mm\relax
\shipout\vbox{\kern4mm\hbox{\kern4mm\usebox\layout}}
\end{document}
"""


def main(out, names):
    out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for name, latex in layouts().items():
            if names and name not in names:
                continue
            # Blank lines (the problem's empty blocks) would end the box's paragraph.
            document = DOCUMENT % latex.replace("\n", " ")
            (pathlib.Path(work) / f"{name}.tex").write_text(document)
            subprocess.run(["pdflatex", "-interaction=nonstopmode", "-halt-on-error",
                            f"{name}.tex"], cwd=work, check=True, capture_output=True)
            subprocess.run(["pdftoppm", "-png", "-r", "110", "-singlefile", f"{work}/{name}.pdf",
                            str(out / name)], check=True)
            print(out / f"{name}.png")


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1]), sys.argv[2:])
