"""Seltrix's colour noise filters, noise models and quality measures on numpy
arrays, byte for byte the workbench's and ``seltrix-filter``'s.

>>> import seltrix as sx
>>> img = sx.imread("photo.png")                  # uint8, (H, W, 3), RGB
>>> noisy = sx.add_noise(img, "impulsive", 0.1, 0.1, seed=42)
>>> out = sx.filter(noisy, "VMF", passes=1, norm=0, mask_size=1)
>>> out = sx.filters.VMF(noisy, passes=1, norm=0)  # the same
>>> sx.measure(img, out)                          # {'NMSE': ..., 'PSNR': ..., 'NCD': ...}
>>> sx.imwrite("out.tif", out)
>>> rows = sx.sweep(["a.png", "b.png"], "DPA1st4Steps", {"beta": [1, 2, 4]},
...                 passes=2, noise=("impulsive", 0.1, 0.1))   # a pandas DataFrame

Images are uint8 arrays of shape (H, W, 3) in RGB order; an (H, W) array is a
gray image, taken as the workbench takes a gray file. Every function that
takes an image also takes a path, which it reads. Results are new arrays;
inputs are never changed. The kernels run without the GIL, so Python
threads filter side by side; Ctrl+C stops a filter at its next row.
``sweep`` runs a member over an image set and a parameter grid, here or on a
Dask cluster, and gives the workbench's batch statistics rows; ``compare``
runs every member so on the sample photographs under impulsive and Gaussian
noise, and ``compare_summary`` says which restores each noise best.
"""

import numbers as _numbers
from collections import namedtuple as _namedtuple

from . import _seltrix
from ._version import __version__
from ._images import ImageFileError, as_array as _as_array, imread, imwrite
from ._rows import Member, Param, member as _member, run as _run
from ._store import StoreBusy, StoreDamaged, StoreMismatch
from ._sweep import SchedulerLost, sweep
from ._compare import CompareSummary, compare, compare_summary
from ._comparecharts import plot_noise_levels, plot_quality_cost
from . import data, filters

# filter stays out: a star import would hide the builtin.
__all__ = ["imread", "imwrite", "add_noise", "data", "filters", "measure", "measure_row", "members", "noise_models",
           "sweep", "compare", "compare_summary", "plot_noise_levels", "plot_quality_cost", "SchedulerLost",
           "StoreBusy", "StoreDamaged", "StoreMismatch", "Member", "Param", "NoiseModel", "CompareSummary",
           "ImageFileError"]


def members():
    """Every filter member, in the rows' order: a list of Member (name,
    caption, summary, rect, params), each parameter a Param (name, keyword,
    kind, min, max, default)."""
    from ._rows import MEMBERS
    return list(MEMBERS)


def filter(image, member, *args, threads=None, progress=None, **params):
    """Runs the filter member (a name of ``members()``, as ``seltrix-filter``
    lists them) on image; the parameters follow by position in the rows'
    order or by keyword. The same as ``seltrix.filters.<member>(image, ...)``.

    ``threads`` sets the filter threads (default: as the driver, one per
    processor); ``progress`` is called with the fraction done. Raises
    ValueError for an unknown member (naming the closest ones) or a value
    out of the row's range, TypeError for one of the wrong kind.
    """
    return getattr(filters, _member(member).name)(image, *args, threads=threads, progress=progress, **params)


NoiseModel = _namedtuple("NoiseModel", "name values takes_channel channels ranges help")
NoiseModel.__doc__ = """A noise model: its name, the names of its values in order, whether
it takes a channel, the names of the channels it takes, the range (min, max)
of each value (ends included; max is the largest float where there is no
limit) and what each value does."""

_NOISE_MODELS = tuple(NoiseModel(n, tuple(v.lower() for v in vs), bool(cs), tuple(cs),
                                 tuple((lo, hi) for lo, hi, _, _ in rs), tuple(h for _, _, _, h in rs))
                      for n, vs, cs, rs in _seltrix.noise_models())
_NOISE_RANGES = {n: tuple(text for _, _, text, _ in rs) for n, _, _, rs in _seltrix.noise_models()}
_CHANNELS = _seltrix.noise_channels


def noise_models():
    """The noise models of ``add_noise`` (those of ``seltrix-filter --noise``)."""
    return list(_NOISE_MODELS)


def add_noise(image, model, *values, seed=0, channel=None):
    """A copy of image with noise of a model, from generator state seed.

    The models and their values are those of ``seltrix-filter --noise``,
    each value in its range (ends included):

    @MODELS@

    The same seed gives the same noise. ``channel`` (uniform, gaussian and
    impulsive noise) picks the channels: "achromatic" (the default: one
    decision per pixel), "color" (each channel on its own), "red", "green",
    "blue" or "color2" (uniform noise only: one decision, three values), or
    the driver's index 0..5. ``noise_models()`` tells the channels of each.

    Raises ValueError for a value outside its range (NaN is outside every
    range), and for a channel the model does not take, naming the models
    that take it.
    """
    found = [m for m in _NOISE_MODELS if m.name == model]
    if not found:
        raise ValueError(f"unknown noise model {model!r}; the models: {', '.join(m.name for m in _NOISE_MODELS)}")
    m = found[0]
    if len(values) != len(m.values):
        raise TypeError(f"{m.name} noise takes {len(m.values)} values ({', '.join(m.values)}), not {len(values)}")
    for name, v in zip(m.values, values):
        if not isinstance(v, _numbers.Real):
            raise TypeError(f"{m.name} noise: {name} must be a real number, not {type(v).__name__}")
    if not isinstance(seed, _numbers.Integral) or isinstance(seed, bool):
        raise TypeError(f"seed must be an integer, not {type(seed).__name__}")
    if not 0 <= seed <= 0xFFFFFFFF:
        raise ValueError(f"seed {seed} is outside 0..4294967295")
    if channel is None:
        index = 0
    elif not m.takes_channel:
        raise ValueError(f"{m.name} noise takes no channel")
    elif isinstance(channel, str):
        if channel not in _CHANNELS:
            raise ValueError(f"unknown channel {channel!r}; the channels: {', '.join(_CHANNELS)}")
        index = _CHANNELS.index(channel)
    elif isinstance(channel, _numbers.Integral) and not isinstance(channel, bool):
        index = int(channel)
    else:
        raise TypeError(f"channel must be a name or an index, not {type(channel).__name__}")
    # The generator would leave the image as it was.
    if m.channels and len(m.channels) <= index < len(_CHANNELS):
        takers = ", ".join(n.name for n in _NOISE_MODELS if index < len(n.channels))
        raise ValueError(f"{m.name} noise does not take channel {_CHANNELS[index]!r}; the models that take it: {takers}")
    return _seltrix.add_noise(_as_array(image), m.name, [float(v) for v in values], int(seed), index)


def _noise_values_doc():
    """The models' values for add_noise's docstring, from their rows."""
    import textwrap
    lines = []
    for m in _NOISE_MODELS:
        text = "; ".join(f"``{v}`` {r}, {h}" for v, r, h in zip(m.values, _NOISE_RANGES[m.name], m.help))
        lines += textwrap.wrap(f"``{m.name}``: {text}.", 72, initial_indent="- ", subsequent_indent="  ",
                               break_on_hyphens=False, break_long_words=False)
    return "\n    ".join(lines)


add_noise.__doc__ = add_noise.__doc__.replace("@MODELS@", _noise_values_doc())


def measure(reference, image):
    """The quality of image against reference: the measures of the
    workbench's statistics window, by the names it shows, in a dict of
    NMSE (in units of 10^-4), MSE (squared levels of 0..255), RMSE and MAE
    (levels of 0..255), SNR and PSNR (dB) and NCD (in units of 10^-3), over
    the three channels of the interior (the outermost rows and columns are
    left out). NMSE, RMSE, SNR, PSNR and NCD are the figures of the
    driver's ``--measure`` row and the batch rows (``measure_row``).

    Raises ValueError when the images differ in size.
    """
    return _seltrix.measure(_as_array(reference), _as_array(image))[0]


def measure_row(reference, image, label=""):
    """The row ``label;NMSE;RMSE;SNR;PSNR;NCD`` of ``measure``, in the
    workbench's fixed format: what ``seltrix-filter --measure`` prints."""
    return str(label) + _seltrix.measure(_as_array(reference), _as_array(image))[1]
