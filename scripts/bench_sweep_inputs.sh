#!/usr/bin/env bash
# What a sweep's store costs before its first task: the content hash of
# every input file, on 10,000 files of 1 MB (BENCH_FILES, BENCH_SIZE change
# it; BENCH_DIR the folder, on the disk to measure: the files, 10 GB by
# default, are written there and removed); see
# bench/python/bench_sweep_inputs.py. BUILD_DIR (build/rel) the Release
# tree, built without Qt.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/rel}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_GUI=OFF -DSELTRIX_TESTS=OFF \
  -DSELTRIX_BENCH=OFF >/dev/null
cmake --build "$build" --target seltrix-python >/dev/null
export PYTHONPATH=$PWD/$build/python
tmp=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/seltrix-bench-inputs.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 bench/python/bench_sweep_inputs.py "$tmp"
