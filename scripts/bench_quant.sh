#!/usr/bin/env bash
# The colour quantiser on a 2048 x 2048 plasma, to 256 and to 64 colours:
# ours (bench/bench_quant.cpp, Release build: palette and every pixel mapped)
# beside its literal reference and beside ImageMagick's convert +dither
# -colors N (its read of the file subtracted, one core), with the mean
# absolute error of a channel of each. Speed ratio above 1: we are faster.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=ON >/dev/null
cmake --build build/release --target bench_quant >/dev/null
json=$(mktemp)
tmp=$(mktemp -d)
trap 'rm -rf "$json" "$tmp"' EXIT
convert -seed 5 -size 2048x2048 plasma: -depth 8 "$tmp/src.ppm"
SX_BENCH_IMAGE="$tmp/src.ppm" build/release/bench/bench_quant --benchmark_out="$json" \
  --benchmark_out_format=json >/dev/null 2>&1

source scripts/benchtime.sh
export MAGICK_THREAD_LIMIT=1
read=$(secs convert "$tmp/src.ppm" null:)
field() { # field of one of our benchmarks
  python3 -c "import json
d=json.load(open('$json'))
print([b['$2'] for b in d['benchmarks'] if b['name']=='$1'][0])"
}
im_mae() { # mean absolute error of a channel between two PPM files
  python3 -c "import sys
def px(p):
    d = open(p, 'rb').read()
    return d[len(d) - 2048 * 2048 * 3:]
a, b = px('$1'), px('$2')
print(sum(abs(x - y) for x, y in zip(a, b)) / len(a))"
}
printf "read of the file by ImageMagick: %.3f s (subtracted)\n" "$read"
printf "%-7s %9s %11s %8s %9s %8s %8s\n" colours "ours ms" "oracle ms" "x oracle" "IM ms" "x IM" "mae/IM"
for n in 256 64; do
  o=$(field "BM_Quantize/$n/real_time" real_time)
  r=$(field "BM_QuantizeOracle/$n/iterations:1/real_time" real_time)
  mae=$(field "BM_Quantize/$n/real_time" mae)
  im=$(echo "($(secs convert "$tmp/src.ppm" +dither -colors "$n" null:) - $read) * 1000" | bc -l)
  convert "$tmp/src.ppm" +dither -colors "$n" -depth 8 "$tmp/q.ppm"
  imm=$(im_mae "$tmp/src.ppm" "$tmp/q.ppm")
  printf "%-7s %9.1f %11.1f %8.2f %9.1f %8.2f %8.2f\n" "$n" "$o" "$r" "$(echo "$r / $o" | bc -l)" "$im" \
    "$(echo "$im / $o" | bc -l)" "$(echo "$mae / $imm" | bc -l)"
done
