"""Sweeps kept in an SQLite store: rows committed as they arrive, a rerun
that runs only what is missing, and stores of another sweep refused."""

import contextlib
import json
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
# A name as os.listdir gives one that is no UTF-8.
ODD_NAME = os.fsdecode(b"caf\xe9.png")
FILES = sorted(["damaged.png", "img0.png", ODD_NAME, "study.sqlite"])


@pytest.fixture
def images(tmp_path):
    """Two files (one of a name that is no UTF-8), a damaged one and an array."""
    paths = [str(tmp_path / name) for name in ("img0.png", ODD_NAME)]
    for k, path in enumerate(paths):
        sx.imwrite(path, few_levels(9 + k, 8, k))
    bad = tmp_path / "damaged.png"
    bad.write_bytes(b"\x89PNG\r\n\x1a\n\0\0\0")
    return [paths[0], str(bad), few_levels(7, 9, 5), paths[1]]


def count_tasks(monkeypatch, fail=(), error="OSError: made to fail"):
    """Counts the tasks run here; those at the positions in fail give error rows."""
    calls = []

    def counted(image, position, *args):
        calls.append(position)
        if position in fail:
            return [(1, *[np.nan] * 5, error)]
        return POINT(image, position, *args)
    monkeypatch.setattr(sx._sweep, "_point", counted)
    return calls


def stored_rows(path):
    with contextlib.closing(sqlite3.connect(path)) as db:
        rows = pd.read_sql("SELECT * FROM rows ORDER BY position, point, pass", db)
    # A name that is no UTF-8 is kept as its bytes.
    rows["image"] = [os.fsdecode(v) if isinstance(v, bytes) else v for v in rows.image]
    return rows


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
    # The same sweep: the store's name as bytes, defaults given explicitly.
    kw["noise"] = (*NOISE, "achromatic")
    pd.testing.assert_frame_equal(sx.sweep(*args, store=os.fsencode(store), norm=1, **kw), want)
    assert calls == [1, 1], "only the damaged image's tasks run again"
    assert sorted(os.listdir(tmp_path)) == FILES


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


def other_build(store):
    with contextlib.closing(sqlite3.connect(store)) as db, db:
        db.execute("UPDATE sweep SET value = ? WHERE key = 'made_by'",
                   (json.dumps({"version": sx.__version__, "module_sha256": "0" * 64}),))


# (what changes, how: f(args, kw, images, store), a part of the message)
CHANGES = [
    ("member", lambda a, kw, im, s: (a[0], "VMF3x3", {}), "member: 'VMF' in the store, 'VMF3x3' here"),
    ("grid", lambda a, kw, im, s: (a[0], "VMF", {"mask_size": [1, 3]}), "point 1: mask_size 2 in the store, 3 here"),
    ("fixed", lambda a, kw, im, s: kw.update(norm=2), "point 0: norm 1 in the store, 2 here"),
    ("a large grid", lambda a, kw, im, s: (a[0], "VMF", {"norm": [2], "mask_size": range(1, 250)}),
     "2 grid points in the store, 249 here; point 0: norm 1 in the store, 2 here"),
    ("passes", lambda a, kw, im, s: kw.update(passes=2), "passes: 1 in the store, 2 here"),
    ("noise", lambda a, kw, im, s: kw.update(noise=("impulsive", 0.1, 0.2)),
     "noise: ['impulsive', [0.1, 0.1], 'achromatic'] in the store, ['impulsive', [0.1, 0.2], 'achromatic'] here"),
    ("seed", lambda a, kw, im, s: kw.update(seed=8), "seed: 7 in the store, 8 here"),
    ("reference", lambda a, kw, im, s: kw.update(reference=im[2]), "in the store, an array of hash"),
    ("an image touched", lambda a, kw, im, s: touch(im[0], later=10**9), "image 0: "),
    ("an image grown", lambda a, kw, im, s: touch(im[0], size=1), "bytes, modified at"),
    ("an array changed", lambda a, kw, im, s: (([a[0][0], im[2] + 1],) + a[1:]), "image 1: an array of hash"),
    ("an image fewer", lambda a, kw, im, s: ((a[0][:1],) + a[1:]), "2 images in the store, 1 here"),
    ("another build", lambda a, kw, im, s: other_build(s),
     f"made by seltrix {sx.__version__} (module 000000000000) in the store, seltrix {sx.__version__} (module "),
]


@pytest.mark.parametrize("change", CHANGES, ids=[c[0] for c in CHANGES])
def test_a_store_of_another_sweep_is_refused_saying_what_differs(images, tmp_path, change):
    args, kw = ([images[0], images[2]], "VMF", {"mask_size": [1, 2]}), dict(noise=NOISE, seed=7)
    store = tmp_path / "study.sqlite"
    want = sx.sweep(*args, store=store, **kw)
    _, how, message = change
    args = how(args, kw, images, store) or args
    with pytest.raises(sx.StoreMismatch, match="holds the rows of another sweep, not mixed") as refused:
        sx.sweep(*args, store=store, **kw)
    assert message in str(refused.value)
    assert len(str(refused.value)) < 1000, "a few lines, however large the grid"
    pd.testing.assert_frame_equal(stored_rows(store).drop(columns="point"), want)


SMALL = ([few_levels(5, 5, 1)], "VMF", {})


def made(store, *_):
    sx.sweep(*SMALL, noise=NOISE, store=store)


def junk(store, *_):
    store.write_bytes(b"not a database, but long enough to look at" * 4)


def journal_mode(store):
    with contextlib.closing(sqlite3.connect(store)) as db:
        return db.execute("PRAGMA journal_mode").fetchone()[0]


def foreign(store, stack, _):
    with contextlib.closing(sqlite3.connect(store)) as db, db:
        db.execute("CREATE TABLE measurements (x)")

    def unchanged():
        assert journal_mode(store) == "delete", "refused, and left as it was"
    stack.callback(unchanged)


def locked(store, stack, monkeypatch):
    made(store)
    monkeypatch.setattr(sx._store, "BUSY_SECONDS", 0.1)
    writer = stack.enter_context(contextlib.closing(sqlite3.connect(store, isolation_level=None)))
    writer.execute("BEGIN IMMEDIATE")


def connected(monkeypatch, *pragmas, uri=None):
    """SQLite's connections made as a disk or a file system would have them."""
    connect = sqlite3.connect

    def connection(path, **kw):
        db = connect(uri.format(path), uri=True, **kw) if uri else connect(path, **kw)
        for pragma in pragmas:
            db.execute(pragma)
        return db
    monkeypatch.setattr(sqlite3, "connect", connection)


def read_only(store, stack, monkeypatch):
    made(store)
    connected(monkeypatch, uri="file:{}?mode=ro")


# A store that cannot be used (what makes it so: f(store, exit stack,
# monkeypatch), or the store given; what is raised; its message; whether the
# one task runs, its row larger than the disk's room; the files left).
UNUSABLE = [
    ("not a database", junk, sx.StoreMismatch, "other.sqlite is not a sweep's store: file is not a database",
     False, ["other.sqlite"]),
    ("another application's", foreign, sx.StoreMismatch,
     "other.sqlite is not a sweep's store: it holds the tables measurements", False, ["other.sqlite"]),
    ("locked by a connection", locked, sx.StoreBusy, "other.sqlite is locked by another connection writing to it",
     False, ["other.sqlite"]),
    # SQLite's reader of a WAL file leaves its index and log: it may not empty them.
    ("read-only", read_only, OSError, "store .*other.sqlite cannot be used: attempt to write a readonly database",
     False, ["other.sqlite", "other.sqlite-shm", "other.sqlite-wal"]),
    ("full at the start", lambda s, _, m: connected(m, "PRAGMA max_page_count = 1"), OSError,
     "store .*other.sqlite cannot be used: database or disk is full", False, []),
    ("full on a task's rows", lambda s, _, m: connected(m, "PRAGMA max_page_count = 16"), OSError,
     "store .*other.sqlite cannot be used: database or disk is full", True, ["other.sqlite"]),
    ("in a missing folder", lambda s, *_: s.parent / "nofolder" / s.name, FileNotFoundError,
     "the folder of the sweep's store does not exist: '.*/nofolder'", False, []),
]


@pytest.mark.parametrize("case", UNUSABLE, ids=[c[0] for c in UNUSABLE])
def test_a_store_that_cannot_be_used_is_refused_saying_why(tmp_path, monkeypatch, case):
    _, prepare, error, message, runs, left = case
    store = tmp_path / "other.sqlite"
    with contextlib.ExitStack() as stack:
        store = prepare(store, stack, monkeypatch) or store
        calls = count_tasks(monkeypatch, fail={0}, error="x" * 2**20) if runs else count_tasks(monkeypatch)
        with pytest.raises(error, match=message):
            sx.sweep(*SMALL, noise=NOISE, store=store)
    assert calls == ([0] if runs else []), "refused before any task runs"
    assert sorted(os.listdir(tmp_path)) == left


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
    assert sorted(os.listdir(tmp_path)) == FILES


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
