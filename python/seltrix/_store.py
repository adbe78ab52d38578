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
LAYOUT = 1


class StoreMismatch(ValueError):
    """The store was made by a sweep of other arguments or inputs."""


class StoreBusy(RuntimeError):
    """Another live sweep holds the store."""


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
        self.path = os.fspath(path)
        self.passes, self.measures = passes, measures
        self.lock_fd, self.lock_name = _lock(self.path)
        try:
            self.db = sqlite3.connect(self.path, timeout=30, isolation_level=None)
            try:
                self._open(_json(args), _json(inputs), columns)
            except BaseException:
                self.db.close()
                raise
        except sqlite3.DatabaseError as e:
            self._unlock()
            raise StoreMismatch(f"{self.path} is not a sweep's store: {e}") from None
        except BaseException:
            self._unlock()
            raise
        self.names = [name for name, _ in columns]
        cols = ["image", "position", "point", *self.names, "pass", *measures, "error"]
        self.insert = (f"INSERT OR REPLACE INTO rows ({', '.join(map(_quote, cols))}) "
                       f"VALUES ({', '.join('?' * len(cols))})")

    def _open(self, args, inputs, columns):
        db = self.db
        db.execute("PRAGMA journal_mode=WAL")
        db.execute("PRAGMA synchronous=NORMAL")
        db.execute("BEGIN IMMEDIATE")
        try:
            tables = {r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type='table'")}
            if not tables:
                self._create(args, inputs, columns)
            elif "sweep" not in tables or "rows" not in tables:
                raise StoreMismatch(f"{self.path} is not a sweep's store: it holds the tables "
                                    f"{', '.join(sorted(tables))}")
            else:
                self._compare(args, inputs)
            db.execute("COMMIT")
        except BaseException:
            db.execute("ROLLBACK")
            raise

    def _create(self, args, inputs, columns):
        db = self.db
        db.execute("CREATE TABLE sweep (key TEXT PRIMARY KEY, value TEXT NOT NULL)")
        db.executemany("INSERT INTO sweep VALUES (?, ?)",
                       [(k, json.dumps(v)) for k, v in {"layout": LAYOUT, **args}.items()])
        db.execute("CREATE TABLE inputs (position INTEGER PRIMARY KEY, image TEXT, image_size INTEGER, "
                   "image_mtime_ns INTEGER, image_sha256 TEXT, reference TEXT, reference_size INTEGER, "
                   "reference_mtime_ns INTEGER, reference_sha256 TEXT)")
        db.executemany("INSERT INTO inputs VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       [(k, *_input_row(image), *_input_row(ref)) for k, (image, ref) in enumerate(inputs)])
        params = "".join(f"{_quote(name)} {kind}, " for name, kind in columns)
        measures = "".join(f"{_quote(name)} REAL, " for name in self.measures)
        # image: a path, or the position of an array (no type: both kept as given).
        db.execute(f"CREATE TABLE rows (image, position INTEGER NOT NULL, point INTEGER NOT NULL, {params}"
                   f"pass INTEGER NOT NULL, {measures}error TEXT, PRIMARY KEY (position, point, pass))")

    def _compare(self, args, inputs):
        db = self.db
        stored = {k: json.loads(v) for k, v in db.execute("SELECT key, value FROM sweep")}
        if stored.get("layout") != LAYOUT:
            raise StoreMismatch(f"{self.path} was made by another version of seltrix.sweep (layout "
                                f"{stored.get('layout')}, here {LAYOUT})")
        differ = [f"{k}: {stored.get(k)!r} in the store, {v!r} here" for k, v in args.items()
                  if k != "made_by" and stored.get(k) != v]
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
        differ += changed[:5] + ([f"and {len(changed) - 5} more changed inputs"] if len(changed) > 5 else [])
        if differ:
            raise StoreMismatch(f"{self.path} holds the rows of another sweep, not mixed with these: "
                                + "; ".join(differ))

    def done(self):
        """{(position, point): rows} of the tasks whose rows are whole and
        without an error; the rows of the others are removed, to run again."""
        tasks = {}
        for position, point, pass_, *rest in self.db.execute(
                f"SELECT position, point, pass, {', '.join(map(_quote, self.measures))}, error FROM rows "
                "ORDER BY position, point, pass"):
            measures = [np.nan if v is None else v for v in rest[:-1]]
            tasks.setdefault((position, point), []).append((pass_, *measures, rest[-1]))
        failed = [t for t, rows in tasks.items()
                  if [r[0] for r in rows] != list(range(1, self.passes + 1)) or any(r[-1] is not None for r in rows)]
        if failed:
            self.db.execute("BEGIN IMMEDIATE")
            self.db.executemany("DELETE FROM rows WHERE position = ? AND point = ?", failed)
            self.db.execute("COMMIT")
            for t in failed:
                del tasks[t]
        return tasks

    def add(self, image, position, point, values, rows):
        """Commits one task's rows."""
        records = [(image, position, point, *values, row[0], *[_real(v) for v in row[1:-1]], row[-1])
                   for row in rows]
        self.db.execute("BEGIN")
        try:
            self.db.executemany(self.insert, records)
            self.db.execute("COMMIT")
        except BaseException:
            self.db.execute("ROLLBACK")
            raise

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


def _input_row(facts):
    if facts is None:
        return None, None, None, None
    return facts.get("path"), facts.get("size"), facts.get("mtime_ns"), facts.get("sha256")


def _input_facts(row):
    path, size, mtime_ns, sha256 = row
    if path is None and sha256 is None:
        return None
    if sha256 is not None:
        return {"sha256": sha256}
    if _is_address(path):
        return {"path": path}
    return {"path": path, "size": size, "mtime_ns": mtime_ns}
