#!/usr/bin/env bash
# Fuzzes one image reader with libFuzzer (clang, ASan + UBSan): scripts/fuzz.sh
# FORMAT [SECONDS]. FORMAT is bmp, pnm, png, jpeg, gif, pcx, tga, tiff, ico, cur
# or j2k (JP2 files and code streams alike), or one
# of the routines tifflzw (the TIFF LZW decoder), exif (the EXIF block reader),
# dib (the packed-DIB readers of the clipboard) and ccitt (the fax decoders),
# or wmf and emf (the metafile players),
# or avi (the AVI frame reader), or texts (the number patterns and the date
# texts and patterns), or plot (the native chart file reader, with the chart
# libraries and Qt).
# The seed corpus is the test fixtures and the malformed corpus; findings land
# in build/fuzz/FORMAT/. Not run in CI.
set -euo pipefail
cd "$(dirname "$0")/.."
format=${1:?usage: scripts/fuzz.sh bmp|pnm|png|jpeg|gif|pcx|tga|tiff|ico|cur|j2k|tifflzw|exif|dib|ccitt|wmf|emf|texts|plot [seconds]}
seconds=${2:-60}
target=tests/io/fuzz/fuzz_reader.cpp
id=0
case "$format" in
  dib) id=0; pattern='*.dib'; target=tests/core/fuzz/dib_fuzz.cpp ;;
  bmp) id=5; pattern='*.bmp' ;;
  pnm|pxm|ppm) format=pnm; id=12; pattern='*.p[bgp]m' ;;
  png) id=8; pattern='*.png' ;;
  jpeg|jpg) format=jpeg; id=3; pattern='*.jpg' ;;
  gif) id=2; pattern='*.gif' ;;
  pcx) id=4; pattern='*.pcx' ;;
  tga) id=11; pattern='*.tga' ;;
  tiff|tif) format=tiff; id=1; pattern='*.tif' ;;
  ico) id=6; pattern='*.ico' ;;
  cur) id=7; pattern='*.cur' ;;
  j2k|jp2) format=j2k; id=14; pattern='*.j[2p][k2]' ;;
  tifflzw) target=tests/io/fuzz/fuzz_tifflzw.cpp; pattern='*.tif' ;;
  exif) target=tests/io/fuzz/fuzz_exif.cpp; pattern='*.tif' ;;
  ccitt) target=tests/io/fuzz/fuzz_ccitt.cpp; pattern='fax_*.tif' ;;
  wmf) target=tests/io/fuzz/fuzz_metafile.cpp; pattern='*.wmf' ;;
  emf) target=tests/io/fuzz/fuzz_metafile.cpp; pattern='*.emf' ;;
  avi) target=tests/io/fuzz/fuzz_avi.cpp; pattern='*.avi' ;;
  texts) target=tests/platform/fuzz/fuzz_texts.cpp; pattern='-none-' ;;
  plot) target=tests/chartedit/fuzz/fuzz_plot.cpp; pattern='-none-' ;;
  *) echo "unknown format '$format' (bmp, pnm, png, jpeg, gif, pcx, tga, tiff, ico, cur, j2k, tifflzw, exif, dib, ccitt, wmf, emf, texts, plot)" >&2; exit 2 ;;
esac
out=build/fuzz/$format
mkdir -p "$out/corpus" "$out/findings"
find tests/io/data -name "$pattern" -exec cp {} "$out/corpus/" \;
if [ "$format" = texts ]; then
  # Patterns and texts, each behind a byte that picks the value.
  i=0
  for t in '#,##0.###' '##0.## %' '#,##0.00;(#,##0.00)' '00e-0' '#.0 "x10" E+0' '#.# x10E-#' "'open" \
           'dddd, mmmm d, yyyy h:nn:ss am/pm' 'ddddd tt zzz' '"quoted' '2/29/2024 1:05:09 PM' '12:30:00.5'; do
    { printf "\\$(printf '%03o' $((i * 37 % 256 + 1)))"; printf '%s' "$t"; } >"$out/corpus/seed$i"
    i=$((i + 1))
  done
fi
if [ "$format" = dib ]; then
  # The malformed blocks, and the BMP fixtures without their file header.
  cp tests/core/data/dib/* "$out/corpus/"
  for f in tests/io/data/bmp/*.bmp; do tail -c +15 "$f" >"$out/corpus/$(basename "$f" .bmp).dib"; done
fi

if [ "$format" = plot ]; then
  cp tests/chartedit/data/*.plot "$out/corpus/"
fi

# The chart libraries need Qt's moc: CMake builds them with clang and the
# sanitizers, and the target links their archives (the rest comes from the
# objects below). CMake builds the libraries below them first, whose
# kernels clang compiles only with their instruction sets on the whole
# command line: this fuzzer runs where they run.
target_flags="" target_libs="" fuzz_args=""
if [ "$format" = plot ]; then
  # Qt's font cache is still held at exit: no leak check.
  fuzz_args="-detect_leaks=0"
  export ASAN_OPTIONS=detect_leaks=0
  isa="-mavx2 -mavx512f -mavx512bw -mavx512vl -mavx512dq -mavx512vbmi"
  grep -qw avx512vbmi /proc/cpuinfo || { echo "the plot fuzzer needs a processor with AVX-512 VBMI" >&2; exit 2; }
  qt="Qt6Widgets Qt6Gui Qt6Core Qt6PrintSupport"
  charts=build/fuzz/plot/cmake
  CC=clang CXX=clang++ cmake -S . -B "$charts" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined $isa" \
    -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=OFF -DSELTRIX_UNITY_LIBS=16 >/dev/null
  archives="$charts/src/chartedit/libchartedit.a $charts/src/chart/libchart.a $charts/src/qtglue/libqtglue.a"
  ninja -C "$charts" -j"${FUZZ_JOBS:-4}" ${archives//$charts\//} >/dev/null
  target_flags="$(pkg-config --cflags $qt) -fPIC"
  for lib in chart chartedit qtglue; do target_flags="$target_flags -I$charts/src/$lib/${lib}_autogen/include"; done
  target_libs="-Wl,--start-group $archives -Wl,--end-group $(pkg-config --libs $qt)"
fi

bin=$out/fuzz_$format
# One object per source, built in parallel and again only when it or a header
# it includes changed (make with -MMD dependency files); the objects are
# shared by all formats, only the target itself is compiled per format.
objs=build/fuzz/obj
mkdir -p "$objs"
flags="-std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -Isrc $(pkg-config --cflags libpng libjpeg libcurl)"
libs="-lpthread $(pkg-config --libs libpng libjpeg libcurl)"
# OpenJPEG for the JPEG-2000 adapter.
flags="$flags $(pkg-config --cflags libopenjp2)"
libs="$libs $(pkg-config --libs libopenjp2)"
# SANE for the scanner layer, which is linked in with the rest of io.
flags="$flags $(pkg-config --cflags sane-backends)"
libs="$libs $(pkg-config --libs sane-backends)"
srcs=$(find src/io src/core src/platform -name '*.cpp' | sort)
# The kernels built once per instruction set are written by the CMake
# configuration (cmake/SeltrixLib.cmake); each takes its level's options here,
# where the compiler does not follow the GCC target pragmas inside them.
cmake -S . -B build/fuzz/cmake -G Ninja -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=OFF >/dev/null
isa_srcs=$(find build/fuzz/cmake/src/io build/fuzz/cmake/src/core build/fuzz/cmake/src/platform -path '*/isa/*.cpp' \
  2>/dev/null | sort)
isa_flags() {
  case "$1" in
    *_avx2.cpp) echo "-mavx2" ;;
    *_avx512.cpp) echo "-mavx2 -mavx512f -mavx512bw -mavx512vl -mavx512dq" ;;
    *_avx512vbmi.cpp) echo "-mavx2 -mavx512f -mavx512bw -mavx512vl -mavx512dq -mavx512vbmi" ;;
  esac
}
TAB=$(printf '\t')
{
  echo "FLAGS := $flags"
  # Object names from the source paths: codec folders may repeat a file name.
  obj() { local p=${1#build/fuzz/cmake/}; p=${p#src/}; echo "$objs/${p//\//_}"; }
  echo "OBJS := $(for f in $srcs $isa_srcs; do printf '%s ' "$(obj "${f%.cpp}").o"; done)"
  echo "all: $bin"
  for f in $srcs $isa_srcs; do
    o="$(obj "${f%.cpp}").o"
    echo "$o: $f"
    echo "${TAB}clang++ \$(FLAGS) $(isa_flags "$f") -Wno-unknown-pragmas -MMD -MP -c $f -o $o"
  done
  echo "$out/fuzz_reader.o: $target"
  echo "${TAB}clang++ \$(FLAGS) $target_flags -DSX_FUZZ_FORMAT=$id -MMD -MP -c \$< -o \$@"
  echo "$bin: \$(OBJS) $out/fuzz_reader.o"
  echo "${TAB}clang++ -fsanitize=fuzzer,address,undefined \$^ -o \$@ $target_libs $libs"
  echo "-include \$(OBJS:.o=.d) $out/fuzz_reader.d"
} >build/fuzz/Makefile.$format
make -s -j"${FUZZ_JOBS:-4}" -f build/fuzz/Makefile.$format
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$bin" "$out/corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$out/findings/" -print_final_stats=1 $fuzz_args
