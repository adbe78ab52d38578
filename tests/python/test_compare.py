"""The study of the members (seltrix.compare): its rows are the sweeps' of
each member on the same noisy images, the same on a cluster and after a
kill and resume; its summary picks the best members and the Pareto front.

The timing column ms_per_mpx is measured, so it differs from run to run:
equality checks leave it out and check it apart (positive, one value for
every image of a configuration, kept from the store on resume)."""

import contextlib
import math
import os
import signal
import sqlite3
import subprocess
import sys

import numpy as np
import pandas as pd
import pytest

import seltrix as sx
from conftest import few_levels
from test_sweep_dask import WAIT, deadline, wait_for

NOISE = [("impulsive", 0.05, 0.05, "color"), ("gaussian", 12.0)]
# A member of each kind of grid: a window (an integer), beta (a real), a
# rectangle member, one with its passes alone.
MEMBERS = ["VMFRect", "DPA1st2Steps", "VMF3x3L1", "FuzzyVectorMedian"]
SEED = 11


@pytest.fixture(scope="module")
def images():
    return {"first": few_levels(14, 17, 1), "second": few_levels(12, 15, 2)}


@pytest.fixture(scope="module")
def serial(images):
    with deadline("the study"):
        return sx.compare(images, noise=NOISE, members=MEMBERS, progress=False, passes=2, seed=SEED)


def without_times(rows):
    return rows.drop(columns="ms_per_mpx")


def check_times(rows):
    """Each configuration has one time, positive, for every image."""
    assert (rows["ms_per_mpx"] > 0).all() and np.isfinite(rows["ms_per_mpx"]).all()
    keys = [c for c in rows.columns if c not in ("image", "NMSE", "RMSE", "SNR", "PSNR", "NCD", "ms_per_mpx",
                                                 "error")]
    assert (rows.fillna(-1).groupby(keys)["ms_per_mpx"].nunique() == 1).all()


def test_the_rows_are_each_members_sweep_on_the_same_noisy_images(images, serial):
    parts = []
    for name in MEMBERS:
        m = next(x for x in sx.members() if x.name == name)
        grid = {} if m.main is None else {m.main.keyword: list(m.main.grid)}
        rect = dict(x1=0, y1=0, x2=2**31 - 1, y2=2**31 - 1) if m.rect else {}
        for setting in NOISE:
            got = sx.sweep(list(images.values()), name, grid, passes=2, noise=setting, seed=SEED, **rect)
            got = got.assign(member=name, family=m.family, noise=" ".join(f"{v:g}" if not isinstance(v, str) else v
                                                                       for v in setting),
                             image=np.array(list(images))[got["position"]]).rename(columns={"pass": "passes"})
            parts.append(got.drop(columns="position"))
    want = pd.concat(parts)
    rows = serial
    assert rows["error"].isna().all(), rows["error"].dropna().unique()
    assert list(rows.columns[:2]) == ["member", "family"]
    assert list(rows.columns[-10:]) == ["passes", "noise", "image", "NMSE", "RMSE", "SNR", "PSNR", "NCD",
                                        "ms_per_mpx", "error"]
    # One row per member, grid point, pass, setting and image; the sweep's
    # rows are image by image, the study's setting by setting.
    keys = ["member", "noise", "image", *[c for c in want.columns if c not in (
        "member", "family", "noise", "image", "NMSE", "RMSE", "SNR", "PSNR", "NCD", "error")]]
    mine = rows.sort_values(keys, kind="stable").reset_index(drop=True)
    want = want.sort_values(keys, kind="stable").reset_index(drop=True)
    assert len(mine) == len(want) == 2 * 2 * 2 * (2 + 4 + 1 + 4)
    for column in want.columns:
        pd.testing.assert_series_equal(mine[column], want[column], check_dtype=False, check_names=False,
                                       obj=column)
    # A parameter a member does not have is NaN in its rows.
    assert rows.loc[rows.member == "VMF3x3L1", ["mask_size", "beta"]].isna().all().all()
    check_times(rows)


def test_the_study_on_a_cluster_gives_the_rows_of_the_study_here(images, serial):
    from dask.distributed import Client, LocalCluster
    with deadline("the study on a cluster"), LocalCluster(n_workers=2, threads_per_worker=1, processes=False,
                                                          dashboard_address=None) as cluster, Client(cluster) as client:
        rows = sx.compare(images, noise=NOISE, members=MEMBERS, progress=False, passes=2, seed=SEED,
                          client=client)
    pd.testing.assert_frame_equal(without_times(rows), without_times(serial))
    check_times(rows)


def study_files(d):
    paths = []
    for k, size in enumerate([(40, 44), (36, 40)]):
        paths.append(str(d / f"img{k}.png"))
        sx.imwrite(paths[-1], few_levels(*size, k))
    return paths


def stored_times(store):
    with contextlib.closing(sqlite3.connect(f"file:{store}/timing.sqlite?mode=ro", uri=True)) as db:
        return {row[:-1]: row[-1] for row in db.execute(
            "SELECT member, point, crop, pass, ms_per_mpx FROM timing")}


# The third member is slow enough to be killed in: its window of 5 x 5
# costs some thirty times a 3 x 3 vector median's.
KILLED = ["VMF", "AMF", "VectorDirectionImpulse", "VMF3x3"]


def test_a_study_killed_midway_resumes_to_the_rows_of_an_uninterrupted_one(tmp_path):
    paths = study_files(tmp_path)
    store, log = tmp_path / "study", tmp_path / "child.log"
    command = [sys.executable, "-m", "seltrix.compare", "--members", ",".join(KILLED), "--images", *paths,
               "--noise", "impulsive", "0.1", "0.1", "color", "--passes", "2", "--store", str(store),
               "--csv", str(tmp_path / "killed.csv"), "--no-charts"]
    third = store / f"{KILLED[2]}.sqlite"

    def third_has_rows():
        with contextlib.suppress(sqlite3.Error):
            with contextlib.closing(sqlite3.connect(f"file:{third}?mode=ro", uri=True)) as db:
                return db.execute("SELECT count(*) FROM rows").fetchone()[0] > 0
        return False

    with open(log, "w") as out:
        child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=out, stderr=out, cwd=tmp_path,
                                 start_new_session=True)
    try:
        wait_for(lambda: third_has_rows() or child.poll() is not None, "rows of the third member")
        os.killpg(child.pid, signal.SIGKILL)
        assert child.wait(WAIT) == -signal.SIGKILL, log.read_text()
    finally:
        if child.poll() is None:
            os.killpg(child.pid, signal.SIGKILL)
            child.wait(WAIT)
    assert not (tmp_path / "killed.csv").exists()
    kept = stored_times(store)
    assert {k[0] for k in kept} >= set(KILLED[:2])

    noise = [("impulsive", 0.1, 0.1, "color")]
    with deadline("the resumed study"):
        with pytest.warns(UserWarning, match=f"{third} was left by a sweep that ended without closing it"):
            rows = sx.compare(paths, noise=noise, members=KILLED, store=store, progress=False, passes=2)
        whole = sx.compare(paths, noise=noise, members=KILLED, progress=False, passes=2)
    pd.testing.assert_frame_equal(without_times(rows), without_times(whole))
    check_times(rows)
    # The times the killed study measured stay; those it had not, are there now.
    now = stored_times(store)
    assert {k: now[k] for k in kept} == kept
    assert {k[0] for k in now} == set(KILLED)
    # A finished study runs nothing again: every time is the one kept.
    again = sx.compare(paths, noise=noise, members=KILLED, store=store, progress=False, passes=2)
    pd.testing.assert_frame_equal(again, rows)


def table(entries):
    """A study's rows by hand: (noise, member, beta, passes, image, PSNR,
    NCD, ms_per_mpx, error)."""
    rows = pd.DataFrame(entries, columns=["noise", "member", "beta", "passes", "image", "PSNR", "NCD", "ms_per_mpx",
                                          "error"])
    rows.insert(1, "family", rows["member"].map({m.name: m.family for m in sx.members()}))
    return rows


def test_the_summary_picks_the_best_members_ties_included():
    rows = table([
        # Impulses: DPA1st2Steps at beta 8 and TVMF tie for the best PSNR.
        ("imp", "DPA1st2Steps", 2.0, 1, "a", 28.0, 30.0, 100.0, None),
        ("imp", "DPA1st2Steps", 2.0, 1, "b", 30.0, 30.0, 100.0, None),
        ("imp", "DPA1st2Steps", 8.0, 1, "a", 31.0, 20.0, 110.0, None),
        ("imp", "DPA1st2Steps", 8.0, 1, "b", 33.0, 24.0, 110.0, None),
        ("imp", "TVMF", 2.0, 2, "a", 32.0, 40.0, 30.0, None),
        ("imp", "TVMF", 2.0, 2, "b", 32.0, 40.0, 30.0, None),
        ("imp", "VMF3x3", np.nan, 1, "a", 30.0, 21.0, 10.0, None),
        ("imp", "VMF3x3", np.nan, 1, "b", 30.0, 21.0, 10.0, None),
        # Better than any, but it failed on one image: left out.
        ("imp", "AMF", np.nan, 1, "a", 40.0, 1.0, 1.0, None),
        ("imp", "AMF", np.nan, 1, "b", np.nan, np.nan, 1.0, "ValueError: refused"),
        # Gaussian: every member slower and better, or faster and worse.
        ("gauss", "VMF3x3", np.nan, 1, "a", 25.0, 50.0, 10.0, None),
        ("gauss", "VMF3x3", np.nan, 1, "b", 25.0, 50.0, 10.0, None),
        ("gauss", "TVMF", 2.0, 2, "a", 27.0, 45.0, 30.0, None),
        ("gauss", "TVMF", 2.0, 2, "b", 27.0, 45.0, 30.0, None),
        ("gauss", "DPA1st2Steps", 8.0, 1, "a", 27.0, 40.0, 30.0, None),
        ("gauss", "DPA1st2Steps", 8.0, 1, "b", 27.0, 40.0, 30.0, None),
    ])
    summary = sx.compare_summary(rows, top=1)
    best = summary.best
    got = [(r.noise, r.measure, r.rank, r.member, r.setting, r.value) for r in best.itertuples()]
    assert got == [
        ("imp", "PSNR", 1, "DPA1st2Steps", "beta=8, 1 pass", 32.0),
        ("imp", "PSNR", 1, "TVMF", "2 passes", 32.0),
        ("imp", "NCD", 1, "VMF3x3", "1 pass", 21.0),
        ("gauss", "PSNR", 1, "TVMF", "2 passes", 27.0),
        ("gauss", "PSNR", 1, "DPA1st2Steps", "beta=8, 1 pass", 27.0),
        ("gauss", "NCD", 1, "DPA1st2Steps", "beta=8, 1 pass", 40.0),
    ]
    # A tie takes its rank, and the next member the rank after both.
    ranks = sx.compare_summary(rows, top=3).best
    assert list(ranks[(ranks.noise == "imp") & (ranks.measure == "PSNR")][["member", "rank"]].itertuples(
        index=False, name=None)) == [("DPA1st2Steps", 1), ("TVMF", 1), ("VMF3x3", 3)]
    front = summary.front[summary.front.measure == "PSNR"]
    # DPA1st2Steps at beta 2 is slower and worse than TVMF; equal points are
    # both on the front.
    assert list(front[["noise", "member", "setting"]].itertuples(index=False, name=None)) == [
        ("imp", "VMF3x3", "1 pass"), ("imp", "TVMF", "2 passes"),
        ("gauss", "VMF3x3", "1 pass"), ("gauss", "TVMF", "2 passes"), ("gauss", "DPA1st2Steps", "beta=8, 1 pass")]
    text = str(summary).splitlines()
    assert text[:4] == ["imp", "  best by PSNR (dB, higher is better):",
                        "    1. DPA1st2Steps  beta=8, 1 pass    32.000        110 ms/Mpx",
                        "    1. TVMF          2 passes          32.000         30 ms/Mpx"], text


def test_the_charts_draw_each_familys_best_and_need_matplotlib_only_when_drawn():
    low, high = "impulsive 0.05 0.05 color", "impulsive 0.1 0.1 color"
    rows = table([
        # TVMF is the better vector member on PSNR over both levels, VMF3x3
        # on NCD; beta 8 the better DPA1st2Steps on both.
        (low, "TVMF", 2.0, 1, "a", 30.0, 20.0, 30.0, None),
        (high, "TVMF", 2.0, 1, "a", 26.0, 34.0, 30.0, None),
        (low, "VMF3x3", np.nan, 1, "a", 31.0, 18.0, 10.0, None),
        (high, "VMF3x3", np.nan, 1, "a", 24.0, 30.0, 10.0, None),
        (low, "DPA1st2Steps", 2.0, 1, "a", 25.0, 40.0, 100.0, None),
        (high, "DPA1st2Steps", 2.0, 1, "a", 22.0, 50.0, 100.0, None),
        (low, "DPA1st2Steps", 8.0, 1, "a", 27.0, 30.0, 100.0, None),
        (high, "DPA1st2Steps", 8.0, 1, "a", 23.0, 45.0, 100.0, None),
        ("gaussian 10", "VMF3x3", np.nan, 1, "a", 28.0, 25.0, 10.0, None),
    ])
    drawn = {}
    for measure in ("PSNR", "NCD"):
        fig = sx.plot_noise_levels(rows, measure=measure)
        impulsive = fig.axes[0]
        drawn[measure] = {line.get_label(): list(line.get_ydata()) for line in impulsive.get_lines()}
        assert [t.get_text() for t in impulsive.get_xticklabels()] == ["0.05 0.05", "0.1 0.1"]
    assert drawn == {
        "PSNR": {"vector: TVMF (1 pass)": [30.0, 26.0], "paths: DPA1st2Steps (beta=8, 1 pass)": [27.0, 23.0]},
        "NCD": {"vector: VMF3x3 (1 pass)": [18.0, 30.0], "paths: DPA1st2Steps (beta=8, 1 pass)": [30.0, 45.0]}}
    fig = sx.plot_quality_cost(rows, measure="NCD", noise=low)
    (ax,) = [ax for ax in fig.axes if ax.get_visible()]
    # VMF3x3 is faster and better than TVMF; DPA1st2Steps slower and worse.
    assert [t.get_text() for t in ax.texts] == ["VMF3x3"]
    with pytest.raises(ValueError, match="no noise setting 'gaussian 99'"):
        sx.plot_quality_cost(rows, noise="gaussian 99")
    loaded = subprocess.run([sys.executable, "-c", "import sys, seltrix; print('matplotlib' in sys.modules)"],
                            capture_output=True, text=True, timeout=WAIT)
    assert loaded.stdout.strip() == "False", loaded.stderr


def test_members_name_their_main_parameter_and_its_grid_from_the_rows():
    main = {m.name: m.main for m in sx.members()}
    assert main["VMF"] == ("mask_size", (1, 2)) and isinstance(main["VMF"].grid[0], int)
    assert main["DPA1st4Steps"] == ("beta", (2.0, 4.0, 8.0, 16.0))
    assert main["SHARK1"] is None
    for m in sx.members():
        if m.main is not None:
            p = next(p for p in m.params if p.keyword == m.main.keyword)
            assert p.default in m.main.grid, m.name


@pytest.mark.parametrize("change, error, says", [
    (dict(seed=12), sx.StoreMismatch, "holds another study"),
    (dict(noise=[("gaussian", 13.0)]), sx.StoreMismatch, "holds another study"),
    (dict(store="file"), ValueError, "is a file: a study keeps a store for each member in a folder"),
])
def test_a_store_of_another_study_is_refused_saying_why(tmp_path, change, error, says):
    study = dict(images=[few_levels(9, 8, 3)], noise=[("gaussian", 12.0)], members=["VMF3x3L1"], passes=1,
                 progress=False, seed=SEED, store=tmp_path / "study")
    sx.compare(**study)
    (tmp_path / "file").write_text("")
    if "store" in change:
        change = dict(store=tmp_path / change["store"])
    with pytest.raises(error, match=says):
        sx.compare(**{**study, **change})


@pytest.mark.parametrize("change, error, says", [
    (dict(images=["same.png", "same.png"]), ValueError, "an image is given twice"),
    (dict(members=["VMF", "NoSuchFilter"]), ValueError, "unknown filter 'NoSuchFilter'"),
    (dict(noise=[("gaussian", -1.0)]), ValueError, "sigma"),
    (dict(passes=0), ValueError, "passes must be an integer of at least 1"),
])
def test_a_bad_argument_is_refused_before_anything_runs(tmp_path, change, error, says):
    sx.imwrite(str(tmp_path / "same.png"), few_levels(9, 8, 3))
    study = dict(images=[few_levels(9, 8, 3)], noise=[("gaussian", 12.0)], members=["VMF3x3L1"], progress=False,
                 store=tmp_path / "study")
    with pytest.raises(error, match=says):
        sx.compare(**{**study, **change})
    assert not (tmp_path / "study").exists()
