#!/usr/bin/env bash
# Builds the tests of one label with ThreadSanitizer into build/tsan and runs
# them REPEAT times (default 1): scripts/tsan.sh LABEL [REPEAT] [arguments].
# JOBS (default 3) builds and runs that many at once.
# ctest runs each test in a process of its own; the arguments go to ctest,
# last, so they win: scripts/tsan.sh io 20 -R IOThreads -j1.
# SHARDS=N runs the label's test program instead in N processes, each
# repeating its share of the tests (googletest shards) REPEAT times; the
# arguments go to the program (--gtest_filter=...), the logs to
# build/tsan/shard-I.log. Far quicker where starting a sanitized process is
# slow (on a loaded machine it takes seconds), and the tests meet each
# other's threads. A long run is best started with nice -n 19.
# Not run in CI, like scripts/fuzz.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
label=${1:?usage: scripts/tsan.sh LABEL [REPEAT] [arguments]}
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
if [[ -z "${SHARDS:-}" ]]; then
  exec ctest --test-dir build/tsan -L "$label" -j "$jobs" --repeat until-fail:"$repeat" --output-on-failure "$@"
fi

# The tests run where ctest runs them: in their folder of the build.
program=$PWD/build/tsan/tests/$label/test_$label
start=$SECONDS
pids=()
for ((i = 0; i < SHARDS; ++i)); do
  (cd "build/tsan/tests/$label" && GTEST_TOTAL_SHARDS=$SHARDS GTEST_SHARD_INDEX=$i \
    exec "$program" --gtest_repeat="$repeat" "$@") >"build/tsan/shard-$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for ((i = 0; i < SHARDS; ++i)); do
  log=build/tsan/shard-$i.log
  status=0
  wait "${pids[$i]}" || status=$?
  rounds=$(grep -c '^\[==========\] .* ran\.' "$log" || true)
  failedRounds=$(grep -Ec '^\[  FAILED  \] [0-9]+ tests?, listed below' "$log" || true)
  reports=$(grep -c 'WARNING: ThreadSanitizer' "$log" || true)
  echo "shard $i: $rounds of $repeat rounds ran, $failedRounds failed, $reports ThreadSanitizer reports, exit $status ($log)"
  (( status == 0 )) || failed=1
done
echo "$SHARDS shards in $((SECONDS - start)) s"
exit $failed
