"""Sphinx configuration of the varnova documentation."""

project = "varnova"
author = "the varnova developers"
copyright = "2026, the varnova developers"
release = "1.0.0rc4"

extensions = ["myst_parser", "sphinx.ext.autodoc", "sphinx.ext.napoleon"]
myst_enable_extensions = ["dollarmath"]
source_suffix = {".md": "markdown"}
exclude_patterns = ["_build"]
autodoc_member_order = "bysource"
napoleon_google_docstring = True
napoleon_numpy_docstring = False
html_theme = "alabaster"


def escape_bars(app, what, name, obj, options, lines):
    """Docstrings write `|` as the Python operator and as absolute value, never as a reST
    substitution reference; examples (from `>>>` to the next empty line) stay as they are."""
    in_example = False
    for k, line in enumerate(lines):
        in_example = line.lstrip().startswith(">>>") or (in_example and line.strip() != "")
        if not in_example:
            lines[k] = line.replace("|", "\\|")


def setup(app):
    app.connect("autodoc-process-docstring", escape_bars)
