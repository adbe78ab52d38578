"""The package gives byte for byte what seltrix-filter gives: every member with
its defaults and with one other set of values, the noise models, the
measures, and the image files of every format."""

import math
import os
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import seltrix as sx


def other_value(p):
    """A value of the parameter's range other than its default."""
    if p.kind == "bool":
        return 1 - p.default
    if p.kind == "norm":
        return (p.default + 1) % (p.max + 1)
    if p.kind == "real":
        return p.default * 0.75 if p.default else 0.5
    return p.default + 1 if p.default + 1 <= p.max else p.default - 1


def value_sets(m, width, height):
    """Keyword values: the defaults (a rectangle: the whole image) and another set."""
    defaults = {p.keyword: p.default for p in m.params if p.default is not None}
    other = {p.keyword: other_value(p) for p in m.params if p.default is not None}
    if m.rect:
        defaults.update(x1=0, y1=0, x2=width - 1, y2=height - 1)
        other.update(x1=2, y1=1, x2=width - 4, y2=height - 3)
    return {"defaults": defaults, "other": other}


def option_args(m, values):
    return [a for p in m.params for a in (f"--{p.name.lower()}", repr(values[p.keyword]))]


MEMBERS = sx.members()
CASES = [(m.name, which) for m in MEMBERS for which in ("defaults", "other")]


@pytest.fixture(scope="module")
def source(tmp_path_factory, small):
    path = tmp_path_factory.mktemp("identity") / "in.png"
    sx.imwrite(path, small)
    return path


@pytest.fixture(scope="module")
def driver_runs(source, small, driver):
    """Each case run by the driver, several at a time: (process, output file, values)."""
    h, w = small.shape[:2]
    jobs = {}
    with ThreadPoolExecutor(min(8, len(os.sched_getaffinity(0)))) as pool:
        for m in MEMBERS:
            for which, values in value_sets(m, w, h).items():
                out = source.parent / f"{m.name}-{which}.bmp"
                args = [m.name, source, out, "--threads", "1", *option_args(m, values)]
                jobs[(m.name, which)] = (pool.submit(driver, *args), out, values)
    return {k: (f.result(), out, values) for k, (f, out, values) in jobs.items()}


@pytest.mark.parametrize("name,which", CASES)
def test_member_gives_the_drivers_bytes(name, which, driver_runs, small):
    proc, out, values = driver_runs[(name, which)]
    run = getattr(sx.filters, name)
    if proc.returncode != 0:
        # The driver refused or no pass ran: the package raises instead of returning an image.
        with pytest.raises((RuntimeError, ValueError)):
            run(small, **values)
        return
    got = run(small, **values)
    want = sx.imread(out)
    assert got.shape == want.shape
    differ = np.count_nonzero(np.any(got != want, axis=2))
    assert differ == 0, f"{name} {values}: {differ} pixels differ from the driver's"


def test_table_runs_every_member(driver_runs):
    # A table whose runs all failed alike would prove nothing.
    failed = sorted(f"{name} ({which}): {proc.stderr.strip()}" for (name, which), (proc, _, _) in driver_runs.items()
                    if proc.returncode != 0)
    assert len(failed) <= len(driver_runs) // 10, "\n".join(failed)


NOISE = [
    ("uniform", (0.2,), None, 42),
    ("uniform", (0.3,), "color", 4294967295),
    ("uniform", (0.25,), "red", 7),
    ("uniform", (0.3,), "color2", 8),
    ("gaussian", (12.5,), None, 42),
    ("gaussian", (30.0,), "color", 0),
    ("gaussian", (8.0,), "blue", 9),
    ("impulsive", (0.1, 0.05), None, 42),
    ("impulsive", (0.2, 0.1), "green", 10),
    ("impulsive", (0.1, 0.1), "color", 11),
    ("impulsive2", (0.2, 0.5, 0.3, 0.2), None, 12),
    ("correlated", (0.2, 0.5), None, 13),
]


@pytest.mark.parametrize("model,values,channel,seed", NOISE)
def test_noise_gives_the_drivers_bytes(model, values, channel, seed, source, small, driver):
    out = source.parent / f"noise-{model}-{channel}.bmp"
    index = 0 if channel is None else sx._seltrix.noise_channels.index(channel)
    proc = driver("--noise", model, source, out, seed, "--channel", index, *map(repr, values))
    assert proc.returncode == 0, proc.stderr
    got = sx.add_noise(small, model, *values, seed=seed, channel=channel)
    assert np.array_equal(got, sx.imread(out))
    assert not np.array_equal(got, small)


def test_same_seed_same_noise_whatever_ran_between(small):
    first = sx.add_noise(small, "gaussian", 20.0, seed=5)
    sx.add_noise(small, "uniform", 0.5, seed=6)
    assert np.array_equal(sx.add_noise(small, "gaussian", 20.0, seed=5), first)


def test_measures_give_the_drivers_row(source, small, driver):
    noisy = sx.add_noise(small, "impulsive", 0.2, 0.1, seed=3)
    cases = {"noisy": noisy, "filtered": sx.filters.VMF(noisy), "same": small}
    for label, img in cases.items():
        path = source.parent / f"measure-{label}.png"
        sx.imwrite(path, img)
        proc = driver("--measure", source, path)
        assert proc.returncode == 0, proc.stderr
        header, row = proc.stdout.splitlines()
        assert sx.measure_row(small, img, label=str(path)) == row
        figures = sx.measure(small, img)
        names = header.split(";")[1:]
        assert [name for name in figures if name in names] == names
        for name, text in zip(names, row.split(";")[1:]):
            # The row keeps 5 significant digits, at most 3 decimals.
            assert math.isclose(figures[name], float(text), rel_tol=5e-5, abs_tol=5e-4), (name, figures[name], text)


def test_gray_image_as_the_driver_takes_a_gray_file(source, small, driver):
    gray = small[:, :, 1].copy()
    path = source.parent / "gray.png"
    sx.imwrite(path, gray)
    out = source.parent / "gray-vmf.bmp"
    assert driver("VMF", path, out, "--norm", 0).returncode == 0
    assert np.array_equal(sx.filters.VMF(gray, norm=0), sx.imread(out))
    assert np.array_equal(sx.filters.VMF(gray[:, :, None], norm=0), sx.imread(out))
    noisy = source.parent / "gray-noise.bmp"
    assert driver("--noise", "uniform", path, noisy, 3, 0.3).returncode == 0
    assert np.array_equal(sx.add_noise(gray, "uniform", 0.3, seed=3), sx.imread(noisy))
    assert np.array_equal(sx.imread(path), np.repeat(gray[:, :, None], 3, axis=2))


# Written by the package, read back by the package and by the driver.
FORMATS = [("png", True), ("bmp", True), ("ppm", True), ("tif", True), ("pcx", True), ("tga", True),
           ("gif", False), ("jpg", False), ("jp2", False)]


@pytest.mark.parametrize("ext,lossless", FORMATS)
def test_files_read_as_the_driver_reads_them(ext, lossless, source, small, driver):
    path = source.parent / f"format.{ext}"
    sx.imwrite(path, small)
    bmp = source.parent / f"format-{ext}.bmp"
    proc = driver("--convert", path, bmp)
    assert proc.returncode == 0, proc.stderr
    got = sx.imread(path)
    assert np.array_equal(got, sx.imread(bmp))
    if lossless:
        assert np.array_equal(got, small)
