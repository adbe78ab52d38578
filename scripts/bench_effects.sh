#!/usr/bin/env bash
# The user filter and the radius-10 morphology on a 2048 x 2048 picture: our
# kernels (bench/bench_effects.cpp, Release build, one core) beside
# ImageMagick's -morphology Correlate (unscaled 3 x 3) and Dilate Square:10 on
# a plasma of the same size, one thread, ImageMagick's read of the file
# subtracted. Ratio ours / ImageMagick (above 1: we are faster).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=ON >/dev/null
cmake --build build/release --target bench_effects >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
build/release/bench/bench_effects 2048 3 --production >"$tmp/ours.txt"

convert -seed 7 -size 2048x2048 plasma: -depth 8 "$tmp/src.ppm"
source scripts/benchtime.sh
export MAGICK_THREAD_LIMIT=1
read=$(secs convert "$tmp/src.ppm" null:)
less_read() { echo "$(secs "$@") - $read" | bc -l; }
im_correlate=$(less_read convert "$tmp/src.ppm" -define convolve:scale=1 -morphology Correlate \
  '3x3: -1,-1,-1,-1,12,-1,-1,-1,-1' null:)
im_dilate=$(less_read convert "$tmp/src.ppm" -morphology Dilate Square:10 null:)

ours() { awk -F '\t' -v n="$1" '$1 == n { print $2 / 1000 }' "$tmp/ours.txt"; }
printf "load average: %s\n" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf "read of the file by ImageMagick: %.3f s (subtracted)\n" "$read"
printf "%-24s %10s %16s %8s\n" case "ours ms" "ImageMagick ms" "ratio (>= 1)"
for c in "UserFilterKernel:im_correlate" "MorphKernel radius 10:im_dilate"; do
  name=${c%%:*}; var=${c##*:}
  o=$(ours "$name")
  im=${!var}
  printf "%-24s %10.1f %16.1f %8.2f\n" "$name" "$(echo "$o * 1000" | bc -l)" "$(echo "$im * 1000" | bc -l)" \
    "$(echo "$im / $o" | bc -l)"
done
