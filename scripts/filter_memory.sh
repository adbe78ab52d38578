#!/usr/bin/env bash
# Peak memory (maximum resident set, from /usr/bin/time -f %M) and filter time
# of the filters whose scratch tables grow with the window: the crossing level
# median mean filter and the fuzzy vector median, 8 threads, at a mask size far
# beyond a tiny image and at a large mask on a small one. The release build of
# tools/seltrix-filter is used; SELTRIX_FILTER=path measures another build.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${SELTRIX_FILTER:-}
if [[ -z $tool ]]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release --target seltrix-filter >/dev/null
  tool=build/release/tools/seltrix-filter
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Random colours, the same on every run.
ppm() { # width height file
  python3 - "$1" "$2" "$3" <<'EOF'
import random, sys
w, h, name = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
rnd = random.Random(7)
with open(name, "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (w, h))
    f.write(bytes(rnd.randrange(256) for _ in range(w * h * 3)))
EOF
}
ppm 3 2 "$tmp/3x2.ppm"
ppm 64 64 "$tmp/64x64.ppm"

printf '%-18s %-6s %5s %10s %10s\n' filter image mask "peak MB" "filter s"
run() { # label image mask command args...
  local label=$1 image=$2 mask=$3
  shift 3
  local out
  if ! out=$(/usr/bin/time -f 'peak %M' "$tool" "$@" 2>&1); then
    printf '%-18s %-6s %5s %10s %10s\n' "$label" "$image" "$mask" failed "-"
    printf '%s\n' "$out" | grep -v '^peak' | sed 's/^/    /' >&2
    return
  fi
  local kb ms
  kb=$(printf '%s\n' "$out" | sed -n 's/^peak \([0-9]*\)$/\1/p')
  ms=$(printf '%s\n' "$out" | sed -n 's/^.*: \([0-9.]*\) ms$/\1/p')
  printf '%-18s %-6s %5s %10.1f %10.2f\n' "$label" "$image" "$mask" "$(echo "$kb / 1024" | bc -l)" \
    "$(echo "$ms / 1000" | bc -l)"
}
for case in "3x2 60" "64x64 20"; do
  read -r image mask <<<"$case"
  run CLMMF "$image" "$mask" CLMMF "$tmp/$image.ppm" "$tmp/out.ppm" --threads 8 1 1 1 2 0 "$mask"
  run FuzzyVectorMedian "$image" "$mask" FuzzyVectorMedian "$tmp/$image.ppm" "$tmp/out.ppm" --threads 8 1 "$mask" 2 0
done
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
