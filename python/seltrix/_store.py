"""A sweep's store: an SQLite file that keeps each finished task's rows as
they arrive, beside the arguments that made them, so that the same sweep run
again after a crash runs only the tasks that have none.

The client is the only writer. Each task's rows are one transaction (WAL,
synchronous=NORMAL: a killed process loses nothing committed; a power cut
may lose the last commits, never the file's consistency). A lock file
beside the store (flock, released by the kernel when the process dies)
keeps a second sweep from writing into it at the same time; readers such
as ``pandas.read_sql`` are welcome at any time.
"""

import contextlib
import errno
import fcntl
import hashlib
import json
import math
import os
import socket
import sqlite3

import numpy as np

from ._images import _is_address

# Changes when the tables change: a store of another layout is refused.
LAYOUT = 2

# Seconds to wait for another connection's write to the store to end.
BUSY_SECONDS = 30


class StoreMismatch(ValueError):
    """The store was made by a sweep of other arguments or inputs."""


class StoreBusy(RuntimeError):
    """Another live sweep, or another connection writing, holds the store."""


def _sql_name(name):
    """A file name as SQLite keeps it: text, or its bytes when it is no
    UTF-8 (os.listdir's surrogates), which text cannot hold."""
    if isinstance(name, str):
        try:
            name.encode()
        except UnicodeEncodeError:
            return os.fsencode(name)
    return name


def _name(value):
    return os.fsdecode(value) if isinstance(value, bytes) else value


def _failure(path, e):
    """What a user is told of an SQLite error on the store at path."""
    # Python before 3.11 gives SQLite's text only.
    kind = getattr(e, "sqlite_errorname", "") or {
        "file is not a database": "SQLITE_NOTADB", "database disk image is malformed": "SQLITE_CORRUPT",
        "database is locked": "SQLITE_BUSY", "database table is locked": "SQLITE_LOCKED"}.get(str(e), "")
    if kind.startswith(("SQLITE_NOTADB", "SQLITE_CORRUPT")):
        return StoreMismatch(f"{path} is not a sweep's store: {e}")
    if kind.startswith(("SQLITE_BUSY", "SQLITE_LOCKED")):
        return StoreBusy(f"{path} is locked by another connection writing to it ({e}); wait for it to end, "
                         f"or give another store")
    return OSError(f"the sweep's store {path} cannot be used: {e}")


_BUILD = None


def build():
    """What made this seltrix: its version and the hash of its compiled
    module, the same for every run of one build (reinstalled or not) and
    other for a build that computes otherwise."""
    global _BUILD
    if _BUILD is None:
        from . import _seltrix
        from ._version import __version__
        h = hashlib.sha256()
        with open(_seltrix.__file__, "rb") as f:
            for chunk in iter(lambda: f.read(1 << 20), b""):
                h.update(chunk)
        _BUILD = {"version": __version__, "module_sha256": h.hexdigest()}
    return _BUILD


def input_facts(item):
    """What identifies an image or reference: a path with its size and
    modification time, an address, or an array's content hash."""
    if item is None:
        return None
    if isinstance(item, np.ndarray):
        a = np.ascontiguousarray(item)
        h = hashlib.sha256(f"{a.dtype.str}{a.shape}".encode())
        h.update(a.data)
        return {"sha256": h.hexdigest()}
    if _is_address(item):
        return {"path": item}
    path = os.path.abspath(item)
    try:
        st = os.stat(path)
    except OSError:
        return {"path": path, "size": None, "mtime_ns": None}
    return {"path": path, "size": st.st_size, "mtime_ns": st.st_mtime_ns}


def _json(value):
    """value as its JSON text would read back (tuples as lists, numpy
    scalars as numbers)."""
    return json.loads(json.dumps(value, default=lambda o: o.item() if hasattr(o, "item") else str(o)))


def _describe(facts):
    if facts is None:
        return "none"
    if "sha256" in facts:
        return f"an array of hash {facts['sha256'][:12]}"
    if "size" not in facts:
        return facts["path"]
    if facts["size"] is None:
        return f"{facts['path']} (missing)"
    return f"{facts['path']} ({facts['size']} bytes, modified at {facts['mtime_ns']} ns)"


def _lock(path):
    """An exclusive flock on path + "-lock", removed on release. The file
    is checked to be the one at the path after locking: a holder removes it
    before it lets go, and a waiter may have opened the old one."""
    name = path + "-lock"
    while True:
        fd = os.open(name, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o644)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError as e:
            os.close(fd)
            if e.errno not in (errno.EWOULDBLOCK, errno.EAGAIN):
                raise
            try:
                with open(name) as f:
                    holder = f.read().strip() or "another process"
            except OSError:
                holder = "another process"
            raise StoreBusy(f"{path} is in use by another sweep ({holder}); wait for it to end, or give "
                            f"another store") from None
        try:
            same = os.fstat(fd).st_ino == os.stat(name).st_ino
        except FileNotFoundError:
            same = False
        if same:
            os.ftruncate(fd, 0)
            os.write(fd, f"process {os.getpid()} on {socket.gethostname()}\n".encode())
            return fd, name
        os.close(fd)


class Store:
    """The open store of one sweep. args: a dict of the sweep's arguments;
    inputs: [(image facts, reference facts)] one per position; columns:
    [(name, SQL type)] of the member's parameters."""

    def __init__(self, path, args, inputs, columns, passes, measures):
        self.path = os.fsdecode(os.fspath(path))
        self.passes, self.measures = passes, measures
        folder = os.path.dirname(os.path.abspath(self.path))
        if not os.path.isdir(folder):
            raise FileNotFoundError(errno.ENOENT, "the folder of the sweep's store does not exist", folder)
        self.lock_fd, self.lock_name = _lock(self.path)
        made = not os.path.exists(self.path)
        try:
            self.db = sqlite3.connect(self.path, timeout=BUSY_SECONDS, isolation_level=None)
            try:
                self._open(_json(args), _json(inputs), columns)
            except BaseException:
                self.db.close()
                raise
        except BaseException as e:
            if made:
                # A store this call began and could not finish is no store.
                for name in (self.path, self.path + "-journal", self.path + "-wal", self.path + "-shm"):
                    with contextlib.suppress(FileNotFoundError):
                        os.unlink(name)
            self._unlock()
            if isinstance(e, sqlite3.Error):
                raise _failure(self.path, e) from e
            raise
        self.names = [name for name, _ in columns]
        cols = ["image", "position", "point", *self.names, "pass", *measures, "error"]
        self.insert = (f"INSERT OR REPLACE INTO rows ({', '.join(map(_quote, cols))}) "
                       f"VALUES ({', '.join('?' * len(cols))})")

    def _open(self, args, inputs, columns):
        db = self.db
        # Nothing is changed before the file is known to be a sweep's store:
        # another application's file given by mistake stays as it was.
        with self._transaction():
            tables = {r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type='table'")}
            if not tables:
                self._create(args, inputs, columns)
            elif "sweep" not in tables or "rows" not in tables:
                raise StoreMismatch(f"{self.path} is not a sweep's store: it holds the tables "
                                    f"{', '.join(sorted(tables))}")
            else:
                self._compare(args, inputs)
                # A store that cannot be written fails here, not after a task ran.
                db.execute("UPDATE sweep SET value = value WHERE key = 'layout'")
        db.execute("PRAGMA journal_mode=WAL")
        db.execute("PRAGMA synchronous=NORMAL")

    @contextlib.contextmanager
    def _transaction(self, begin="BEGIN IMMEDIATE"):
        self.db.execute(begin)
        try:
            yield
            self.db.execute("COMMIT")
        except BaseException:
            # SQLite ends the transaction itself on some errors (a full disk):
            # a ROLLBACK then would hide the error behind its own.
            if self.db.in_transaction:
                self.db.execute("ROLLBACK")
            raise

    def _create(self, args, inputs, columns):
        db = self.db
        db.execute("CREATE TABLE sweep (key TEXT PRIMARY KEY, value TEXT NOT NULL)")
        db.executemany("INSERT INTO sweep VALUES (?, ?)",
                       [(k, json.dumps(v)) for k, v in {"layout": LAYOUT, **args}.items()])
        db.execute("CREATE TABLE inputs (position INTEGER PRIMARY KEY, image, image_size INTEGER, "
                   "image_mtime_ns INTEGER, image_sha256 TEXT, reference, reference_size INTEGER, "
                   "reference_mtime_ns INTEGER, reference_sha256 TEXT)")
        # image, reference: text, or the bytes of a name that is no UTF-8.
        db.executemany("INSERT INTO inputs VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       [(k, *_input_row(image), *_input_row(ref)) for k, (image, ref) in enumerate(inputs)])
        params = "".join(f"{_quote(name)} {kind}, " for name, kind in columns)
        measures = "".join(f"{_quote(name)} REAL, " for name in self.measures)
        # image: a path (text, or the bytes of a name that is no UTF-8), or the
        # position of an array (no type: each kept as given).
        db.execute(f"CREATE TABLE rows (image, position INTEGER NOT NULL, point INTEGER NOT NULL, {params}"
                   f"pass INTEGER NOT NULL, {measures}error TEXT, PRIMARY KEY (position, point, pass))")

    def _compare(self, args, inputs):
        db = self.db
        stored = {k: json.loads(v) for k, v in db.execute("SELECT key, value FROM sweep")}
        if stored.get("layout") != LAYOUT:
            raise StoreMismatch(f"{self.path} was made by another version of seltrix.sweep (layout "
                                f"{stored.get('layout')}, here {LAYOUT})")
        # What the sweep used, not how it was asked for: a default given
        # explicitly is the same sweep.
        differ = []
        if stored["made_by"] != args["made_by"]:
            differ.append(f"made by {_build_text(stored['made_by'])} in the store, {_build_text(args['made_by'])} "
                          f"here (the rows of another build are not mixed)")
        for k, v in args.items():
            if k in ("made_by", "asked", "parameters", "points") or stored.get(k) == v:
                continue
            differ.append(f"{k}: {stored.get(k)!r} in the store, {v!r} here")
        if stored["member"] == args["member"]:
            differ += _points_differ(args["parameters"], stored["points"], args["points"])
        old = [(_input_facts(r[0:4]), _input_facts(r[4:8]))
               for r in db.execute("SELECT image, image_size, image_mtime_ns, image_sha256, reference, "
                                   "reference_size, reference_mtime_ns, reference_sha256 FROM inputs "
                                   "ORDER BY position")]
        if len(old) != len(inputs):
            differ.append(f"{len(old)} images in the store, {len(inputs)} here")
        changed = []
        for k, (was, now) in enumerate(zip(old, inputs)):
            for what, a, b in (("image", was[0], now[0]), ("reference", was[1], now[1])):
                if a != b:
                    changed.append(f"{what} {k}: {_describe(a)} in the store, {_describe(b)} here")
        differ += _first(changed, "changed inputs")
        if differ:
            raise StoreMismatch(f"{self.path} holds the rows of another sweep, not mixed with these: "
                                + "; ".join(differ))

    def done(self):
        """[(position, point)] of the tasks whose rows are whole and without
        an error; the rows of the others are removed, to run again."""
        done, failed = [], []
        whole = list(range(1, self.passes + 1))
        for task, rows in self.tasks():
            ok = [r[0] for r in rows] == whole and all(r[-1] is None for r in rows)
            (done if ok else failed).append(task)
        if failed:
            try:
                with self._transaction():
                    self.db.executemany("DELETE FROM rows WHERE position = ? AND point = ?", failed)
            except sqlite3.Error as e:
                raise _failure(self.path, e) from e
        return done

    def tasks(self):
        """((position, point), [(pass, measures..., error)]) of each task in
        the store, in order, one task at a time: a large store is never
        all in memory."""
        at, rows = None, []
        try:
            for position, point, pass_, *rest in self.db.execute(
                    f"SELECT position, point, pass, {', '.join(map(_quote, self.measures))}, error FROM rows "
                    "ORDER BY position, point, pass"):
                if (position, point) != at:
                    if rows:
                        yield at, rows
                    at, rows = (position, point), []
                rows.append((pass_, *[np.nan if v is None else v for v in rest[:-1]], rest[-1]))
        except sqlite3.Error as e:
            raise _failure(self.path, e) from e
        if rows:
            yield at, rows

    def add(self, image, position, point, values, rows):
        """Commits one task's rows."""
        records = [(_sql_name(image), position, point, *values, row[0], *[_real(v) for v in row[1:-1]], row[-1])
                   for row in rows]
        try:
            with self._transaction("BEGIN"):
                self.db.executemany(self.insert, records)
        except sqlite3.Error as e:
            raise _failure(self.path, e) from e

    def _unlock(self):
        if self.lock_fd is not None:
            # Removed while still held: see _lock.
            os.unlink(self.lock_name)
            os.close(self.lock_fd)
            self.lock_fd = None

    def close(self):
        try:
            self.db.close()
        finally:
            self._unlock()


def _quote(name):
    return '"' + name.replace('"', '""') + '"'


def _real(v):
    v = float(v)
    return None if math.isnan(v) else v


def _first(lines, what, n=5):
    return lines[:n] + ([f"and {len(lines) - n} more {what}"] if len(lines) > n else [])


def _build_text(made_by):
    if not isinstance(made_by, dict):
        return f"seltrix {made_by}"
    return f"seltrix {made_by.get('version')} (module {str(made_by.get('module_sha256'))[:12]})"


def _points_differ(names, was, now):
    """What differs between two grids' points, in a few lines however large
    the grids are."""
    lines = [f"{len(was)} grid points in the store, {len(now)} here"] if len(was) != len(now) else []
    changed = []
    for k, (a, b) in enumerate(zip(was, now)):
        if a != b:
            changed.append(f"point {k}: " + ", ".join(f"{name} {x:g} in the store, {y:g} here"
                                                       for name, x, y in zip(names, a, b) if x != y))
    return lines + _first(changed, "points differ", 3)


def _input_row(facts):
    if facts is None:
        return None, None, None, None
    return _sql_name(facts.get("path")), facts.get("size"), facts.get("mtime_ns"), facts.get("sha256")


def _input_facts(row):
    path, size, mtime_ns, sha256 = row
    path = _name(path)
    if path is None and sha256 is None:
        return None
    if sha256 is not None:
        return {"sha256": sha256}
    if _is_address(path):
        return {"path": path}
    return {"path": path, "size": size, "mtime_ns": mtime_ns}
