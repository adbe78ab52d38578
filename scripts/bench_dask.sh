#!/usr/bin/env bash
# seltrix.sweep on a Dask cluster of this machine: one worker process against
# BENCH_WORKERS (4) worker processes, each of one thread, each task one
# filter thread. The sweep: 8 images of 512 x 512, DPA1st4Steps over 16 grid
# points (beta 1..4 x alpha 0.5..2), 2 passes, impulsive noise.
#
# Each cluster is a scheduler and one `dask worker --nworkers N` on
# 127.0.0.1, started for its run and stopped after it; the workers import
# seltrix before the clock starts, so the time is the sweep's own: the
# sx.sweep call, from the tasks' submission to the DataFrame. Both sweeps
# must give the same rows. Goal: N workers take at most 0.3x the time of
# one. BENCH_RUNS (1) runs each side that many times, alternately; the
# medians are compared. BENCH_SIZE (512) sets the images' side, smaller for
# a quick check that the script runs.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${BENCH_RUNS:-1}
workers=${BENCH_WORKERS:-4}
size=${BENCH_SIZE:-512}
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_TESTS=OFF >/dev/null
cmake --build build/release --target seltrix-python >/dev/null
export PYTHONPATH=$PWD/build/release/python
im=/usr/bin/convert
[ -x "$im" ] || im=$(command -v convert)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for k in 1 2 3 4 5 6 7 8; do
  "$im" -size "${size}x${size}" -seed "$k" plasma:red-blue -attenuate 0.5 -depth 8 "$tmp/img$k.png"
done

/usr/bin/python3 - "$tmp" "$runs" "$workers" "$size" <<'PY'
import os, statistics, sys, time
import pandas as pd
import seltrix as sx
sys.path.insert(0, "bench/python")
from local_cluster import cluster

tmp, runs, workers, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
images = [f"{tmp}/img{k}.png" for k in range(1, 9)]
grid = {"beta": [1, 2, 3, 4], "alpha": [0.5, 1, 1.5, 2]}

times = {1: [], workers: []}
frames = {}
load0 = open("/proc/loadavg").read().split()[:3]
for run in range(runs):
    for n in (1, workers):
        os.makedirs(f"{tmp}/cluster{n}", exist_ok=True)
        with cluster(f"{tmp}/cluster{n}", n) as (client, _):
            t0 = time.perf_counter()
            frames[n] = sx.sweep(images, "DPA1st4Steps", grid, passes=2, noise=("impulsive", 0.1, 0.1), seed=1,
                                 client=client)
            times[n].append(time.perf_counter() - t0)
        print(f"run {run + 1}: {n} worker process(es): {times[n][-1]:.1f} s", flush=True)
load1 = open("/proc/loadavg").read().split()[:3]
assert frames[1].error.isna().all(), frames[1].error.dropna().unique()
pd.testing.assert_frame_equal(frames[1], frames[workers])
one, many = statistics.median(times[1]), statistics.median(times[workers])
print(f"\n8 images of {size} x {size}, 16 grid points, 2 passes, DPA1st4Steps: {len(frames[1])} rows, equal")
print(f"  1 worker process           {one:8.1f} s   (best {min(times[1]):.1f})")
print(f"  {workers} worker processes         {many:8.1f} s   (best {min(times[workers]):.1f})")
print(f"  ratio {many / one:.3f} (goal at most 0.3); median of {runs} run(s) each")
print(f"load average before: {' '.join(load0)}, after: {' '.join(load1)} ({len(os.sched_getaffinity(0))} cores)")
PY
