#!/usr/bin/env bash
# The Python package beside the driver and beside other readers.
#
# VMF3x3 on a 2048 x 2048 picture: the time of the call
# sx.filters.VMF3x3(img) (array in, new array out) against the time the driver
# prints for the same member (the processor's whole run, the file read and
# write left out). Each side is a fresh process doing one run, started
# alternately, so the load of a shared machine and the first-run costs fall on
# both alike. Goal: at most 1.05 times the driver's.
#
# sx.imread of a 4096 x 4096 PNG against Pillow's read into a numpy array and
# ImageMagick's decode to a PPM: whole processes, started alternately (the
# interpreter's start and imports count on the Python sides).
#
# Prints medians and ratios ours / theirs. BENCH_RUNS sets the runs (11).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${BENCH_RUNS:-11}
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELTRIX_TESTS=OFF >/dev/null
cmake --build build/release --target seltrix-filter seltrix-python >/dev/null
driver=$PWD/build/release/tools/seltrix-filter
py=/usr/bin/python3
export PYTHONPATH=$PWD/build/release/python
im=/usr/bin/convert
[ -x "$im" ] || im=$(command -v convert)
tmp=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$im" -size 2048x2048 -seed 5 plasma:red-blue -attenuate 0.5 +noise Impulse -depth 8 "$tmp/vmf.png"
"$im" -size 4096x4096 -seed 3 plasma:red-blue -attenuate 0.3 +noise Gaussian -depth 8 "$tmp/src.ppm"
"$im" "$tmp/src.ppm" -quality 75 "$tmp/src.png"
load0=$(cut -d' ' -f1-3 /proc/loadavg)

echo "VMF3x3 on 2048 x 2048, median of $runs processes (ms):"
"$py" - "$runs" "$driver" "$tmp" <<'PY'
import re, statistics, subprocess, sys
runs, driver, tmp = int(sys.argv[1]), sys.argv[2], sys.argv[3]
# The first call of a fresh process, as the driver's one run; then four more
# calls of the same process, as a session calls filters.
python_run = f"""
import time, seltrix as sx
img = sx.imread({tmp + '/vmf.png'!r})
for _ in range(5):
    t0 = time.perf_counter()
    out = sx.filters.VMF3x3(img)
    print((time.perf_counter() - t0) * 1000)
sx.imwrite({tmp + '/py.bmp'!r}, out)
"""
first, later, theirs = [], [], []
for _ in range(runs):
    p = subprocess.run([driver, "VMF3x3", f"{tmp}/vmf.png", f"{tmp}/driver.bmp"], capture_output=True, text=True,
                       check=True)
    theirs.append(float(re.search(r"VMF3x3: ([0-9.]+) ms", p.stdout).group(1)))
    p = subprocess.run([sys.executable, "-c", python_run], capture_output=True, text=True, check=True)
    times = [float(t) for t in p.stdout.split()]
    first.append(times[0])
    later.append(statistics.median(times[1:]))
if open(f"{tmp}/py.bmp", "rb").read() != open(f"{tmp}/driver.bmp", "rb").read():
    sys.exit("VMF3x3: the package's result differs from the driver's")
d = statistics.median(theirs)
print(f"  the driver's kernel time (its one run)        {d:7.1f}   (best {min(theirs):.1f})")
for name, v in (("sx.filters.VMF3x3, first call of a process", first),
                ("sx.filters.VMF3x3, calls 2-5 of a process", later)):
    m = statistics.median(v)
    print(f"  {name:44} {m:7.1f}   (best {min(v):.1f})   ratio {m / d:.2f} (best {min(v) / min(theirs):.2f})")
PY

source scripts/benchtime.sh
results=()
t=$tmp
compare ReadPNG Pillow "$py -c 'import numpy,PIL.Image as I; numpy.asarray(I.open(\"$t/src.png\").convert(\"RGB\"))'" \
  "$py -c 'import seltrix; seltrix.imread(\"$t/src.png\")'"
compare ReadPNG ImageMagick "$im $t/src.png $t/c.ppm" "$py -c 'import seltrix; seltrix.imread(\"$t/src.png\")'"
compare Import Pillow "$py -c 'import numpy,PIL.Image'" "$py -c 'import seltrix'"
load1=$(cut -d' ' -f1-3 /proc/loadavg)
echo
echo "whole processes, median of $runs runs each; load average before: $load0, after: $load1 ($(nproc) cores)"
echo "(wall: elapsed seconds; cpu: user + system seconds of the process; ratio = ours / theirs)"
printf "%-14s %-11s %9s %9s %9s %9s %7s %7s\n" case against "wall ours" theirs "cpu ours" theirs "wall" "cpu"
printf '%s\n' "${results[@]}"
