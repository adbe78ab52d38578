"""A study of every filter member on a set of photographs and noise
settings: which member, with which parameters, restores which noise best,
and at what cost in time.

The study is sweeps: one ``sweep`` a member over the noisy copies of every
image under every noise setting, so its rows are kept, resumed and computed
on a cluster as a sweep's are; the time of each member is measured apart,
on one thread, on a crop of the first image.
"""

import contextlib
import hashlib
import json
import math
import numbers
import os
import sqlite3
import sys
import threading
import time
from collections import namedtuple

import numpy as np

from ._images import imread
from ._rows import MEMBERS, member as _member
from ._store import StoreMismatch, transaction
from ._sweep import MEASURES, _image_list, _is_path, _noise, sweep

# Impulses and Gaussian noise in each channel on its own ("color"), as
# colour noise is studied: three levels each.
NOISE = (
    ("impulsive", 0.025, 0.025, "color"),
    ("impulsive", 0.05, 0.05, "color"),
    ("impulsive", 0.1, 0.1, "color"),
    ("gaussian", 10.0, "color"),
    ("gaussian", 20.0, "color"),
    ("gaussian", 30.0, "color"),
)

# Rows for 1, 2 and 3 passes of every grid point.
PASSES = 3

# The side of the square the time is measured on: large enough that a run's
# fixed cost (the call, the threads) stays far below the filter's own.
TIMING_SIDE = 256

# A rectangle member filters the whole image: its rectangle reaches past
# every image.
_WHOLE = 2**31 - 1

# Tasks of the timing a cluster has in flight at a time, per worker thread.
_TIMING_WINDOW = 4
# Seconds without a timing task ending after which the study takes its
# scheduler for lost: the slowest task (the four-step adaptive paths, seven
# passes of 256 x 256) takes some ten seconds.
_TIMING_SILENCE = 600

_TIMING_LAYOUT = 1

# Seconds Ctrl+C waits for the scheduler to take the cancel of the timing tasks.
_CANCEL_SECONDS = 5


def _noise_label(setting):
    """'impulsive 0.025 0.025 color': a noise setting as the rows name it."""
    model, values, channel = setting
    return " ".join([model, *(f"{v:g}" for v in values), *([channel] if channel else [])])


def _settings(noise):
    if noise is None:
        noise = NOISE
    elif isinstance(noise, tuple) and noise and isinstance(noise[0], str):
        noise = [noise]  # one setting, as sweep takes it
    settings = [_noise(n) for n in noise]
    if not settings:
        raise ValueError("noise gives no setting")
    labels = [_noise_label(s) for s in settings]
    if len(set(labels)) != len(labels):
        raise ValueError(f"a noise setting is given twice: {labels}")
    return settings, labels


def _images(images):
    """[(label, path or array)]: the sample photographs by name, a dict's
    keys, or a path or the position of an array."""
    if images is None:
        from . import data
        return [(name, data.path(name)) for name in data.names()]
    if hasattr(images, "items"):
        return [(str(k), _image_list(v, "images")[0]) for k, v in images.items()]
    items = _image_list(images, "images")
    labelled = [(item if isinstance(item, str) else k, item) for k, item in enumerate(items)]
    labels = [label for label, _ in labelled]
    if len(set(labels)) != len(labels):
        # The rows would not tell the two apart.
        raise ValueError(f"an image is given twice: {labels}")
    return labelled


def _members(members):
    if members is None:
        return list(MEMBERS)
    if isinstance(members, str):
        members = members.split(",")
    found = [_member(name.strip() if isinstance(name, str) else name) for name in members]
    names = [m.name for m in found]
    if len(set(names)) != len(names):
        raise ValueError(f"a member is given twice: {names}")
    if not found:
        raise ValueError("members gives no member")
    return found


def _grid(m):
    """The sweep's grid of a member: its main parameter's values with the
    default among them, or no grid (its defaults alone)."""
    if m.main is None:
        return {}
    default = next(p.default for p in m.params if p.keyword == m.main.keyword)
    values = list(m.main.grid)
    if default not in values:
        values = sorted(values + [default])
    return {m.main.keyword: values}


def _fixed(m):
    """The values a study gives beside the defaults: a rectangle covers the
    whole image."""
    return dict(x1=0, y1=0, x2=_WHOLE, y2=_WHOLE) if m.rect else {}


def _noisy(clean, settings, seed):
    """The noisy copies, setting by setting, image by image: image k gets the
    seed seed + k under every setting, as a sweep with noise= gives it."""
    from . import add_noise
    return [add_noise(image, model, *values, seed=(seed + k) % 2**32, channel=channel)
            for model, values, channel in settings for k, image in enumerate(clean)]


def _sha256(a):
    a = np.ascontiguousarray(a)
    h = hashlib.sha256(f"{a.dtype.str}{a.shape}".encode())
    h.update(a.data)
    return h.hexdigest()


def _build_text():
    from ._store import build
    made = build()
    return json.dumps(made, sort_keys=True) if isinstance(made, dict) else str(made)


def _times(crop, name, values, passes):
    """One timing task: the milliseconds per megapixel of the member run with
    1 .. passes passes on one thread, NaN where it failed. The time is the
    thread's processor time: the machine's other work (other processes, the
    other runs side by side) does not count in it, as it does in the time
    on the clock."""
    from . import _seltrix
    index = next(i for i, p in enumerate(_member(name).params) if p.name == "Passes")
    mpx = crop.shape[0] * crop.shape[1] / 1e6
    # A first run untimed: the first call of a process pays for what the
    # module makes on first use, and the pages of the image.
    with contextlib.suppress(Exception):
        _seltrix.run_member(name, crop, list(values), 1, None)
    out = []
    for k in range(1, passes + 1):
        run = list(values)
        run[index] = float(k)
        # One thread: the filter runs on this one, which the time counts.
        start = time.thread_time()
        try:
            _seltrix.run_member(name, crop, run, 1, None)
        except Exception:  # noqa: BLE001 - the sweep's rows say what failed
            out.append(math.nan)
            continue
        out.append((time.thread_time() - start) * 1e3 / mpx)
    return out


class _Timing:
    """The study's times, kept in an SQLite file of the store folder as they
    arrive (or in memory), by member, values, crop (its content: the image
    and the noise) and build: a new build measures again."""

    def __init__(self, path):
        self.path, self.db, self.kept = path, None, {}
        if path is None:
            return
        try:
            self.db = sqlite3.connect(path, timeout=30, isolation_level=None)
            tables = {r[0] for r in self.db.execute("SELECT name FROM sqlite_master WHERE type='table'")}
            if not tables:
                self.db.execute("PRAGMA journal_mode=WAL")
                with self._transaction():
                    self.db.execute("CREATE TABLE layout (version INTEGER NOT NULL)")
                    self.db.execute("INSERT INTO layout VALUES (?)", (_TIMING_LAYOUT,))
                    self.db.execute("CREATE TABLE timing (member TEXT NOT NULL, point TEXT NOT NULL, crop TEXT NOT "
                                    "NULL, build TEXT NOT NULL, noise TEXT, pass INTEGER NOT NULL, ms_per_mpx REAL, "
                                    "PRIMARY KEY (member, point, crop, build, pass))")
            elif tables != {"layout", "timing"} or [r[0] for r in self.db.execute("SELECT version FROM layout")] != [
                    _TIMING_LAYOUT]:
                raise ValueError(f"{path} is not a study's timing table (tables {', '.join(sorted(tables))})")
            for member, point, crop, build, pass_, ms in self.db.execute(
                    "SELECT member, point, crop, build, pass, ms_per_mpx FROM timing"):
                # NULL: the run failed. A damaged value is measured again, not shown.
                if ms is None or isinstance(ms, float) and ms > 0:
                    self.kept.setdefault((member, point, crop, build), {})[pass_] = math.nan if ms is None else ms
        except sqlite3.Error as e:
            self.close()
            raise OSError(f"the study's timing table {path} cannot be used: {e}") from e
        except BaseException:
            self.close()
            raise

    def _transaction(self):
        return transaction(self.db)

    def get(self, key, passes):
        got = self.kept.get(key, {})
        return [got[k] for k in range(1, passes + 1)] if all(k in got for k in range(1, passes + 1)) else None

    def put(self, key, noise, times):
        self.kept[key] = dict(enumerate(times, 1))
        if self.db is None:
            return
        try:
            with self._transaction():
                self.db.executemany("INSERT OR REPLACE INTO timing VALUES (?, ?, ?, ?, ?, ?, ?)",
                                    [(*key, noise, k, None if math.isnan(t) else t)
                                     for k, t in enumerate(times, 1)])
        except sqlite3.Error as e:
            raise OSError(f"the study's timing table {self.path} cannot be written: {e}") from e

    def close(self):
        if self.db is not None:
            with contextlib.suppress(sqlite3.Error):
                self.db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
                self.db.execute("PRAGMA journal_mode=DELETE")
            self.db.close()
            self.db = None


def _point_key(values):
    return json.dumps([float(v) for v in values])


def _member_points(m, grid, fixed):
    """Each grid point's values in declared order, passes left at 1."""
    keyword = next(iter(grid), None)
    out = []
    for v in grid.get(keyword, [None]):
        out.append([1.0 if p.name == "Passes" else float(v) if p.keyword == keyword else
                    float(fixed.get(p.keyword, p.default)) for p in m.params])
    return out


class _Timer:
    """Runs the timing tasks, each filter on one thread: here as many side
    by side as the sweeps' runs take threads (one task alone would leave the
    other processors idle for a quarter of the study), or on the cluster as
    the study's sweeps leave room; each kept as it ends."""

    def __init__(self, timing, crops, labels, passes, client, threads):
        self.timing, self.crops, self.labels, self.passes, self.client = timing, crops, labels, passes, client
        self.queue, self.pending, self.shipped = [], {}, None
        self.side_by_side = threads or len(os.sched_getaffinity(0))

    def add(self, m, points):
        for values in points:
            for s, crop in enumerate(self.crops):
                key = (m.name, _point_key(values), crop[1], _build_text())
                if self.timing.get(key, self.passes) is None:
                    self.queue.append((key, s, m.name, values))

    def run_here(self):
        from concurrent.futures import ThreadPoolExecutor, as_completed
        # The filters run without the GIL; the store is written from here.
        pool = ThreadPoolExecutor(self.side_by_side, thread_name_prefix="seltrix-compare-timing")
        try:
            running = {pool.submit(_times, self.crops[s][0], name, values, self.passes): (key, s)
                       for key, s, name, values in self.queue}
            for done in as_completed(running):
                key, s = running[done]
                self.timing.put(key, self.labels[s], done.result())
        except BaseException:
            # Ctrl+C: the runs not begun are not run, those running end on their own.
            pool.shutdown(wait=False, cancel_futures=True)
            raise
        pool.shutdown()
        self.queue.clear()

    def send(self):
        """Sends what the window has room for; keeps the results that came."""
        if self.client is None:
            return self.run_here()
        self.collect(block=False)
        if self.shipped is None and self.queue:
            # Each crop goes to every worker once.
            self.shipped = self.client.scatter([c for c, _ in self.crops], broadcast=True, hash=False)
        room = _TIMING_WINDOW * max(1, sum(self.client.nthreads().values())) - len(self.pending)
        batch, self.queue = self.queue[:max(0, room)], self.queue[max(0, room):]
        for key, s, name, values in batch:
            future = self.client.submit(_times, self.shipped[s], name, values, self.passes, pure=False)
            self.pending[future] = (key, s)

    def collect(self, block):
        from concurrent.futures import CancelledError
        from distributed import wait
        while self.pending:
            if block:
                try:
                    wait(list(self.pending), timeout=_TIMING_SILENCE, return_when="FIRST_COMPLETED")
                except TimeoutError:
                    raise self.lost(f" (no timing task ended in {_TIMING_SILENCE} s)") from None
            done = [f for f in self.pending if f.done()]
            if not done:
                return
            for f in done:
                key, s = self.pending.pop(f)
                if f.status == "finished":
                    self.timing.put(key, self.labels[s], f.result())
                elif f.status == "cancelled":
                    # The client cancels every future itself when it loses the scheduler.
                    if self.client.status != "running":
                        raise self.lost()
                    raise CancelledError(f"the scheduler cancelled the study's timing task {f.key}")
                # An error: the sweep's rows say what failed; its time stays missing.
            if block and self.queue:
                self.send()

    def lost(self, why=""):
        from ._sweep import SchedulerLost
        left = len(self.pending) + len(self.queue)
        return SchedulerLost(f"lost the Dask scheduler {self.client.scheduler.address}{why} with {left} timing tasks "
                             f"of the study left; the store keeps what was done", 0, left, 0)

    def finish(self):
        if self.client is None:
            return self.run_here()
        while self.queue or self.pending:
            self.send()
            self.collect(block=True)

    def cancel(self):
        """Ctrl+C or a lost scheduler: the timing tasks not yet run are not
        run. A scheduler that does not answer keeps the cancel, not the user."""
        if self.client is not None and (self.pending or self.shipped):
            futures = list(self.pending) + list(self.shipped or [])

            def cancel():
                with contextlib.suppress(Exception):
                    self.client.cancel(futures)
            canceller = threading.Thread(target=cancel, name="seltrix-compare-cancel", daemon=True)
            canceller.start()
            canceller.join(_CANCEL_SECONDS)
        self.pending.clear()


def compare(images=None, noise=None, members=None, store=None, client=None, progress=True, *, passes=PASSES,
            seed=0, threads=None):
    """Runs every filter member (or those given) on the sample photographs
    (or the images given) under a set of noise settings, each member at its
    defaults and over the grid of its main parameter, and returns the rows
    of its measures and time as a pandas DataFrame.

    Parameters
    ----------
    images : sequence of paths or arrays, or dict, optional
        The clean images; a dict names them. By default the sample
        photographs of ``seltrix.data``, by name.
    noise : sequence of tuples, optional
        The noise settings, each as ``sweep`` takes it: ``(model, value, ...,
        channel)``. By default ``NOISE``: impulsive noise in each channel at
        5, 10 and 20 % (half salt, half pepper) and Gaussian noise in each
        channel of sigma 10, 20 and 30. Image k gets
        ``add_noise(image, *setting, seed=seed + k)``: every member sees the
        same noisy images.
    members : sequence of str, optional
        Member names (or one string "VMF,AMF"); by default every member.
    store : path, optional
        A folder that keeps the study as it goes: a sweep's store for each
        member (``MEMBER.sqlite``) and the times (``timing.sqlite``). The
        same call again runs only what is missing and returns the whole
        table; a store made by another study (other images, settings,
        passes or seed) or another build is refused by the member's sweep
        (``StoreMismatch``), one in use by another study with ``StoreBusy``.
        On a cluster, the workers do not need to see it.
    client : dask.distributed.Client, optional
        Runs the sweeps' tasks and the timing on the client's cluster; the
        rows are those of the run here (but the times).
    progress : bool
        Prints the member being run, and shows each member's sweep bar, on
        the standard error.
    passes : int
        Each grid point gives rows for 1 .. passes passes.
    seed : int
        The noise's seed (see ``noise``).
    threads : int, optional
        Filter threads of the sweeps' runs (as ``sweep`` takes them: all the
        processors here, one a task on a cluster). The times are always
        measured on one thread a run, here as many runs side by side.

    Returns
    -------
    pandas.DataFrame
        One row per member, grid point, pass count, noise setting and image:
        ``member``, ``family``, the members' parameters (one column for each
        keyword any member has, NaN where the member has none; ``passes``
        the pass count), ``noise`` (the setting, as "gaussian 10 color"),
        ``image`` (the sample's name, the dict's key, the path, or the
        position of an array), the measures ``NMSE`` (10^-4), ``RMSE``,
        ``SNR``, ``PSNR`` (dB) and ``NCD`` (10^-3) as the batch rows give
        them, ``ms_per_mpx``: the milliseconds per megapixel of the member
        with those values and pass count on one thread (the thread's
        processor time), measured on the noisy ``TIMING_SIDE`` square at
        the top left of the first image (the same for every image of the
        row's setting), and ``error`` (None, or what failed; the measures
        are then NaN).

    Raises
    ------
    ValueError, TypeError
        A bad argument (an unknown member, a noise setting its model
        refuses), before anything runs.
    StoreMismatch, StoreBusy, StoreDamaged
        A member's store of another study or build, one that another study
        holds, or a damaged one.
    SchedulerLost
        The client lost the cluster's scheduler; the store keeps what was
        done.

    See Also
    --------
    compare_summary : The best members of each noise and the Pareto front.
    plot_noise_levels, plot_quality_cost : The study's charts.
    sweep : One member's sweep, of which the study is made.

    Notes
    -----
    Every column but ``ms_per_mpx`` is the same wherever and however often
    the study runs (here, on a cluster, resumed from a store); the times
    vary from run to run and machine to machine as times do, and a resumed
    study gives the times its store kept. ``python3 -m seltrix.compare``
    runs the study from a shell.

    Examples
    --------
    >>> import seltrix as sx
    >>> crops = {"face": sx.data.astronaut()[100:132, 200:232], "cup": sx.data.coffee()[150:182, 250:282]}
    >>> rows = sx.compare(crops, noise=[("impulsive", 0.05, 0.05, "color")], members=["VMF", "AMF"],
    ...                   progress=False)
    >>> len(rows)        # 2 members x 2 windows x 3 pass counts x 1 noise x 2 images
    24
    >>> rows[["member", "mask_size", "passes", "noise", "image", "PSNR", "NCD"]].head(3)
      member  mask_size  passes                      noise image    PSNR     NCD
    0    VMF          1       1  impulsive 0.05 0.05 color  face  30.202  22.210
    1    VMF          1       2  impulsive 0.05 0.05 color  face  29.618  22.838
    2    VMF          1       3  impulsive 0.05 0.05 color  face  28.899  23.923
    """
    import pandas as pd  # noqa: F401  without pandas the study fails here, before anything runs

    if not isinstance(passes, numbers.Integral) or isinstance(passes, bool) or passes < 1:
        raise ValueError(f"passes must be an integer of at least 1, not {passes!r}")
    passes = int(passes)
    if not isinstance(seed, numbers.Integral) or isinstance(seed, bool) or not 0 <= seed < 2**32:
        raise ValueError(f"seed must be an integer in 0..4294967295, not {seed!r}")
    settings, labels = _settings(noise)
    study_images = _images(images)
    if not study_images:
        raise ValueError("images gives no image")
    chosen = _members(members)
    clean = [imread(item) if _is_path(item) else item for _, item in study_images]
    # A value the noise model refuses is refused here, before anything runs.
    noisy = _noisy(clean, settings, seed)
    if store is not None:
        store = os.fsdecode(os.fspath(store))
        if os.path.exists(store) and not os.path.isdir(store):
            raise ValueError(f"the study's store {store} is a file: a study keeps a store for each member in a "
                             f"folder; give a folder")
        os.makedirs(store, exist_ok=True)
    # The references as given: a path is read where the task runs.
    references = [item for _, item in study_images] * len(settings)
    crops = [(a[:TIMING_SIDE, :TIMING_SIDE].copy(), None) for a in noisy[::len(clean)]]
    crops = [(c, _sha256(c)) for c, _ in crops]

    timing = _Timing(None if store is None else os.path.join(store, "timing.sqlite"))
    timer = _Timer(timing, crops, labels, passes, client, threads)
    frames = []
    try:
        for k, m in enumerate(chosen, 1):
            grid, fixed = _grid(m), _fixed(m)
            if progress:
                sys.stderr.write(f"compare: member {k} of {len(chosen)}, {m.name}\n")
                sys.stderr.flush()
            timer.add(m, _member_points(m, grid, fixed))
            timer.send()
            try:
                rows = sweep(noisy, m.name, grid, passes=passes, reference=references, client=client,
                             progress=progress, threads=threads,
                             store=None if store is None else os.path.join(store, f"{m.name}.sqlite"), **fixed)
            except StoreMismatch as e:
                raise StoreMismatch(f"the folder {store} holds another study (other images, noise settings, "
                                    f"passes or seed, or another build); give another store. {e}") from None
            frames.append(_study_rows(m, rows, grid, fixed, study_images, labels))
        timer.finish()
    except BaseException:
        timer.cancel()
        raise
    finally:
        timing.close()
    table = _table(frames)
    table.insert(table.columns.get_loc("error"), "ms_per_mpx",
                 _times_of(table, timing, dict(zip(labels, (sha for _, sha in crops)))))
    return table


def _study_rows(m, rows, grid, fixed, study_images, labels):
    """A member's sweep rows as the study's: the noise and image of each
    position, the member and family, the rectangle as the study gave it."""
    n = len(study_images)
    position = rows["position"].to_numpy()
    names = np.empty(n, object)
    names[:] = [label for label, _ in study_images]
    out = rows.drop(columns=["image", "position"]).rename(columns={"pass": "passes"})
    out.insert(0, "member", m.name)
    out.insert(1, "family", m.family)
    out.insert(len(out.columns) - len(MEASURES) - 1, "noise", np.asarray(labels, object)[position // n])
    out.insert(len(out.columns) - len(MEASURES) - 1, "image", names[position % n])
    return out


def _table(frames):
    """The members' rows in one table, the parameters' columns in the order
    the members' rows first name them."""
    import pandas as pd
    params = []
    for f in frames:
        for c in f.columns[2:f.columns.get_loc("noise")]:
            if c not in params:
                params.append(c)
    params.remove("passes")
    columns = ["member", "family", *params, "passes", "noise", "image", *MEASURES, "error"]
    if not frames:
        return pd.DataFrame(columns=columns)
    table = pd.concat(frames, ignore_index=True)
    # An integer parameter that some member lacks is NaN there: floats.
    for c in params:
        if table[c].isna().any():
            table[c] = table[c].astype(np.float64)
    table["image"] = pd.Series(table["image"].to_numpy(), dtype=object).infer_objects()
    return table[columns]


def _times_of(table, timing, crop_of):
    """ms_per_mpx of each row, from the timing by member, values, crop (of
    the row's noise) and pass."""
    build = _build_text()
    by_member = {m.name: m for m in MEMBERS}
    out = np.full(len(table), np.nan)
    columns = {c: k for k, c in enumerate(table.columns)}
    for at, row in enumerate(table.itertuples(index=False, name=None)):
        m = by_member[row[0]]
        values = [1.0 if p.name == "Passes" else float(row[columns[p.keyword]]) for p in m.params]
        passes = row[columns["passes"]]
        got = timing.get((m.name, _point_key(values), crop_of[row[columns["noise"]]], build), passes)
        if got is not None:
            out[at] = got[passes - 1]
    return out


# The columns of a study's rows that are no parameter.
_NOT_PARAMS = ("member", "family", "passes", "noise", "image", *MEASURES, "ms_per_mpx", "error")

# Whether more is better, by measure.
_HIGHER = {"NMSE": False, "RMSE": False, "SNR": True, "PSNR": True, "NCD": False}


def _setting(member, values, passes):
    """'beta=8, 2 passes': what a row sets beside the member's defaults (a
    whole-image rectangle is no news)."""
    m = next((x for x in MEMBERS if x.name == member), None)
    defaults = {} if m is None else {p.keyword: p.default for p in m.params}
    parts = [f"{k}={v:g}" for k, v in values.items()
             if not (isinstance(v, float) and math.isnan(v)) and k in defaults and v != defaults[k]
             and k not in ("x1", "y1", "x2", "y2")]
    if m is None:
        parts = [f"{k}={v:g}" for k, v in values.items() if not (isinstance(v, float) and math.isnan(v))]
    return ", ".join(parts + [f"{passes} pass" + ("es" if passes != 1 else "")])


def _configs(rows):
    """The mean of each measure over the images, for each noise setting and
    member configuration (its values and passes) that every image of the
    setting gave a row without an error; in the order of the rows."""
    import pandas as pd
    params = [c for c in rows.columns if c not in _NOT_PARAMS]
    images = rows.groupby("noise", sort=False)["image"].nunique()
    good = rows
    if "error" in rows.columns:
        good = rows[rows["error"].isna()]
    measures = [c for c in (*MEASURES, "ms_per_mpx") if c in rows.columns]
    good = good[good[[c for c in ("PSNR", "NCD") if c in good.columns]].notna().all(axis=1)]
    if good.empty:
        return pd.DataFrame(columns=["noise", "member", "family", "setting", *measures, "images"])
    # NaN never equals NaN: a parameter a member lacks is a text in the key.
    key = good[params].astype(str).agg("\x1f".join, axis=1) if params else pd.Series("", index=good.index)
    setting = {}
    for at, member, passes in zip(good.index, good["member"], good["passes"]):
        k = (member, key[at], passes)
        if k not in setting:
            setting[k] = _setting(member, {p: good.at[at, p] for p in params}, int(passes))
    good = good.assign(setting=[setting[(m, key[a], p)] for a, m, p in zip(good.index, good["member"],
                                                                            good["passes"])], key=key)
    per = good.groupby(["noise", "member", "family", "key", "passes"], sort=False).agg(
        setting=("setting", "first"), images=("image", "nunique"), **{c: (c, "mean") for c in measures})
    per = per.reset_index()
    per = per[per["images"].to_numpy() == images.reindex(per["noise"]).to_numpy()]
    return per[["noise", "member", "family", "setting", *measures, "images"]].reset_index(drop=True)


def _ranked(per, measure, top):
    """Each member's best configuration by measure, the members ranked (ties
    share a rank), those of rank top or better."""
    higher = _HIGHER[measure]
    order = per[measure] if higher else -per[measure]
    # The best configuration of a member: a tie goes to the first in the rows'
    # order (the grid's order, then fewer passes).
    best = per.loc[order.groupby([per["noise"], per["member"]], sort=False).idxmax()]
    rank = (best[measure] if higher else -best[measure]).groupby(best["noise"], sort=False).rank(
        method="min", ascending=False).astype(int)
    best = best.assign(measure=measure, rank=rank, value=best[measure])
    best = best[best["rank"] <= top]
    # Stable: the members of one rank in the rows' order.
    best = best.sort_values(["rank"], kind="stable").sort_values("noise", kind="stable",
                                                                  key=lambda s: s.map(_order(per)))
    return best


def _order(per):
    """The noise settings in the order of the rows."""
    return {n: k for k, n in enumerate(dict.fromkeys(per["noise"]))}


def _front(per, measure):
    """The configurations of each setting that no other beats in measure and
    time both (one as good in both and better in one beats it); equal
    points are all on it. Fastest first."""
    import pandas as pd
    fronts = []
    for noise, group in per.groupby("noise", sort=False):
        group = group[group["ms_per_mpx"].notna()]
        q = group[measure].to_numpy() * (1 if _HIGHER[measure] else -1)
        t = group["ms_per_mpx"].to_numpy()
        beaten = ((q[None, :] >= q[:, None]) & (t[None, :] <= t[:, None])
                  & ((q[None, :] > q[:, None]) | (t[None, :] < t[:, None]))).any(axis=1)
        fronts.append(group[~beaten].assign(measure=measure).sort_values(["ms_per_mpx"], kind="stable"))
    if not fronts:
        return per.head(0).assign(measure=measure)
    return pd.concat(fronts)


class CompareSummary(namedtuple("CompareSummary", "best front")):
    """What a study says: ``best``, the best members of each noise setting
    by PSNR and by NCD with their configuration; ``front``, the
    configurations of each setting on the Pareto front of quality (PSNR,
    NCD) against time (``ms_per_mpx``). ``str()`` gives both as text."""

    __slots__ = ()

    def __str__(self):
        units = {"PSNR": "dB, higher is better", "NCD": "10^-3, lower is better"}
        lines = []

        def block(title, entries):
            """Aligned lines: (rank or "", member, setting, text)."""
            lines.append(f"  {title}")
            width = [max((len(str(e[k])) for e in entries), default=0) for k in range(3)]
            for e in entries:
                lines.append(f"    {str(e[0]):>{width[0]}}{'.' if e[0] != '' else ' '} {e[1]:<{width[1]}}  "
                             f"{e[2]:<{width[2]}}  {e[3]}")

        def time_text(ms):
            return "" if ms != ms else f"{ms:9.4g} ms/Mpx"

        for noise in dict.fromkeys([*self.best["noise"], *self.front["noise"]]):
            lines.append(noise)
            for measure in ("PSNR", "NCD"):
                best = self.best[(self.best["noise"] == noise) & (self.best["measure"] == measure)]
                block(f"best by {measure} ({units[measure]}):",
                      [(r.rank, r.member, r.setting, f"{r.value:8.3f}  {time_text(getattr(r, 'ms_per_mpx', math.nan))}")
                       for r in best.itertuples()])
            front = self.front[(self.front["noise"] == noise) & (self.front["measure"] == "PSNR")]
            block("PSNR against time, the Pareto front (fastest first):",
                  [("", r.member, r.setting, f"{r.PSNR:8.3f}  {time_text(r.ms_per_mpx)}") for r in front.itertuples()])
        return "\n".join(lines)


def compare_summary(rows, top=3):
    """What a study's rows (``compare``'s, or read back from its CSV file)
    say, noise setting by noise setting.

    Each member configuration (its parameter values and passes) is measured
    by its mean over the images; one that failed on an image is left out.
    A member's best configuration stands for it.

    Parameters
    ----------
    rows : pandas.DataFrame
        The rows of ``compare``.
    top : int
        How many ranks of members ``best`` keeps for each setting and
        measure (members that tie share a rank, and all of them are kept).

    Returns
    -------
    CompareSummary
        ``best``: for each noise setting, by PSNR (higher is better) and by
        NCD (lower is better), the members of rank 1 .. top with ``noise``,
        ``measure``, ``rank``, ``member``, ``family``, ``setting`` (the
        values that differ from the member's defaults and the passes, as
        "beta=8, 2 passes"), ``value`` (the measure's mean), the means of
        every measure and ``ms_per_mpx``. ``front``: for each setting and
        for PSNR and NCD, the configurations that no other beats in both the
        measure and the time, fastest first.

    Raises
    ------
    ValueError
        Rows that lack a column of ``compare``'s, or a bad ``top``.

    See Also
    --------
    compare : The study.

    Examples
    --------
    >>> import seltrix as sx
    >>> crops = [sx.data.astronaut()[100:132, 200:232], sx.data.coffee()[150:182, 250:282]]
    >>> rows = sx.compare(crops, noise=[("gaussian", 20.0, "color")], members=["VMF", "DPA1st2Steps"],
    ...                   progress=False)
    >>> best = sx.compare_summary(rows, top=1).best
    >>> best[["noise", "measure", "rank", "member", "setting", "value"]]
                   noise measure  rank        member            setting    value
    0  gaussian 20 color    PSNR     1  DPA1st2Steps  beta=16, 3 passes  30.9225
    1  gaussian 20 color     NCD     1  DPA1st2Steps   beta=8, 3 passes  37.2175
    """
    import pandas as pd
    if not isinstance(top, numbers.Integral) or isinstance(top, bool) or top < 1:
        raise ValueError(f"top must be an integer of at least 1, not {top!r}")
    missing = [c for c in ("member", "family", "passes", "noise", "image", "PSNR", "NCD") if c not in rows.columns]
    if missing:
        raise ValueError(f"the rows lack the columns {', '.join(missing)}: give compare's rows")
    per = _configs(rows)
    columns = ["noise", "measure", "rank", "member", "family", "setting", "value",
               *[c for c in per.columns if c not in ("noise", "member", "family", "setting", "images")]]
    best = pd.concat([_ranked(per, m, top) for m in ("PSNR", "NCD")]) if len(per) else pd.DataFrame(columns=columns)
    best = best.sort_values("noise", kind="stable", key=lambda s: s.map(_order(per)))[columns]
    front = pd.DataFrame(columns=["noise", "measure", "member", "family", "setting", "PSNR", "NCD", "ms_per_mpx"])
    if "ms_per_mpx" in per.columns and len(per):
        front = pd.concat([_front(per, m) for m in ("PSNR", "NCD")])
        front = front.sort_values("noise", kind="stable", key=lambda s: s.map(_order(per)))
        front = front[["noise", "measure", "member", "family", "setting",
                       *[c for c in per.columns if c in (*MEASURES, "ms_per_mpx")]]]
    return CompareSummary(best.reset_index(drop=True), front.reset_index(drop=True))
