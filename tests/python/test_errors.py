"""Bad input gets a Python exception with a clear message, never a crash
(these run under the sanitizers in ./test.sh)."""

import os
import pickle

import numpy as np
import pandas as pd
import pytest

import seltrix as sx

IMG = np.zeros((6, 7, 3), np.uint8)
VMF = sx.filters.VMF
RECT = sx.filters.VMFRect


def huge(shape):
    """An array of any size that holds one pixel."""
    return np.broadcast_to(np.zeros((1,) * len(shape), np.uint8), shape)


CASES = [
    # arrays
    ("list", lambda: VMF([[1, 2, 3]]), TypeError, "dtype uint8, not int64"),
    ("float array", lambda: VMF(IMG.astype(np.float64)), TypeError, "dtype uint8, not float64"),
    ("bool array", lambda: VMF(IMG.astype(bool)), TypeError, "dtype uint8, not bool"),
    ("alpha", lambda: VMF(np.zeros((6, 7, 4), np.uint8)), ValueError, "(6, 7, 4) has an alpha channel"),
    ("two channels", lambda: VMF(np.zeros((6, 7, 2), np.uint8)), ValueError, "not (6, 7, 2)"),
    ("one dimension", lambda: VMF(np.zeros(7, np.uint8)), ValueError, "not (7,)"),
    ("empty", lambda: VMF(np.zeros((0, 7, 3), np.uint8)), ValueError, "empty: (0, 7, 3)"),
    ("rows too long", lambda: VMF(huge((1, 800_000_000, 3))), MemoryError, "Image too large"),
    ("more than memory", lambda: VMF(huge((300_000, 300_000, 3))), MemoryError, "Not enough memory"),
    ("noise on a float array", lambda: sx.add_noise(IMG * 1.0, "uniform", 0.1), TypeError, "dtype uint8"),
    ("measure sizes", lambda: sx.measure(IMG, IMG[1:]), ValueError, "reference 7 x 6, image 7 x 5"),
    # members and their parameters
    ("unknown member", lambda: sx.filter(IMG, "VMf"), ValueError, "closest: VMF"),
    ("member not a str", lambda: sx.filter(IMG, 3), TypeError, "must be a str"),
    ("byte too large", lambda: VMF(IMG, mask_size=300), ValueError, "VMF: mask_size 300 is outside 0..255"),
    ("norm outside the lists", lambda: VMF(IMG, norm=8), ValueError, "norm 8 is outside 0..7"),
    ("bool of 2", lambda: sx.filters.CLMMF(IMG, alpha_mult=2), ValueError, "alpha_mult 2 is not 0 or 1"),
    ("huge int", lambda: VMF(IMG, passes=2**80), ValueError, "passes"),
    ("real for an int", lambda: VMF(IMG, passes=1.5), TypeError, "VMF: passes must be an integer, not float"),
    ("text for a real", lambda: sx.filters.TVMF(IMG, beta="2"), TypeError, "beta must be a real number, not str"),
    ("unknown keyword", lambda: VMF(IMG, masksize=1), TypeError, "VMF(): got an unexpected keyword argument"),
    # A misspelt keyword: the closest one (by the row's spelling too) and all of them.
    ("misspelt keyword", lambda: VMF(IMG, mask=2), TypeError,
     "VMF(): got an unexpected keyword argument 'mask'; did you mean mask_size? "
     "The keywords: image, passes, norm, mask_size, threads, progress"),
    ("misspelt by name", lambda: sx.filter(IMG, "TVMF", bta=2), TypeError, "'bta'; did you mean beta?"),
    ("row's spelling", lambda: VMF(IMG, MaskSize=1), TypeError, "'MaskSize'; did you mean mask_size?"),
    ("driver's spelling", lambda: VMF(IMG, NORM=1), TypeError, "'NORM'; did you mean norm?"),
    ("keyword of an own", lambda: VMF(IMG, thread=1), TypeError, "did you mean threads?"),
    ("nothing close", lambda: VMF(IMG, zzz=1), TypeError, "'zzz'. The keywords: image, passes"),
    ("too many", lambda: VMF(IMG, 1, 1, 1, 1), TypeError, "VMF(): too many positional arguments"),
    ("corner missing", lambda: RECT(IMG, 0, 0, 3), TypeError, "missing a required argument: 'y2'"),
    ("rectangle inverted", lambda: RECT(IMG, 4, 0, 1, 5), ValueError, "is inverted"),
    ("rectangle off the image", lambda: RECT(IMG, 10, 0, 12, 5), ValueError, "lies outside the 7 x 6 image"),
    ("threads 0", lambda: VMF(IMG, threads=0), ValueError, "threads 0 is outside 1..1024"),
    ("threads text", lambda: VMF(IMG, threads="2"), TypeError, "threads must be an integer"),
    ("progress not callable", lambda: VMF(IMG, progress=5), TypeError, "progress must be callable"),
    # noise
    ("unknown model", lambda: sx.add_noise(IMG, "salt", 0.1), ValueError, "unknown noise model 'salt'"),
    ("values missing", lambda: sx.add_noise(IMG, "impulsive", 0.1), TypeError, "takes 2 values (psalt, ppepper)"),
    ("seed negative", lambda: sx.add_noise(IMG, "uniform", 0.1, seed=-1), ValueError, "seed -1 is outside"),
    # Values outside the models' rows' ranges.
    ("salt above 1", lambda: sx.add_noise(IMG, "impulsive", 5, -1), ValueError,
     "impulsive noise: psalt must be in 0..1, not 5"),
    ("pepper negative", lambda: sx.add_noise(IMG, "impulsive", 0.1, -1), ValueError, "ppepper must be in 0..1, not -1"),
    ("sigma NaN", lambda: sx.add_noise(IMG, "gaussian", float("nan")), ValueError,
     "gaussian noise: sigma must be 0 or more, not nan"),
    ("sigma negative", lambda: sx.add_noise(IMG, "gaussian", -0.5), ValueError, "sigma must be 0 or more, not -0.5"),
    ("sigma infinite", lambda: sx.add_noise(IMG, "gaussian", float("inf")), ValueError, "not inf"),
    ("uniform p", lambda: sx.add_noise(IMG, "uniform", 1.5), ValueError, "uniform noise: p must be in 0..1"),
    ("a share", lambda: sx.add_noise(IMG, "impulsive2", 0.5, 0.2, 2, 0.1), ValueError, "shareg must be in 0..1, not 2"),
    ("correlation", lambda: sx.add_noise(IMG, "correlated", 0.5, float("nan")), ValueError, "c must be in 0..1"),
    ("sweep's noise", lambda: sx.sweep([IMG], "VMF", {}, noise=("uniform", 2)), ValueError, "p must be in 0..1, not 2"),
    ("seed too large", lambda: sx.add_noise(IMG, "uniform", 0.1, seed=2**32), ValueError, "outside 0..4294967295"),
    ("channel not taken", lambda: sx.add_noise(IMG, "correlated", 0.1, 0.5, channel="red"), ValueError,
     "correlated noise takes no channel"),
    ("unknown channel", lambda: sx.add_noise(IMG, "uniform", 0.1, channel="cyan"), ValueError, "unknown channel"),
    ("channel index", lambda: sx.add_noise(IMG, "uniform", 0.1, channel=6), ValueError, "channel 6 is outside 0..5"),
    # The generators change nothing for it.
    ("color2 on gaussian", lambda: sx.add_noise(IMG, "gaussian", 30, channel="color2"), ValueError,
     "gaussian noise does not take channel 'color2'; the models that take it: uniform"),
    ("color2 on impulsive", lambda: sx.add_noise(IMG, "impulsive", 0.1, 0.1, channel=5), ValueError,
     "impulsive noise does not take channel 'color2'"),
    # names: the part before a NUL is the file opened, the part after it the format
    ("NUL in a written name", lambda: sx.imwrite("victim\0.png", IMG), ValueError, "embedded null byte"),
    ("NUL in a read name", lambda: sx.imread(b"victim\0.png"), ValueError, "embedded null byte"),
    ("NUL in a filter's path", lambda: VMF("victim\0.png"), ValueError, "embedded null byte"),
    ("NUL in a measured path", lambda: sx.measure(IMG, "victim\0.png"), ValueError, "embedded null byte"),
]


@pytest.mark.parametrize("what,call,error,text", CASES, ids=[c[0] for c in CASES])
def test_bad_input_raises_with_a_clear_message(what, call, error, text):
    with pytest.raises(error) as e:
        call()
    assert text in str(e.value)


def test_noise_values_at_the_ends_of_their_ranges_run(small):
    # Pepper wins where both draw; no limit above sigma.
    for model, values in [("uniform", (0,)), ("uniform", (1,)), ("gaussian", (0,)), ("gaussian", (1e300,)),
                          ("impulsive", (1, 1)), ("impulsive2", (1, 1, 1, 1)), ("correlated", (0, 1))]:
        assert sx.add_noise(small, model, *values, seed=1).shape == small.shape
    # Every value of every model is named in the docstring with its range.
    for m in sx.noise_models():
        for value, (lo, hi) in zip(m.values, m.ranges):
            shown = f"``{value}`` " + (f"{lo:g} or more" if hi == np.finfo(float).max else f"in {lo:g}..{hi:g}")
            assert shown in sx.add_noise.__doc__, shown


def test_filter_without_a_pass_raises(small):
    # A step count the dispatcher has no body for: the driver writes nothing.
    with pytest.raises(RuntimeError, match="DPA1st: no pass of the filter ran"):
        sx.filters.DPA1st(small, steps=9)


def test_files_that_cannot_be_read_name_the_file(tmp_path):
    missing = tmp_path / "missing.png"
    with pytest.raises(FileNotFoundError) as e:
        sx.imread(missing)
    assert str(missing) in str(e.value)
    damaged = tmp_path / "damaged.png"
    good = tmp_path / "good.png"
    sx.imwrite(good, np.full((40, 40, 3), 90, np.uint8))
    damaged.write_bytes(good.read_bytes()[:60])
    garbage = tmp_path / "garbage.jpg"
    garbage.write_bytes(b"\xff\xd8\xff" + bytes(range(256)) * 4)
    for path in (damaged, garbage, tmp_path):
        with pytest.raises(OSError) as e:
            sx.imread(path)
        assert str(path) in str(e.value)
    # A path to an image argument is read the same way.
    with pytest.raises(OSError, match="damaged.png"):
        sx.filters.VMF(damaged)


def test_a_name_with_a_nul_leaves_the_file_before_it_alone(tmp_path):
    victim = tmp_path / "victim"
    victim.write_bytes(b"kept")
    with pytest.raises(ValueError, match="embedded null byte"):
        sx.imwrite(f"{victim}\0.png", IMG)
    assert victim.read_bytes() == b"kept" and len(list(tmp_path.iterdir())) == 1


def test_names_that_are_not_utf8_are_named_in_the_error(tmp_path):
    # Latin-1 names, as bytes and as os.listdir gives them.
    bad = bytes(tmp_path) + b"/caf\xe9.png"
    with open(bad, "wb") as f:
        f.write(b"not an image")
    shown = os.fsdecode(bad)
    calls = [lambda: sx.imread(bad), lambda: sx.imread(shown), lambda: VMF(shown),
             lambda: sx.imwrite(bad[:-4] + b".xyz", IMG)]
    for call in calls:
        with pytest.raises(OSError) as e:
            call()
        assert isinstance(e.value, sx.ImageFileError)
        assert e.value.filename.startswith(shown[:-4]), e.value.filename
        assert str(e.value).startswith(f"cannot {'write' if call is calls[-1] else 'read'} {e.value.filename}: ")
        assert str(e.value) != f"cannot read {shown}: ", "no reason given"
    # As a worker process sends it back.
    again = pickle.loads(pickle.dumps(e.value))
    assert (str(again), again.filename) == (str(e.value), e.value.filename)
    # A sweep's row tells it, and its CSV keeps the name's bytes.
    rows = sx.sweep([shown], "VMF", {"mask_size": [1]}, passes=1, noise=("uniform", 0.1))
    assert rows.error[0].startswith(f"ImageFileError: cannot read {shown}: ")
    rows.to_csv(tmp_path / "rows.csv", errors="surrogateescape")
    assert bad in (tmp_path / "rows.csv").read_bytes()
    again = pd.read_csv(tmp_path / "rows.csv", index_col=0, encoding_errors="surrogateescape")
    assert list(again.image) == [shown]


def test_failed_write_names_the_file(tmp_path):
    with pytest.raises(OSError, match="nowhere"):
        sx.imwrite(tmp_path / "nowhere" / "out.png", IMG)
    with pytest.raises(OSError, match="out.xyz"):
        sx.imwrite(tmp_path / "out.xyz", IMG)
