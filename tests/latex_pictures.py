"""Renders a few model layouts to PNG pictures (pdflatex, then pdftoppm), for a person to look at.

    PYTHONPATH=build/dev python tests/latex_pictures.py OUT_DIR

Each picture is one page holding one layout, as a document would show it."""

import pathlib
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
    return {
        "problem": problem._repr_latex_(),
        "empty_problem": vn.Problem("q")._repr_latex_(),
        "constraint": vn.Constraint("c_1 & c_2", vn.sum(i, z[i]) <= N, forall=None)._repr_latex_(),
    }


def main(out):
    out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for name, latex in layouts().items():
            # Blank lines (the problem's empty blocks) would end the display's paragraph.
            document = "\n".join(["\\documentclass{article}", "\\usepackage{amsmath}",
                                  "\\usepackage[paperwidth=26cm,paperheight=16cm,margin=5mm]"
                                  "{geometry}",
                                  "\\pagestyle{empty}", "\\begin{document}",
                                  "\\[" + latex.replace("\n", " ") + "\\]", "\\end{document}"])
            (pathlib.Path(work) / f"{name}.tex").write_text(document)
            subprocess.run(["pdflatex", "-interaction=nonstopmode", "-halt-on-error",
                            f"{name}.tex"], cwd=work, check=True, capture_output=True)
            subprocess.run(["pdftoppm", "-png", "-r", "100", "-singlefile", f"{work}/{name}.pdf",
                            str(out / name)], check=True)
            print(out / f"{name}.png")


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1]))
