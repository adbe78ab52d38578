"""The build's version, from the compiled module it was built into: "4.5",
and from a git checkout "+g" and the commit ("+dirty" when its files had
changes), as ``seltrix-filter --version`` prints it."""

from ._seltrix import __version__  # noqa: F401
