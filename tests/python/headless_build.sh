#!/usr/bin/env bash
# A headless node's build: configured with SELTRIX_GUI=OFF while Qt cannot be
# found, it builds the driver and the Python module, and the module installed
# by cmake --install gives the driver's version (the project's, and the
# commit of a checkout), from its metadata too, and its sample photographs;
# the study of the members runs from it.
#   headless_build.sh SOURCE BUILD VERSION PYTHON CMAKE_ARGS...
# BUILD lies beside the calling build, at the same depth, so that the
# compiler cache serves the libraries' objects it already holds.
set -euo pipefail
source=$1 build=$2 version=$3 python=$4
shift 4
# A sanitizer runtime preloaded for the interpreter is not for the compilers.
preload=${LD_PRELOAD:-}
unset LD_PRELOAD
rm -rf "$build"
trap 'rm -rf "$build"' EXIT
cmake -S "$source" -B "$build" -G Ninja -DSELTRIX_GUI=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON \
  -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=OFF -DCMAKE_INSTALL_PREFIX="$build/prefix" "$@" >"$build.log" 2>&1 || {
  cat "$build.log"; echo "headless configure failed" >&2; exit 1; }
if grep -qi 'qt6\|libQt' "$build/build.ninja"; then
  echo "the headless build still names Qt" >&2; exit 1
fi
cmake --build "$build" --target seltrix-filter seltrix-python >"$build.log" 2>&1 || {
  tail -40 "$build.log"; echo "headless build failed" >&2; exit 1; }
rm -f "$build.log"
if ldd "$build/tools/seltrix-filter" | grep -qi 'libQt'; then
  echo "the headless driver links Qt" >&2; exit 1
fi
"$build/tools/seltrix-filter" --help >/dev/null
built=$("$build/tools/seltrix-filter" --version)
built=${built#seltrix-filter }
case $built in "$version" | "$version+g"*) ;; *) echo "the driver's version $built is not of $version" >&2; exit 1;; esac
cmake --install "$build" --component python >/dev/null
site=$(dirname "$(find "$build/prefix" -name __init__.py -path '*/seltrix/*' | head -1)")
# The module's version is the driver's; the metadata spells it as Python's
# packaging does.
LD_PRELOAD=$preload PYTHONPATH=$(dirname "$site") "$python" -c "
import importlib.metadata, sys
import seltrix
got = (seltrix.__version__, importlib.metadata.version('seltrix'))
assert got == ('$built', '$built'.replace('+dirty', '.dirty')), got
assert seltrix.__file__.startswith('$build/prefix'), seltrix.__file__
# The sample photographs are installed with it.
for name in seltrix.data.names():
    assert seltrix.data.load(name).ndim == 3 and seltrix.data.path(name).startswith('$build/prefix'), name
"
# The study of the members runs from the installed package on its sample
# photographs, with no display: two cheap members under one noise setting.
work=$build/compare
mkdir -p "$work"
(cd "$work" && env -u DISPLAY LD_PRELOAD="$preload" PYTHONPATH="$(dirname "$site")" "$python" -m seltrix.compare \
  --members VMF3x3L1,AMF --noise impulsive 0.05 0.05 color --no-store --quiet >compare.txt 2>&1) || {
  cat "$work/compare.txt"; echo "the installed study failed" >&2; exit 1; }
LD_PRELOAD=$preload "$python" -c "
import pandas as pd
rows = pd.read_csv('$work/compare.csv')
# Five photographs, three pass counts, AMF's two windows and VMF3x3L1's defaults.
assert len(rows) == 45 and rows.error.isna().all() and (rows.ms_per_mpx > 0).all(), rows
assert set(rows.image) == {'astronaut', 'cat', 'coffee', 'rocket', 'hubble_deep_field'}, set(rows.image)
"
[ -s "$work/compare_levels.png" ] && [ -s "$work/compare_cost.png" ] || {
  cat "$work/compare.txt"; echo "the installed study drew no charts" >&2; exit 1; }
echo "headless build: driver and module built without Qt, version $built; the study runs from the install"
