"""seltrix.sweep at scale: two hundred thousand tasks on a Dask cluster of
this machine, with and without a store. Run by scripts/bench_sweep_scale.sh.

Measures, for each run: the wall time of the sx.sweep call, the time each
task costs beyond its own (wall / tasks - own / workers, the own time being
that of the task function run here, serially, on a sample of the tasks),
the peak resident memory of the scheduler and of the client during the
call (VmHWM from /proc, the client's reset before it), and whether every
row came back. Then the store's resume: the same call again, which finds
every task in the store and runs none.
Goals: at most 5 ms a task beyond its own, at most 250 MB for the scheduler
and for the client.

Arguments: a folder for the images and the cluster's files; environment:
BENCH_IMAGES (50000), BENCH_WORKERS (4), BENCH_MODES ("plain,store").
"""

import contextlib
import os
import sys
import time

import numpy as np
import pandas as pd

import seltrix as sx
from local_cluster import cluster
MEMBER, GRID = "VMF3x3", {"norm": [0, 1, 2, 3]}
NOISE = ("impulsive", 0.1, 0.1)


def peak_kb(pid):
    """The process's peak resident memory (VmHWM), in kB."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError(f"no VmHWM for process {pid}")


def digest(rows):
    return int(pd.util.hash_pandas_object(rows).sum()), tuple(rows.columns), tuple(map(str, rows.dtypes))


def reset_peak():
    """Starts this process's VmHWM again from its present size."""
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")


def own_time(images, sample):
    """Seconds of the task function run here, serially, per task."""
    from seltrix._sweep import _point
    points = [[1.0, float(n)] for n in GRID["norm"]]
    tasks = [(i, j) for i in range(len(images)) for j in range(len(points))][:sample]
    t0 = time.perf_counter()
    for i, j in tasks:
        _point(images[i], i, MEMBER, points[j], 1, sx._sweep._noise(NOISE), 1, None, 1)
    return (time.perf_counter() - t0) / len(tasks)


def main():
    folder = sys.argv[1]
    n_images = int(os.environ.get("BENCH_IMAGES", 50000))
    workers = int(os.environ.get("BENCH_WORKERS", 4))
    modes = os.environ.get("BENCH_MODES", "plain,store").split(",")
    rng = np.random.default_rng(1)
    images = []
    for k in range(n_images):
        images.append(f"{folder}/img{k:05}.png")
        if not os.path.exists(images[-1]):
            sx.imwrite(images[-1], rng.integers(0, 256, (32, 32, 3), dtype=np.uint8))
    tasks = n_images * len(GRID["norm"])
    own = own_time(images, min(tasks, 400))
    load0 = open("/proc/loadavg").read().split()[:3]
    lines, digests = [], {}
    for mode in modes:
        store = f"{folder}/study.sqlite" if mode == "store" else None
        for suffix in ("", "-wal", "-shm", "-lock"):
            with contextlib.suppress(FileNotFoundError):
                os.remove(f"{folder}/study.sqlite{suffix}")
        with cluster(folder, workers) as (client, scheduler):
            before = peak_kb(scheduler.pid)
            reset_peak()
            t0 = time.perf_counter()
            rows = sx.sweep(images, MEMBER, GRID, noise=NOISE, seed=1, client=client, store=store)
            wall = time.perf_counter() - t0
            sched = peak_kb(scheduler.pid)
            client_kb = peak_kb(os.getpid())
            whole = len(rows) == tasks and bool(rows.error.isna().all())
            # A digest, not the table: the next call's memory is measured.
            digests[mode] = digest(rows)
            del rows
            resume = None
            if store is not None:
                reset_peak()
                t1 = time.perf_counter()
                again = sx.sweep(images, MEMBER, GRID, noise=NOISE, seed=1, client=client, store=store)
                resume = time.perf_counter() - t1
                client_kb = max(client_kb, peak_kb(os.getpid()))
                if digest(again) != digests[mode]:
                    raise SystemExit("the resumed table differs")
                del again
        beyond = wall / tasks - own / workers
        lines.append((mode, wall, beyond * 1e3, before / 1024, sched / 1024, client_kb / 1024,
                      f"{tasks if whole else 'NOT'} whole", resume))
    load1 = open("/proc/loadavg").read().split()[:3]
    if len(digests) == 2 and digests["plain"] != digests["store"]:
        raise SystemExit("the tables with and without a store differ")
    print(f"\n{n_images} images of 32 x 32, {MEMBER} over {GRID}, 1 pass: {tasks} tasks on {workers} worker "
          f"processes of one thread; the task's own time {own * 1e3:.2f} ms (serial, here)")
    print(f"{'run':8} {'wall s':>8} {'ms/task beyond own':>19} {'scheduler MB start -> peak':>27} "
          f"{'client peak MB':>15} {'rows':>12} {'resume s':>9}")
    for mode, wall, beyond, before, sched, client_mb, rows, resume in lines:
        print(f"{mode:8} {wall:8.1f} {beyond:19.2f} {before:18.0f} -> {sched:5.0f} {client_mb:15.0f} "
              f"{rows:>12} {'' if resume is None else f'{resume:9.1f}'}")
    print("goals: at most 5 ms a task beyond its own, at most 250 MB for the scheduler and for the client "
          "(its peak during the sweep calls, the table returned and the image list included)")
    print(f"load average before: {' '.join(load0)}, after: {' '.join(load1)} ({os.cpu_count()} cores)")


if __name__ == "__main__":
    main()
