"""One function per filter member, made from the member rows when the package
loads: ``filters.VMF(image, passes=1, norm=1, mask_size=1)``.

Each takes the image (a uint8 array of shape (H, W, 3), RGB, (H, W) gray, or
a path), then the member's parameters in the rows' order, by position or by
keyword (the rows' names in snake_case: ``MaskSize`` is ``mask_size``), with
the rows' defaults, and the keywords ``threads`` and ``progress``. A
rectangle member takes ``x1, y1, x2, y2`` first (ends included). It returns
a new (H, W, 3) array, byte for byte the image ``seltrix-filter`` writes.
"""

from ._rows import MEMBERS as _MEMBERS, make_function as _make_function

__all__ = []
for _m in _MEMBERS:
    globals()[_m.name] = _make_function(_m)
    __all__.append(_m.name)
del _m
