#!/usr/bin/env bash
# PNG and JPEG decode/encode of a 4096 x 4096 photo-like picture, our codecs
# beside djpeg/cjpeg and ImageMagick on the same files. Prints median seconds
# and the ratio ours / theirs (at most 1.2 is the goal; below 1: we are faster).
#
# Both sides are timed the same way: whole processes that read the same input
# file and write the same kind of output file (a PPM for a decode, as djpeg
# writes by default), started alternately so that the load of a shared machine
# falls on both alike. Ours is `seltrix-filter --convert IN OUT`. The decoded
# pixels are checked against djpeg's. BENCH_RUNS sets the runs per command (11).
# bench/bench_pngjpeg (in-process, ours beside plain libjpeg calls) runs after.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${BENCH_RUNS:-11}
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=ON >/dev/null
cmake --build build/release --target bench_pngjpeg seltrix-filter >/dev/null
ours=$PWD/build/release/tools/seltrix-filter
# The real ImageMagick, not a wrapper in front of it.
im=/usr/bin/convert
[ -x "$im" ] || im=$(command -v convert)
# Outputs go to memory where it can be had: disk write-back is not what is measured.
tmp=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$im" -size 4096x4096 -seed 3 plasma:red-blue -attenuate 0.3 +noise Gaussian -depth 8 "$tmp/src.ppm"
cjpeg -quality 80 -outfile "$tmp/src.jpg" "$tmp/src.ppm"
"$im" "$tmp/src.ppm" -quality 75 "$tmp/src.png"

source scripts/benchtime.sh
results=()

load0=$(cut -d' ' -f1-3 /proc/loadavg)
t=$tmp
compare ReadJPEG djpeg "djpeg -ppm -outfile $t/a.ppm $t/src.jpg" "$ours --convert $t/src.jpg $t/b.ppm"
# Same pixels as djpeg's (the headers differ in their white space only).
if [ "$(tail -c 50331648 "$t/a.ppm" | md5sum)" != "$(tail -c 50331648 "$t/b.ppm" | md5sum)" ]; then
  echo "ReadJPEG: our pixels differ from djpeg's" >&2
  exit 1
fi
compare WriteJPEG cjpeg "cjpeg -quality 80 -outfile $t/a.jpg $t/src.ppm" "$ours --convert $t/src.ppm $t/b.jpg"
compare ReadJPEG ImageMagick "$im $t/src.jpg $t/c.ppm" "$ours --convert $t/src.jpg $t/b.ppm"
compare WriteJPEG ImageMagick "$im $t/src.ppm -quality 80 $t/c.jpg" "$ours --convert $t/src.ppm $t/b.jpg"
compare ReadPNG ImageMagick "$im $t/src.png $t/c.ppm" "$ours --convert $t/src.png $t/b.ppm"
compare WritePNG ImageMagick "$im $t/src.ppm -quality 75 $t/c.png" "$ours --convert $t/src.ppm $t/b.png"
load1=$(cut -d' ' -f1-3 /proc/loadavg)

echo "whole processes, median of $runs runs each; load average before: $load0, after: $load1 ($(nproc) cores)"
echo "(wall: elapsed seconds; cpu: user + system seconds of the process; ratio = ours / theirs)"
printf "%-14s %-8s %9s %9s %9s %9s %7s %7s\n" case against "wall ours" theirs "cpu ours" theirs "wall" "cpu"
printf '%s\n' "${results[@]}"

echo
echo "in-process (bench/bench_pngjpeg, median of 5 repetitions; Raw* = the same work through plain libjpeg calls):"
SELTRIX_BENCH_PPM="$tmp/src.ppm" build/release/bench/bench_pngjpeg --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "_median|^Benchmark|^-" || true
