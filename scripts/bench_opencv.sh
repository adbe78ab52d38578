#!/usr/bin/env bash
# Our vector median, mean and diffusion filters beside OpenCV's medianBlur,
# blur and ximgproc's anisotropicDiffusion on a 2048 x 2048 colour image
# (bench/noise/bench_opencv.cpp, Release build): kernels, members and the
# seltrix-filter driver's run time, one core and all cores, with the ratios.
# OpenCV (Debian's libopencv-dev, with the contrib modules) is installed here
# when missing: only this benchmark uses it, so CI and install-deps.sh do not.
#   scripts/bench_opencv.sh [--driver-before PATH] [--size N] [--rounds R] [--driver-runs D]
# --driver-before times an older seltrix-filter in the same run, in turns
# with this tree's.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -e /usr/include/opencv4/opencv2/ximgproc.hpp ]; then
  sudo=; [ "$(id -u)" = 0 ] || sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends libopencv-dev
fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=ON >/dev/null
cmake --build build/release --target bench_opencv seltrix-filter >/dev/null
exec build/release/bench/bench_opencv --driver build/release/tools/seltrix-filter "$@"
