# Sphinx configuration of the Seltrix documentation. scripts/docs.sh copies
# this folder into the build tree, writes the pictures and captured texts
# into its _generated/ folder and runs sphinx-build there.
import os
import sys

project = "Seltrix"
author = "the Seltrix developers"
copyright = "the Seltrix developers"
release = version = "4.5"

extensions = [
    "sphinx.ext.autodoc",
    "sphinx.ext.doctest",
    "sphinx.ext.mathjax",
    "sphinx.ext.napoleon",
]

exclude_patterns = ["_build", "_generated"]  # included by the pages, not pages
root_doc = "index"
nitpicky = False

# furo is Debian's; without it the site falls back to Sphinx's own theme.
try:
    import furo  # noqa: F401
    html_theme = "furo"
except ImportError:
    html_theme = "alabaster"
html_title = "Seltrix 4.5"
html_static_path = []
html_copy_source = False
html_show_sourcelink = False
# MathJax comes from the system (Debian's libjs-mathjax) when present,
# otherwise the formulas show as LaTeX text: the site needs no network.
_mathjax = "/usr/share/javascript/mathjax/MathJax.js"
if os.path.exists(_mathjax):
    mathjax_path = "file://" + _mathjax + "?config=TeX-AMS-MML_HTMLorMML"
    mathjax2_config = {"messageStyle": "none"}  # no "Processing math" box

autodoc_member_order = "bysource"
autodoc_typehints = "none"

# Every example on a page runs in a scratch folder holding photo.png (a crop
# of the sample photograph), a.png and b.png, and the docs build's binaries.
doctest_global_setup = """
import os as _os
_os.chdir(_os.environ["SELTRIX_DOCS_SCRATCH"])
import seltrix as sx
"""
doctest_default_flags = __import__("doctest").ELLIPSIS | __import__("doctest").NORMALIZE_WHITESPACE

rst_prolog = """
.. |seltrix-filter| replace:: ``seltrix-filter``
"""

# Only the examples marked ".. doctest::" run: the docstrings' own examples
# (shown by the API reference) are sketches with their results left out.
doctest_test_doctest_blocks = ""


def _plain_filter_docs(app, what, name, obj, options, lines):
    """The functions of seltrix.filters have docstrings written from the
    member rows, in plain text: their description lines are escaped so that
    a row's "*" or "|" is never read as markup. Runs before napoleon."""
    import re
    if not name.startswith("seltrix.filters."):
        return
    for i, line in enumerate(lines):
        if line.startswith("    ") and "``" not in line:
            lines[i] = re.sub(r"([\\`*|_])", r"\\\1", line)


def setup(app):
    app.connect("autodoc-process-docstring", _plain_filter_docs, priority=100)
