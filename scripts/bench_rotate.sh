#!/usr/bin/env bash
# Rotation of a 4096 x 4096 24-bit picture by 30 and by 90 degrees on one
# thread: ours (bench/bench_rotate.cpp, Release build: the shear rotation with
# antialias on one core, the exact quarter turn) beside ImageMagick's
# convert -limit thread 1 -rotate, its read of the file subtracted; prints
# ours / ImageMagick as speeds (above 1: we are faster).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=ON >/dev/null
cmake --build build/release --target bench_rotate >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
out=$(build/release/bench/bench_rotate)
echo "$out"
convert -size 4096x4096 gradient:red-blue -swirl 90 -depth 8 "$tmp/src.ppm"
source scripts/benchtime.sh
read_s=$(secs convert -limit thread 1 "$tmp/src.ppm" null:)
im30=$(echo "$(secs convert -limit thread 1 "$tmp/src.ppm" -rotate 30 null:) - $read_s" | bc -l)
im90=$(echo "$(secs convert -limit thread 1 "$tmp/src.ppm" -rotate 90 null:) - $read_s" | bc -l)
ours30=$(echo "$out" | awk '/^  one core/ {print $3}')
ours90=$(echo "$out" | awk '/^Rotate90Left/ {print $2}')
printf "\n%-14s %10s %14s %8s\n" case "ours s" "ImageMagick s" ratio
printf "%-14s %10.3f %14.3f %8.2f\n" "rotate 30" "$ours30" "$im30" "$(echo "$im30 / $ours30" | bc -l)"
printf "%-14s %10.3f %14.3f %8.2f\n" "rotate 90" "$ours90" "$im90" "$(echo "$im90 / $ours90" | bc -l)"
