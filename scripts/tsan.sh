#!/usr/bin/env bash
# Builds the tests of one label with ThreadSanitizer into build/tsan and runs
# them REPEAT times (default 1): scripts/tsan.sh LABEL [REPEAT] [ctest args],
# e.g. scripts/tsan.sh io 20 -R IOThreads. JOBS (default 3) builds and runs
# that many at once; ctest arguments come last and win (-j1 runs serially).
# A long run is best started with nice -n 19. Not run in CI, like
# scripts/fuzz.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
label=${1:?usage: scripts/tsan.sh LABEL [REPEAT] [ctest arguments]}
repeat=${2:-1}
shift $(( $# > 1 ? 2 : 1 ))
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp ${TSAN_OPTIONS:-}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$PWD"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-fsanitize=thread -O1 -g" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DSELTRIX_BENCH=OFF >/dev/null
jobs=${JOBS:-3}
cmake --build build/tsan -j "$jobs" --target "test_$label"
ctest --test-dir build/tsan -L "$label" -j "$jobs" --repeat until-fail:"$repeat" --output-on-failure "$@"
