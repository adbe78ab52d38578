"""Seltrix's colour noise filters, noise models and quality measures on numpy
arrays, byte for byte the workbench's and ``seltrix-filter``'s.

Images are uint8 arrays of shape (H, W, 3) in RGB order; an (H, W) array is a
gray image, taken as the workbench takes a gray file. Every function that
takes an image also takes a path, which it reads. Results are new arrays;
inputs are never changed. The kernels run without the GIL, so Python
threads filter side by side; Ctrl+C stops a filter at its next row.
``sweep`` runs a member over an image set and a parameter grid, here or on a
Dask cluster, and gives the workbench's batch statistics rows; ``compare``
runs every member so under impulsive and Gaussian noise, and
``compare_summary`` says which restores each noise best. ``seltrix.data``
holds sample photographs to try them on.

Examples
--------
>>> import seltrix as sx
>>> img = sx.data.astronaut()                      # a sample photograph: uint8, (512, 512, 3), RGB
>>> noisy = sx.add_noise(img, "impulsive", 0.05, 0.05, seed=42)
>>> out = sx.filters.VMF(noisy, passes=1, norm=0)  # one function per member
>>> q = sx.measure(img, out)
>>> round(q["PSNR"], 2), round(q["NCD"], 2)
(30.21, 32.11)
>>> sx.imwrite("out.tif", out)
"""

import numbers as _numbers
import os as _os
from collections import namedtuple as _namedtuple

try:
    from . import _seltrix
except ImportError:
    # The checkout's python/ folder holds the sources without the built
    # module; Python finds them first when it runs there.
    _here = _os.path.dirname(_os.path.abspath(__file__))
    if any(f.startswith("_seltrix.") for f in _os.listdir(_here)):
        raise
    raise ImportError(
        f"seltrix: {_here} holds the package's sources without its built module _seltrix "
        "(the checkout's python/ folder, found first when Python runs there). Build it and import it from "
        "elsewhere: after ./run.sh, PYTHONPATH=build/release/python /usr/bin/python3 from the checkout's top "
        "folder; or /usr/bin/python3 -m venv --system-site-packages .venv && .venv/bin/pip install "
        "--no-build-isolation ./python, then .venv/bin/python outside python/.") from None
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
    """Every filter member, in the rows' order.

    Returns
    -------
    list of Member
        Each with its name, caption, summary, rect, params (each a Param:
        name, keyword, kind, min, max, default, help) and family.

    See Also
    --------
    filter : Runs a member by its name.
    seltrix.filters : One function per member.

    Examples
    --------
    >>> import seltrix as sx
    >>> vmf = [m for m in sx.members() if m.name == "VMF"][0]
    >>> vmf.family, [p.keyword for p in vmf.params]
    ('vector', ['passes', 'norm', 'mask_size'])
    >>> p = vmf.params[2]
    >>> p.name, p.kind, p.min, p.max, p.default
    ('MaskSize', 'byte', 0, 255, 1)
    >>> p.help
    'window radius r: the window is (2r+1) x (2r+1) pixels (1: 3 x 3, 2: 5 x 5)'
    """
    from ._rows import MEMBERS
    return list(MEMBERS)


def filter(image, member, *args, threads=None, progress=None, **params):
    """Runs a filter member by its name: the same as
    ``seltrix.filters.MEMBER(image, ...)``.

    Parameters
    ----------
    image : array_like or path
        A uint8 image of shape (H, W, 3), RGB, or (H, W) gray; a path is
        read first.
    member : str
        A name of ``members()``, as ``seltrix-filter`` lists them.
    *args, **params
        The member's parameters, by position in the rows' order or by
        keyword; those left out take their defaults.
    threads : int, optional
        Filter threads (default: as the driver, one per processor the
        process may use).
    progress : callable, optional
        Called with the fraction done (0 to 1) as the run goes on.

    Returns
    -------
    numpy.ndarray
        A new uint8 image of shape (H, W, 3), RGB.

    Raises
    ------
    ValueError
        An unknown member (naming the closest ones) or a value outside its
        parameter's range.
    TypeError
        A value of the wrong kind.
    RuntimeError
        The filter stopped, with its message.

    See Also
    --------
    seltrix.filters : One function per member, with its signature.
    members : The rows: each member's parameters, ranges and defaults.

    Examples
    --------
    >>> import seltrix as sx
    >>> img = sx.data.coffee()
    >>> noisy = sx.add_noise(img, "impulsive", 0.05, 0.05, seed=1)
    >>> out = sx.filter(noisy, "VMF", norm=0)
    >>> bool((out == sx.filters.VMF(noisy, norm=0)).all())
    True
    >>> sx.filter(noisy, "VFM")
    Traceback (most recent call last):
      ...
    ValueError: unknown filter 'VFM'; closest: VMF, VDF, WVMF, TVMF, FMVMF
    """
    return getattr(filters, _member(member).name)(image, *args, threads=threads, progress=progress, **params)


NoiseModel = _namedtuple("NoiseModel", "name values takes_channel channels ranges help")
NoiseModel.__doc__ = """A noise model of ``add_noise``.

Its fields: its name, the names of its values in order, whether it takes a
channel, the names of the channels it takes, the range (min, max) of each
value (ends included; max is the largest float where there is no limit) and
what each value does."""

_NOISE_MODELS = tuple(NoiseModel(n, tuple(v.lower() for v in vs), bool(cs), tuple(cs),
                                 tuple((lo, hi) for lo, hi, _, _ in rs), tuple(h for _, _, _, h in rs))
                      for n, vs, cs, rs in _seltrix.noise_models())
_NOISE_RANGES = {n: tuple(text for _, _, text, _ in rs) for n, _, _, rs in _seltrix.noise_models()}
_CHANNELS = _seltrix.noise_channels


def noise_models():
    """The noise models of ``add_noise`` (those of ``seltrix-filter --noise``).

    Returns
    -------
    list of NoiseModel
        Each with its name, the names of its values, whether it takes a
        channel, the channels it takes, and each value's range and meaning.

    Examples
    --------
    >>> import seltrix as sx
    >>> [(m.name, m.values) for m in sx.noise_models()]
    [('uniform', ('p',)), ('gaussian', ('sigma',)), ('impulsive', ('psalt', 'ppepper')),
     ('impulsive2', ('p', 'sharer', 'shareg', 'shareb')), ('correlated', ('p', 'c'))]
    """
    return list(_NOISE_MODELS)


def add_noise(image, model, *values, seed=0, channel=None):
    """A copy of image with noise of a model, from generator state seed.

    The models and their values are those of ``seltrix-filter --noise``,
    each value in its range (ends included):

    @MODELS@

    Parameters
    ----------
    image : array_like or path
        A uint8 image of shape (H, W, 3), RGB, or (H, W) gray.
    model : str
        A name of ``noise_models()``, as ``seltrix-filter --noise`` takes
        them.
    *values : float
        The model's values, in the order and the ranges above.
    seed : int
        The generator's state, 0..4294967295: the same seed gives the same
        noise.
    channel : str or int, optional
        The channels uniform, Gaussian and impulsive noise touch:
        "achromatic" (the default: one decision per pixel), "color" (each
        channel on its own), "red", "green", "blue" or "color2" (uniform
        noise only: one decision, three values), or the driver's index
        0..5.

    Returns
    -------
    numpy.ndarray
        A new uint8 image of shape (H, W, 3), RGB.

    Raises
    ------
    ValueError
        An unknown model or channel, a value outside its range (NaN is
        outside every range), a channel the model does not take (naming
        the models that take it), a seed out of range.
    TypeError
        The wrong number of values, or a value of the wrong kind.

    See Also
    --------
    noise_models : The models, their values and their channels.

    Examples
    --------
    >>> import seltrix as sx
    >>> img = sx.data.cat()
    >>> noisy = sx.add_noise(img, "impulsive", 0.05, 0.05, seed=42)
    >>> round(float((noisy != img).any(axis=2).mean()), 3)     # the share of pixels hit
    0.101
    >>> bool((noisy == sx.add_noise(img, "impulsive", 0.05, 0.05, seed=42)).all())
    True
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
    workbench's statistics window, by the names it shows.

    Parameters
    ----------
    reference, image : array_like or path
        Two images of the same size.

    Returns
    -------
    dict
        NMSE (in units of 10^-4), MSE (squared levels of 0..255), RMSE and
        MAE (levels of 0..255), SNR and PSNR (dB) and NCD (in units of
        10^-3), over the three channels of the interior (the outermost rows
        and columns are left out). NMSE, RMSE, SNR, PSNR and NCD are the
        figures of the driver's ``--measure`` row and the batch rows.

    Raises
    ------
    ValueError
        The images differ in size.

    See Also
    --------
    measure_row : The same as the driver's row of text.

    Examples
    --------
    >>> import seltrix as sx
    >>> img = sx.data.rocket()
    >>> noisy = sx.add_noise(img, "gaussian", 20, seed=1)
    >>> {name: round(value, 2) for name, value in sx.measure(img, noisy).items()}
    {'NMSE': 642.45, 'MSE': 387.67, 'RMSE': 19.69, 'MAE': 15.75, 'SNR': 11.92, 'PSNR': 22.25, 'NCD': 129.42}
    """
    return _seltrix.measure(_as_array(reference), _as_array(image))[0]


def measure_row(reference, image, label=""):
    """The row ``label;NMSE;RMSE;SNR;PSNR;NCD`` of ``measure``, in the
    workbench's fixed format: what ``seltrix-filter --measure`` prints.

    Parameters
    ----------
    reference, image : array_like or path
        Two images of the same size.
    label : str
        The row's first field.

    Returns
    -------
    str

    Examples
    --------
    >>> import seltrix as sx
    >>> img = sx.data.rocket()
    >>> sx.measure_row(img, sx.add_noise(img, "gaussian", 20, seed=1), "gaussian 20")
    'gaussian 20;642.450;19.689;11.922;22.246;129.420'
    """
    return str(label) + _seltrix.measure(_as_array(reference), _as_array(image))[1]
