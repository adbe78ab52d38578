"""Sweeps kept in an SQLite store: rows committed as they arrive, a rerun
that runs only what is missing, and stores of another sweep refused."""

import contextlib
import os
import signal
import sqlite3
import subprocess
import sys
import threading
import types

import numpy as np
import pandas as pd
import pytest

import seltrix as sx
from conftest import few_levels
from test_sweep_dask import NOISE, WAIT, dask_cluster, deadline, wait_for

POINT = sx._sweep._point


@pytest.fixture
def images(tmp_path):
    """Two files, a damaged one and an array."""
    paths = [str(tmp_path / f"img{k}.png") for k in range(2)]
    for k, path in enumerate(paths):
        sx.imwrite(path, few_levels(9 + k, 8, k))
    bad = tmp_path / "damaged.png"
    bad.write_bytes(b"\x89PNG\r\n\x1a\n\0\0\0")
    return [paths[0], str(bad), few_levels(7, 9, 5), paths[1]]


def count_tasks(monkeypatch, fail=()):
    """Counts the tasks run here; those at the positions in fail give error rows."""
    calls = []

    def counted(image, position, *args):
        calls.append(position)
        if position in fail:
            return [(1, *[np.nan] * 5, "OSError: made to fail")]
        return POINT(image, position, *args)
    monkeypatch.setattr(sx._sweep, "_point", counted)
    return calls


def stored_rows(path):
    with contextlib.closing(sqlite3.connect(path)) as db:
        return pd.read_sql("SELECT * FROM rows ORDER BY position, point, pass", db)


def test_the_store_holds_the_rows_returned_and_a_rerun_runs_only_the_failed_tasks(images, tmp_path, monkeypatch):
    args, kw = (images, "VMF", {"mask_size": [1, 2]}), dict(passes=2, noise=NOISE, seed=7)
    want = sx.sweep(*args, **kw)
    store = tmp_path / "study.sqlite"
    calls = count_tasks(monkeypatch)
    pd.testing.assert_frame_equal(sx.sweep(*args, store=store, **kw), want)
    assert len(calls) == 8
    # What a user reads: the returned table, with each task's grid point.
    pd.testing.assert_frame_equal(stored_rows(store).drop(columns="point"), want)
    assert stored_rows(store).point.tolist() == [0, 0, 1, 1] * 4
    calls.clear()
    pd.testing.assert_frame_equal(sx.sweep(*args, store=store, **kw), want)
    assert calls == [1, 1], "only the damaged image's tasks run again"
    assert sorted(os.listdir(tmp_path)) == ["damaged.png", "img0.png", "img1.png", "study.sqlite"]


def test_a_task_that_failed_runs_again_on_resume(images, tmp_path, monkeypatch):
    args, kw = ([images[0], images[2]], "VMF", {"mask_size": [1, 2]}), dict(noise=NOISE, seed=7)
    want = sx.sweep(*args, **kw)
    store = tmp_path / "study.sqlite"
    count_tasks(monkeypatch, fail={1})
    first = sx.sweep(*args, store=store, **kw)
    assert first.error.notna().tolist() == [False, False, True, True]
    calls = count_tasks(monkeypatch)
    pd.testing.assert_frame_equal(sx.sweep(*args, store=store, **kw), want)
    assert calls == [1, 1]
    pd.testing.assert_frame_equal(stored_rows(store).drop(columns="point"), want)


def test_rows_committed_before_ctrl_c_stay_and_the_store_is_free_again(images, tmp_path, monkeypatch):
    args, kw = ([images[0], images[2]], "VMF", {"mask_size": [1, 2]}), dict(noise=NOISE, seed=7)
    store = tmp_path / "study.sqlite"
    calls = []

    def pressed(*a):
        calls.append(a[1])
        if len(calls) == 3:
            raise KeyboardInterrupt
        return POINT(*a)
    monkeypatch.setattr(sx._sweep, "_point", pressed)
    with pytest.raises(KeyboardInterrupt):
        sx.sweep(*args, store=store, **kw)
    assert len(stored_rows(store)) == 2
    calls = count_tasks(monkeypatch)
    pd.testing.assert_frame_equal(sx.sweep(*args, store=store, **kw), sx.sweep(*args, **kw))
    assert calls == [1, 1, 0, 0, 1, 1], "the first two tasks, then all four without the store"


def touch(path, size=0, later=0):
    st = os.stat(path)
    with open(path, "ab") as f:
        f.write(b"\0" * size)
    os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns + later))


# (what changes, how: f(args, kw, images), a part of the message)
CHANGES = [
    ("member", lambda a, kw, im: (a[0], "VMF3x3", {}), "member: 'VMF' in the store, 'VMF3x3' here"),
    ("grid", lambda a, kw, im: (a[0], "VMF", {"mask_size": [1, 3]}), "grid: {'mask_size': [1.0, 2.0]} in the store"),
    ("fixed", lambda a, kw, im: kw.update(norm=2), "fixed: {} in the store, {'norm': 2.0} here"),
    ("passes", lambda a, kw, im: kw.update(passes=2), "passes: 1 in the store, 2 here"),
    ("noise", lambda a, kw, im: kw.update(noise=("impulsive", 0.1, 0.2)), "noise: ['impulsive', [0.1, 0.1], None]"),
    ("seed", lambda a, kw, im: kw.update(seed=8), "seed: 7 in the store, 8 here"),
    ("reference", lambda a, kw, im: kw.update(reference=im[2]), "reference 0: none in the store, an array of hash"),
    ("an image touched", lambda a, kw, im: touch(im[0], later=10**9), "image 0: "),
    ("an image grown", lambda a, kw, im: touch(im[0], size=1), "bytes, modified at"),
    ("an array changed", lambda a, kw, im: (([a[0][0], im[2] + 1],) + a[1:]), "image 1: an array of hash"),
    ("an image fewer", lambda a, kw, im: ((a[0][:1],) + a[1:]), "2 images in the store, 1 here"),
]


@pytest.mark.parametrize("change", CHANGES, ids=[c[0] for c in CHANGES])
def test_a_store_of_another_sweep_is_refused_saying_what_differs(images, tmp_path, change):
    args, kw = ([images[0], images[2]], "VMF", {"mask_size": [1, 2]}), dict(noise=NOISE, seed=7)
    store = tmp_path / "study.sqlite"
    want = sx.sweep(*args, store=store, **kw)
    _, how, message = change
    args = how(args, kw, images) or args
    with pytest.raises(sx.StoreMismatch, match="holds the rows of another sweep, not mixed") as refused:
        sx.sweep(*args, store=store, **kw)
    assert message in str(refused.value)
    pd.testing.assert_frame_equal(stored_rows(store).drop(columns="point"), want)


@pytest.mark.parametrize("content", [b"not a database, but long enough to look at" * 4, None])
def test_a_file_that_is_no_store_is_refused(tmp_path, content):
    store = tmp_path / "other.sqlite"
    if content is None:
        with sqlite3.connect(store) as db:
            db.execute("CREATE TABLE measurements (x)")
    else:
        store.write_bytes(content)
    with pytest.raises(sx.StoreMismatch, match="other.sqlite is not a sweep's store"):
        sx.sweep([few_levels(5, 5, 1)], "VMF", {}, noise=NOISE, store=store)


def test_a_store_in_use_by_a_live_sweep_is_refused(images, tmp_path, monkeypatch):
    store = tmp_path / "study.sqlite"
    running, go = threading.Event(), threading.Event()

    def held(*args):
        running.set()
        assert go.wait(WAIT)
        return POINT(*args)
    monkeypatch.setattr(sx._sweep, "_point", held)
    outcome = []
    first = threading.Thread(target=lambda: outcome.append(sx.sweep(images[:1], "VMF", {}, noise=NOISE,
                                                                     store=store)), daemon=True)
    first.start()
    try:
        assert running.wait(WAIT), "the first sweep runs no task"
        with pytest.raises(sx.StoreBusy, match=rf"study.sqlite is in use by another sweep \(process {os.getpid()} on "):
            sx.sweep(images[:1], "VMF", {}, noise=NOISE, store=store)
    finally:
        go.set()
        first.join(WAIT)
    assert not first.is_alive() and outcome[0].error.isna().all()
    assert sorted(os.listdir(tmp_path)) == ["damaged.png", "img0.png", "img1.png", "study.sqlite"]


def test_progress_starts_at_the_tasks_in_the_store_and_shows_the_time_left(images, tmp_path, monkeypatch, capsys):
    args, kw = ([images[0], images[2]], "VMF", {"mask_size": [1, 2]}), dict(noise=NOISE)

    def half_done(store):
        with monkeypatch.context() as m:
            count_tasks(m, fail={1})
            sx.sweep(*args, store=store, **kw)
        return store

    bars = []

    class Bar:
        def __init__(self, **given):
            self.given, self.updates = given, 0
            bars.append(self)

        def update(self, n):
            self.updates += n

        def close(self):
            pass

    with monkeypatch.context() as m:
        m.setitem(sys.modules, "tqdm", types.SimpleNamespace(tqdm=Bar))
        sx.sweep(*args, progress=True, store=half_done(tmp_path / "tqdm.sqlite"), **kw)
    (bar,) = bars
    assert (bar.given["initial"], bar.given["total"], bar.updates) == (2, 4, 2)
    # Without tqdm, the counter.
    store = half_done(tmp_path / "counter.sqlite")
    monkeypatch.setitem(sys.modules, "tqdm", None)
    capsys.readouterr()
    sx.sweep(*args, progress=True, store=store, **kw)
    shown = capsys.readouterr().err.split("\r")
    assert shown[1] == "sweep: 2/4 tasks"
    assert shown[-1] == "sweep: 4/4 tasks, 0:00:00 left\n", shown


CHILD = """
import sys
import seltrix as sx
from distributed import Client
address, store, *images = sys.argv[1:]
with Client(address, timeout=60) as client:
    sx.sweep(images, "VMF", {"mask_size": [1, 2]}, passes=2, noise=("impulsive", 0.1, 0.1), seed=5,
             client=client, store=store)
"""


def test_a_sweep_killed_midway_resumes_with_the_missing_tasks_only(tmp_path, monkeypatch):
    paths = [str(tmp_path / f"img{k}.png") for k in range(4)]
    for k, path in enumerate(paths):
        sx.imwrite(path, few_levels(12, 10 + k, k))
    store, log = tmp_path / "study.sqlite", tmp_path / "child.log"
    total = len(paths) * 2 * 2

    def rows_in_store():
        try:
            with contextlib.closing(sqlite3.connect(f"file:{store}?mode=ro", uri=True)) as db:
                return db.execute("SELECT count(*) FROM rows").fetchone()[0]
        except sqlite3.OperationalError:  # not made yet
            return 0

    (tmp_path / "dask").mkdir()
    with dask_cluster(tmp_path / "dask", 2) as (client, _):
        # One worker stopped: the tasks it was given stay undone, however
        # fast the others run, until the client is killed.
        stopped = list(client.run(os.getpid).values())[1]
        os.kill(stopped, signal.SIGSTOP)
        child = None
        try:
            with open(log, "w") as out:
                child = subprocess.Popen([sys.executable, "-c", CHILD, client.scheduler.address, str(store), *paths],
                                         stdin=subprocess.DEVNULL, stdout=out, stderr=out, start_new_session=True)
            wait_for(lambda: rows_in_store() or child.poll() is not None, "rows in the store")
            assert child.poll() is None, log.read_text()
            os.killpg(child.pid, signal.SIGKILL)
            child.wait(WAIT)
        finally:
            if child is not None and child.poll() is None:
                os.killpg(child.pid, signal.SIGKILL)
                child.wait(WAIT)
            os.kill(stopped, signal.SIGCONT)
    done = rows_in_store()
    assert 0 < done < total and done % 2 == 0, done
    calls = count_tasks(monkeypatch)
    with deadline("the resumed sweep"):
        rows = sx.sweep(paths, "VMF", {"mask_size": [1, 2]}, passes=2, noise=NOISE, seed=5, store=store)
    assert len(calls) == (total - done) // 2
    monkeypatch.undo()
    pd.testing.assert_frame_equal(rows, sx.sweep(paths, "VMF", {"mask_size": [1, 2]}, passes=2, noise=NOISE,
                                                 seed=5))
    pd.testing.assert_frame_equal(stored_rows(store).drop(columns="point"), rows)
