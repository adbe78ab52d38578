#!/usr/bin/env bash
# The histogram chart of a 4096 x 4096 photo-like picture drawn to a 600 x 400
# PNG: `seltrix-chart histogram` beside ImageMagick's own histogram picture
# (`convert photo -define histogram:unique-colors=false histogram:out.png`).
# Whole processes on both sides, started alternately so that the load of a
# shared machine falls on both alike; prints median seconds and the ratio
# ours / theirs (at most 1 is the goal). BENCH_RUNS sets the runs per
# command (5). bench/bench_chart (in-process: the fast line) runs after.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${BENCH_RUNS:-5}
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=ON >/dev/null
cmake --build build/release --target bench_chart seltrix-chart >/dev/null
ours=$PWD/build/release/tools/seltrix-chart
im=/usr/bin/convert
[ -x "$im" ] || im=$(command -v convert)
tmp=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$im" -size 4096x4096 -seed 3 plasma:red-blue -attenuate 0.3 +noise Gaussian -depth 8 "$tmp/photo.ppm"

source scripts/benchtime.sh
results=()
load0=$(cut -d' ' -f1-3 /proc/loadavg)
t=$tmp
compare Histogram im "$im $t/photo.ppm -define histogram:unique-colors=false histogram:$t/a.png" \
  "$ours histogram $t/photo.ppm --png $t/b.png"
load1=$(cut -d' ' -f1-3 /proc/loadavg)
identify -format '%wx%h\n' "$t/b.png" | grep -qx 600x400 || { echo "our PNG is not 600 x 400" >&2; exit 1; }

echo "whole processes, median of $runs runs each; load average before: $load0, after: $load1 ($(nproc) cores)"
echo "(wall: elapsed seconds; cpu: user + system seconds of the process; ratio = ours / theirs)"
printf "%-14s %-8s %9s %9s %9s %9s %7s %7s\n" case against "wall ours" theirs "cpu ours" theirs "wall" "cpu"
printf '%s\n' "${results[@]}"

echo
echo "in-process (bench/bench_chart):"
build/release/bench/bench_chart 2>/dev/null || true
