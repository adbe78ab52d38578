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
    "sphinx.ext.autosummary",
    "sphinx.ext.doctest",
    "sphinx.ext.mathjax",
    "sphinx.ext.napoleon",
]
autosummary_generate = False  # tables of the functions documented on the page, no stub pages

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
html_static_path = ["_static", "_generated/static"]
html_css_files = ["seltrix.css"]
html_copy_source = False
html_show_sourcelink = False
# MathJax from the site's own files (scripts/docs.sh copies the part it needs
# from Debian's libjs-mathjax into _static/mathjax), so that the formulas show
# wherever the site is served from, with no network; without it the formulas
# show as LaTeX text.
if os.path.exists(os.path.join(os.path.dirname(__file__), "_generated/static/mathjax/MathJax.js")):
    mathjax_path = "mathjax/MathJax.js?config=TeX-AMS_CHTML"
    mathjax2_config = {"messageStyle": "none"}  # no "Processing math" box

autodoc_member_order = "bysource"
autodoc_typehints = "none"

# Every example on a page runs in a scratch folder holding each sample
# photograph as NAME.png and the small crops photo.png, a.png and b.png.
doctest_global_setup = """
import os as _os
_os.chdir(_os.environ["SELTRIX_DOCS_SCRATCH"])
import seltrix as sx
"""
doctest_default_flags = __import__("doctest").ELLIPSIS | __import__("doctest").NORMALIZE_WHITESPACE

rst_prolog = """
.. |seltrix-filter| replace:: ``seltrix-filter``
"""

# Only the examples marked ".. doctest::" run here: the docstrings' own
# examples, shown by the API reference, run in scripts/docs_docstrings.py.
doctest_test_doctest_blocks = ""
