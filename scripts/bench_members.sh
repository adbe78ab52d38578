#!/usr/bin/env bash
# Every filter member at its defaults, through the driver, on the package's
# sample photograph (python/seltrix/data/astronaut.png, 512 x 512) with 5 %
# impulsive noise, and with --large also on the same photograph resampled
# to 2048 x 2048 (bicubic) before the noise: one thread and all threads, a
# Release build at -O3 (build/release) and one at -O2 (build/release-o2).
# Each (build, thread count) is one `seltrix-filter --batch` process that
# runs every member once to warm up and then --rounds times; the table gives
# the best of those rounds in milliseconds per megapixel of the driver's
# kernel time (file reading and writing left out), sorted by the one-thread
# -O3 time, as Markdown (--rst: a table for the docs' speed section,
# docs/developers.rst). Members whose
# parameters have no default (the rectangle members) are left out; a member
# that fails is listed under the table. Take its figures on a quiet machine.
#   scripts/bench_members.sh [--large] [--rounds R] [--only REGEX] [--rst] [--out FILE]
# BENCH_PHOTO=FILE takes another photograph; BENCH_JOBS the build jobs (3).
set -euo pipefail
cd "$(dirname "$0")/.."
large=0 rounds=3 only= out= format=md
while [ $# -gt 0 ]; do
  case $1 in
    --large) large=1 ;;
    --rounds) rounds=$2; shift ;;
    --only) only=$2; shift ;;
    --out) out=$2; shift ;;
    --rst) format=rst ;;
    *) echo "usage: $0 [--large] [--rounds R] [--only REGEX] [--rst] [--out FILE]" >&2; exit 2 ;;
  esac
  shift
done
photo=${BENCH_PHOTO:-python/seltrix/data/astronaut.png}
if [ ! -f "$photo" ]; then
  echo "$0: no sample photograph $photo (BENCH_PHOTO=FILE names another)" >&2
  exit 1
fi
jobs=${BENCH_JOBS:-3}
tmp=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A build's output only when it fails.
quiet() { "$@" > "$tmp/log" 2>&1 || { cat "$tmp/log" >&2; echo "$0: failed: $*" >&2; exit 1; }; }
quiet cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
quiet cmake --build build/release -j "$jobs" --target seltrix-filter
quiet cmake -S . -B build/release-o2 -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DSELTRIX_TESTS=OFF -DSELTRIX_BENCH=OFF
quiet cmake --build build/release-o2 -j "$jobs" --target seltrix-filter
o3=$PWD/build/release/tools/seltrix-filter
o2=$PWD/build/release-o2/tools/seltrix-filter

"$o3" --noise impulsive "$photo" "$tmp/512.png" 1 0.025 0.025 >/dev/null
sizes=512
if [ "$large" = 1 ]; then
  "$o3" Resample "$photo" "$tmp/big.png" 2048 2048 11 >/dev/null
  "$o3" --noise impulsive "$tmp/big.png" "$tmp/2048.png" 1 0.025 0.025 >/dev/null
  sizes="512 2048"
fi
load0=$(cut -d' ' -f1-3 /proc/loadavg)
started=$(date '+%Y-%m-%d %H:%M')

# The filter members (their usage has --to-file) whose every parameter has a default.
"$o3" --help 2>&1 | /usr/bin/python3 -c '
import re, sys
members, name, ok = [], None, False
for line in sys.stdin:
    m = re.match(r"  (\S+)\s+IN OUT .*\[--to-file NAME\]", line)
    if m:
        if name and ok: members.append(name)
        name, ok = m.group(1), True
    elif re.match(r"  \S", line):
        if name and ok: members.append(name)
        name = None
    elif name and "required" in line:
        ok = False
if name and ok: members.append(name)
print("\n".join(members))' > "$tmp/members"
if [ -n "$only" ]; then grep -E "$only" "$tmp/members" > "$tmp/m2" || true; mv "$tmp/m2" "$tmp/members"; fi
echo "$(wc -l < "$tmp/members") members, $rounds rounds after a warm-up, sizes $sizes; load $load0" >&2

# One batch process per (size, build, threads): every member once, then
# every member again for each round.
for size in $sizes; do
  for build in o3 o2; do
    for threads in 1 all; do
      opt=(); [ "$threads" = 1 ] && opt=(--threads 1)
      : > "$tmp/batch"
      for round in $(seq 0 "$rounds"); do
        while read -r m; do
          printf '%s\t%s\t%s' "$m" "$tmp/$size.png" "$tmp/out.bmp" >> "$tmp/batch"
          [ ${#opt[@]} -gt 0 ] && printf '\t%s' "${opt[@]}" >> "$tmp/batch"
          printf '\n' >> "$tmp/batch"
        done < "$tmp/members"
      done
      driver=$o3; [ "$build" = o2 ] && driver=$o2
      echo "  $size x $size, -${build^^}, $threads thread(s)..." >&2
      "$driver" --batch "$tmp/batch" > "$tmp/result-$size-$build-$threads" || true
    done
  done
done
load1=$(cut -d' ' -f1-3 /proc/loadavg)

/usr/bin/python3 - "$tmp" "$rounds" "$sizes" "$started" "$load0" "$load1" "$(nproc)" "$format" <<'PY' | tee ${out:+"$out"}
import json, re, sys
tmp, rounds, sizes, started, load0, load1, cores, form = sys.argv[1:]
rounds = int(rounds)
members = open(f"{tmp}/members").read().split()
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
failed = {}

def best(size, build, threads):
    """Member -> best kernel ms of the rounds after the warm-up."""
    times = {}
    for row in map(json.loads, open(f"{tmp}/result-{size}-{build}-{threads}")):
        i = row["line"] - 1
        m = members[i % len(members)]
        if row["status"] != 0:
            failed.setdefault(m, (row["stderr"] or row["stdout"]).strip().splitlines()[-1:])
            continue
        t = re.search(r": ([0-9.]+) ms", row["stdout"])
        if t and i >= len(members):
            times[m] = min(times.get(m, float("inf")), float(t.group(1)))
    return times

def fmt(v):
    return "-" if v is None else f"{v:,.0f}" if v >= 100 else f"{v:.1f}" if v >= 1 else f"{v:.2f}"

head = ["member", "-O3 1 thread", "-O3 all", "speed-up", "-O2 1 thread", "-O2 all", "-O2 / -O3"]
for size in sizes.split():
    mpx = int(size) ** 2 / 1e6
    r = {(b, t): best(size, b, t) for b in ("o3", "o2") for t in ("1", "all")}
    rows = [m for m in members if m in r["o3", "1"]]
    rows.sort(key=lambda m: -r["o3", "1"][m])
    title = (f"{size} x {size}, ms per megapixel (best of {rounds} after a warm-up); {started}, load {load0} -> "
             f"{load1}, {cores} cores ({cpu})")
    table = []
    for m in rows:
        one, all_ = r["o3", "1"].get(m), r["o3", "all"].get(m)
        one2, all2 = r["o2", "1"].get(m), r["o2", "all"].get(m)
        per = lambda v: None if v is None else v / mpx
        table.append([m, fmt(per(one)), fmt(per(all_)), f"{one / all_:.1f}" if one and all_ else "-",
                      fmt(per(one2)), fmt(per(all2)), f"{one2 / one:.2f}" if one and one2 else "-"])
    if form == "rst":
        print(f"\n.. csv-table:: {title}\n   :header: {', '.join(chr(34) + h + chr(34) for h in head)}\n")
        for row in table:
            print("   " + ", ".join(f'"{v}"' for v in row))
    else:
        print(f"\n{title}\n")
        print("| " + " | ".join(head) + " |")
        print("|---|" + "---:|" * (len(head) - 1))
        for row in table:
            print("| " + " | ".join(row) + " |")
if failed:
    print("\nFailed at their defaults: " + "; ".join(f"{m} ({' '.join(e)})" for m, e in sorted(failed.items())))
PY
