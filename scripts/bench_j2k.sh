#!/usr/bin/env bash
# JPEG-2000 decode/encode of a 2048 x 2048 photo-like picture, our adapter
# beside OpenJPEG's own opj_decompress and opj_compress on the same files.
# Prints median seconds and the ratio ours / theirs (at most 1.2 is the goal).
#
# Whole processes on both sides, started alternately so that the load of a
# shared machine falls on both alike: ours is `seltrix-filter --convert IN OUT
# [J2000Rate=...]`, theirs the OpenJPEG tool writing the same kind of file.
# The decoded pixels are checked against opj_decompress's. BENCH_RUNS sets
# the runs per command (5). bench/bench_j2k (in-process) runs after.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${BENCH_RUNS:-5}
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=ON >/dev/null
cmake --build build/release --target bench_j2k seltrix-filter >/dev/null
ours=$PWD/build/release/tools/seltrix-filter
im=/usr/bin/convert
[ -x "$im" ] || im=$(command -v convert)
tmp=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$im" -size 2048x2048 -seed 3 plasma:red-blue -attenuate 0.3 +noise Gaussian -depth 8 "$tmp/src.ppm"
opj_compress -i "$tmp/src.ppm" -o "$tmp/src.jp2" >/dev/null
opj_compress -i "$tmp/src.ppm" -o "$tmp/lossy.jp2" -r 10 >/dev/null

source scripts/benchtime.sh
results=()
load0=$(cut -d' ' -f1-3 /proc/loadavg)
t=$tmp
compare ReadJP2 opj "opj_decompress -i $t/src.jp2 -o $t/a.ppm" "$ours --convert $t/src.jp2 $t/b.ppm"
if [ "$(tail -c 12582912 "$t/a.ppm" | md5sum)" != "$(tail -c 12582912 "$t/b.ppm" | md5sum)" ]; then
  echo "ReadJP2: our pixels differ from opj_decompress's" >&2
  exit 1
fi
compare ReadJP2lossy opj "opj_decompress -i $t/lossy.jp2 -o $t/a.ppm" "$ours --convert $t/lossy.jp2 $t/b.ppm"
compare WriteJP2 opj "opj_compress -i $t/src.ppm -o $t/a.jp2" "$ours --convert $t/src.ppm $t/b.jp2"
compare WriteJP2lossy opj "opj_compress -i $t/src.ppm -o $t/a.jp2 -r 10" \
  "$ours --convert $t/src.ppm $t/b.jp2 J2000Rate=0.1"
load1=$(cut -d' ' -f1-3 /proc/loadavg)

echo "whole processes, median of $runs runs each; load average before: $load0, after: $load1 ($(nproc) cores)"
echo "(wall: elapsed seconds; cpu: user + system seconds of the process; ratio = ours / theirs)"
printf "%-14s %-8s %9s %9s %9s %9s %7s %7s\n" case against "wall ours" theirs "cpu ours" theirs "wall" "cpu"
printf '%s\n' "${results[@]}"

echo
echo "in-process (bench/bench_j2k, median of 3 repetitions):"
SELTRIX_BENCH_PPM="$tmp/src.ppm" build/release/bench/bench_j2k --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "_median|^Benchmark|^-" || true
