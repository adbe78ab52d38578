#!/usr/bin/env bash
# GIF speed on a 4096 x 4096 8-bit frame: our LZW routines alone and our file
# write and read (bench/bench_gif.cpp, Release build) beside netpbm's pamtogif
# (reading the frame as a PGM and writing a GIF) and giftopnm (reading our GIF
# and writing a PGM), as MB/s of the frame's 16 MiB, with the ratio ours /
# theirs (above 1: we are faster).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=ON >/dev/null
cmake --build build/release --target bench_gif >/dev/null
json=$(mktemp)
tmp=$(mktemp -d)
trap 'rm -rf "$json" "$tmp"' EXIT
SX_BENCH_GIF_KEEP="$tmp/ours.gif" build/release/bench/bench_gif --benchmark_format=json \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true >"$json"

# The same frame for netpbm: our file decoded by giftopnm, and that PGM encoded by pamtogif.
giftopnm "$tmp/ours.gif" >"$tmp/frame.pgm"
source scripts/benchtime.sh
mb=$(echo "4096 * 4096 / 1048576" | bc -l)
theirs_read=$(secs sh -c "giftopnm '$tmp/ours.gif' >/dev/null")
theirs_write=$(secs sh -c "pamtogif '$tmp/frame.pgm' >'$tmp/theirs.gif'")

ours() { # MB/s of one of our benchmarks (mean of the repetitions)
  python3 -c "import json,sys
d=json.load(open('$json'))
print([b['bytes_per_second'] for b in d['benchmarks'] if b['name']=='$1/real_time_mean'][0]/1048576)"
}
printf "%-16s %10s %14s %8s\n" case "ours MB/s" "netpbm MB/s" ratio
for c in GIFLZWEncode:theirs_write WriteGIF:theirs_write GIFLZWDecode:theirs_read ReadGIF:theirs_read; do
  name=${c%%:*}; var=${c##*:}
  o=$(ours "BM_$name")
  t=$(echo "$mb / ${!var}" | bc -l)
  printf "%-16s %10.0f %14.0f %8.2f\n" "$name" "$o" "$t" "$(echo "$o / $t" | bc -l)"
done
