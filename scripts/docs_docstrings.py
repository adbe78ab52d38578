"""Runs every example of the package's docstrings (their Examples sections)
as the pages' examples run: in the docs build's scratch folder, each printed
value compared with what the docstring shows. The functions of
seltrix.filters, made from the member rows when the package loads, are
looked up by name: doctest's finder passes over functions made in another
module.

    docs_docstrings.py SCRATCH_DIR [-v]

PYTHONPATH comes from scripts/docs.sh.
"""

import doctest
import importlib
import os
import pkgutil
import sys

import seltrix


def tests():
    finder = doctest.DocTestFinder(exclude_empty=True)
    names = ["seltrix", *(m.name for m in pkgutil.walk_packages(seltrix.__path__, "seltrix."))]
    found = []
    for name in names:
        module = importlib.import_module(name)
        found += finder.find(module, name)
    for name in seltrix.filters.__all__:
        found += finder.find(getattr(seltrix.filters, name), f"seltrix.filters.{name}", module=False, globs={})
    return [t for t in found if t.examples]


def main():
    os.chdir(sys.argv[1])
    flags = doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE
    runner = doctest.DocTestRunner(optionflags=flags, verbose="-v" in sys.argv)
    found = tests()
    for test in found:
        runner.run(test)
    failed, tried = runner.summarize(verbose=False)
    if failed:
        sys.exit(f"docs_docstrings: {failed} of {tried} docstring examples failed")
    # Fewer than the members' own: the finder no longer sees them.
    if tried < 3 * len(seltrix.filters.__all__):
        sys.exit(f"docs_docstrings: only {tried} docstring examples found")
    print(f"docs_docstrings: {tried} examples in {len(found)} docstrings")


if __name__ == "__main__":
    main()
