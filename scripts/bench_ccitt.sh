#!/usr/bin/env bash
# Fax coding of a 1728 x 2200 page of text (a fax page at fine resolution):
# Group 4 and two-dimensional Group 3, encoding and decoding, our
# seltrix-filter beside libtiff's tiffcp doing the same conversion. Both sides
# are whole processes reading and writing TIFF files, started alternately;
# median seconds and the ratio ours / tiffcp (the goal: at most 1.2). Each
# side's start-up (the same conversion of a 1 x 1 page) is timed too, and the
# ratios of the work beyond it are printed: seltrix-filter loads libcurl and
# its dependencies, which alone take longer than tiffcp's whole conversion.
# BENCH_RUNS sets the runs per command (7). bench/bench_ccitt (in-process,
# the codec alone) runs after.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${BENCH_RUNS:-7}
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=ON >/dev/null
cmake --build build/release --target bench_ccitt seltrix-filter >/dev/null
ours=$PWD/build/release/tools/seltrix-filter
tmp=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Sixty lines of text, each drawn at its place.
draw=()
while read -r y line; do draw+=(-annotate "+40+$y" "$line"); done < <(python3 -c '
import random
random.seed(5)
words = "fax page noise filter colour image vector median path diffusion measure reference sweep".split()
for i in range(60):
    print(60 + 34 * i, " ".join(random.choice(words) for _ in range(14)))')
convert -quiet -size 1728x2200 xc:white -font DejaVu-Sans -pointsize 28 -fill black "${draw[@]}" \
  -threshold 50% -depth 1 -type bilevel -compress none "$tmp/page.tif"
convert -quiet "$tmp/page.tif" "$tmp/page.pbm"
tiffcp -c g4 "$tmp/page.tif" "$tmp/g4.tif"
tiffcp -c g3:2d "$tmp/page.tif" "$tmp/g3_2d.tif"
convert -quiet -size 1x1 xc:white -depth 1 -type bilevel -compress none "$tmp/tiny.tif"

source scripts/benchtime.sh
results=()
load0=$(cut -d' ' -f1-3 /proc/loadavg)
t=$tmp
set1="BitsPerSample=1 SamplesPerPixel=1"
compare "Start-up" tiffcp "tiffcp -c g4 $t/tiny.tif $t/a.tif" \
  "$ours --convert $t/tiny.tif $t/b.tif TIFFCompression=4 $set1"
compare "Encode-G4" tiffcp "tiffcp -c g4 $t/page.tif $t/a.tif" \
  "$ours --convert $t/page.tif $t/b.tif TIFFCompression=4 $set1"
compare "Encode-G3-2D" tiffcp "tiffcp -c g3:2d $t/page.tif $t/a.tif" \
  "$ours --convert $t/page.tif $t/b.tif TIFFCompression=3 $set1"
compare "Decode-G4" tiffcp "tiffcp -c none $t/g4.tif $t/a.tif" \
  "$ours --convert $t/g4.tif $t/b.tif TIFFCompression=0 $set1"
compare "Decode-G3-2D" tiffcp "tiffcp -c none $t/g3_2d.tif $t/a.tif" \
  "$ours --convert $t/g3_2d.tif $t/b.tif TIFFCompression=0 $set1"
load1=$(cut -d' ' -f1-3 /proc/loadavg)
# Our pages decode to the page's pixels.
for f in g4 g3_2d; do
  "$ours" --convert "$t/$f.tif" "$t/back.pbm"
  # The pixel bytes: the two PBM headers space their fields differently.
  n=$((1728 / 8 * 2200))
  cmp -s <(tail -c $n "$t/back.pbm") <(tail -c $n "$t/page.pbm") ||
    { echo "$f: our pixels differ from the page's" >&2; exit 1; }
done

echo "whole processes, median of $runs runs each; load average before: $load0, after: $load1 ($(nproc) cores)"
echo "(wall: elapsed seconds; cpu: user + system seconds of the process; ratio = ours / theirs)"
printf "%-14s %-8s %9s %9s %9s %9s %7s %7s\n" case against "wall ours" theirs "cpu ours" theirs "wall" "cpu"
printf '%s\n' "${results[@]}"
echo
echo "beyond the start-up (median wall and cpu seconds less the start-up's; ratio = ours / theirs):"
printf '%s\n' "${results[@]}" | python3 -c '
import sys
rows = [l.split() for l in sys.stdin if l.strip()]
start = next(r for r in rows if r[0] == "Start-up")
for r in rows:
    if r is start:
        continue
    w = [float(r[i]) - float(start[i]) for i in (2, 3, 4, 5)]
    print("%-14s wall %.3f / %.3f = %.2f   cpu %.3f / %.3f = %.2f" %
          (r[0], w[0], w[1], w[0] / w[1], w[2], w[3], w[2] / w[3]))'

echo
echo "in-process (bench/bench_ccitt, the codec alone, median of 5 repetitions):"
SELTRIX_BENCH_FAX_PAGE="$tmp/page.pbm" build/release/bench/bench_ccitt --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "_median|^Benchmark|^-" || true
