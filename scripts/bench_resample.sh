#!/usr/bin/env bash
# Resampling speed of a 4096 x 4096 24-bit image to 2048 x 2048 and to
# 8192 x 8192 on one core: our ResampleBitmap (bench/bench_resample.cpp,
# Release build) beside ImageMagick's convert -limit thread 1 -filter NAME
# -resize with the read subtracted, for the kernels ImageMagick has. Prints
# Mpx/s of output and the ratio ours / ImageMagick (above 1: we are faster).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_BENCH=ON >/dev/null
cmake --build build/release --target bench_resample >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
build/release/bench/bench_resample --production >"$tmp/ours.txt"

convert -size 4096x4096 gradient:red-blue -swirl 90 -depth 8 "$tmp/src.ppm"
secs() { # best wall-clock seconds of a command over RUNS runs
  local best=999
  for _ in $(seq 1 "${RUNS:-2}"); do
    local t0 t1
    t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
    best=$(echo "$t1 - $t0" | bc -l | awk -v b="$best" '{print ($1 < b) ? $1 : b}')
  done
  echo "$best"
}
read=$(secs convert -limit thread 1 "$tmp/src.ppm" null:)

printf "%-9s %-12s %6s %10s %17s %7s\n" ours ImageMagick to "ours Mpx/s" "ImageMagick Mpx/s" ratio
# Our filter name, ImageMagick's.
for pair in Triangle:Triangle Hermite:Hermite Bell:Quadratic BSpline:Spline Lanczos3:Lanczos Mitchell:Mitchell \
            Nearest:Box; do
  o=${pair%%:*}; im=${pair##*:}
  for to in 2048 8192; do
    # An enlargement takes ImageMagick minutes: timed once.
    t=$(RUNS=$([ "$to" -gt 4096 ] && echo 1 || echo 2) secs convert -limit thread 1 "$tmp/src.ppm" -filter "$im" \
        -resize "${to}x${to}!" null:)
    theirs=$(echo "$to * $to / 1000000 / ($t - $read)" | bc -l)
    ours=$(awk -v f="$o" -v d="$to" '$1 == "RESULT" && $2 == f && $3 == d {print $4}' "$tmp/ours.txt")
    printf "%-9s %-12s %6d %10.1f %17.1f %7.2f\n" "$o" "$im" "$to" "$ours" "$theirs" "$(echo "$ours / $theirs" | bc -l)"
  done
done
