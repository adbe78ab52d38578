#!/usr/bin/env bash
# seltrix.sweep at scale: 10,000 tasks (2,500 images of 32 x 32, VMF3x3 over
# 4 norms, 1 pass) on a Dask cluster of this machine (a scheduler and one
# `dask worker --nworkers 8 --nthreads 1` on 127.0.0.1), without and with a
# store; see bench/python/bench_sweep_scale.py for what is measured. Prints a
# table. BENCH_IMAGES (2500) and BENCH_WORKERS (8) change the size (e.g.
# BENCH_IMAGES=100 for a quick check that it runs); BENCH_MODES ("plain,store")
# the runs; BUILD_DIR (build/rel) the Release tree, built without Qt.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/rel}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_GUI=OFF -DSELTRIX_TESTS=OFF \
  -DSELTRIX_BENCH=OFF >/dev/null
cmake --build "$build" --target seltrix-python >/dev/null
export PYTHONPATH=$PWD/$build/python
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 bench/python/bench_sweep_scale.py "$tmp"
