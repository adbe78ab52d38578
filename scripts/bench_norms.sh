#!/usr/bin/env bash
# VMF3x3, VMF masks 1 to 3 and DPA1st4Steps for every norm, through the
# driver of a Release (-O3) and a RelWithDebInfo (-O2) build, one core and
# all cores, with OpenCV's medianBlur 3, 5 and 7 beside the medians
# (bench/noise/bench_opencv_norms.cpp). Best of 3 rounds; --quick runs one
# round on small images. Take its figures on a quiet machine.
#   scripts/bench_norms.sh [--quick] [--rounds R] [--size N] [--dpa-size N]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -e /usr/include/opencv4/opencv2/imgproc.hpp ]; then
  sudo=; [ "$(id -u)" = 0 ] || sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends libopencv-dev
fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=ON >/dev/null
cmake --build build/release --target bench_opencv_norms seltrix-filter >/dev/null
cmake -S . -B build/relwithdebinfo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=OFF >/dev/null
cmake --build build/relwithdebinfo --target seltrix-filter >/dev/null
exec build/release/bench/bench_opencv_norms --driver build/release/tools/seltrix-filter \
  --driver-o2 build/relwithdebinfo/tools/seltrix-filter "$@"
