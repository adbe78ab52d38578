"""The package gives byte for byte what seltrix-filter gives: every member with
its defaults and with one other set of values, the noise models, the
measures, and the image files of every format."""

import math

import numpy as np
import pytest

import seltrix as sx
from seltrix._sweep import MEASURES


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
def driver_runs(source, small, driver_batch):
    """Each case run by the driver, each call as if alone: (process, output file, values)."""
    h, w = small.shape[:2]
    cases = []
    for m in MEMBERS:
        for which, values in value_sets(m, w, h).items():
            out = source.parent / f"{m.name}-{which}.bmp"
            args = [m.name, source, out, "--threads", "1", *option_args(m, values)]
            cases.append(((m.name, which), args, out, values))
    procs = driver_batch([args for _, args, _, _ in cases])
    return {key: (proc, out, values) for (key, _, out, values), proc in zip(cases, procs)}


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


def test_every_member_runs_at_its_defaults(driver_runs, small):
    # The four-step window filters too: their window is one that fits a
    # four-step path at every pixel.
    failed = sorted(f"{name}: {proc.stderr.strip()}" for (name, which), (proc, _, _) in driver_runs.items()
                    if which == "defaults" and proc.returncode != 0)
    assert not failed, "\n".join(failed)
    for name in ("FDPA", "FDPAAdaptive"):
        assert getattr(sx.filters, name)(small, steps=4).shape == small.shape


# Members with batch rows of their own and without (the one-step run of a
# dispatcher has none): --stat prints a row a pass, with sx.sweep's measures.
STAT_MEMBERS = [
    ("VMF", {"passes": 2}, False),
    ("AMF", {"passes": 3, "mask_size": 2}, False),
    ("FDPA", {"passes": 2, "steps": 1}, False),
    ("FDPA", {"passes": 2, "steps": 3}, True),
    ("JumpingParticle", {"passes": 2}, True),
    ("DPA1st", {"passes": 2, "steps": 3}, True),
    ("FDPAAdaptive2Steps", {"passes": 2}, True),
]


def test_stat_rows_are_the_sweeps(source, small, driver_batch):
    noisy = source.parent / "stat-noisy.png"
    sx.imwrite(noisy, sx.add_noise(small, "impulsive", 0.2, 0.1, seed=3))
    calls = [[name, noisy, source.parent / f"stat-{name}.bmp", "--threads", 1,
              *[a for k, v in values.items() for a in (f"--{k.replace('_', '')}", v)],
              "--stat", source] for name, values, _ in STAT_MEMBERS]
    for (name, values, own), proc in zip(STAT_MEMBERS, driver_batch(calls, parts=1)):
        assert proc.returncode == 0, (name, proc.stderr)
        rows = [line.split(";") for line in proc.stdout.splitlines() if ";" in line]
        passes = values["passes"]
        assert len(rows) == passes, (name, values, proc.stdout)
        # A row of its own starts with the member's values; a measured one is the pass's number.
        assert all((len(r) > 1 + len(MEASURES)) == own for r in rows), (name, proc.stdout)
        assert own or [r[0] for r in rows] == [str(k) for k in range(1, passes + 1)]
        fixed = {k: v for k, v in values.items() if k != "passes"}
        want = sx.sweep([noisy], name, {}, passes=passes, reference=source, threads=1, **fixed)
        assert list(want.error) == [None] * passes
        got = [[float(f) for f in r[-len(MEASURES):]] for r in rows]
        assert got == want[list(MEASURES)].values.tolist(), (name, values)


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


def noise_out(source, model, channel):
    return source.parent / f"noise-{model}-{channel}.bmp"


@pytest.fixture(scope="module")
def noise_runs(source, driver_batch):
    calls = [["--noise", model, source, noise_out(source, model, channel), seed, "--channel",
              0 if channel is None else sx._seltrix.noise_channels.index(channel), *map(repr, values)]
             for model, values, channel, seed in NOISE]
    return dict(zip(NOISE, driver_batch(calls, parts=1)))


@pytest.mark.parametrize("model,values,channel,seed", NOISE)
def test_noise_gives_the_drivers_bytes(model, values, channel, seed, source, small, noise_runs):
    out = noise_out(source, model, channel)
    proc = noise_runs[(model, values, channel, seed)]
    assert proc.returncode == 0, proc.stderr
    got = sx.add_noise(small, model, *values, seed=seed, channel=channel)
    assert np.array_equal(got, sx.imread(out))
    assert not np.array_equal(got, small)


def test_same_seed_same_noise_whatever_ran_between(small):
    first = sx.add_noise(small, "gaussian", 20.0, seed=5)
    sx.add_noise(small, "uniform", 0.5, seed=6)
    assert np.array_equal(sx.add_noise(small, "gaussian", 20.0, seed=5), first)


def test_measures_give_the_drivers_row(source, small, driver_batch):
    noisy = sx.add_noise(small, "impulsive", 0.2, 0.1, seed=3)
    cases = {"noisy": noisy, "filtered": sx.filters.VMF(noisy), "same": small}
    paths = {label: source.parent / f"measure-{label}.png" for label in cases}
    for label, img in cases.items():
        sx.imwrite(paths[label], img)
    procs = driver_batch([["--measure", source, paths[label]] for label in cases], parts=1)
    for (label, img), proc in zip(cases.items(), procs):
        path = paths[label]
        assert proc.returncode == 0, proc.stderr
        header, row = proc.stdout.splitlines()
        assert sx.measure_row(small, img, label=str(path)) == row
        figures = sx.measure(small, img)
        names = header.split(";")[1:]
        assert [name for name in figures if name in names] == names
        for name, text in zip(names, row.split(";")[1:]):
            # The row keeps 5 significant digits, at most 3 decimals.
            assert math.isclose(figures[name], float(text), rel_tol=5e-5, abs_tol=5e-4), (name, figures[name], text)


def test_gray_image_as_the_driver_takes_a_gray_file(source, small, driver_batch):
    gray = small[:, :, 1].copy()
    path = source.parent / "gray.png"
    sx.imwrite(path, gray)
    out = source.parent / "gray-vmf.bmp"
    noisy = source.parent / "gray-noise.bmp"
    procs = driver_batch([["VMF", path, out, "--norm", 0], ["--noise", "uniform", path, noisy, 3, 0.3]], parts=1)
    assert [p.returncode for p in procs] == [0, 0], [p.stderr for p in procs]
    assert np.array_equal(sx.filters.VMF(gray, norm=0), sx.imread(out))
    assert np.array_equal(sx.filters.VMF(gray[:, :, None], norm=0), sx.imread(out))
    assert np.array_equal(sx.add_noise(gray, "uniform", 0.3, seed=3), sx.imread(noisy))
    assert np.array_equal(sx.imread(path), np.repeat(gray[:, :, None], 3, axis=2))


# Written by the package, read back by the package and by the driver.
FORMATS = [("png", True), ("bmp", True), ("ppm", True), ("tif", True), ("pcx", True), ("tga", True),
           ("gif", False), ("jpg", False), ("jp2", False)]


@pytest.fixture(scope="module")
def format_runs(source, small, driver_batch):
    """Each format written by the package, then converted by the driver to BMP."""
    for ext, _ in FORMATS:
        sx.imwrite(source.parent / f"format.{ext}", small)
    calls = [["--convert", source.parent / f"format.{ext}", source.parent / f"format-{ext}.bmp"] for ext, _ in FORMATS]
    return dict(zip((ext for ext, _ in FORMATS), driver_batch(calls, parts=1)))


@pytest.mark.parametrize("ext,lossless", FORMATS)
def test_files_read_as_the_driver_reads_them(ext, lossless, source, small, format_runs):
    path = source.parent / f"format.{ext}"
    bmp = source.parent / f"format-{ext}.bmp"
    proc = format_runs[ext]
    assert proc.returncode == 0, proc.stderr
    got = sx.imread(path)
    assert np.array_equal(got, sx.imread(bmp))
    if lossless:
        assert np.array_equal(got, small)
