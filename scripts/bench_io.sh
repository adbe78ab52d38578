#!/usr/bin/env bash
# BMP, PPM, PCX and TGA read/write speed of a 4096 x 4096 24-bit image, and the read
# of a 16-bit PPM of that size (ours makes it 8 bits a sample; ImageMagick's
# read alone is the baseline, it keeps the 16 bits): our codecs
# (bench/bench_io.cpp, Release build) beside ImageMagick's convert on the
# same kind of file, with the ratio ours / ImageMagick (above 1: we are faster).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=ON >/dev/null
cmake --build build/release --target bench_io >/dev/null
json=$(mktemp)
tmp=$(mktemp -d)
trap 'rm -rf "$json" "$tmp"' EXIT
build/release/bench/bench_io --benchmark_format=json --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true >"$json"

# The same picture size for ImageMagick.
convert -size 4096x4096 gradient:red-blue -swirl 90 -depth 8 "$tmp/src.ppm"
convert "$tmp/src.ppm" -type TrueColor BMP3:"$tmp/src.bmp"
convert -size 4096x4096 gradient:red-blue -swirl 90 -depth 16 "$tmp/src16.ppm"
source scripts/benchtime.sh
mb=$(echo "4096 * 4096 * 3 / 1048576" | bc -l)
base=$(secs convert "$tmp/src.ppm" null:)  # read of PPM, no write
im_read_ppm=$base
im_read_bmp=$(secs convert "$tmp/src.bmp" null:)
im_write_bmp=$(echo "$(secs convert "$tmp/src.ppm" BMP3:"$tmp/o.bmp") - $base" | bc -l)
im_write_ppm=$(echo "$(secs convert "$tmp/src.ppm" "$tmp/o.ppm") - $base" | bc -l)
im_read_ppm16=$(secs convert "$tmp/src16.ppm" null:)
convert "$tmp/src.ppm" -compress RLE pcx:"$tmp/src.pcx"
convert "$tmp/src.ppm" -compress RLE tga:"$tmp/src.tga"
im_read_pcx=$(secs convert "$tmp/src.pcx" null:)
im_write_pcx=$(echo "$(secs convert "$tmp/src.ppm" -compress RLE pcx:"$tmp/o.pcx") - $base" | bc -l)
im_read_tga=$(secs convert "$tmp/src.tga" null:)
im_write_tga=$(echo "$(secs convert "$tmp/src.ppm" -compress RLE tga:"$tmp/o.tga") - $base" | bc -l)

ours() { # MB/s of one of our benchmarks (mean of the repetitions)
  python3 -c "import json,sys
d=json.load(open('$json'))
print([b['bytes_per_second'] for b in d['benchmarks'] if b['name']=='$1/real_time_mean'][0]/1048576)"
}
printf "%-10s %12s %16s %8s\n" case "ours MB/s" "ImageMagick MB/s" ratio
for c in ReadBMP:im_read_bmp WriteBMP:im_write_bmp ReadPPM:im_read_ppm WritePPM:im_write_ppm ReadPPM16:im_read_ppm16 \
         ReadPCX:im_read_pcx WritePCX:im_write_pcx ReadTGA:im_read_tga WriteTGA:im_write_tga; do
  name=${c%%:*}; var=${c##*:}
  o=$(ours "BM_$name")
  im=$(echo "$mb / ${!var}" | bc -l)
  printf "%-10s %12.0f %16.0f %8.2f\n" "$name" "$o" "$im" "$(echo "$o / $im" | bc -l)"
done
