"""Sample photographs to try the filters on, shipped with the package.

A handful of public-domain and CC0 colour photographs of different kinds (a
portrait, an outdoor scene, fine texture, strong colour edges, point-like
detail), each at most 512 x 512. Each has a function named by what it shows
that returns a new uint8 array of shape (H, W, 3), RGB; ``names()`` lists
them. Their sources, authors and licences are in ``SOURCES.txt`` beside
them, and in each function's docstring.

Examples
--------
>>> import seltrix as sx
>>> sx.data.names()
['astronaut', 'cat', 'coffee', 'rocket', 'hubble_deep_field']
>>> img = sx.data.astronaut()
>>> img.shape, img.dtype
((512, 512, 3), dtype('uint8'))
"""

import os
import re
import textwrap
from collections import namedtuple

from .._images import imread

__all__ = ["names", "load", "path", "about"]

_HERE = os.path.dirname(os.path.abspath(__file__))
_SOURCES = os.path.join(_HERE, "SOURCES.txt")

Photo = namedtuple("Photo", "name file shows width height author source licence changes")
Photo.__doc__ = """A sample photograph as SOURCES.txt lists it: its name, its file beside
the module, what it shows, its size in pixels, and its author, source,
licence and what was changed from the source."""

_FIELDS = {"Name": "name", "File": "file", "Shows": "shows", "Size": "size", "Author": "author",
           "Source": "source", "Licence": "licence", "Changes": "changes"}


def _read_sources():
    """The stanzas of SOURCES.txt ("Field: value" lines, a blank line between
    photographs, "#" comments) as Photo records, in the file's order."""
    with open(_SOURCES, encoding="utf-8") as f:
        text = f.read()
    photos = []
    for stanza in re.split(r"\n\s*\n", text):
        fields = {}
        for line in stanza.splitlines():
            if not line.strip() or line.startswith("#"):
                continue
            key, sep, value = line.partition(":")
            if not sep or key not in _FIELDS or _FIELDS[key] in fields:
                raise RuntimeError(f"{_SOURCES}: unreadable line {line!r}")
            fields[_FIELDS[key]] = value.strip()
        if not fields:
            continue
        if set(fields) != set(_FIELDS.values()):
            raise RuntimeError(f"{_SOURCES}: {fields.get('name', '?')} lacks {set(_FIELDS.values()) - set(fields)}")
        width, height = (int(v) for v in fields.pop("size").split(" x "))
        photos.append(Photo(width=width, height=height, **fields))
    return tuple(photos)


_PHOTOS = _read_sources()
_BY_NAME = {p.name: p for p in _PHOTOS}


def names():
    """The names of the sample photographs, in the order SOURCES.txt lists them.

    Returns
    -------
    list of str
        Each is the name of a function of ``seltrix.data`` and an argument
        of ``load``, ``path`` and ``about``.

    Examples
    --------
    >>> import seltrix as sx
    >>> sx.data.names()
    ['astronaut', 'cat', 'coffee', 'rocket', 'hubble_deep_field']
    """
    return [p.name for p in _PHOTOS]


def about(name):
    """What SOURCES.txt says of a sample photograph.

    Parameters
    ----------
    name : str
        One of ``names()``.

    Returns
    -------
    Photo
        A named tuple: name, file, shows, width, height, author, source,
        licence and changes.

    Raises
    ------
    ValueError
        For a name that is not one of ``names()``.

    Examples
    --------
    >>> import seltrix as sx
    >>> p = sx.data.about("cat")
    >>> p.author, p.width, p.height
    ('Stefan van der Walt', 451, 300)
    >>> p.licence
    'No copyright restrictions. CC0 by the photographer (Stefan van der Walt).'
    """
    found = _BY_NAME.get(name) if isinstance(name, str) else None
    if found is None:
        raise ValueError(f"no sample photograph {name!r}; the photographs: {', '.join(names())}")
    return found


def path(name):
    """The file of a sample photograph, a PNG inside the installed package:
    for programs that take a file, as ``seltrix-filter``.

    Parameters
    ----------
    name : str
        One of ``names()``.

    Returns
    -------
    str
        The absolute path of the PNG.

    Raises
    ------
    ValueError
        For a name that is not one of ``names()``.

    Examples
    --------
    >>> import os, seltrix as sx
    >>> os.path.basename(sx.data.path("coffee"))
    'coffee.png'
    """
    return os.path.join(_HERE, about(name).file)


def load(name):
    """A sample photograph by name: the same as ``seltrix.data.NAME()``.

    Parameters
    ----------
    name : str
        One of ``names()``.

    Returns
    -------
    numpy.ndarray
        A new uint8 array of shape (H, W, 3), RGB.

    Raises
    ------
    ValueError
        For a name that is not one of ``names()``.

    Examples
    --------
    >>> import seltrix as sx
    >>> sx.data.load("rocket").shape
    (427, 512, 3)
    """
    return imread(path(name))


def _function(photo):
    def function():
        return load(photo.name)

    function.__name__ = function.__qualname__ = photo.name
    function.__module__ = __name__
    shape = (photo.height, photo.width, 3)
    shows = "\n".join(textwrap.wrap(photo.shows, 76, break_on_hyphens=False, break_long_words=False))
    function.__doc__ = f"""{shows}

Returns
-------
numpy.ndarray
    A new uint8 array of shape {shape}, RGB.

See Also
--------
names, load, path, about

Notes
-----
Author: {photo.author}.

Source: {photo.source}

Licence: {photo.licence}

Changes: {photo.changes}

Examples
--------
>>> import seltrix as sx
>>> sx.data.{photo.name}().shape
{shape}
"""
    return function


for _p in _PHOTOS:
    if not _p.name.isidentifier() or _p.name in globals():
        raise RuntimeError(f"{_SOURCES}: {_p.name!r} cannot be a function's name here")
    globals()[_p.name] = _function(_p)
    __all__.append(_p.name)
del _p
