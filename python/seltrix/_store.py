"""A sweep's store: an SQLite file that keeps each finished task's rows as
they arrive, beside the arguments that made them, so that the same sweep run
again after a crash runs only the tasks that have none.

The client is the only writer. Each task's rows are one transaction (WAL
while the sweep runs, synchronous=NORMAL: a killed process loses nothing
committed; a power cut may lose the last commits, never the file's
consistency); at its end the log is folded back and the store is one file
again, which a read-only folder or mount can read. An exclusive flock on
the store file itself (the kernel releases it when the process dies; a
forked child lets go of its copy) keeps a second sweep out; readers such as
``pandas.read_sql`` are welcome at any time.

Every read checks what it reads, as Git checks its objects: the tables and
their columns against those the sweep makes, and every row against its
checksum. Damage is StoreDamaged, never a table.
"""

import concurrent.futures
import contextlib
import errno
import fcntl
import hashlib
import json
import math
import os
import socket
import sqlite3
import time
import urllib.parse
import warnings

import numpy as np

from . import _seltrix
from ._images import _is_address
from ._version import __version__

# Changes when the tables change: a store of another layout is refused.
LAYOUT = 3

# Seconds to wait for another connection's write to the store to end.
BUSY_SECONDS = 30

# Seconds a finished sweep waits for readers to let go of the store before
# it leaves it in WAL mode (readable beside its log files only).
FINISH_SECONDS = 5

# The header's application id of a sweep's store: "SxSw".
APPLICATION_ID = 0x53785377

# Bytes read at a time when hashing a file.
CHUNK = 1 << 20

# The tables whose definitions do not depend on the member.
SWEEP_TABLE = "CREATE TABLE sweep (key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID"
INPUTS_TABLE = ("CREATE TABLE inputs (position INTEGER PRIMARY KEY, image, image_size INTEGER, image_sha256 TEXT, "
                "reference, reference_size INTEGER, reference_sha256 TEXT, checksum INTEGER NOT NULL)")
# The sweep table of the layouts before this one.
OLD_SWEEP_TABLE = "CREATE TABLE sweep (key TEXT PRIMARY KEY, value TEXT NOT NULL)"
# The sweep table's keys besides the arguments: a live sweep's holder is no
# part of what the checksum covers.
HOLDER, CHECKSUM = "holder", "checksum"



@contextlib.contextmanager
def transaction(db, begin="BEGIN IMMEDIATE"):
    """A transaction of `db` (opened with isolation_level=None), committed
    at the end of the block and rolled back if the block raises."""
    db.execute(begin)
    try:
        yield
        db.execute("COMMIT")
    except BaseException:
        # SQLite ends the transaction itself on some errors (a full disk):
        # a ROLLBACK then would hide the error behind its own.
        if db.in_transaction:
            db.execute("ROLLBACK")
        raise

class StoreMismatch(ValueError):
    """The store was made by a sweep of other arguments or inputs."""


class StoreBusy(RuntimeError):
    """Another live sweep, or another connection writing, holds the store."""


class StoreDamaged(ValueError):
    """The store's file is damaged: a table or column that is not the one
    the sweep made, a row that does not match its checksum, or a file that
    SQLite cannot read. ``path`` names it."""

    def __init__(self, path, what):
        super().__init__(f"{path} is damaged: {what}; sweep(..., on_damage=\"rerun\") keeps the tasks whose rows "
                         f"check and runs the others again (the damaged file is kept beside it)")
        self.path, self.what = path, what


def _module_sha256():
    h = hashlib.sha256()
    with open(_seltrix.__file__, "rb") as f:
        for chunk in iter(lambda: f.read(CHUNK), b""):
            h.update(chunk)
    return h.hexdigest()


# What made this seltrix, taken when it was loaded: a module rebuilt under a
# running process is not the one it runs.
BUILD = {"version": __version__, "module_sha256": _module_sha256()}


def build():
    """What made this seltrix: its version and the hash of its compiled
    module as this process loaded it."""
    return BUILD


def build_text(made_by):
    if not isinstance(made_by, dict):
        return f"seltrix {made_by}"
    return f"seltrix {made_by.get('version')} (module {str(made_by.get('module_sha256'))[:12]})"


def _row_build(made_by):
    """A build as a row's build column names it."""
    return f"{made_by['version']} {made_by['module_sha256'][:16]}"


class TaskRows(list):
    """One task's rows, (pass, measures..., error) each, with what made them:
    made_by, the build of the process that ran the task; read, the content
    hashes of the image and reference files it read (None for an array, an
    address or a file not read); host, the machine."""

    def __init__(self, rows, read=(None, None)):
        super().__init__(rows)
        self.made_by, self.read, self.host = BUILD, tuple(read), socket.gethostname()


def _stamp(st):
    return st.st_dev, st.st_ino, st.st_size, st.st_mtime_ns


def file_sha256(path):
    """(hex digest, os.stat_result) of a file's content, the stat taken
    from the file as opened."""
    h = hashlib.sha256()
    with open(path, "rb", buffering=0) as f:
        st = os.fstat(f.fileno())
        # No larger than the file: a megabyte for each of many small images
        # stays with the allocator of the thread that hashed them.
        buf = bytearray(min(CHUNK, st.st_size + 1))
        view = memoryview(buf)
        while n := f.readinto(buf):
            h.update(view[:n])
    return h.hexdigest(), st


def read_image(path, imread):
    """imread(path) and the content hash of the file it read: the file is
    hashed after the read and must be the one read (same file, size and
    time), or the task is told it changed meanwhile."""
    try:
        before = _stamp(os.stat(path))
    except (OSError, ValueError):
        before = None  # imread says what is wrong with it
    image = imread(path)
    digest, st = file_sha256(path)
    if _stamp(st) != before:
        raise OSError(f"{path} changed while the task read it")
    return image, digest


def input_facts(item, hashes=None):
    """What identifies an image or reference: a file's content hash (with
    its path and size, to tell a user), an address, or an array's content
    hash. hashes: {path: (hex, size)} of files already hashed."""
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
    if hashes is not None and path in hashes:
        digest, size = hashes[path]
    else:
        try:
            digest, st = file_sha256(path)
            size = st.st_size
        except OSError:
            digest, size = None, None
    return {"path": path, "size": size, "sha256": digest}


def inputs_of(images, references, threads=None):
    """[(image facts, reference facts)] one per position (no reference: the
    image itself), each file hashed once, several at a time (hashlib lets
    go of the GIL): threads, by default one per processor up to 8."""
    files = {os.path.abspath(i) for i in (*images, *references) if isinstance(i, str) and not _is_address(i)}

    def one(path):
        try:
            digest, st = file_sha256(path)
            return path, (digest, st.st_size)
        except OSError:
            return path, (None, None)
    paths, n = sorted(files), threads or min(8, os.cpu_count() or 1)
    # A share of the files for each thread, not a future for each file: a
    # future costs a kilobyte or two, and a study may have 100,000 files.
    with concurrent.futures.ThreadPoolExecutor(n) as pool:
        hashes = dict(pair for share in pool.map(lambda k: [one(p) for p in paths[k::n]], range(n))
                      for pair in share)
    out = []
    for image, ref in zip(images, references):
        facts = input_facts(image, hashes)
        # No reference: the image's own facts, not a copy of them.
        out.append((facts, facts if ref is None else input_facts(ref, hashes)))
    return out


def _errors(rows, why):
    return [(row[0], *[np.nan] * (len(row) - 2), why) for row in rows]


class TaskCheck:
    """Checks each task's rows against what the sweep expects of them: the
    client's build, and the content of the files it read (that of the
    sweep's inputs when given, else that read by the first task of the
    image). A task that fails a check gives error rows, never silent ones."""

    def __init__(self, inputs=None):
        self.expected = {}
        for position, pair in enumerate(inputs or ()):
            for k, facts in enumerate(pair):
                if facts and "size" in facts and facts["sha256"]:  # a file's
                    self.expected[position, k] = facts["sha256"]

    def check(self, position, rows):
        if not isinstance(rows, TaskRows):
            if all(row[-1] is not None for row in rows):
                return rows  # errors made here, of a task that gave nothing
            return _errors(rows, "the task's rows come from a seltrix that does not say its build (an older one "
                                 "on the worker?); the rows of another build are not mixed")
        if rows.made_by != BUILD:
            return _errors(rows, f"the task ran on {build_text(rows.made_by)} on {rows.host}, not on the client's "
                                 f"{build_text(BUILD)}; the rows of another build are not mixed")
        for k, what in enumerate(("image", "reference")):
            got = rows.read[k]
            if got is None:
                continue
            want = self.expected.setdefault((position, k), got)
            if got != want:
                return _errors(rows, f"the {what} of position {position} that the task read on {rows.host} has "
                                     f"other content (sha256 {got[:12]}) than the sweep's (sha256 {want[:12]}): it "
                                     f"changed during the sweep, or the worker sees another file by that name")
        return rows


def _sql_name(name):
    """A file name (or a text holding one) as SQLite keeps it: text, or its
    bytes when it is no UTF-8 (os.listdir's surrogates), which text cannot
    hold."""
    if isinstance(name, str):
        try:
            name.encode()
        except UnicodeEncodeError:
            return os.fsencode(name)
    return name


def _name(value):
    return os.fsdecode(value) if isinstance(value, bytes) else value


def _text(raw):
    # A damaged byte reads back as a surrogate, which fails the checks, never
    # as a UnicodeDecodeError.
    return raw.decode("utf-8", "surrogateescape")


def _canonical(values):
    """values as bytes that tell them apart, whichever of int and real
    SQLite gives back for a number."""
    out = []
    for v in values:
        if v is None:
            out.append(b"n;")
        elif isinstance(v, bytes):
            out.append(b"b%d:%s" % (len(v), v))
        elif isinstance(v, str):
            v = v.encode("utf-8", "surrogateescape")
            out.append(b"s%d:%s" % (len(v), v))
        else:
            out.append(b"f%s;" % float(v).hex().encode())
    return b"".join(out)


def checksum(values):
    """The checksum of a row's values, as its checksum column holds it."""
    return int.from_bytes(hashlib.blake2b(_canonical(values), digest_size=8).digest(), "big", signed=True)


def _sweep_checksum(pairs):
    pairs = sorted((k, v) for k, v in pairs if k not in (HOLDER, CHECKSUM))
    return str(checksum([x for pair in pairs for x in pair]))


def _json(value):
    """value as its JSON text would read back (tuples as lists, numpy
    scalars as numbers)."""
    return json.loads(json.dumps(value, default=lambda o: o.item() if hasattr(o, "item") else str(o)))


def _kind(e):
    # Python before 3.11 gives SQLite's text only.
    return getattr(e, "sqlite_errorname", "") or {
        "file is not a database": "SQLITE_NOTADB", "database disk image is malformed": "SQLITE_CORRUPT",
        "database is locked": "SQLITE_BUSY", "database table is locked": "SQLITE_LOCKED",
        "database or disk is full": "SQLITE_FULL", "attempt to write a readonly database": "SQLITE_READONLY",
        "disk I/O error": "SQLITE_IOERR", "unable to open database file": "SQLITE_CANTOPEN"}.get(str(e), "")


def _damage_kind(e):
    """Whether an SQLite error tells of a damaged file, not of the disk, a
    lock or a full disk."""
    return isinstance(e, sqlite3.DatabaseError) and not isinstance(e, sqlite3.ProgrammingError) and not _kind(
        e).startswith(
        ("SQLITE_BUSY", "SQLITE_LOCKED", "SQLITE_FULL", "SQLITE_READONLY", "SQLITE_IOERR", "SQLITE_CANTOPEN",
         "SQLITE_PERM", "SQLITE_NOMEM", "SQLITE_INTERRUPT"))


def _looks_like_store(path):
    """Whether a file SQLite cannot read was a sweep's store: SQLite's
    header, the application id, or the text of the sweep's tables near its
    start."""
    try:
        with open(path, "rb") as f:
            head = f.read(1 << 16)
    except OSError:
        return False
    return (head.startswith(b"SQLite format 3\0") or head[68:72] == APPLICATION_ID.to_bytes(4, "big")
            or SWEEP_TABLE.encode() in head or b"CREATE TABLE inputs (position INTEGER PRIMARY KEY" in head)


def _alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def _describe_holder(text):
    """A holder record as a user reads it, and whether its process is gone."""
    try:
        holder = json.loads(text)
        pid, host = int(holder["pid"]), str(holder["host"])
    except (TypeError, ValueError, KeyError):
        return "another process", False
    gone = host == socket.gethostname() and not _alive(pid)
    return f"process {pid} on {host}", gone


# The store files this process holds locked: a forked child closes its
# copies, so that a child outliving a killed sweep does not keep its store.
_HELD = set()


def _close_held():
    for fd in _HELD:
        with contextlib.suppress(OSError):
            os.close(fd)
    _HELD.clear()


os.register_at_fork(after_in_child=_close_held)


def _os_error(path, e, what="cannot be used"):
    return OSError(getattr(e, "errno", None) or errno.EIO,
                   f"the sweep's store {path} {what}: {getattr(e, 'strerror', None) or e}")


def _holder_of(path):
    """Who holds the store, as its holder record says."""
    with contextlib.suppress(Exception):
        with contextlib.closing(sqlite3.connect(_uri(path, "ro"), uri=True, timeout=1)) as db:
            db.text_factory = _text
            row = db.execute("SELECT value FROM sweep WHERE key = ?", (HOLDER,)).fetchone()
            if row:
                return _describe_holder(row[0])[0]
    return "another process"


def _lock(path):
    """(fd, made, writable): the store file opened and flocked, exclusively
    when it can be written, shared when not (a read-only folder or mount:
    SQLite writes its journal beside the file); made: whether this call made
    the file. The lock is on the file itself, not on a name beside it that a
    user may remove; the file is checked to be the one at the path after
    locking (a failed start removes the file it made, and a waiter may have
    opened it)."""
    folder_writable = os.access(os.path.dirname(os.path.abspath(path)), os.W_OK)
    while True:
        made, writable = False, True
        try:
            try:
                if not folder_writable:
                    raise PermissionError(errno.EACCES, "the folder cannot be written")
                fd = os.open(path, os.O_RDWR | os.O_CLOEXEC)
            except FileNotFoundError:
                try:
                    fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o644)
                    made = True
                except FileExistsError:
                    continue
            except OSError as e:
                if e.errno not in (errno.EROFS, errno.EACCES, errno.EPERM):
                    raise
                fd, writable = os.open(path, os.O_RDONLY | os.O_CLOEXEC), False
        except OSError as e:
            raise _os_error(path, e) from e
        try:
            fcntl.flock(fd, (fcntl.LOCK_EX if writable else fcntl.LOCK_SH) | fcntl.LOCK_NB)
            try:
                same = os.fstat(fd).st_ino == os.stat(path).st_ino
            except FileNotFoundError:
                same = False
        except BlockingIOError:
            os.close(fd)
            raise StoreBusy(f"{path} is in use by another sweep ({_holder_of(path)}); wait for it to end, or give "
                            f"another store") from None
        except OSError as e:
            os.close(fd)
            raise _os_error(path, e) from e
        if same:
            _HELD.add(fd)
            return fd, made, writable
        os.close(fd)


def _unlock(fd):
    if fd is not None:
        _HELD.discard(fd)
        os.close(fd)


def _uri(path, mode):
    return f"file:{urllib.parse.quote(os.fsencode(os.path.abspath(path)))}?mode={mode}"


def _old_lock(path):
    """A lock file beside the store, of a seltrix before the lock moved onto
    the store: a live sweep of it holds its flock (StoreBusy); one left by a
    killed sweep is removed, with a note."""
    name = path + "-lock"
    try:
        fd = os.open(name, os.O_RDONLY | os.O_CLOEXEC)
    except OSError:
        return
    try:
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            raise StoreBusy(f"{path} is in use by a sweep of an older seltrix (it holds {name}); wait for it to "
                            f"end, or give another store") from None
        with contextlib.suppress(OSError):
            left = os.read(fd, 200).decode(errors="replace").strip()
            os.unlink(name)
            warnings.warn(f"removed {name}, the lock file of a sweep that ended without removing it "
                          f"({left or 'no process named'})", stacklevel=4)
    finally:
        os.close(fd)


class _Damage(Exception):
    """What is damaged, while the store is read; StoreDamaged to a user."""


class Store:
    """The open store of one sweep. args: a dict of the sweep's arguments;
    inputs: [(image facts, reference facts)] one per position; columns:
    [(name, SQL type)] of the member's parameters. allow_other_build: resume
    a store of rows of another build; on_damage: "raise", or "rerun" to keep
    what checks and run the rest again."""

    def __init__(self, path, args, inputs, columns, passes, measures, allow_other_build=False, on_damage="raise"):
        self.path = os.fsdecode(os.fspath(path))
        self.passes, self.measures, self.columns = passes, measures, list(columns)
        self.names = [name for name, _ in columns]
        # The inputs as given (plain dicts already): a copy would cost a
        # large study's client its memory again.
        self.args, self.inputs = _json(args), list(inputs)
        self.points = len(self.args["points"])
        self.allow_other_build = allow_other_build
        self.build = _row_build(BUILD)
        self.db, self.lock_fd, self.done_tasks = None, None, []
        folder = os.path.dirname(os.path.abspath(self.path))
        if not os.path.isdir(folder):
            raise FileNotFoundError(errno.ENOENT, "the folder of the sweep's store does not exist", folder)
        cols = ["image", "position", "point", *self.names, "pass", *measures, "error", "build", "checksum"]
        self.insert = (f"INSERT OR REPLACE INTO rows ({', '.join(map(_quote, cols))}) "
                       f"VALUES ({', '.join('?' * len(cols))})")
        _old_lock(self.path)
        self.lock_fd, made, self.writable = _lock(self.path)
        try:
            try:
                self._open()
            except _Damage as e:
                if on_damage != "rerun":
                    raise StoreDamaged(self.path, str(e)) from None
                if not self.writable:
                    raise StoreDamaged(self.path, f"{e} (and it cannot be written, to run the damaged tasks "
                                                  f"again)") from None
                self._rebuild(str(e))
        except BaseException as e:
            if self.db is not None:
                self.db.close()
                self.db = None
            if made:
                # A store this call began and could not finish is no store.
                for name in (self.path, self.path + "-journal", self.path + "-wal", self.path + "-shm"):
                    with contextlib.suppress(FileNotFoundError):
                        os.unlink(name)
            _unlock(self.lock_fd)
            self.lock_fd = None
            if isinstance(e, sqlite3.Error):
                raise self._failure(e) from e
            raise

    # Opening

    def _connect(self, path, writable):
        if writable:
            db = sqlite3.connect(path, timeout=BUSY_SECONDS, isolation_level=None)
        else:
            db = sqlite3.connect(_uri(path, "ro"), uri=True, timeout=BUSY_SECONDS, isolation_level=None)
        db.text_factory = _text
        return db

    def _open(self):
        """Checks the store (or makes it) and what it holds; done_tasks.
        Raises _Damage for a damaged store, whatever part of it tells."""
        self.holder = None
        try:
            self._open_checked()
        except sqlite3.DatabaseError as e:
            if not _damage_kind(e):
                raise
            if self.db is not None:
                self.db.close()
                self.db = None
            if not _looks_like_store(self.path):
                raise StoreMismatch(f"{self.path} is not a sweep's store: {e}") from None
            raise _Damage(str(e)) from None

    def _open_checked(self):
        if self.writable:
            self.db = self._connect(self.path, True)
            try:
                # Nothing is changed before the file is known to be this
                # sweep's store: another application's file given by mistake
                # stays as it was.
                with self._transaction("BEGIN IMMEDIATE"):
                    if self._check(create=True):
                        self._apply()
                        if self.holder is not None:
                            who, gone = _describe_holder(self.holder)
                            warnings.warn(f"{self.path} was left by a sweep that ended without closing it ({who}"
                                          f"{', no longer running' if gone else ''}); it resumes here",
                                          stacklevel=5)
                    # A store that cannot be written fails here, not after a
                    # task ran; a store left so says who left it.
                    self.db.execute("INSERT OR REPLACE INTO sweep VALUES (?, ?)", (HOLDER, json.dumps(
                        {"pid": os.getpid(), "host": socket.gethostname(), "since": time.time()})))
            except sqlite3.Error as e:
                if not _kind(e).startswith("SQLITE_READONLY"):
                    raise
                # A store of a read-only folder or mount: read, not written.
                self.db.close()
                self.db, self.writable, self.readonly_why = None, False, str(e)
            else:
                self.db.execute("PRAGMA journal_mode=WAL")
                self.db.execute("PRAGMA synchronous=NORMAL")
                return
        else:
            self.readonly_why = "it cannot be written"
        self.db = self._connect(self.path, False)
        with self._transaction("BEGIN"):
            if not self._check(create=False):
                raise OSError(errno.EROFS, f"the sweep's store {self.path} cannot be written ({self.readonly_why}) "
                                           f"and holds no sweep")
        left = len(self.inputs) * self.points - len(self.done_tasks)
        if left:
            raise OSError(errno.EROFS, f"the sweep's store {self.path} cannot be written ({self.readonly_why}), "
                                       f"and {left} of its sweep's tasks are not done")

    def _check(self, create):
        """Checks the store against this sweep, or makes it (when it holds
        nothing and create); whether it held a sweep. Raises _Damage for
        damage, StoreMismatch for the store of another sweep."""
        db = self.db
        tables = {name: sql for name, sql in db.execute("SELECT name, sql FROM sqlite_master WHERE type = 'table'")}
        if not tables:
            if create:
                self._create(db)
            return False
        if not any(t in tables for t in ("sweep", "inputs", "rows")):
            raise StoreMismatch(f"{self.path} is not a sweep's store: it holds the tables "
                                f"{', '.join(sorted(tables))}")
        self._read_sweep(tables)
        self._compare(self._read_inputs(tables))
        expected = self._rows_table()
        if tables.get("rows") != expected:
            raise _Damage(self._table_differs("rows", tables.get("rows"), expected))
        self._scan_all()
        return True

    def _table_differs(self, name, found, expected):
        if found is None:
            return f"its table {name} is missing"
        have = [r[1] for r in self.db.execute(f"PRAGMA table_info({name})")]
        want = _columns_of(expected)
        odd = [f"column {h!r} where {w!r} belongs" for h, w in zip(have, want) if h != w]
        if len(have) != len(want):
            odd.append(f"{len(have)} columns, not {len(want)}")
        return f"its table {name} is not as the sweep made it ({'; '.join(odd) or 'its definition differs'})"

    def _read_sweep(self, tables):
        """The sweep's arguments as stored, checked against their checksum;
        another version's store is a mismatch."""
        sql = tables.get("sweep")
        if sql == OLD_SWEEP_TABLE:
            layout = None
            with contextlib.suppress(sqlite3.Error, ValueError, TypeError):
                layout = json.loads(self.db.execute("SELECT value FROM sweep WHERE key = 'layout'").fetchone()[0])
            if isinstance(layout, int) and layout < LAYOUT:
                raise StoreMismatch(f"{self.path} was made by another version of seltrix.sweep (layout "
                                    f"{layout}, here {LAYOUT})")
        if sql != SWEEP_TABLE:
            raise _Damage(self._table_differs("sweep", sql, SWEEP_TABLE))
        pairs = self.db.execute("SELECT key, value FROM sweep").fetchall()
        stored = dict(pairs)
        if stored.get(CHECKSUM) != _sweep_checksum(pairs):
            raise _Damage("the sweep's arguments (table sweep) do not match their checksum")
        self.holder = stored.get(HOLDER)
        try:
            stored = {k: json.loads(v) for k, v in stored.items() if k not in (HOLDER, CHECKSUM)}
        except ValueError as e:
            raise _Damage(f"the sweep's arguments (table sweep) do not read: {e}") from None
        if stored.get("layout") != LAYOUT:
            raise StoreMismatch(f"{self.path} was made by another version of seltrix.sweep (layout "
                                f"{stored.get('layout')}, here {LAYOUT})")
        missing = set(self.args) - set(stored)
        if missing:
            raise _Damage(f"the sweep's arguments (table sweep) lack {', '.join(sorted(missing))}")
        self.stored = stored

    def _read_inputs(self, tables):
        if tables.get("inputs") != INPUTS_TABLE:
            raise _Damage(self._table_differs("inputs", tables.get("inputs"), INPUTS_TABLE))
        old = []
        for row in self.db.execute("SELECT * FROM inputs ORDER BY position"):
            if row[-1] != checksum(row[:-1]) or row[0] != len(old):
                raise _Damage(f"the record of image {len(old)} (table inputs) does not match its checksum")
            old.append((_input_facts(row[1:4]), _input_facts(row[4:7])))
        return old

    def _compare(self, old):
        stored, args = self.stored, self.args
        # What the sweep used, not how it was asked for: a default given
        # explicitly is the same sweep.
        differ = []
        if stored["made_by"] != args["made_by"] and not self.allow_other_build:
            differ.append(f"made by {build_text(stored['made_by'])} in the store, {build_text(args['made_by'])} "
                          f"here (the rows of another build are not mixed: allow_other_build=True resumes it, "
                          f"each row keeping the build that made it)")
        for k, v in args.items():
            if k in ("made_by", "asked", "parameters", "points") or stored.get(k) == v:
                continue
            differ.append(f"{k}: {stored.get(k)!r} in the store, {v!r} here")
        if stored["member"] == args["member"]:
            differ += _points_differ(args["parameters"], stored["points"], args["points"])
        if len(old) != len(self.inputs):
            differ.append(f"{len(old)} images in the store, {len(self.inputs)} here")
        changed, self.moved = [], {}
        for k, (was, now) in enumerate(zip(old, self.inputs)):
            for what, a, b in (("image", was[0], now[0]), ("reference", was[1], now[1])):
                if not _same_input(a, b):
                    changed.append(f"{what} {k}: {_describe(a)} in the store, {_describe(b)} here")
                elif a is not None and a.get("path") != b.get("path"):
                    self.moved[k] = True
        differ += _first(changed, "changed inputs")
        if differ:
            raise StoreMismatch(f"{self.path} holds the rows of another sweep, not mixed with these: "
                                + "; ".join(differ))

    def _rows_table(self):
        params = "".join(f"{_quote(name)} {kind}, " for name, kind in self.columns)
        measures = "".join(f"{_quote(name)} REAL, " for name in self.measures)
        # image: a path (text, or the bytes of a name that is no UTF-8), or the
        # position of an array (no type: each kept as given); build: what
        # made the row; checksum: of the row's other values.
        return (f"CREATE TABLE rows (image, position INTEGER NOT NULL, point INTEGER NOT NULL, {params}"
                f"pass INTEGER NOT NULL, {measures}error TEXT, build TEXT NOT NULL, checksum INTEGER NOT NULL, "
                f"PRIMARY KEY (position, point, pass)) WITHOUT ROWID")

    def _create(self, db):
        db.execute(f"PRAGMA application_id = {APPLICATION_ID}")
        db.execute(SWEEP_TABLE)
        pairs = [(k, json.dumps(v)) for k, v in {"layout": LAYOUT, **self.args}.items()]
        db.executemany("INSERT INTO sweep VALUES (?, ?)", [*pairs, (CHECKSUM, _sweep_checksum(pairs))])
        db.execute(INPUTS_TABLE)
        # image, reference: text, or the bytes of a name that is no UTF-8.
        records = [(k, *_input_row(image), *_input_row(ref)) for k, (image, ref) in enumerate(self.inputs)]
        db.executemany("INSERT INTO inputs VALUES (?, ?, ?, ?, ?, ?, ?, ?)", [(*r, checksum(r)) for r in records])
        db.execute(self._rows_table())

    def _select(self):
        cols = ["image", "position", "point", *self.names, "pass", *self.measures, "error", "build", "checksum"]
        return f"SELECT {', '.join(map(_quote, cols))} FROM rows"

    def _rows(self):
        """(row, task, pass, measures, error, build) of each row, in order,
        its checksum checked: _Damage names the first task whose rows do not
        check. The columns were checked at the start."""
        n = len(self.names)
        for row in self.db.execute(f"{self._select()} ORDER BY position, point, pass"):
            _, position, point, *rest = row
            pass_, measures, error, made_by = rest[n], rest[n + 1:-3], rest[-3], rest[-2]
            if (row[-1] != checksum(row[:-1]) or not isinstance(position, int) or not isinstance(point, int)
                    or not 0 <= position < len(self.inputs) or not 0 <= point < self.points):
                raise _Damage(f"a row of its table rows does not match its checksum (it reads as image "
                              f"{position!r}, grid point {point!r}, pass {pass_!r})")
            yield row, (position, point), pass_, measures, error, made_by

    def _scan_all(self):
        """done_tasks, and the tasks to run again (with an error, or not
        whole), from a pass over every row."""
        whole = list(range(1, self.passes + 1))
        self.done_tasks, self.failed, self.builds, self.renamed = [], [], set(), []
        at, passes, ok, builds = None, [], True, set()

        def end():
            if at is None:
                return
            if ok and passes == whole:
                self.done_tasks.append(at)
                self.builds.update(builds)
            else:
                self.failed.append(at)
        for row, task, pass_, _, error, made_by in self._rows():
            if task != at:
                end()
                at, passes, ok, builds = task, [], True, set()
            passes.append(pass_)
            ok = ok and error is None
            builds.add(made_by)
            if task[0] in self.moved:
                self.renamed.append(row)
        end()
        others = self.builds - {self.build}
        if others and not self.allow_other_build:
            raise StoreMismatch(f"{self.path} holds rows made by another build of seltrix ({', '.join(sorted(others))}"
                                f"; here {self.build}), not mixed with these: allow_other_build=True resumes it, "
                                f"each row keeping the build that made it")

    def _apply(self):
        """Removes the rows of the tasks to run again, and names the images
        at their new paths (the same content, moved)."""
        if self.failed:
            self.db.executemany("DELETE FROM rows WHERE position = ? AND point = ?", self.failed)
        for k in self.moved:
            image, ref = self.inputs[k]
            record = (k, *_input_row(image), *_input_row(ref))
            self.db.execute("UPDATE inputs SET image = ?, reference = ?, checksum = ? WHERE position = ?",
                            (record[1], record[4], checksum(record), k))
        failed = set(self.failed)
        renamed = [self._renamed(row) for row in self.renamed if (row[1], row[2]) not in failed]
        self.db.executemany("UPDATE rows SET image = ?, checksum = ? WHERE position = ? AND point = ? AND pass = ?",
                            [(row[0], row[-1], *row[1:3], row[3 + len(self.names)]) for row in renamed])

    def _renamed(self, row):
        """A row (checksum last) of an image moved, named where it is now."""
        image = self.inputs[row[1]][0]
        new = (_sql_name(image["path"]) if image and "path" in image else row[0], *row[1:-1])
        return (*new, checksum(new))

    # Damage

    def _rebuild(self, what):
        """Makes the store again beside the damaged one with the rows that
        check (of this sweep's arguments and inputs, when those still
        read), then puts it in the damaged one's place, which is kept."""
        if self.db is not None:
            self.db.close()
            self.db = None
        kept, why_none = self._salvage()
        new = self.path + "-rebuild"
        with contextlib.suppress(FileNotFoundError):
            os.unlink(new)
        fd = None
        try:
            fd = os.open(new, os.O_RDWR | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o644)
            fcntl.flock(fd, fcntl.LOCK_EX)
            with contextlib.closing(self._connect(new, True)) as db:
                db.execute("BEGIN IMMEDIATE")
                self._create(db)
                db.executemany(self.insert, kept)
                db.execute("COMMIT")
            os.fsync(fd)
            damaged = self.path + ".damaged"
            k = 1
            while os.path.lexists(damaged):
                k += 1
                damaged = f"{self.path}.damaged-{k}"
            os.link(self.path, damaged)
            # The damaged file's log goes with it: beside the new file it
            # would be taken for the new one's.
            for suffix in ("-wal", "-journal"):
                with contextlib.suppress(FileNotFoundError):
                    os.rename(self.path + suffix, damaged + suffix)
            with contextlib.suppress(FileNotFoundError):
                os.unlink(self.path + "-shm")
            os.rename(new, self.path)
            dfd = os.open(os.path.dirname(os.path.abspath(self.path)), os.O_RDONLY | os.O_CLOEXEC)
            try:
                os.fsync(dfd)
            finally:
                os.close(dfd)
        except BaseException as e:
            if fd is not None:
                os.close(fd)
            with contextlib.suppress(FileNotFoundError):
                os.unlink(new)
            if isinstance(e, (OSError, sqlite3.Error)):
                raise _os_error(self.path, e, "is damaged and could not be made again") from e
            raise
        _unlock(self.lock_fd)
        self.lock_fd = fd
        _HELD.add(fd)
        tasks = len({(r[1], r[2]) for r in kept})
        warnings.warn(f"{self.path} was damaged ({what}): {why_none or f'kept the {tasks} tasks whose rows check'}, "
                      f"the others run again; the damaged file is kept as {damaged}", stacklevel=4)
        try:
            self._open()
        except _Damage as e:
            raise StoreDamaged(self.path, str(e)) from None

    def _salvage(self):
        """The rows of the damaged store that check, when its arguments and
        inputs check and are this sweep's (else a mismatch); with why none
        were kept."""
        try:
            db = self._connect(self.path, False)
        except sqlite3.Error as e:
            return [], f"it does not open ({e})"
        self.db = db
        try:
            try:
                tables = {name: sql for name, sql in db.execute(
                    "SELECT name, sql FROM sqlite_master WHERE type = 'table'")}
                self._read_sweep(tables)
                self._compare(self._read_inputs(tables))
            except (_Damage, sqlite3.Error) as e:
                return [], f"its arguments or inputs do not read ({e})"
            try:
                have = [r[1] for r in db.execute("PRAGMA table_info(rows)")]
            except sqlite3.Error as e:
                return [], f"its rows do not read ({e})"
            if len(have) != len(_columns_of(self._rows_table())):
                return [], "its rows are not of this sweep's columns"
            kept = []
            # Position by position: a damaged page costs the tasks on it only.
            for k in range(len(self.inputs)):
                rows = []
                try:
                    for row in db.execute(f"SELECT * FROM rows WHERE {_quote(have[1])} = ?", (k,)):
                        if row[-1] == checksum(row[:-1]) and row[1] == k and 0 <= row[2] < self.points:
                            rows.append(self._renamed(row) if k in self.moved else row)
                except sqlite3.Error:
                    continue
                kept += rows
            return kept, None
        finally:
            db.close()
            self.db = None

    # Reading and writing

    def done(self):
        """[(position, point)] of the tasks whose rows are whole and without
        an error; the rows of the others were removed, to run again. Handed
        over once: the store keeps no list of a large study's tasks."""
        done, self.done_tasks = self.done_tasks, []
        return done

    def tasks(self):
        """((position, point), [(pass, measures..., error)]) of each task in
        the store, in order, one task at a time (a large store is never all
        in memory), every row checked: StoreDamaged for one that does not."""
        at, rows = None, []
        try:
            for _, task, pass_, measures, error, _ in self._rows():
                if task != at:
                    if rows:
                        yield at, rows
                    at, rows = task, []
                rows.append((pass_, *[np.nan if v is None else v for v in measures], _name(error)))
        except _Damage as e:
            raise StoreDamaged(self.path, str(e)) from None
        except sqlite3.Error as e:
            raise self._failure(e) from e
        if rows:
            yield at, rows

    def add(self, image, position, point, values, rows):
        """Commits one task's rows, with the build that made them."""
        made_by = _row_build(getattr(rows, "made_by", BUILD))
        records = []
        for row in rows:
            record = (_sql_name(image), position, point, *values, row[0], *[_real(v) for v in row[1:-1]],
                      _sql_name(row[-1]), made_by)
            records.append((*record, checksum(record)))
        try:
            with self._transaction("BEGIN"):
                self.db.executemany(self.insert, records)
        except sqlite3.Error as e:
            raise self._failure(e) from e

    def _transaction(self, begin):
        return transaction(self.db, begin)

    def _failure(self, e):
        """What a user is told of an SQLite error on the store."""
        kind = _kind(e)
        if _damage_kind(e):
            if _looks_like_store(self.path):
                return StoreDamaged(self.path, str(e))
            return StoreMismatch(f"{self.path} is not a sweep's store: {e}")
        if kind.startswith(("SQLITE_BUSY", "SQLITE_LOCKED")):
            return StoreBusy(f"{self.path} is locked by another connection writing to it ({e}); wait for it to "
                             f"end, or give another store")
        code = errno.ENOSPC if kind.startswith("SQLITE_FULL") else errno.EROFS if kind.startswith(
            "SQLITE_READONLY") else errno.EIO
        why = str(e)
        if code == errno.EIO and _disk_full(self.path):
            # SQLite says only that it could not make its journal.
            code, why = errno.ENOSPC, f"{e} (its disk is full)"
        return OSError(code, f"the sweep's store {self.path} cannot be used: {why}")

    def _finish(self):
        """Ends the sweep's hold on the store and folds the log back, so that
        the store is one file again (a read-only folder or mount reads it).
        Never raises: the rows are safe in the log either way."""
        # Kept when it cannot go (a full disk): the next sweep then notes a
        # sweep that ended without closing it.
        with contextlib.suppress(sqlite3.Error):
            with self._transaction("BEGIN IMMEDIATE"):
                self.db.execute("DELETE FROM sweep WHERE key = ?", (HOLDER,))
        try:
            self.db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
            until = time.monotonic() + FINISH_SECONDS
            while True:
                try:
                    self.db.execute("PRAGMA journal_mode=DELETE")
                    return
                except sqlite3.OperationalError as e:
                    # Another connection has it open: it may let go soon.
                    if not _kind(e).startswith("SQLITE_BUSY") or time.monotonic() > until:
                        raise
                    time.sleep(0.05)
        except sqlite3.Error as e:
            warnings.warn(f"{self.path} stays in WAL mode, readable only beside its -wal and -shm files and where "
                          f"they can be written ({e}); the next sweep of it makes it one file again", stacklevel=4)

    def close(self):
        try:
            if self.db is not None:
                if self.writable:
                    self._finish()
                self.db.close()
                self.db = None
        finally:
            _unlock(self.lock_fd)
            self.lock_fd = None


def _disk_full(path):
    """Whether the disk of path has no room or no file left."""
    try:
        st = os.statvfs(os.path.dirname(os.path.abspath(path)))
    except OSError:
        return False
    return st.f_bavail == 0 or (st.f_files > 0 and st.f_favail == 0)


def _columns_of(table):
    """The column names of a CREATE TABLE this module writes."""
    body = table[table.index("(") + 1:table.rindex(", PRIMARY KEY")] if ", PRIMARY KEY" in table else \
        table[table.index("(") + 1:table.rindex(")")]
    names = []
    for part in body.split(", "):
        name = part.split(" ")[0]
        names.append(name[1:-1].replace('""', '"') if name.startswith('"') else name)
    return names


def _quote(name):
    return '"' + name.replace('"', '""') + '"'


def _real(v):
    v = float(v)
    return None if math.isnan(v) else v


def _first(lines, what, n=5):
    return lines[:n] + ([f"and {len(lines) - n} more {what}"] if len(lines) > n else [])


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


def _same_input(a, b):
    """Images are matched by content (and position): a file moved or touched
    is the same input; an address by its address."""
    if a is None or b is None:
        return a is b
    if "sha256" in a and "path" not in a:
        return a == b
    if "size" not in a or "size" not in b:
        return a == b
    return a["sha256"] is not None and a["sha256"] == b["sha256"]


def _describe(facts):
    if facts is None:
        return "none"
    if "path" not in facts:
        return f"an array of hash {facts['sha256'][:12]}"
    if "size" not in facts:
        return facts["path"]
    if facts["sha256"] is None:
        return f"{facts['path']} (missing)"
    return f"{facts['path']} ({facts['size']} bytes of sha256 {facts['sha256'][:12]})"


def _input_row(facts):
    if facts is None:
        return None, None, None
    return _sql_name(facts.get("path")), facts.get("size"), facts.get("sha256")


def _input_facts(row):
    path, size, sha256 = row
    path = _name(path)
    if path is None and sha256 is None:
        return None
    if path is None:
        return {"sha256": sha256}
    if _is_address(path):
        return {"path": path}
    return {"path": path, "size": size, "sha256": sha256}
