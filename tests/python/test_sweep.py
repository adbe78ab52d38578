"""Sweeps over image sets on this machine: the rows are the batch engine's,
failures give rows of their own, bad arguments are refused before any run."""

import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
from types import SimpleNamespace

import numpy as np
import pandas as pd
import pytest

import seltrix as sx
from conftest import few_levels

MEASURES = ["NMSE", "RMSE", "SNR", "PSNR", "NCD"]
NOISE = ("impulsive", 0.1, 0.1)


@pytest.fixture(scope="module")
def images(tmp_path_factory):
    """Two clean images as files, their noisy versions as the sweep makes
    them (seed 7, image k with seed 7 + k) and a damaged file."""
    d = tmp_path_factory.mktemp("sweep")
    clean = [few_levels(20, 26, 1), few_levels(23, 19, 2)]
    paths, noisy, noisy_paths = [], [], []
    for k, img in enumerate(clean):
        paths.append(str(d / f"clean{k}.png"))
        sx.imwrite(paths[-1], img)
        noisy.append(sx.add_noise(img, *NOISE, seed=7 + k))
        noisy_paths.append(str(d / f"noisy{k}.png"))
        sx.imwrite(noisy_paths[-1], noisy[-1])
    bad = d / "damaged.png"
    bad.write_bytes(open(paths[0], "rb").read()[:60])
    return SimpleNamespace(dir=d, clean=clean, paths=paths, noisy=noisy, noisy_paths=noisy_paths, bad=str(bad))


def driver_rows(driver, member, image, reference, **params):
    """The rows seltrix-filter --stat prints: the batch engine's own."""
    args = [member, image, "/dev/null.bmp", "--stat", reference]
    for name, value in params.items():
        args += [f"--{name.replace('_', '')}", value]
    p = driver(*args)
    return [line.split(";") for line in p.stdout.splitlines() if ";" in line]


def test_rows_are_the_batch_engines_rows(images, driver):
    rows = sx.sweep(images.paths, "DPA1st4Steps", {"beta": [1, 2.5], "alpha": [0.5, 1]}, passes=2, noise=NOISE,
                    seed=7, norm=2)
    assert list(rows.columns) == ["image", "position", "alpha", "beta", "alpha_mult", "norm", "pass", *MEASURES,
                                  "error"]
    # Image by image, the first grid key outermost, pass by pass.
    want = [(p, b, a, k) for p in images.paths for b in (1, 2.5) for a in (0.5, 1) for k in (1, 2)]
    assert list(zip(rows.image, rows.beta, rows.alpha, rows["pass"])) == want
    assert rows.error.isna().all() and (rows.norm == 2).all() and (rows.alpha_mult == 1).all()
    for (path, beta, alpha), got in rows.groupby(["image", "beta", "alpha"], sort=False):
        k = images.paths.index(path)
        engine = driver_rows(driver, "DPA1st4Steps", images.noisy_paths[k], path, passes=2, beta=beta, alpha=alpha,
                             norm=2)
        # "beta; alpha; pass;NMSE;RMSE;SNR;PSNR;NCD", as the batch memo holds it.
        assert [[float(f) for f in r[:3]] for r in engine] == [[beta, alpha, 1], [beta, alpha, 2]]
        assert got[MEASURES].values.tolist() == [[float(f) for f in r[3:]] for r in engine], (path, beta, alpha)


def test_a_member_without_batch_rows_has_each_pass_measured(images):
    rows = sx.sweep(images.noisy[:1], "VMF", {"mask_size": [1, 2]}, passes=3, reference=images.clean[0])
    assert list(rows.columns) == ["image", "position", "norm", "mask_size", "pass", *MEASURES, "error"]
    assert (rows.image == 0).all() and (rows.position == 0).all()
    for (mask_size, k), row in rows.set_index(["mask_size", "pass"]).iterrows():
        out = sx.filters.VMF(images.noisy[0], passes=k, mask_size=mask_size)
        want = sx.measure_row(images.clean[0], out).split(";")[1:]
        assert row[MEASURES].tolist() == [float(f) for f in want], (mask_size, k)


def test_paths_arrays_and_references_give_the_same_rows(images):
    grid = {"alpha": [0.5, 2]}
    kw = dict(passes=2, seed=7)
    want = sx.sweep(images.paths, "DPA1st4Steps", grid, noise=NOISE, **kw).drop(columns="image")
    cases = {
        "arrays with noise": sx.sweep(images.clean, "DPA1st4Steps", grid, noise=NOISE, **kw),
        "noisy files, reference files": sx.sweep(images.noisy_paths, "DPA1st4Steps", grid,
                                                 reference=images.paths, **kw),
        "noisy arrays, reference arrays": sx.sweep(np.stack(images.noisy[:1]), "DPA1st4Steps", grid,
                                                   reference=images.clean[0], **kw),
    }
    for case, rows in cases.items():
        n = len(rows)
        pd.testing.assert_frame_equal(rows.drop(columns="image"), want[:n], obj=case)


def test_a_failing_image_gives_rows_with_the_error_and_the_others_run(images):
    refs = [images.paths[0], images.paths[0], images.paths[0], images.paths[1], images.paths[1]]
    sources = [images.noisy_paths[0], images.bad, str(images.dir / "missing.png"), images.noisy_paths[0],
               images.noisy_paths[1]]
    rows = sx.sweep(sources, "DPA1st4Steps", {"beta": [1, 2]}, passes=2, reference=refs)
    assert len(rows) == 5 * 2 * 2
    errors = [set(rows.error[4 * k:4 * k + 4].fillna("")) for k in range(5)]
    assert errors[0] == errors[4] == {""}
    (damaged,), (missing,), (sizes,) = errors[1:4]
    assert damaged.startswith(f"ImageFileError: cannot read {images.bad}: "), damaged
    assert missing.startswith("FileNotFoundError") and "missing.png" in missing, missing
    assert sizes == "ValueError: the reference is 19 x 23, the image 26 x 20"
    failed = rows.error.notna()
    assert rows[failed][MEASURES].isna().all().all()
    good = sx.sweep([sources[0], sources[4]], "DPA1st4Steps", {"beta": [1, 2]}, passes=2,
                    reference=[refs[0], refs[4]])
    assert rows[~failed].position.unique().tolist() == [0, 4]
    pd.testing.assert_frame_equal(rows[~failed].reset_index(drop=True).drop(columns="position"),
                                  good.drop(columns="position"))


def test_the_same_image_listed_twice_gives_rows_told_apart_by_position(images):
    path = images.paths[0]
    rows = sx.sweep([path, path], "VMF", {"mask_size": [1, 2]}, noise=NOISE, seed=7)
    assert rows.position.tolist() == [0, 0, 1, 1]
    # Each position its own noise: image k with seed + k.
    second = sx.sweep([path], "VMF", {"mask_size": [1, 2]}, noise=NOISE, seed=8)
    assert rows[MEASURES][2:].values.tolist() == second[MEASURES].values.tolist()
    assert rows[MEASURES][:2].values.tolist() != second[MEASURES].values.tolist()
    table = rows.pivot(index=["image", "position"], columns="mask_size", values="PSNR")
    assert table.shape == (2, 2)


# The passes before a failing or stopping one keep their rows: those of the
# same sweep with fewer passes.
@pytest.mark.parametrize("member, grid, error", [
    ("CLMMF", {"beta": [-8.0], "alpha": [-1.0], "alpha_mult": [0]},
     "FloatingPointError: Invalid floating point operation: gamma gives no real weights"),
    ("DPALast3Steps", {"beta": [1.0], "alpha": [1e12], "alpha_mult": [1]},
     "DPALast3Steps: the filter ended after 1 passes: Process stopped"),
])
def test_passes_that_ran_keep_their_rows_when_a_later_one_fails(images, member, grid, error):
    img = images.clean[0]
    rows = sx.sweep([img], member, grid, passes=2, reference=img)
    first = sx.sweep([img], member, grid, passes=1, reference=img)
    assert first.error.isna().all() and first[MEASURES].notna().all().all()
    pd.testing.assert_frame_equal(rows[:1], first)
    assert rows.error[1] == error
    assert rows[MEASURES][1:].isna().all().all()


@pytest.mark.parametrize("args, kw, error, message", [
    (("VMFF", {}), {}, ValueError, "unknown filter 'VMFF'; closest: VMF"),
    (("VMF", {"gamma": [1]}), {}, ValueError, "VMF has no parameter 'gamma'; its parameters: norm, mask_size"),
    (("VMF", {"passes": [1, 2]}), {}, ValueError, "passes is the sweep's own"),
    (("VMF", {"norm": [1, 9]}), {}, ValueError, "VMF: norm 9 is outside 0..7"),
    (("VMF", {"norm": [1]}), {"norm": 2}, ValueError, "VMF: norm is given twice"),
    (("VMF", {"mask_size": []}), {}, ValueError, "gives mask_size no value"),
    (("DPA1st4Steps", {"beta": ["x"]}), {}, TypeError, "beta must be a real number, not str"),
    (("VMF", [1, 2]), {}, TypeError, "grid must be a dict"),
    (("VMFRect", {"x1": [0]}), {"y1": 0, "x2": 4}, TypeError, "VMFRect: y2 is required"),
    (("VMF", {}), {"noise": None}, ValueError, "give noise= .* or reference="),
    (("VMF", {}), {"noise": ("speckle", 0.1)}, ValueError, "unknown noise model 'speckle'"),
    (("VMF", {}), {"noise": ("impulsive", 0.1)}, TypeError, "impulsive noise takes 2 values"),
    (("VMF", {}), {"seed": -1}, ValueError, "seed must be an integer in 0..4294967295"),
    (("VMF", {}), {"passes": 0}, ValueError, "passes must be an integer of at least 1"),
    (("VMF", {}), {"reference": [np.zeros((4, 4, 3), np.uint8)] * 3, "noise": None}, ValueError,
     "3 references for 2 images"),
    (("VMF", {}), {"threads": 0}, ValueError, "threads 0 is outside 1..1024"),
    (("VMF", {}), {"scheduler_timeout": 0}, ValueError, "scheduler_timeout must be a number of seconds above 0"),
    (("VMF", {}), {"scheduler_timeout": "1"}, ValueError, "scheduler_timeout must be a number of seconds above 0"),
])
def test_bad_arguments_are_refused_before_any_run(images, args, kw, error, message):
    kw = {"noise": NOISE, **kw}
    with pytest.raises(error, match=message):
        sx.sweep([images.paths[0], images.bad], *args, **kw)


@pytest.mark.parametrize("tqdm", [True, False])
def test_progress_shows_the_tasks_done(images, capfd, monkeypatch, tqdm):
    if not tqdm:
        monkeypatch.setitem(sys.modules, "tqdm", None)  # as where it is not installed
    sx.sweep(images.clean, "VMF", {"mask_size": [1, 2]}, noise=NOISE, progress=True)
    err = capfd.readouterr().err
    assert "4/4" in err and (("sweep: 4/4 tasks" in err) != tqdm), err


def test_ctrl_c_stops_the_sweep_and_runs_no_more_tasks(monkeypatch):
    started = []
    point = sx._sweep._point
    monkeypatch.setattr(sx._sweep, "_point", lambda *a: started.append(a[1]) or point(*a))
    main = threading.get_ident()

    def press_ctrl_c():
        end = time.monotonic() + 60
        while not started:
            assert time.monotonic() < end, "waited 60 s for the sweep's first task"
            time.sleep(0.01)
        signal.pthread_kill(main, signal.SIGINT)

    presser = threading.Thread(target=press_ctrl_c)
    presser.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            sx.sweep([few_levels(256, 256, k) for k in range(3)], "DPA1st4Steps", {"beta": [1, 2, 3]},
                     noise=NOISE)
    finally:
        presser.join(60)
    assert started and len(started) < 9, started


KILLED = """
import os, signal
import numpy as np
import seltrix as sx
# Killed inside its task, the task's reference file written.
sx._seltrix.sweep_member = lambda *args: os.kill(os.getpid(), signal.SIGKILL)
sx.sweep([np.zeros((4, 4, 3), np.uint8)], "VMF", {}, noise=("impulsive", 0.1, 0.1))
"""


def test_a_sweep_removes_the_task_folders_of_killed_processes(tmp_path, monkeypatch):
    killed = subprocess.run([sys.executable, "-c", KILLED], env={**os.environ, "TMPDIR": str(tmp_path)}, timeout=60)
    assert killed.returncode == -signal.SIGKILL
    (left,) = tmp_path.iterdir()
    assert left.name.startswith("seltrix-sweep-") and (left / "reference.bmp").exists()
    monkeypatch.setattr(tempfile, "tempdir", str(tmp_path))
    # Clears once per process: this one may have cleared its folder already.
    monkeypatch.setattr(sx._sweep, "_CLEARED", set())
    with sx._sweep._task_folder() as live:
        other = tmp_path / "seltrix-sweep-otherhost-1-1-abcdefgh"  # another machine's, of a shared folder
        other.mkdir()
        sx.sweep([few_levels(5, 5, 1)], "VMF", {}, noise=NOISE)
        assert sorted(os.listdir(tmp_path)) == sorted([os.path.basename(live), other.name])
