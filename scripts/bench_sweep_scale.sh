#!/usr/bin/env bash
# seltrix.sweep at scale: 200,000 tasks (50,000 images of 32 x 32, VMF3x3
# over 4 norms, 1 pass) on a Dask cluster of this machine (a scheduler and one
# `dask worker --nworkers 4 --nthreads 1` on 127.0.0.1), without and with a
# store; see bench/python/bench_sweep_scale.py for what is measured. Prints a
# table. BENCH_IMAGES (50000) and BENCH_WORKERS (4) change the size (e.g.
# BENCH_IMAGES=100 for a quick check that it runs); BENCH_MODES ("plain,store")
# the runs; BUILD_DIR (build/rel) the Release tree, built without Qt. The
# images stay in BENCH_DIR when it is given (made once, 200 MB), else in a
# temporary folder removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/rel}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_GUI=OFF -DSELTRIX_TESTS=OFF \
  -DSELTRIX_BENCH=OFF >/dev/null
cmake --build "$build" --target seltrix-python >/dev/null
export PYTHONPATH=$PWD/$build/python
if [ -n "${BENCH_DIR:-}" ]; then
  mkdir -p "$BENCH_DIR"
  /usr/bin/python3 bench/python/bench_sweep_scale.py "$BENCH_DIR"
else
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  /usr/bin/python3 bench/python/bench_sweep_scale.py "$tmp"
fi
