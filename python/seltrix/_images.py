"""Images in and out: arrays, paths and addresses."""

import errno
import os

import numpy as np

from . import _seltrix


def _is_address(path):
    return isinstance(path, str) and path.startswith(("http://", "https://"))


def imread(path):
    """Reads an image file into a new uint8 array of shape (H, W, 3), RGB.

    Every format the workbench reads is recognised by its content (BMP,
    PBM/PGM/PPM, PNG, JPEG, GIF, PCX, TGA, TIFF, ICO/CUR, JPEG-2000); a
    GIF's first frame and a TIFF's first page are read; an alpha channel is
    left out.

    Parameters
    ----------
    path : str, bytes or os.PathLike
        A file, or an ``http://`` or ``https://`` address, fetched first.

    Returns
    -------
    numpy.ndarray
        A new uint8 array of shape (H, W, 3), RGB.

    Raises
    ------
    FileNotFoundError
        A missing file.
    ImageFileError
        A file that cannot be read (an OSError naming it and the reason).
    ValueError
        A name with a NUL byte, as ``open()``.

    See Also
    --------
    imwrite : Writes an image in the format of its name.
    seltrix.data.path : The files of the sample photographs.

    Examples
    --------
    >>> import seltrix as sx
    >>> img = sx.imread(sx.data.path("coffee"))
    >>> img.shape, img.dtype
    ((400, 512, 3), dtype('uint8'))
    >>> sx.imread("nowhere.png")
    Traceback (most recent call last):
      ...
    FileNotFoundError: [Errno 2] No such file: 'nowhere.png'
    """
    if _is_address(path):
        return _named(_seltrix.imread, path)
    name = os.fsencode(path)
    # os.path.exists says False for it, which would read as a missing file.
    if b"\0" in name:
        raise ValueError("embedded null byte")
    if not os.path.exists(name):
        raise FileNotFoundError(errno.ENOENT, "No such file", os.fsdecode(name))
    return _named(_seltrix.imread, name)


def imwrite(path, image):
    """Writes an image in the format of the file name's extension, as the
    workbench saves it with its default settings.

    The file is written whole beside its name before it replaces an older
    one, so a failure leaves the old file as it was.

    Parameters
    ----------
    path : str, bytes or os.PathLike
        The file; its extension picks the format (.png, .jpg, .tif, .bmp,
        .gif, ... as the workbench writes them).
    image : array_like
        A uint8 array of shape (H, W, 3), RGB, or (H, W) gray.

    Raises
    ------
    ImageFileError
        The file cannot be written (an OSError naming it and the reason).
    ValueError
        A name with a NUL byte, as ``open()``.

    See Also
    --------
    imread : Reads it back.

    Examples
    --------
    >>> import seltrix as sx
    >>> img = sx.data.rocket()
    >>> sx.imwrite("rocket.tif", img)
    >>> bool((sx.imread("rocket.tif") == img).all())
    True
    """
    _named(_seltrix.imwrite, os.fsencode(path), as_array(image, read=False))


class ImageFileError(OSError):
    """OSError of an image file that cannot be read or written. Its text
    names the file and the reason; ``filename`` is the name as
    ``os.fsdecode`` gives it (a name need not be UTF-8)."""

    def __str__(self):
        # OSError's own would be "[Errno None] text: 'name'".
        return str(self.strerror)


def _named(call, name, *args):
    """call(name, ...), its OSError with the file's name set."""
    try:
        return call(name, *args)
    except OSError as e:
        raise ImageFileError(e.errno, str(e), os.fsdecode(name)) from None


def as_array(image, read=True):
    """An image argument as an array: a path (with read) is read, an
    array-like taken as numpy has it, without a copy."""
    if read and (isinstance(image, (str, bytes, os.PathLike))):
        return imread(image)
    if isinstance(image, np.ndarray):
        return image
    if isinstance(image, (str, bytes, os.PathLike)):
        raise TypeError(f"image must be a numpy array, not {type(image).__name__}")
    return np.asarray(image)
