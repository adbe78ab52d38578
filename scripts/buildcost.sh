#!/usr/bin/env bash
# What a cold ./test.sh costs: clones the committed HEAD of this checkout into
# a temporary folder and runs its ./test.sh there with an empty compiler cache
# of its own, as on a fresh machine (packages are taken as installed), timed by
# /usr/bin/time. The cache is empty, not off: a test that builds the headless
# configuration beside the tree takes the objects the tree's build just made,
# as it does in CI.
# Prints the processor time (user + system) of build and tests together and of
# the test run alone, the wall time, the objects compiled and the slowest of
# them. Extra arguments go to ./test.sh (and so to ctest).
#   scripts/buildcost.sh            # KEEP=1 keeps the clone and its build
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
tmp=$(mktemp -d "${TMPDIR:-/tmp}/seltrix-buildcost.XXXXXX")
cleanup() { if [ -z "${KEEP:-}" ]; then rm -rf "$tmp"; else echo "kept: $tmp"; fi; }
trap cleanup EXIT

git clone -q --no-hardlinks "$src" "$tmp/seltrix"
cd "$tmp/seltrix"
echo "buildcost: $(git log -1 --format='%h %s' | cut -c1-72)"

# ctest is reached through a shim that times the test run on its own.
mkdir -p "$tmp/shim"
real_ctest=$(command -v ctest)
cat >"$tmp/shim/ctest" <<EOF
#!/usr/bin/env bash
exec /usr/bin/time -o "$tmp/ctest.time" -f '%U %S %e' "$real_ctest" "\$@"
EOF
chmod +x "$tmp/shim/ctest"

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
status=0
PATH="$tmp/shim:$PATH" CCACHE_DIR="$tmp/ccache" /usr/bin/time -o "$tmp/all.time" -f '%U %S %e' \
  ./test.sh "$@" >"$tmp/test.log" 2>&1 || status=$?
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

read -r user sys wall <"$tmp/all.time" || true
read -r tuser tsys twall <"$tmp/ctest.time" 2>/dev/null || { tuser=0; tsys=0; twall=0; }
objects=$(find build/asan -name '*.o' | wc -l)
headers=$(find build/asan -name '*.gch' | wc -l)
tests=$(grep -E 'tests passed, .* tests failed out of' "$tmp/test.log" | tail -1 || true)
# ctest runs a suite per entry; the test programs' own summaries count tests.
gtests=$(awk '/^\[  PASSED  \] [0-9]+ tests?\./ { p += $4 } /^\[  SKIPPED \] [0-9]+ tests?,/ { s += $4 }
  END { printf "%d passed, %d skipped", p, s }' build/asan/Testing/Temporary/LastTest.log 2>/dev/null || true)

awk -v u="$user" -v s="$sys" -v w="$wall" -v tu="$tuser" -v ts="$tsys" -v tw="$twall" -v n="$(nproc)" 'BEGIN {
  printf "processor time, build and tests: %.1f min (user %.1f, system %.1f)\n", (u + s) / 60, u / 60, s / 60
  printf "  of which the test run:          %.1f min (user %.1f, system %.1f), %.0f s wall\n", (tu + ts) / 60, tu / 60, ts / 60, tw
  printf "wall time on %d cores:             %.1f min\n", n, w / 60
}'
echo "objects compiled: $objects (and $headers precompiled headers)"
echo "ctest entries: ${tests:-see the log}"
echo "tests (gtest): ${gtests:-see the log}"
echo "load average before: $load_before, after: $load_after"
echo "slowest objects (s, from .ninja_log):"
awk 'NR > 1 && $4 ~ /\.(o|gch)$/ { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' build/asan/.ninja_log | sort -rn | head -5
if [ "$status" -ne 0 ]; then
  echo "buildcost: ./test.sh failed ($status); the end of its log:" >&2
  tail -30 "$tmp/test.log" >&2
  KEEP=1
  exit "$status"
fi
