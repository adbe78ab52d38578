#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs all tests headless. Extra arguments go
# to ctest (e.g. ./test.sh -L noise). The benchmarks time release builds
# (scripts/bench_*.sh) and are not built here. A compiler warning in the
# project's files fails the build (SELTRIX_WERROR).
# ctest runs each test suite (parts of at most 8 tests) as one process,
# named "<suite>.*" (./test.sh -R Suite); one test alone:
#   build/asan/tests/<label>/test_<label> --gtest_filter=Suite.Name
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
# The sanitizer keeps freed blocks out of use (256 MB of them by default) to
# catch a use after free: every process then faults fresh pages in and
# holds them. 64 MB still outlasts the tests' images many times over.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:quarantine_size_mb=64
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$PWD"   # lets separate checkouts share the cache
export CCACHE_NOHASHDIR=1       # the same, for objects with debug information
jobs=$(nproc)
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DSELTRIX_SANITIZE=ON -DSELTRIX_STALE_ROW_CHECK=ON -DSELTRIX_BENCH=OFF -DSELTRIX_WERROR=ON \
  -DSELTRIX_UNITY_TESTS=64 -DSELTRIX_UNITY_LIBS=16 -DSELTRIX_TESTS_PER_SUITE=8 >/dev/null
cmake --build build/asan -j "$jobs"
cd build/asan
ctest --output-on-failure -j "$jobs" "$@"
