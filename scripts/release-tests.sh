#!/usr/bin/env bash
# Builds the tests optimised (a Release tree, build/release-tests) and runs
# them there: faults that show only in a fast build (races a slower build
# hides, reads of uninitialised values) pass unseen under ./test.sh's
# sanitizer build. Run it before a submission that touches threads, dialogs
# or event loops. Every target of the tree is built, the benchmarks too, so
# a benchmark that no longer compiles fails it. Extra arguments go to ctest:
#   scripts/release-tests.sh -L view --repeat until-fail:20
# BUILD_DIR picks another tree; CCACHE_PROGRAM another compiler launcher;
# JOBS (default: the processors) builds and runs that many at once.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$PWD"   # lets separate checkouts share the cache
export CCACHE_NOHASHDIR=1
build=${BUILD_DIR:-build/release-tests}
jobs=${JOBS:-$(nproc)}
launcher=()
if [ -n "${CCACHE_PROGRAM:-}" ]; then
  launcher=(-DCCACHE_PROGRAM="$CCACHE_PROGRAM")
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_BENCH=ON \
  -DSELTRIX_UNITY_TESTS=64 -DSELTRIX_UNITY_LIBS=16 -DSELTRIX_TESTS_PER_SUITE=8 "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
