#!/usr/bin/env bash
# PNG and JPEG decode/encode of a 4096 x 4096 photo-like picture: our codecs
# (bench/bench_pngjpeg.cpp, Release build) beside djpeg/cjpeg and ImageMagick
# on the same picture. Prints seconds and the ratio ours / theirs (at most 1.2
# is the goal; below 1: we are faster).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=ON >/dev/null
cmake --build build/release --target bench_pngjpeg >/dev/null
json=$(mktemp)
tmp=$(mktemp -d)
trap 'rm -rf "$json" "$tmp"' EXIT

convert -size 4096x4096 -seed 3 plasma:red-blue -attenuate 0.3 +noise Gaussian -depth 8 "$tmp/src.ppm"
SELTRIX_BENCH_PPM="$tmp/src.ppm" build/release/bench/bench_pngjpeg --benchmark_format=json \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true >"$json"
cjpeg -quality 80 "$tmp/src.ppm" >"$tmp/src.jpg"
convert "$tmp/src.ppm" -quality 75 "$tmp/src.png"

secs() { # best of three wall-clock seconds of a command
  local best=999
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
    best=$(echo "$t1 - $t0" | bc -l | awk -v b="$best" '{print ($1 < b) ? $1 : b}')
  done
  echo "$best"
}
ppm_read=$(secs convert "$tmp/src.ppm" null:)
djpeg_t=$(secs sh -c "djpeg -ppm '$tmp/src.jpg' >'$tmp/o.ppm'")
cjpeg_t=$(secs sh -c "cjpeg -quality 80 '$tmp/src.ppm' >'$tmp/o.jpg'")
im_read_jpg=$(secs convert "$tmp/src.jpg" null:)
im_read_png=$(secs convert "$tmp/src.png" null:)
im_write_jpg=$(echo "$(secs convert "$tmp/src.ppm" -quality 80 "$tmp/o2.jpg") - $ppm_read" | bc -l)
im_write_png=$(echo "$(secs convert "$tmp/src.ppm" -quality 75 "$tmp/o2.png") - $ppm_read" | bc -l)

ours() { # seconds of one of our benchmarks (mean of the repetitions)
  python3 -c "import json
d=json.load(open('$json'))
print([b['real_time'] for b in d['benchmarks'] if b['name']=='$1/real_time_mean'][0]/1000)"
}
printf "%-10s %-12s %10s %12s %8s\n" case against "ours s" "theirs s" ratio
for c in ReadJPEG:djpeg:djpeg_t WriteJPEG:cjpeg:cjpeg_t ReadJPEG:ImageMagick:im_read_jpg \
         WriteJPEG:ImageMagick:im_write_jpg ReadPNG:ImageMagick:im_read_png WritePNG:ImageMagick:im_write_png; do
  IFS=: read -r name tool var <<<"$c"
  o=$(ours "BM_$name")
  printf "%-10s %-12s %10.3f %12.3f %8.2f\n" "$name" "$tool" "$o" "${!var}" "$(echo "$o / ${!var}" | bc -l)"
done
