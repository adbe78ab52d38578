"""The member rows as Python sees them, and the functions made from them.

Each filter member of the library has one row (its name, summary and
parameters with kind, range and default); the functions of
``seltrix.filters`` are made from the rows when the package loads, so a
member added to the rows appears here with no other change.
"""

import difflib
import inspect
import textwrap
import numbers
import warnings
from collections import namedtuple

import numpy as np

from . import _seltrix
from ._images import as_array

Param = namedtuple("Param", "name keyword kind min max default help")
Param.__doc__ = """A member's parameter, as its row gives it.

Its fields: the row's name ("MaskSize"), its keyword
("mask_size"), its kind ("int", "byte", "real", "bool" or "norm": an index of
the norm lists), the range min..max (ends included), the default (None:
the caller gives it, as a rectangle's corners) and what it does (help)."""

Member = namedtuple("Member", "name caption summary rect params family main")
Member.__doc__ = """A filter member, as its row gives it.

Its fields: its name ("VMF"), its undo caption in the
workbench (None: none of its own), what it does, whether its first four
parameters are a rectangle x1, y1, x2, y2 (ends included), its parameters
(Param) in declared order, its family ("vector", "fuzzy", "paths",
"walks", "diffusion" or "fuzzy-dpa"), and its main parameter: the one a
study of the members (``seltrix.compare``) sweeps beside the passes, as
Main(keyword, grid) with the values it takes there, or None (the passes
alone)."""

Main = namedtuple("Main", "keyword grid")
Main.__doc__ = """A member's main parameter: its keyword ("beta") and the values a
study of the members gives it (the default among them)."""

_KIND_TEXT = {"int": "int", "byte": "int", "norm": "int", "bool": "bool", "real": "float"}
# Keyword-only arguments of every filter function.
_OWN = ("threads", "progress")
# The driver refuses more threads than this.
_MAX_THREADS = 1024


def _load():
    rows = []
    for name, caption, summary, rect, params, family, main in _seltrix.members():
        rows.append(Member(name, caption, summary, rect, tuple(Param(*p) for p in params), family,
                           None if main is None else Main(*main)))
    return tuple(rows)


MEMBERS = _load()
_BY_NAME = {m.name: m for m in MEMBERS}


def member(name):
    """The Member of that name; ValueError naming the closest ones."""
    if not isinstance(name, str):
        raise TypeError(f"a filter's name must be a str, not {type(name).__name__}")
    found = _BY_NAME.get(name)
    if found is not None:
        return found
    lower = {m.name.lower(): m.name for m in MEMBERS}
    close = [lower[c] for c in difflib.get_close_matches(name.lower(), lower, n=5, cutoff=0.5)]
    hint = f"; closest: {', '.join(close)}" if close else "; seltrix.members() lists them"
    raise ValueError(f"unknown filter {name!r}{hint}")


def unknown_keyword(name, keywords):
    """The text of a keyword that is none of keywords: the closest one (a
    row's own spelling, "MaskSize", finds its keyword too) and all of them."""
    keywords = list(keywords)
    close = difflib.get_close_matches(name.lower(), keywords, n=1, cutoff=0.5)
    hint = f"; did you mean {close[0]}?" if close else "."
    return f"unexpected keyword argument {name!r}{hint} The keywords: {', '.join(keywords)}"


def _describe(p):
    """'int in 0..255, default 1' for the docstring."""
    if p.kind == "bool":
        text = "bool (0 or 1)"
    elif p.kind == "real" and p.min == -np.inf and p.max == np.inf:
        text = "float"
    elif p.kind == "int" and p.min <= -2**31 and p.max >= 2**31 - 1:
        text = "int"
    else:
        text = f"{_KIND_TEXT[p.kind]} in {p.min}..{p.max}"
    if p.kind == "norm":
        text += ", a colour distance"
    return text + (", required" if p.default is None else f", default {p.default}")


def _doc(m):
    lines = [m.summary, "", "Parameters", "----------",
             "image : array_like or path",
             "    A uint8 image of shape (H, W, 3), RGB, or (H, W) gray; a path is read first."]
    for p in m.params:
        lines += [f"{p.keyword} : {_describe(p)}"]
        lines += textwrap.wrap(p.help[:1].upper() + p.help[1:] + ".", 76, initial_indent="    ",
                               subsequent_indent="    ", break_on_hyphens=False, break_long_words=False)
    lines += ["threads : int, optional",
              "    Filter threads (default: as seltrix-filter, one per processor the process may use).",
              "progress : callable, optional",
              "    Called with the fraction done (0 to 1) as the run goes on.",
              "", "Returns", "-------", "numpy.ndarray",
              "    A new uint8 image of shape (H, W, 3), RGB; the input is left as it was.",
              "", "Raises", "------", "ValueError",
              "    A value outside its parameter's range, an image of another shape"
              + (", or a rectangle inverted or off the image." if m.rect else "."),
              "TypeError", "    A value of the wrong kind, or an unknown keyword.",
              "RuntimeError", "    The filter stopped, with its message (as seltrix-filter stops).",
              "KeyboardInterrupt", "    Ctrl+C, at the filter's next row.",
              "", "See Also", "--------", "seltrix.filter : Any member by its name.",
              "seltrix.members : The rows the functions are made from.",
              "", "Notes", "-----", f"The same as ``seltrix-filter {m.name} IN OUT ...`` on the image's file.",
              "", "Examples", "--------", ">>> import seltrix as sx",
              '>>> noisy = sx.add_noise(sx.data.astronaut()[60:188:2, 176:304:2], "impulsive", 0.05, 0.05, seed=5)']
    # Keywords show how a parameter is given; a 5 x 5 window where there is one.
    given = ["16, 16, 47, 47"] if m.rect else []
    given += ["mask_size=2"] if any(p.keyword == "mask_size" for p in m.params) else []
    lines += [f">>> out = sx.filters.{m.name}({', '.join(['noisy', *given])})",
              ">>> out.shape, out.dtype", "((64, 64, 3), dtype('uint8'))"]
    return "\n".join(lines)


def signature(m):
    """The inspect.Signature of a member's function."""
    P = inspect.Parameter
    params = [P("image", P.POSITIONAL_OR_KEYWORD)]
    for p in m.params:
        default = P.empty if p.default is None else p.default
        params.append(P(p.keyword, P.POSITIONAL_OR_KEYWORD, default=default))
    params += [P(k, P.KEYWORD_ONLY, default=None) for k in _OWN]
    return inspect.Signature(params)


def _value(m, p, v):
    """A parameter value as the library takes it (a float), checked for its
    kind; the library checks the range."""
    if p.kind == "real":
        if isinstance(v, numbers.Real):
            return float(v)
        raise TypeError(f"{m.name}: {p.keyword} must be a real number, not {type(v).__name__}")
    if isinstance(v, (numbers.Integral, np.bool_)):
        v = int(v)
        # Beyond a float's range it is out of every row's range anyway.
        return float(v) if abs(v) < 2**63 else float("inf") if v > 0 else float("-inf")
    raise TypeError(f"{m.name}: {p.keyword} must be an integer, not {type(v).__name__}")


def _threads(threads):
    if threads is None:
        return 0
    if not isinstance(threads, numbers.Integral) or isinstance(threads, bool):
        raise TypeError(f"threads must be an integer, not {type(threads).__name__}")
    if not 1 <= threads <= _MAX_THREADS:
        raise ValueError(f"threads {threads} is outside 1..{_MAX_THREADS}")
    return int(threads)


def run(m, image, values, threads, progress):
    """Runs member m on image with the values in declared order."""
    if progress is not None and not callable(progress):
        raise TypeError(f"progress must be callable, not {type(progress).__name__}")
    out, messages = _seltrix.run_member(m.name, as_array(image), values, _threads(threads), progress)
    for text in messages:
        warnings.warn(f"{m.name}: {text}", RuntimeWarning, stacklevel=3)
    return out


def make_function(m):
    """The function of member m, with its signature and docstring."""
    sig = signature(m)

    def function(*args, **kwargs):
        for name in kwargs:
            if name not in sig.parameters:
                raise TypeError(f"{m.name}(): got an {unknown_keyword(name, sig.parameters)}")
        try:
            bound = sig.bind(*args, **kwargs)
        except TypeError as e:
            raise TypeError(f"{m.name}(): {e}") from None
        bound.apply_defaults()
        a = bound.arguments
        values = [_value(m, p, a[p.keyword]) for p in m.params]
        return run(m, a["image"], values, a["threads"], a["progress"])

    function.__name__ = function.__qualname__ = m.name
    function.__module__ = "seltrix.filters"
    function.__signature__ = sig
    function.__doc__ = _doc(m)
    return function
