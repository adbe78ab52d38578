#!/usr/bin/env bash
# Fuzzes one image reader with libFuzzer (clang, ASan + UBSan): scripts/fuzz.sh
# FORMAT [SECONDS]. FORMAT is bmp, pnm, png or jpeg. The seed corpus is the test fixtures
# and the malformed corpus; findings land in build/fuzz/FORMAT/. Not run in CI.
set -euo pipefail
cd "$(dirname "$0")/.."
format=${1:?usage: scripts/fuzz.sh bmp|pnm|png|jpeg [seconds]}
seconds=${2:-60}
case "$format" in
  bmp) id=5; pattern='*.bmp' ;;
  pnm|pxm|ppm) format=pnm; id=12; pattern='*.p[bgp]m' ;;
  png) id=8; pattern='*.png' ;;
  jpeg|jpg) format=jpeg; id=3; pattern='*.jpg' ;;
  *) echo "unknown format '$format' (bmp, pnm, png, jpeg)" >&2; exit 2 ;;
esac
out=build/fuzz/$format
mkdir -p "$out/corpus" "$out/findings"
find tests/io/data -name "$pattern" -exec cp {} "$out/corpus/" \;

bin=$out/fuzz_$format
srcs=$(ls src/io/*.cpp src/core/*.cpp src/platform/*.cpp)
# Rebuild only when a source changed.
if [ ! -x "$bin" ] || [ -n "$(find src/io src/core src/platform tests/io/fuzz -newer "$bin" -name '*.[ch]*' | head -1)" ]; then
  echo "fuzz.sh: building $bin"
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -DSX_FUZZ_FORMAT=$id -Isrc tests/io/fuzz/fuzz_reader.cpp $srcs -o "$bin" -lpthread \
    $(pkg-config --cflags --libs libpng libjpeg)
fi
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$bin" "$out/corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$out/findings/" -print_final_stats=1
