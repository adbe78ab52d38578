#!/usr/bin/env bash
# Negative, RGB channel split, colour count and channel histograms of a
# 4096 x 4096 photo-like image: our kernels (bench/bench_colour.cpp, Release
# build, one core) beside ImageMagick's -negate, -separate, identify -format %k
# and histogram:info on a plasma of the same size, each with ImageMagick's
# read of the file subtracted. Ratio ours / ImageMagick (above 1: we are faster).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=ON >/dev/null
cmake --build build/release --target bench_colour >/dev/null
json=$(mktemp)
tmp=$(mktemp -d)
trap 'rm -rf "$json" "$tmp"' EXIT
build/release/bench/bench_colour --benchmark_out="$json" --benchmark_out_format=json --benchmark_repetitions=3 \
  --benchmark_filter='^(NegativeKernel|RGBChannelsKernel|CountColorsKernel|HistogramKernel)/real_time' >/dev/null 2>&1

convert -seed 7 -size 4096x4096 plasma: -depth 8 "$tmp/src.ppm"
source scripts/benchtime.sh
# One core for ImageMagick too.
export MAGICK_THREAD_LIMIT=1
read=$(secs convert "$tmp/src.ppm" null:)
less_read() { echo "$(secs "$@") - $read" | bc -l; }
im_negate=$(less_read convert "$tmp/src.ppm" -negate null:)
im_separate=$(less_read convert "$tmp/src.ppm" -separate null:)
im_count=$(less_read identify -format %k "$tmp/src.ppm")
im_histogram=$(less_read convert "$tmp/src.ppm" -format %c histogram:info:-)

ours() { # fastest real time of one of our benchmarks, seconds
  python3 -c "import json
d=json.load(open('$json'))
print(min(b['real_time'] for b in d['benchmarks'] if b['name']=='$1/real_time' and b.get('run_type')=='iteration')/1000)"
}
printf "read of the file by ImageMagick: %.3f s (subtracted)\n" "$read"
printf "%-18s %10s %16s %8s\n" case "ours ms" "ImageMagick ms" ratio
for c in NegativeKernel:im_negate RGBChannelsKernel:im_separate CountColorsKernel:im_count HistogramKernel:im_histogram; do
  name=${c%%:*}; var=${c##*:}
  o=$(ours "$name")
  im=${!var}
  printf "%-18s %10.1f %16.1f %8.2f\n" "$name" "$(echo "$o * 1000" | bc -l)" "$(echo "$im * 1000" | bc -l)" \
    "$(echo "$im / $o" | bc -l)"
done
