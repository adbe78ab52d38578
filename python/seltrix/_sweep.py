"""Sweeps of a filter member over an image set and a grid of parameters, as
the workbench's batch sweeps run one image: here, or one task per image and
grid point on a Dask cluster."""

import asyncio
import concurrent.futures
import contextlib
import itertools
import numbers
import os
import re
import shutil
import socket
import stat
import sys
import tempfile
import threading
import time
import uuid

import numpy as np

from . import _seltrix
from ._images import _is_address, imread, imwrite
from ._rows import _threads, _value, member as _member
from ._store import Store, TaskCheck, TaskRows, build, inputs_of, read_image

MEASURES = ("NMSE", "RMSE", "SNR", "PSNR", "NCD")

# Seconds Ctrl+C waits for the scheduler to take the cancel of a sweep's tasks.
CANCEL_SECONDS = 5

# Tasks a sweep keeps on a cluster for each worker thread: enough that a
# worker finds its next task waiting, few enough that the scheduler and the
# client hold a bounded number however many the sweep has.
WINDOW_PER_THREAD = 8

# Seconds a sweep waits for any word from its scheduler before it gives up
# on it (sweep's scheduler_timeout=): a stopped scheduler keeps its
# connections open, so only its silence tells.
SCHEDULER_TIMEOUT = 60


class SchedulerLost(ConnectionError):
    """The Dask scheduler of a sweep went away, or stopped answering, before
    its tasks were done: their futures are gone with it. ``done`` and
    ``total`` count the tasks of this call, ``rows`` the rows that had
    arrived (in a store, they stay)."""

    def __init__(self, message, done, total, rows):
        super().__init__(message)
        self.done, self.total, self.rows = done, total, rows


class _Released(Exception):
    """Raised into a filter run on a worker whose task nobody waits for."""


def _is_path(image):
    return isinstance(image, (str, bytes, os.PathLike))


def _image_list(images, what):
    """A list of paths (str) and arrays from one image or a sequence of them."""
    if _is_path(images) or (isinstance(images, np.ndarray) and images.ndim in (2, 3)):
        images = [images]
    elif isinstance(images, np.ndarray) and images.ndim != 4:
        raise ValueError(f"{what}: an array of images has shape (N, H, W, 3), not {images.shape}")
    try:
        items = list(images)
    except TypeError:
        raise TypeError(f"{what} must be paths or arrays, not {type(images).__name__}") from None
    return [os.fsdecode(i) if _is_path(i) else np.asarray(i) for i in items]


def _param(m, name):
    """The Param of m that a grid or keyword names: its keyword or row name."""
    for p in m.params:
        if name in (p.keyword, p.name):
            return p
    raise ValueError(f"{m.name} has no parameter {name!r}; its parameters: "
                     f"{', '.join(p.keyword for p in m.params if p.name != 'Passes')}")


def _grid_values(m, p, values):
    if isinstance(values, (str, bytes)) or not hasattr(values, "__iter__"):
        values = [values]
    values = [_value(m, p, v) for v in values]
    if not values:
        raise ValueError(f"{m.name}: the grid gives {p.keyword} no value")
    return values


def _noise(noise):
    """(model, values, channel) of noise=("impulsive", 0.1, 0.1[, "color"])."""
    if noise is None:
        return None
    if isinstance(noise, str) or not isinstance(noise, (tuple, list)) or not noise:
        raise TypeError("noise must be a tuple (model, value, ...), as ('impulsive', 0.1, 0.1)")
    model, *values = noise
    channel = values.pop() if values and isinstance(values[-1], str) else None
    return model, tuple(values), channel


def _noise_used(noise):
    """noise as a store compares it: the channel a model takes by default
    named, so that naming it is the same sweep."""
    if noise is None:
        return None
    from . import _CHANNELS, _NOISE_MODELS
    model, values, channel = noise
    if channel is None and any(m.name == model and m.takes_channel for m in _NOISE_MODELS):
        channel = _CHANNELS[0]
    return model, [float(v) for v in values], channel


def _noisy(clean, noise, seed, position):
    from . import add_noise
    model, values, channel = noise
    return add_noise(clean, model, *values, seed=(seed + position) % 2**32, channel=channel)


def _stop_when_released():
    """On a Dask worker, a progress callable that stops the filter at its next
    reporting row once the running task is cancelled or released: the worker
    is then free for the next sweep instead of finishing a run nobody reads.
    None elsewhere."""
    try:
        from distributed import get_worker
        from distributed.worker import thread_state
        worker, key = get_worker(), thread_state.key
    except (ImportError, ValueError, AttributeError):
        return None

    def check(_fraction):
        ts = worker.state.tasks.get(key)
        if ts is None or ts.state in ("cancelled", "released", "forgotten"):
            raise _Released(key)
    return check


def _error_text(e):
    return f"{type(e).__name__}: {e}"


def _start_time(pid):
    """A process's start time (clock ticks after boot), which tells it from
    a later process of the same id; None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            return int(f.read().rsplit(b")", 1)[1].split()[19])
    except (OSError, IndexError, ValueError):
        return None


def _task_folder():
    """A temporary folder of a task, named by its machine and process, so
    that a later sweep removes it when the process was killed before it
    could."""
    return tempfile.TemporaryDirectory(
        prefix=f"seltrix-sweep-{socket.gethostname()}-{os.getpid()}-{_start_time(os.getpid())}-")


_CLEARED = set()


def _clear_dead_folders():
    """Removes the task folders of this machine's processes that were killed
    (SIGKILL runs no clean-up), once per process."""
    me = os.getpid()
    if me in _CLEARED or _start_time(me) is None:
        return
    _CLEARED.add(me)
    folder = tempfile.gettempdir()
    name = re.compile(rf"seltrix-sweep-{re.escape(socket.gethostname())}-(\d+)-(\d+)-[a-z0-9_]+")
    with contextlib.suppress(OSError):
        for entry in os.scandir(folder):
            found = name.fullmatch(entry.name)
            if not found or _start_time(int(found[1])) == int(found[2]):
                continue
            with contextlib.suppress(OSError):
                st = entry.stat(follow_symlinks=False)
                if stat.S_ISDIR(st.st_mode) and st.st_uid == os.getuid():
                    shutil.rmtree(entry.path, ignore_errors=True)


def _read(image, read, k):
    """An image argument as an array; read[k] the content hash of the file
    it came from."""
    if not _is_path(image):
        return image
    if _is_address(image):
        return imread(image)
    array, read[k] = read_image(image, imread)
    return array


def _point(image, position, name, values, passes, noise, seed, reference, threads):
    """One task: member `name` with `values` on image `position` of the list.
    Returns one (pass, NMSE, RMSE, SNR, PSNR, NCD, error) a pass, as
    TaskRows (with the build that made them and the content hashes of the
    files read); a failure before any pass is the error's text in every
    pass's row, a later one only in the rows of the passes that did not
    run."""
    _clear_dead_folders()
    read = [None, None]
    try:
        clean = _read(image, read, 0)
        img = clean if noise is None else _noisy(clean, noise, seed, position)
        if reference is None:
            ref, ref_name = clean, image if _is_path(image) else None
            read[1] = read[0]
        else:
            ref, ref_name = _read(reference, read, 1), reference if _is_path(reference) else None

        def run(ref_file):
            return _seltrix.sweep_member(name, img, values, ref, os.fsencode(ref_file), threads,
                                         _stop_when_released())
        # The member reads its reference from a file, as the workbench's
        # sweeps read "Org File".
        if ref_name is not None and not _is_address(ref_name):
            rows, messages, failed = run(ref_name)
        else:
            with _task_folder() as tmp:
                ref_file = os.path.join(tmp, "reference.bmp")
                imwrite(ref_file, ref)
                rows, messages, failed = run(ref_file)
    except _Released:
        raise
    except Exception as e:  # noqa: BLE001 - the task's row tells it
        return TaskRows([(k, *[np.nan] * len(MEASURES), _error_text(e)) for k in range(1, passes + 1)], read)
    if failed is not None:
        why = _error_text(failed)
    else:
        why = f"{name}: the filter ended after {len(rows)} passes" + (": " + "; ".join(messages) if messages else "")
    out = []
    for k in range(1, passes + 1):
        if k <= len(rows):
            fields = rows[k - 1].split(";")[-len(MEASURES):]
            out.append((k, *[float(f.replace(",", ".")) for f in fields], None))
        else:
            out.append((k, *[np.nan] * len(MEASURES), why))
    return TaskRows(out, read)


class _Progress:
    """tqdm's bar where it is installed, else a counter on the standard
    error; both start at the tasks already done (in a store) and show the
    time left at the pace of this run."""

    def __init__(self, total, show, initial=0):
        self.total, self.done, self.bar = total, initial, None
        self.initial, self.start, self.shown = initial, time.monotonic(), 0.0
        if not show:
            self.update = lambda: None
            self.close = lambda: None
            return
        try:
            from tqdm import tqdm
            self.bar = tqdm(total=total, initial=initial, unit="task", desc="sweep")
        except ImportError:
            self._print()

    def _print(self):
        text = f"\rsweep: {self.done}/{self.total} tasks"
        if self.done > self.initial:
            left = (time.monotonic() - self.start) / (self.done - self.initial) * (self.total - self.done)
            text += f", {int(left) // 3600}:{int(left) // 60 % 60:02}:{int(left) % 60:02} left"
        sys.stderr.write(text)
        sys.stderr.flush()
        self.shown = time.monotonic()

    def update(self):
        self.done += 1
        if self.bar is not None:
            self.bar.update(1)
        elif self.done == self.total or time.monotonic() - self.shown >= 0.2:
            # Ten thousand lines a second would cost the sweep its pace.
            self._print()

    def close(self):
        if self.bar is not None:
            self.bar.close()
        else:
            sys.stderr.write("\n")


def sweep(images, member, grid, *, passes=1, reference=None, noise=None, seed=0, client=None, progress=False,
          threads=None, store=None, allow_other_build=False, on_damage="raise",
          scheduler_timeout=SCHEDULER_TIMEOUT, **fixed):
    """Runs a filter member over images and every point of a parameter grid,
    as the workbench's batch sweeps with statistics run one image, and
    returns their rows as a pandas DataFrame.

    Parameters
    ----------
    images : sequence of paths or arrays
        Paths are read where the task runs (no image goes through a Dask
        scheduler; a relative path names a file of this folder); arrays are uint8 (H, W, 3) RGB or (H, W) gray.
    member : str
        A name of ``seltrix.members()``.
    grid : dict
        Parameter keyword (``"beta"``, ``"mask_size"``; the rows' names work
        too) to the values it takes. Every combination runs, the first key
        outermost, as ``itertools.product`` makes them.
    passes : int
        The member's passes; each pass gives one row.
    reference : paths or arrays, optional
        The images the rows measure against, one per image (or one for all).
        By default the clean image, when ``noise`` is given.
    noise : tuple, optional
        ``(model, value, ...)`` as ``add_noise`` takes them, as
        ``("impulsive", 0.1, 0.1)``, with an optional channel name last.
        Image k of the list gets ``add_noise(image, *noise, seed=seed + k)``,
        the same for every grid point, wherever and in whatever order the
        tasks run.
    seed : int
        See ``noise``.
    client : dask.distributed.Client, optional
        Runs each (image, grid point) as one task of the client's cluster;
        the rows are those of the run here. A few tasks for each worker
        thread are in flight at a time (WINDOW_PER_THREAD), the next sent as
        they end, so that the scheduler's memory and the client's stay flat
        however many tasks the sweep has.
    progress : bool
        Shows a progress bar (tqdm's where it is installed, else a counter)
        on the standard error, with the time left; on a resumed sweep it
        starts at the tasks already in the store.
    threads : int, optional
        Filter threads of each run: by default one per processor this
        process may use, one a task on a cluster (the workers' threads run
        tasks side by side).
    store : path, optional
        An SQLite file that keeps the rows of each task as soon as it ends
        (one transaction a task), so that a sweep killed midway loses
        nothing it finished. The same call again runs only the tasks with
        no rows in the store, and those whose rows hold an error, and
        returns the whole table. A store made by a sweep that used other
        values (member, grid points with the parameters left out at their
        defaults, passes, noise, seed), of other images or references (a
        file's content hash: a file moved or touched is the same; an
        array's content hash), or by another build of seltrix (its version
        and the hash of its compiled module as loaded), is refused with
        StoreMismatch saying what differs; one in use by another running
        sweep, or locked by another writer, with StoreBusy; a damaged one
        with StoreDamaged; one that cannot be written (full) with OSError
        before any task runs, or when a task's rows do not fit. A finished
        store that cannot be written (a read-only folder) gives its table.
        Keep it on a disk of the client's machine (SQLite's WAL mode, while
        the sweep runs, needs its locks). Its table ``rows`` holds the
        returned rows with each task's ``point`` (its place in the grid),
        an image name that is no UTF-8 as its bytes (``os.fsdecode`` gives
        it back), the ``build`` that made the row and its ``checksum``;
        ``sweep`` the arguments (JSON) and ``inputs`` the images'
        identities::

            import contextlib, sqlite3, pandas as pd
            with contextlib.closing(sqlite3.connect("file:study.sqlite?mode=ro", uri=True)) as db:
                rows = pd.read_sql("SELECT * FROM rows ORDER BY position, point, pass", db)

        It may be read so while the sweep runs. With a store the rows are
        not kept in memory as they arrive: the table returned is read from it
        at the end (every row checked again).
    allow_other_build : bool
        Resumes a store with rows of another build of seltrix; each row
        keeps the build that made it. A task that ran on another build than
        this process's (a worker's) gives error rows, whatever this says.
    on_damage : "raise" or "rerun"
        What a damaged store gives: StoreDamaged, or (``"rerun"``) a store
        made again with the tasks whose rows check, the others run again,
        and the damaged file kept beside it (``STORE.damaged``), with a
        warning.
    scheduler_timeout : float
        Seconds the sweep waits for any word from the cluster's scheduler (an
        answer to the question it asks every few seconds, or a result)
        before it raises SchedulerLost: a scheduler that stops answering,
        stopped or hung, keeps its connections open.
    **fixed
        The member's other parameters; those left out take their defaults.

    Returns
    -------
    pandas.DataFrame
        One row per image, grid point and pass, in that order: ``image``
        (the path, or the position in the list for an array), ``position``
        (in the list: the same path listed twice gets other noise), the member's
        parameters but passes, ``pass``, the measures of the batch rows
        ``NMSE`` (10^-4), ``RMSE``, ``SNR``, ``PSNR`` (dB) and ``NCD``
        (10^-3), with the rows' five significant digits, and ``error``: None,
        or the text of what failed (an unreadable image, a value the member
        refused), the measures then NaN. A pass that fails after others ran
        leaves their rows as they were. A member that writes no batch rows
        in the workbench has each pass's result measured the same way.

    Raises
    ------
    ValueError, TypeError
        A bad argument (an unknown member or parameter, a value out of its
        row's range), before anything runs.
    StoreMismatch, StoreBusy, StoreDamaged
        A store of another sweep, one that another sweep holds, or a damaged
        one (see ``on_damage``).
    SchedulerLost
        The client lost the cluster's scheduler (killed, or silent for
        ``scheduler_timeout`` seconds).
    CancelledError
        The scheduler cancelled a task of the sweep (another client
        cancelled it).

    See Also
    --------
    filter : One member on one image.

    Notes
    -----
    A task whose build is not this process's, or that read other content
    than the sweep's inputs (a file changed during the sweep), gives error
    rows saying so.

    Ctrl+C stops the run here, or cancels the cluster's tasks: those running
    stop at their filter's next reporting row; the rows in a store stay. It
    waits at most CANCEL_SECONDS for the scheduler to take the cancel.

    Examples
    --------
    >>> import seltrix as sx
    >>> crops = [sx.data.cat()[100:132, 200:232], sx.data.coffee()[100:132, 200:232]]
    >>> rows = sx.sweep(crops, "VMF", {"mask_size": [1, 2]}, noise=("impulsive", 0.05, 0.05), seed=1)
    >>> rows[["image", "mask_size", "pass", "PSNR", "NCD"]]     # an array's image is its place in the list
       image  mask_size  pass    PSNR     NCD
    0      0          1     1  34.149  24.936
    1      0          2     1  31.177  39.918
    2      1          1     1  30.764  26.719
    3      1          2     1  25.746  40.240
    """
    import pandas as pd

    m = _member(member)
    image_list = _image_list(images, "images")
    if not isinstance(passes, numbers.Integral) or isinstance(passes, bool) or passes < 1:
        raise ValueError(f"passes must be an integer of at least 1, not {passes!r}")
    passes = int(passes)
    if not hasattr(grid, "items"):
        raise TypeError(f"grid must be a dict of parameter values, not {type(grid).__name__}")

    swept, given = {}, {}
    for names, into in ((grid, swept), (fixed, given)):
        for name, values in names.items():
            p = _param(m, name)
            if p.name == "Passes":
                raise ValueError("passes is the sweep's own: passes=N gives each grid point N rows")
            if p.keyword in swept or p.keyword in given:
                raise ValueError(f"{m.name}: {p.keyword} is given twice")
            into[p.keyword] = _grid_values(m, p, values) if into is swept else _value(m, p, values)
    for p in m.params:
        if p.default is None and p.keyword not in swept and p.keyword not in given:
            raise TypeError(f"{m.name}: {p.keyword} is required")

    points = []
    for combination in itertools.product(*swept.values()):
        at = dict(zip(swept, combination))
        values = [float(passes) if p.name == "Passes" else at.get(p.keyword, given.get(p.keyword, p.default))
                  for p in m.params]
        _seltrix.check_values(m.name, [float(v) for v in values])
        points.append([float(v) for v in values])

    noise = _noise(noise)
    if not isinstance(seed, numbers.Integral) or isinstance(seed, bool) or not 0 <= seed < 2**32:
        raise ValueError(f"seed must be an integer in 0..4294967295, not {seed!r}")
    if noise is not None:
        # Refuses an unknown model or wrong values before any task runs.
        _noisy(np.zeros((1, 1, 3), np.uint8), noise, 0, 0)
    if reference is None:
        if noise is None:
            raise ValueError("give noise= (the rows measure against the clean image) or reference=")
        references = [None] * len(image_list)
    else:
        references = _image_list(reference, "reference")
        if len(references) == 1:
            references *= len(image_list)
        if len(references) != len(image_list):
            raise ValueError(f"{len(references)} references for {len(image_list)} images")
    if on_damage not in ("raise", "rerun"):
        raise ValueError(f"on_damage must be 'raise' or 'rerun', not {on_damage!r}")
    if (not isinstance(scheduler_timeout, numbers.Real) or isinstance(scheduler_timeout, bool)
            or not scheduler_timeout > 0):
        raise ValueError(f"scheduler_timeout must be a number of seconds above 0, not {scheduler_timeout!r}")
    if threads is None:
        threads = 1 if client is not None else 0
    else:
        threads = _threads(threads)

    n_points = len(points)
    names = [p.keyword for p in m.params if p.name != "Passes"]
    params = [[v if p.kind == "real" else int(v) for p, v in zip(m.params, point) if p.name != "Passes"]
              for point in points]

    def label(i):
        """The image column: the path, or the position of an array."""
        return image_list[i] if isinstance(image_list[i], str) else i

    _clear_dead_folders()
    # Task t is image t // n_points at grid point t % n_points: no list of
    # the tasks, which a large study would hold in memory for nothing.
    table = _Table(len(image_list) * n_points, passes)
    kept = inputs = None
    if store is not None:
        # The values the tasks use, as a rerun compares them; the grid and
        # keywords as given only for a reader.
        args = dict(member=m.name, parameters=names, points=params, passes=passes, noise=_noise_used(noise),
                    seed=None if noise is None else seed, made_by=build(), asked=dict(grid=swept, fixed=given))
        # No reference measures against the image itself.
        inputs = inputs_of(image_list, references)
        kept = Store(store, args, inputs, [(p.keyword, "REAL" if p.kind == "real" else "INTEGER")
                                           for p in m.params if p.name != "Passes"], passes, MEASURES,
                     allow_other_build=allow_other_build, on_damage=on_damage)
    checked = TaskCheck(inputs)
    try:
        finished = np.zeros(table.tasks, bool)
        if kept is not None:
            for i, j in kept.done():
                finished[i * n_points + j] = True
        todo = np.flatnonzero(~finished)
        bar = _Progress(table.tasks, progress, initial=table.tasks - len(todo))

        def arrived(task, rows):
            """The one place where a finished task's rows arrive: checked,
            then into the store, which gives them back at the end, or kept
            here."""
            rows = checked.check(task // n_points, rows)
            if kept is not None:
                i, j = divmod(task, n_points)
                kept.add(label(i), i, j, params[j], rows)
            else:
                table.put(task, rows)
            bar.update()

        def task_args(task):
            """_point's arguments of a task."""
            i, j = divmod(int(task), n_points)
            return image_list[i], i, m.name, points[j], passes, noise, seed, references[i], threads

        try:
            if client is None:
                for t in map(int, todo):
                    arrived(t, _point(*task_args(t)))
            elif len(todo):
                distinct = list({id(a): a for a in image_list + references if isinstance(a, np.ndarray)}.values())
                _on_cluster(client, todo, task_args, distinct, arrived, passes, scheduler_timeout)
        finally:
            bar.close()
        if kept is not None:
            for (i, j), rows in kept.tasks():
                table.put(i * n_points + j, rows)
    finally:
        if kept is not None:
            kept.close()
    if table.missing():
        raise RuntimeError(f"the store {kept.path} lost the rows of {table.missing()} tasks during the sweep")
    return table.frame([label(i) for i in range(len(image_list))], names, params, n_points, m.params)


class _Table:
    """The rows of a sweep in arrays, in the order of its tasks (each its
    `passes` rows in a block): a few dozen bytes a row where a tuple of
    Python floats takes hundreds."""

    def __init__(self, tasks, passes):
        self.tasks, self.passes = tasks, passes
        self.pass_ = np.zeros(tasks * passes, np.int64)
        self.measures = np.full((tasks * passes, len(MEASURES)), np.nan)
        self.errors = {}
        self.filled = np.zeros(tasks, bool)

    def put(self, task, rows):
        if len(rows) != self.passes:
            raise ValueError(f"task {task} has {len(rows)} rows, not {self.passes}")
        at = task * self.passes
        for k, (pass_, *measures, error) in enumerate(rows):
            self.pass_[at + k] = pass_
            self.measures[at + k] = measures
            if error is not None:
                self.errors[at + k] = error
            else:
                self.errors.pop(at + k, None)
        self.filled[task] = True

    def missing(self):
        return int(self.tasks - self.filled.sum())

    def frame(self, labels, names, params, n_points, member_params):
        import pandas as pd
        task = np.arange(len(self.pass_)) // self.passes
        position, point = task // n_points, task % n_points
        # An object column of paths, or one of int64 when every image is an array.
        names_of = np.empty(len(labels), object)
        names_of[:] = labels
        image = pd.Series(names_of[position]).infer_objects()
        columns = {"image": image.to_numpy(), "position": position.astype(np.int64)}
        kinds = [p.kind for p in member_params if p.name != "Passes"]
        for k, (name, kind) in enumerate(zip(names, kinds)):
            values = np.array([row[k] for row in params], np.float64 if kind == "real" else np.int64)
            columns[name] = values[point]
        columns["pass"] = self.pass_
        for k, name in enumerate(MEASURES):
            columns[name] = self.measures[:, k]
        error = np.full(len(self.pass_), None, dtype=object)
        for at, text in self.errors.items():
            error[at] = text
        columns["error"] = error
        return pd.DataFrame(columns)


class _Heartbeat:
    """Asks the scheduler for its worker threads every few seconds while a
    sweep runs, on the client's event loop: the answer sizes the window of
    tasks in flight, and a scheduler that answers nothing (nor sends
    results) for `seconds` is taken for lost."""

    def __init__(self, client, seconds):
        self.client, self.seconds = client, seconds
        self.every = min(2.0, seconds / 4)
        self.heard = self.asked = time.monotonic()
        self.threads = 0
        self.asking = None

    def ask(self):
        """A question now, unless one is on its way; its concurrent future."""
        if self.asking is None or self.asking.done():
            self.asked = time.monotonic()
            self.asking = asyncio.run_coroutine_threadsafe(self._ask(), self.client.loop.asyncio_loop)
        return self.asking

    async def _ask(self):
        cores = await self.client.scheduler.ncores()
        self.threads = sum(cores.values())
        self.heard = time.monotonic()

    def answers(self, seconds):
        """Whether the scheduler answers a question within seconds."""
        try:
            self.ask().result(seconds)
            return True
        except (Exception, concurrent.futures.CancelledError):  # noqa: BLE001 - any failure is no answer
            return False

    def beat(self):
        """A result came: the scheduler, which relays it, is there."""
        self.heard = time.monotonic()

    def silent(self):
        """Seconds of silence once past the time-out, else None."""
        now = time.monotonic()
        if now - self.asked >= self.every:
            self.ask()
        return now - self.heard if now - self.heard > self.seconds else None

    def window(self):
        return WINDOW_PER_THREAD * max(1, self.threads)


def _ready(ac, seconds):
    """The results as_completed holds, after waiting up to seconds for one."""
    with ac.thread_condition:
        if not ac.has_ready():
            ac.thread_condition.wait(seconds)
    return ac.next_batch(block=False)


def _on_cluster(client, todo, task_args, distinct, arrived, passes, timeout):
    """Runs the tasks todo on the client's cluster, a window of them in
    flight at a time; arrived(task, rows) as each ends. distinct: the arrays
    among the images and references, each once."""
    from concurrent.futures import CancelledError
    from distributed import as_completed

    total, done, left = len(todo), 0, map(int, todo)
    arrays, pending = {}, {}  # pending: key -> (task, future) of the tasks in flight
    address = client.scheduler.address
    heart = _Heartbeat(client, timeout)
    sweep_id = uuid.uuid4().hex[:12]

    def lost(why=""):
        return SchedulerLost(f"lost the Dask scheduler {address}{why}: {done} of {total} tasks ({done * passes} of "
                             f"{total * passes} rows) were done", done, total, done * passes)

    def calling(call, *args, **kw):
        """A call to the cluster; its failure is SchedulerLost when the
        scheduler is gone (killed during the call)."""
        if client.status != "running":
            raise lost()
        try:
            return call(*args, **kw)
        except Exception as e:
            if client.status != "running" or not heart.answers(min(timeout, 10)):
                raise lost() from e
            raise

    def watched(call, *args, **kw):
        """A call that waits on the scheduler, in a thread of its own: a
        call to a scheduler killed meanwhile waits out the client's time-out
        to connect again, the sweep not."""
        out = {}

        def run():
            try:
                out["value"] = calling(call, *args, **kw)
            except BaseException as e:  # noqa: BLE001 - raised below
                out["error"] = e
        caller = threading.Thread(target=run, name="seltrix-sweep-call", daemon=True)
        caller.start()
        while caller.is_alive():
            caller.join(0.2)
            if client.status != "running":
                raise lost()
            silence = heart.silent()
            if silence is not None:
                raise lost(f" (no answer for {silence:.0f} s)")
        if "error" in out:
            raise out["error"]
        return out["value"]

    def ship(a):
        if isinstance(a, np.ndarray):
            return arrays[id(a)]
        # A worker reads a relative name in its own folder, not this one.
        return a if a is None or _is_address(a) else os.path.abspath(a)

    def submit(tasks):
        columns = [list(c) for c in zip(*map(task_args, tasks))]
        # Paths and arrays as the workers find them (columns 0 and 7: the
        # image and the reference).
        columns[0], columns[7] = [ship(a) for a in columns[0]], [ship(a) for a in columns[7]]
        futures = calling(client.map, _point, *columns,
                          key=[f"seltrix-sweep-{columns[2][0]}-{sweep_id}-{t}" for t in tasks])
        for t, f in zip(tasks, futures):
            pending[f.key] = (t, f)
        ac.update(futures)

    # Each result comes over on the client's event loop as its task ends,
    # not in a round trip of this loop's own: ten thousand of those cost
    # more than the tasks.
    ac = as_completed(loop=client.loop, with_results=True, raise_errors=False)
    try:
        if not heart.answers(timeout):
            raise lost(f" (no answer in {timeout:g} s)")
        # Each array goes to the workers once, never through the scheduler
        # (a graph that holds it costs the scheduler its memory). Every
        # worker gets a copy: a worker lost with the only one would take the
        # tasks that read it along.
        if distinct:
            arrays = dict(zip(map(id, distinct), watched(client.scatter, distinct, broadcast=True, hash=False)))
        while True:
            if client.status != "running":
                raise lost()
            silence = heart.silent()
            if silence is not None:
                raise lost(f" (no answer for {silence:.0f} s)")
            room = heart.window() - len(pending)
            if room >= max(1, heart.window() // 2):
                batch = list(itertools.islice(left, room))
                if batch:
                    submit(batch)
            if not pending:
                break
            for future, result in _ready(ac, 0.5):
                heart.beat()
                task, _ = pending.pop(future.key)
                if future.status == "cancelled":
                    # The client cancels every future itself when it loses the
                    # scheduler, and forgets them.
                    if client.status != "running" or future.key not in client.futures:
                        raise lost()
                    # Another client cancelled it, or the scheduler lost data it needed.
                    raise CancelledError(f"the scheduler cancelled the sweep's task {future.key}; {done} of "
                                         f"{total} tasks were done")
                if future.status == "finished":
                    rows = result
                else:
                    # Lost beyond Dask's retries, or not to be unpickled here.
                    why = _error_text(future.exception())
                    rows = [(k, *[np.nan] * len(MEASURES), why) for k in range(1, passes + 1)]
                arrived(task, rows)
                done += 1
    except SchedulerLost:
        if client.status == "running":
            # A silent scheduler takes the cancel if it wakes; a lost one
            # took the futures along (the client cancels them itself).
            _cancel(client, [f for _, f in pending.values()] + list(arrays.values()), 0)
        raise
    except BaseException:
        # Ctrl+C: the tasks not yet run are not run, those running stop. A
        # scheduler that does not answer keeps the cancel, not the user.
        _cancel(client, [f for _, f in pending.values()] + list(arrays.values()), CANCEL_SECONDS)
        raise
    finally:
        # Nothing of the traceback keeps a future alive.
        pending.clear()
        arrays.clear()
        ac.clear()


def _cancel(client, futures, seconds):
    """Cancels futures, waiting at most seconds for the scheduler to take it."""
    def cancel():
        with contextlib.suppress(Exception):
            client.cancel(futures)
    canceller = threading.Thread(target=cancel, name="seltrix-sweep-cancel", daemon=True)
    canceller.start()
    canceller.join(seconds)

