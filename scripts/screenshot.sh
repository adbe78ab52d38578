#!/usr/bin/env bash
# Starts the workbench under a virtual display, waits for its window, saves
# the screen to OUT.png and stops it.  Usage: scripts/screenshot.sh OUT.png [FILE...]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 OUT.png [FILE...]" >&2; exit 2; }
out=$(realpath -m "$1"); shift
cd "$(dirname "$0")/.."
bin=${SELTRIX_BIN:-}
if [ -z "$bin" ]; then
  for b in build/release/src/app/seltrix build/asan/src/app/seltrix; do
    [ -x "$b" ] && { bin=$b; break; }
  done
fi
if [ -z "$bin" ]; then
  ./scripts/install-deps.sh
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=OFF >/dev/null
  cmake --build build/release --target seltrix >/dev/null
  bin=build/release/src/app/seltrix
fi
files=()
for f in "$@"; do files+=("$(realpath "$f")"); done
export SELTRIX_SHOT_OUT="$out" SELTRIX_SHOT_BIN="$(realpath "$bin")"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  unset QT_QPA_PLATFORM
  export ASAN_OPTIONS=detect_leaks=0
  "$SELTRIX_SHOT_BIN" "$@" &
  pid=$!
  for i in $(seq 1 100); do
    if xwininfo -root -tree 2>/dev/null | grep -q "Seltrix 4.5"; then break; fi
    sleep 0.1
  done
  sleep "${SELTRIX_SHOT_DELAY:-1}"
  import -window root "$SELTRIX_SHOT_OUT"
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' _ "${files[@]}"
echo "$out"
