#!/usr/bin/env bash
# TIFF reading of a 4096 x 4096 photo-like RGB picture, uncompressed,
# PackBits and LZW with predictor: our reader beside libtiff's tiffcp
# decompressing the same file (`tiffcp -c none`). Both sides are whole
# processes that read the same file and write the pixels uncompressed (ours
# a PPM, tiffcp a TIFF), started alternately; median seconds and the ratio
# ours / tiffcp (the goal for LZW: at most 1.2). BENCH_RUNS sets the runs
# per command (7). bench/bench_tiff (in-process, MB/s) runs after.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${BENCH_RUNS:-7}
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=ON >/dev/null
cmake --build build/release --target bench_tiff seltrix-filter >/dev/null
ours=$PWD/build/release/tools/seltrix-filter
im=/usr/bin/convert
[ -x "$im" ] || im=$(command -v convert)
tmp=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$im" -size 4096x4096 -seed 3 plasma:red-blue -attenuate 0.3 +noise Gaussian -depth 8 "$tmp/src.ppm"
"$im" "$tmp/src.ppm" -compress none "$tmp/plain.tif"
tiffcp -c none "$tmp/plain.tif" "$tmp/none.tif"
tiffcp -c packbits "$tmp/plain.tif" "$tmp/packbits.tif"
tiffcp -c lzw:2 "$tmp/plain.tif" "$tmp/lzw.tif"

source scripts/benchtime.sh
results=()
load0=$(cut -d' ' -f1-3 /proc/loadavg)
t=$tmp
for kind in none packbits lzw; do
  compare "Read-$kind" tiffcp "tiffcp -c none $t/$kind.tif $t/a.tif" "$ours --convert $t/$kind.tif $t/b.ppm"
  # The pixels are the picture's.
  if [ "$(tail -c 50331648 "$t/src.ppm" | md5sum)" != "$(tail -c 50331648 "$t/b.ppm" | md5sum)" ]; then
    echo "Read-$kind: our pixels differ from the picture's" >&2
    exit 1
  fi
done
load1=$(cut -d' ' -f1-3 /proc/loadavg)

echo "whole processes, median of $runs runs each; load average before: $load0, after: $load1 ($(nproc) cores)"
echo "(wall: elapsed seconds; cpu: user + system seconds of the process; ratio = ours / theirs)"
printf "%-14s %-8s %9s %9s %9s %9s %7s %7s\n" case against "wall ours" theirs "cpu ours" theirs "wall" "cpu"
printf '%s\n' "${results[@]}"

echo
echo "in-process (bench/bench_tiff, median of 5 repetitions):"
SELTRIX_BENCH_TIFF_DIR="$tmp" build/release/bench/bench_tiff --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "_median|^Benchmark|^-" || true
