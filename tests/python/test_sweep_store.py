"""Sweeps kept in an SQLite store: rows committed as they arrive, a rerun
that runs only what is missing, stores of another sweep refused, and damage
an error, never a table."""

import contextlib
import fcntl
import hashlib
import os
import re
import shutil
import signal
import socket
import sqlite3
import struct
import subprocess
import sys
import threading
import types

import numpy as np
import pandas as pd
import pytest

import seltrix as sx
from conftest import few_levels
from test_sweep_dask import NOISE, WAIT, dask_cluster, deadline, group_processes, wait_for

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


def stored_rows(path, extra=False):
    """The store's rows as a reader reads them (read-only, as the docs show),
    without the build and checksum of each unless extra."""
    with contextlib.closing(sqlite3.connect(f"file:{path}?mode=ro", uri=True)) as db:
        rows = pd.read_sql("SELECT * FROM rows ORDER BY position, point, pass", db)
    # A name that is no UTF-8 is kept as its bytes.
    rows["image"] = [os.fsdecode(v) if isinstance(v, bytes) else v for v in rows.image]
    return rows if extra else rows.drop(columns=["build", "checksum"])


def build_of(version, module):
    """A row's build: the version and the module's hash."""
    with open(module, "rb") as f:
        return f"{version} {hashlib.sha256(f.read()).hexdigest()[:16]}"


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
    # One file, which a read-only reader reads.
    assert sorted(os.listdir(tmp_path)) == FILES
    assert journal_mode(store) == "delete"
    assert set(stored_rows(store, extra=True).build) == {build_of(sx.__version__, sx._seltrix.__file__)}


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


def changed_in_place(path):
    """Other content of the same size and modification time."""
    st = os.stat(path)
    data = bytearray(open(path, "rb").read())
    data[-13] ^= 1  # in the image's data, before PNG's closing chunk
    with open(path, "r+b") as f:
        f.write(data)
    os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns))


OTHER_BUILD = {"version": "4.4", "module_sha256": "0" * 64}

# (what changes, how: f(args, kw, images, store, monkeypatch), the message's
# pattern, IMAGE0 for the first image's path)
CHANGES = [
    ("member", lambda a, kw, im, s, m: (a[0], "VMF3x3", {}), re.escape("member: 'VMF' in the store, 'VMF3x3' here")),
    ("grid", lambda a, kw, im, s, m: (a[0], "VMF", {"mask_size": [1, 3]}),
     "point 1: mask_size 2 in the store, 3 here"),
    ("fixed", lambda a, kw, im, s, m: kw.update(norm=2), "point 0: norm 1 in the store, 2 here"),
    ("a large grid", lambda a, kw, im, s, m: (a[0], "VMF", {"norm": [2], "mask_size": range(1, 250)}),
     "2 grid points in the store, 249 here; point 0: norm 1 in the store, 2 here"),
    ("passes", lambda a, kw, im, s, m: kw.update(passes=2), "passes: 1 in the store, 2 here"),
    ("noise", lambda a, kw, im, s, m: kw.update(noise=("impulsive", 0.1, 0.2)), re.escape(
        "noise: ['impulsive', [0.1, 0.1], 'achromatic'] in the store, ['impulsive', [0.1, 0.2], 'achromatic'] here")),
    ("seed", lambda a, kw, im, s, m: kw.update(seed=8), "seed: 7 in the store, 8 here"),
    ("reference", lambda a, kw, im, s, m: kw.update(reference=im[2]), "in the store, an array of hash"),
    ("an image grown", lambda a, kw, im, s, m: touch(im[0], size=1),
     r"image 0: IMAGE0 \((\d+) bytes of sha256 \w{12}\) in the store, IMAGE0 \((?!\1 )\d+ bytes of sha256 "),
    # The same size and time: only the content tells.
    ("an image changed", lambda a, kw, im, s, m: changed_in_place(im[0]),
     r"image 0: IMAGE0 \((\d+) bytes of sha256 (\w{12})\) in the store, IMAGE0 \(\1 bytes of sha256 (?!\2)"),
    ("an array changed", lambda a, kw, im, s, m: (([a[0][0], im[2] + 1],) + a[1:]), "image 1: an array of hash"),
    ("an image fewer", lambda a, kw, im, s, m: ((a[0][:1],) + a[1:]), "2 images in the store, 1 here"),
    ("another build", lambda a, kw, im, s, m: m.setattr(sx._store, "BUILD", OTHER_BUILD),
     rf"made by seltrix {re.escape(sx.__version__)} \(module \w{{12}}\) in the store, seltrix 4.4 \(module "
     r"000000000000\) here .*allow_other_build=True resumes it"),
]


@pytest.mark.parametrize("change", CHANGES, ids=[c[0] for c in CHANGES])
def test_a_store_of_another_sweep_is_refused_saying_what_differs(images, tmp_path, monkeypatch, change):
    args, kw = ([images[0], images[2]], "VMF", {"mask_size": [1, 2]}), dict(noise=NOISE, seed=7)
    store = tmp_path / "study.sqlite"
    want = sx.sweep(*args, store=store, **kw)
    _, how, message = change
    args = how(args, kw, images, store, monkeypatch) or args
    with pytest.raises(sx.StoreMismatch, match="holds the rows of another sweep, not mixed") as refused:
        sx.sweep(*args, store=store, **kw)
    assert re.search(message.replace("IMAGE0", re.escape(images[0])), str(refused.value)), str(refused.value)
    assert len(str(refused.value)) < 1000, "a few lines, however large the grid"
    pd.testing.assert_frame_equal(stored_rows(store).drop(columns="point"), want)


def copied_without_its_time(paths, folder):
    data = open(paths[0], "rb").read()
    os.unlink(paths[0])
    with open(paths[0], "wb") as f:
        f.write(data)
    return paths


def folder_moved(paths, folder):
    os.rename(folder, folder.with_name("moved"))
    return [p.replace(str(folder), str(folder.with_name("moved"))) for p in paths]


# (what, how: f(paths, folder) -> the paths now)
SAME_CONTENT = [
    ("an image touched", lambda paths, folder: touch(paths[0], later=10**9) or paths),
    ("an image copied without its time", copied_without_its_time),
    ("the study's folder moved", folder_moved),
]


@pytest.mark.parametrize("case", SAME_CONTENT, ids=[c[0] for c in SAME_CONTENT])
def test_images_of_the_same_content_resume_wherever_they_are(tmp_path, monkeypatch, case):
    folder = tmp_path / "study"
    folder.mkdir()
    paths = [str(folder / f"img{k}.png") for k in range(2)]
    for k, path in enumerate(paths):
        sx.imwrite(path, few_levels(9, 8 + k, k))
    kw = dict(noise=NOISE, seed=7)
    sx.sweep(paths, "VMF", {"mask_size": [1, 2]}, store=folder / "study.sqlite", **kw)
    paths = case[1](paths, folder)
    store = os.path.join(os.path.dirname(paths[0]), "study.sqlite")
    calls = count_tasks(monkeypatch)
    rows = sx.sweep(paths, "VMF", {"mask_size": [1, 2]}, store=store, **kw)
    assert calls == [], "nothing runs again"
    monkeypatch.undo()
    want = sx.sweep(paths, "VMF", {"mask_size": [1, 2]}, **kw)
    pd.testing.assert_frame_equal(rows, want)
    # The store names the images where they are now.
    pd.testing.assert_frame_equal(stored_rows(store).drop(columns="point"), want)


def test_an_image_changed_during_the_sweep_gives_error_rows_and_is_refused_after(images, tmp_path, monkeypatch):
    paths, store = [images[0], images[3]], tmp_path / "study.sqlite"

    def changing(image, position, *args):
        # The client hashed the images before the first task.
        if position == 1 and image == paths[1]:
            sx.imwrite(paths[1], few_levels(9, 9, 5))
        return POINT(image, position, *args)
    monkeypatch.setattr(sx._sweep, "_point", changing)
    rows = sx.sweep(paths, "VMF", {"mask_size": [1, 2]}, noise=NOISE, store=store)
    assert rows.error.isna().tolist() == [True, True, False, False]
    assert rows.error[2].startswith(f"the image of position 1 that the task read on {socket.gethostname()} has "
                                    "other content (sha256 ")
    monkeypatch.undo()
    with pytest.raises(sx.StoreMismatch, match=re.escape(f"image 1: {paths[1]} (")):
        sx.sweep(paths, "VMF", {"mask_size": [1, 2]}, noise=NOISE, store=store)


def test_a_store_of_another_build_resumes_only_when_asked_and_its_rows_keep_their_build(images, tmp_path,
                                                                                       monkeypatch):
    args, kw = ([images[0], images[2]], "VMF", {"mask_size": [1, 2]}), dict(noise=NOISE, seed=7)
    store = tmp_path / "study.sqlite"
    with monkeypatch.context() as m:
        m.setattr(sx._store, "BUILD", OTHER_BUILD)
        count_tasks(m, fail={1})
        sx.sweep(*args, store=store, **kw)
    with pytest.raises(sx.StoreMismatch, match=r"made by seltrix 4.4 \(module 000000000000\) in the store"):
        sx.sweep(*args, store=store, **kw)
    calls = count_tasks(monkeypatch)
    rows = sx.sweep(*args, store=store, allow_other_build=True, **kw)
    assert calls == [1, 1], "the failed tasks, with this build"
    monkeypatch.undo()
    pd.testing.assert_frame_equal(rows, sx.sweep(*args, **kw))
    ours = build_of(sx.__version__, sx._seltrix.__file__)
    assert stored_rows(store, extra=True).build.tolist() == ["4.4 0000000000000000"] * 2 + [ours] * 2
    # Its rows are of two builds: each resume asks again, that of the
    # store's first build too.
    with pytest.raises(sx.StoreMismatch, match="allow_other_build=True resumes it"):
        sx.sweep(*args, store=store, **kw)
    monkeypatch.setattr(sx._store, "BUILD", OTHER_BUILD)
    with pytest.raises(sx.StoreMismatch, match=rf"rows made by another build of seltrix \({re.escape(ours)}; here "
                                               r"4.4 0{16}\)"):
        sx.sweep(*args, store=store, **kw)


@pytest.fixture(scope="module")
def other_build(tmp_path_factory):
    """The PYTHONPATH of another build: this package, its module one byte
    longer."""
    other = tmp_path_factory.mktemp("other") / "seltrix"
    shutil.copytree(os.path.dirname(sx.__file__), other)
    with open(other / os.path.basename(sx._seltrix.__file__), "ab") as f:
        f.write(b"\0")
    return other.parent


def test_a_worker_of_another_build_gives_error_rows(images, tmp_path, other_build):
    (tmp_path / "dask").mkdir()
    env = {**os.environ, "PYTHONPATH": str(other_build)}
    with dask_cluster(tmp_path / "dask", 1, worker_env=env) as (client, _), deadline("the sweep"):
        rows = sx.sweep(images[:1], "VMF", {"mask_size": [1, 2]}, noise=NOISE, client=client,
                        store=tmp_path / "study.sqlite")
    assert rows.error.str.fullmatch(
        rf"the task ran on seltrix {re.escape(sx.__version__)} \(module \w{{12}}\) on \S+, not on the client's "
        rf"seltrix .*; the rows of another build are not mixed").all(), rows.error[0]
    assert rows.PSNR.isna().all()


SMALL = ([few_levels(5, 5, 1)], "VMF", {})


def made(store, *_):
    sx.sweep(*SMALL, noise=NOISE, store=store)


def junk(store, *_):
    store.write_bytes(b"not a database, but long enough to look at" * 4)


def flip_byte(store, at, bit=0x10):
    data = bytearray(store.read_bytes())
    data[at] ^= bit
    store.write_bytes(data)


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
        db = connect(uri.format(path), uri=True, **kw) if uri and not kw.get("uri") else connect(path, **kw)
        for pragma in pragmas:
            db.execute(pragma)
        return db
    monkeypatch.setattr(sqlite3, "connect", connection)


def read_only(store, stack, monkeypatch):
    with monkeypatch.context() as m:
        count_tasks(m, fail={0})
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
    # Unfinished: a finished one gives its table.
    ("read-only", read_only, OSError, r"store .*other.sqlite cannot be written \(attempt to write a readonly "
     r"database\), and 1 of its sweep's tasks are not done", False, ["other.sqlite"]),
    ("a damaged header", lambda s, *_: made(s) or flip_byte(s, 16), sx.StoreDamaged,
     "other.sqlite is damaged: file is not a database", False, ["other.sqlite"]),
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
        # Nothing beside the store and SQLite's own files holds the lock: no
        # name a user may remove lets a second sweep in.
        assert set(os.listdir(tmp_path)) <= {*FILES, "study.sqlite-shm", "study.sqlite-wal"}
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
    with deadline("the resumed sweep"), pytest.warns(UserWarning, match=re.escape(
            f"{store} was left by a sweep that ended without closing it (process {child.pid} on "
            f"{socket.gethostname()}, no longer running); it resumes here")):
        rows = sx.sweep(paths, "VMF", {"mask_size": [1, 2]}, passes=2, noise=NOISE, seed=5, store=store)
    assert len(calls) == (total - done) // 2
    monkeypatch.undo()
    pd.testing.assert_frame_equal(rows, sx.sweep(paths, "VMF", {"mask_size": [1, 2]}, passes=2, noise=NOISE,
                                                 seed=5))
    pd.testing.assert_frame_equal(stored_rows(store).drop(columns="point"), rows)


def replaced(old, new, count=1):
    """A damage: bytes of the file replaced by as many others."""
    def damage(store, want):
        data = store.read_bytes()
        assert data.count(old) == count, (old, data.count(old))
        store.write_bytes(data.replace(old, new, 1))
    return damage


def measure_flipped(store, want):
    # The lowest bit of a stored real: PSNR 9.652 would read 9.652000000000001.
    value = struct.pack(">d", want.PSNR[5])
    data = bytearray(store.read_bytes())
    assert data.count(value) == 1
    data[data.index(value) + 7] ^= 1
    store.write_bytes(data)


def key_flipped(store, want):
    # Pass 2 read as 3, the B-tree still in order (made by SQLite itself).
    with contextlib.closing(sqlite3.connect(store)) as db, db:
        db.execute("UPDATE rows SET pass = 3 WHERE position = 1 AND point = 0 AND pass = 2")


def truncated(store, want):
    with open(store, "r+b") as f:
        f.truncate(os.path.getsize(store) - 100)


def input_flipped(store, want):
    digest = hashlib.sha256(open(want.image[0], "rb").read()).hexdigest()
    # The image's hash, and the same as its reference's.
    replaced(digest.encode(), digest[:-1].encode() + (b"0" if digest[-1] != "0" else b"1"), 2)(store, want)


# (what, how: f(store, the serial table), the message's end, the tasks run again
# with on_damage="rerun")
DAMAGES = [
    ("a renamed column", replaced(b'"NMSE" REAL', b'"NMSF" REAL'),
     r"its table rows is not as the sweep made it \(column 'NMSF' where 'NMSE' belongs\)", 0),
    ("a flipped measure", measure_flipped,
     r"a row of its table rows does not match its checksum \(it reads as image 1, grid point 0, pass 2\)", 1),
    ("a flipped key", key_flipped,
     r"a row of its table rows does not match its checksum \(it reads as image 1, grid point 0, pass 3\)", 1),
    ("a truncated page", truncated, r"a row of its table rows does not match its checksum", 1),
    ("a damaged header", lambda s, w: flip_byte(s, 16), "file is not a database", 4),
    ("a damaged magic", lambda s, w: flip_byte(s, 3), "file is not a database", 4),
    # Text that is no UTF-8: no UnicodeDecodeError, nor JSON's errors.
    ("garbled arguments", replaced(b'"impulsive"', b'"impul\xffive"'),
     r"the sweep's arguments \(table sweep\) do not match their checksum", 4),
    ("a flipped input hash", input_flipped, r"the record of image 0 \(table inputs\) does not match its checksum", 4),
]


@pytest.mark.parametrize("case", DAMAGES, ids=[c[0] for c in DAMAGES])
def test_a_damaged_store_raises_and_a_rerun_keeps_the_tasks_whose_rows_check(images, tmp_path, monkeypatch, case):
    _, damage, message, reruns = case
    args, kw = ([images[0], images[3]], "VMF", {"mask_size": [1, 2]}), dict(passes=2, noise=NOISE, seed=7)
    want = sx.sweep(*args, **kw)
    store = tmp_path / "study.sqlite"
    sx.sweep(*args, store=store, **kw)
    damage(store, want)
    damaged = store.read_bytes()
    calls = count_tasks(monkeypatch)
    with pytest.raises(sx.StoreDamaged, match=re.escape(f"{store} is damaged: ") + message):
        sx.sweep(*args, store=store, **kw)
    assert calls == [] and store.read_bytes() == damaged, "refused, and left as it was"
    with pytest.warns(UserWarning, match=re.escape(f"{store} was damaged (") + ".*" +
                      re.escape(f"the others run again; the damaged file is kept as {store}.damaged")):
        rows = sx.sweep(*args, store=store, on_damage="rerun", **kw)
    pd.testing.assert_frame_equal(rows, want)
    assert len(calls) == reruns
    assert (tmp_path / "study.sqlite.damaged").read_bytes() == damaged
    calls.clear()
    pd.testing.assert_frame_equal(sx.sweep(*args, store=store, **kw), want)
    pd.testing.assert_frame_equal(stored_rows(store).drop(columns="point"), want)
    assert calls == []


REBUILT = """
import sys
import seltrix as sx
store, image = sys.argv[1:]
with open(sx._seltrix.__file__, "ab") as f:  # rebuilt under this process
    f.write(b"\\0")
sx.sweep([image], "VMF", {}, noise=("impulsive", 0.1, 0.1), store=store)
"""


def test_the_build_is_the_module_as_loaded(images, tmp_path, other_build):
    module = other_build / "seltrix" / os.path.basename(sx._seltrix.__file__)
    loaded = hashlib.sha256(module.read_bytes()).hexdigest()
    store = tmp_path / "study.sqlite"
    subprocess.run([sys.executable, "-c", REBUILT, str(store), images[0]], check=True, timeout=WAIT,
                   env={**os.environ, "PYTHONPATH": str(other_build)})
    assert stored_rows(store, extra=True).build.tolist() == [f"{sx.__version__} {loaded[:16]}"]


def test_a_store_damaged_during_the_sweep_raises_at_its_end(images, tmp_path, monkeypatch):
    store = tmp_path / "study.sqlite"

    def damaging(image, position, *args):
        if position == 1:  # a stored row changed behind the sweep's back
            with contextlib.closing(sqlite3.connect(store)) as db, db:
                db.execute("UPDATE rows SET PSNR = PSNR + 1 WHERE position = 0")
        return POINT(image, position, *args)
    monkeypatch.setattr(sx._sweep, "_point", damaging)
    with pytest.raises(sx.StoreDamaged, match=re.escape(f"{store} is damaged: a row of its table rows does not "
                                                        "match its checksum (it reads as image 0, grid point 0")):
        sx.sweep([images[0], images[3]], "VMF", {}, noise=NOISE, store=store)


def hold_old_lock(name, stack):
    fd = os.open(name, os.O_RDONLY)
    stack.callback(os.close, fd)
    fcntl.flock(fd, fcntl.LOCK_EX)


# A lock file beside the store, as a seltrix before the lock moved onto the
# store left it: (what, whether a live sweep holds it, what is raised or
# warned).
OLD_LOCKS = [
    ("left by a killed sweep", False, "removed .*study.sqlite-lock, the lock file of a sweep that ended without "
                                      r"removing it \(process 99999999 on elsewhere\)"),
    ("held by a live sweep", True, "study.sqlite is in use by a sweep of an older seltrix"),
]


@pytest.mark.parametrize("case", OLD_LOCKS, ids=[c[0] for c in OLD_LOCKS])
def test_an_old_lock_file_is_taken_over_unless_held(images, tmp_path, case):
    _, held, message = case
    store = tmp_path / "study.sqlite"
    lock = tmp_path / "study.sqlite-lock"
    lock.write_text("process 99999999 on elsewhere\n")
    with contextlib.ExitStack() as stack:
        if held:
            hold_old_lock(lock, stack)
            with pytest.raises(sx.StoreBusy, match=message):
                sx.sweep(images[:1], "VMF", {}, noise=NOISE, store=store)
            assert lock.exists()
        else:
            with pytest.warns(UserWarning, match=message):
                rows = sx.sweep(images[:1], "VMF", {}, noise=NOISE, store=store)
            assert rows.error.isna().all() and not lock.exists()


FORKED = """
import os, signal, sys, time
import seltrix as sx
store, image = sys.argv[1:]

def forking(*args):
    if os.fork() == 0:
        time.sleep(60)  # a pool's process, outliving the sweep
        os._exit(0)
    os.kill(os.getpid(), signal.SIGKILL)
sx._sweep._point = forking
sx.sweep([image], "VMF", {}, noise=("impulsive", 0.1, 0.1), store=store)
"""


def test_a_child_forked_by_a_killed_sweep_does_not_keep_its_store(images, tmp_path):
    store = tmp_path / "study.sqlite"
    child = subprocess.Popen([sys.executable, "-c", FORKED, str(store), images[0]], start_new_session=True)
    try:
        assert child.wait(WAIT) == -signal.SIGKILL
        assert group_processes({child.pid}), "the forked child lives on"
        with pytest.warns(UserWarning, match="was left by a sweep that ended without closing it"):
            rows = sx.sweep(images[:1], "VMF", {}, noise=NOISE, store=store)
        assert rows.error.isna().all()
    finally:
        os.killpg(child.pid, signal.SIGKILL)
        wait_for(lambda: not group_processes({child.pid}), "the forked child to end")


def in_own_mounts(script, *args):
    """Runs a Python script as the root of a mount namespace of its own, so
    that it mounts a small tmpfs or a read-only folder, gone with it; its
    failure fails the test. Skips where the system allows no namespace."""
    unshare = ["unshare", "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        unshare[1:1] = ["--user", "--map-root-user"]
    probe = subprocess.run([*unshare, "mount", "-t", "tmpfs", "tmpfs", "/mnt"], capture_output=True, text=True,
                           timeout=WAIT)
    if probe.returncode:
        pytest.skip(f"no mount namespace of its own here: {probe.stderr.strip()}")
    done = subprocess.run([*unshare, sys.executable, "-c", script, *map(str, args)], capture_output=True, text=True,
                          timeout=4 * WAIT)
    assert done.returncode == 0, done.stdout + done.stderr


SCENARIO = """
import contextlib, errno, os, sqlite3, subprocess, sys
import numpy as np, pandas as pd
import seltrix as sx
folder, *images = sys.argv[1:]
store = os.path.join(folder, "study.sqlite")
args, kw = (images, "VMF", {"mask_size": [1, 2]}), dict(noise=("impulsive", 0.1, 0.1), seed=7)
want = sx.sweep(*args, **kw)
point, calls = sx._sweep._point, []

def counted(image, position, *a):
    calls.append(position)
    if position in fail:
        return [(1, *[np.nan] * 5, "OSError: made to fail")]
    return point(image, position, *a)
sx._sweep._point, fail = counted, set()

def store_files_open():
    return [fd for fd in os.listdir("/proc/self/fd")
            if os.path.realpath(f"/proc/self/fd/{fd}").startswith(store)]
"""

ENOSPC = SCENARIO + """
subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k,nr_inodes=16", "tmpfs", folder], check=True)

def fill(kind):
    made = []
    with contextlib.suppress(OSError):
        while True:
            made.append(os.path.join(folder, f"filler{len(made)}"))
            fd = os.open(made[-1], os.O_WRONLY | os.O_CREAT)
            try:
                while kind == "bytes":
                    os.write(fd, bytes(4096))
            finally:
                os.close(fd)
    return made

def refused(kind):
    made = fill(kind)
    calls.clear()
    try:
        sx.sweep(*args, store=store, **kw)
        raise AssertionError(f"a disk full of {kind} is not refused")
    except OSError as e:
        assert f"the sweep's store {store} cannot be used" in str(e) and e.errno == errno.ENOSPC, e
    assert not calls and not store_files_open(), "refused before any task, the store let go"
    for name in made:
        with contextlib.suppress(FileNotFoundError):
            os.unlink(name)

for kind in ("bytes", "inodes"):
    refused(kind)
    assert not os.path.exists(store)
    # A store with a task to run again, then a full disk; with room again
    # the same process resumes it.
    fail = {1}
    sx.sweep(*args, store=store, **kw)
    fail = set()
    refused(kind)
    calls.clear()
    pd.testing.assert_frame_equal(sx.sweep(*args, store=store, **kw), want)
    assert calls == [1, 1]
    os.unlink(store)
"""


def test_a_full_disk_names_the_store_and_a_resume_works_once_there_is_room(images, tmp_path):
    (tmp_path / "disk").mkdir()
    in_own_mounts(ENOSPC, tmp_path / "disk", images[0], images[3])


READ_ONLY = SCENARIO + """
unfinished = os.path.join(folder, "unfinished.sqlite")
sx.sweep(*args, store=store, **kw)
fail = {1}
sx.sweep(*args, store=unfinished, **kw)
fail = set()
subprocess.run(["mount", "--bind", folder, folder], check=True)
subprocess.run(["mount", "-o", "remount,bind,ro", folder], check=True)
before = sorted(os.listdir(folder))
# The docs' reader.
with contextlib.closing(sqlite3.connect(f"file:{store}?mode=ro", uri=True)) as db:
    assert len(pd.read_sql("SELECT * FROM rows", db)) == len(want)
calls.clear()
pd.testing.assert_frame_equal(sx.sweep(*args, store=store, **kw), want)
try:
    sx.sweep(*args, store=unfinished, **kw)
    raise AssertionError("an unfinished store that cannot be written gave a table")
except OSError as e:
    assert str(e).startswith(f"[Errno 30] the sweep's store {unfinished} cannot be written"), e
    assert str(e).endswith("and 2 of its sweep's tasks are not done"), e
assert calls == [] and sorted(os.listdir(folder)) == before
"""


def test_a_finished_store_in_a_read_only_folder_gives_its_table(images, tmp_path):
    (tmp_path / "study").mkdir()
    in_own_mounts(READ_ONLY, tmp_path / "study", images[0], images[3])
