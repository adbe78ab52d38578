"""A Dask cluster of this machine for the benchmarks: a scheduler and
worker processes on 127.0.0.1, each `dask` command in a process group of its
own, all of them stopped at the end."""

import contextlib
import os
import signal
import subprocess
import sys
import time

from dask.distributed import Client

WAIT = 120


def group_alive(groups):
    """Whether a process of these groups is still there (zombies aside)."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[0] != "Z" and int(fields[2]) in groups:
            return True
    return False


@contextlib.contextmanager
def cluster(folder, workers):
    """A client of a scheduler and `workers` worker processes of one thread
    each, with its files in folder; the workers have imported seltrix.
    Yields the client and the scheduler's process."""
    scheduler_file = f"{folder}/scheduler.json"
    with contextlib.suppress(FileNotFoundError):
        os.remove(scheduler_file)
    dask = [sys.executable, "-m", "dask"]
    # No web pages: on a free port of 127.0.0.1, never another cluster's 8787.
    web = ["--no-dashboard", "--dashboard-address", "127.0.0.1:0"]
    procs, client = [], None
    log = open(f"{folder}/cluster.log", "w")
    try:
        procs.append(subprocess.Popen([*dask, "scheduler", "--host", "127.0.0.1", "--port", "0", *web,
                                       "--scheduler-file", scheduler_file], stdin=subprocess.DEVNULL, stdout=log,
                                      stderr=log, start_new_session=True))
        end = time.monotonic() + WAIT
        while not (os.path.exists(scheduler_file) and "address" in open(scheduler_file).read()):
            if time.monotonic() > end or procs[0].poll() is not None:
                raise SystemExit(f"no scheduler after {WAIT} s; see {log.name}")
            time.sleep(0.05)
        procs.append(subprocess.Popen([*dask, "worker", "--scheduler-file", scheduler_file, "--host", "127.0.0.1",
                                       "--nworkers", str(workers), "--nthreads", "1", *web, "--memory-limit", "0",
                                       "--local-directory", f"{folder}/workers"], stdin=subprocess.DEVNULL,
                                      stdout=log, stderr=log, start_new_session=True))
        client = Client(scheduler_file=scheduler_file, timeout=WAIT)
        client.wait_for_workers(workers, timeout=WAIT)
        client.run(lambda: __import__("seltrix") and None)
        yield client, procs[0]
    finally:
        if client is not None:
            client.close(timeout=WAIT)
        for p in procs:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(p.pid, signal.SIGTERM)
        # The worker processes are grandchildren of `dask worker`: each group
        # is waited for as a whole, and what is left of it killed.
        end = time.monotonic() + WAIT
        for p in procs:
            with contextlib.suppress(subprocess.TimeoutExpired):
                p.wait(max(0.1, end - time.monotonic()))
        while group_alive({p.pid for p in procs}) and time.monotonic() < end:
            time.sleep(0.05)
        for p in procs:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(p.pid, signal.SIGKILL)
            p.wait(WAIT)
