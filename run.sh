#!/usr/bin/env bash
# Installs what is missing, builds the workbench and the Python package
# (Release) and starts the workbench.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# Library files are compiled in batches of 16 as one, as ./test.sh does.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=OFF \
  -DSELTRIX_UNITY_LIBS=16 >/dev/null
cmake --build build/release --target seltrix seltrix-python
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display; start it under a virtual one with: xvfb-run -a ./run.sh" >&2
  exit 1
fi
exec ./build/release/src/app/seltrix "$@"
