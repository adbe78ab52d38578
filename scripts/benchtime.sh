# Sourced by the benchmark scripts that time outside tools.
secs() { # best of three wall-clock seconds of a command
  local best=999
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
    best=$(echo "$t1 - $t0" | bc -l | awk -v b="$best" '{print ($1 < b) ? $1 : b}')
  done
  echo "$best"
}

# Whole processes timed alike (needs `runs` and a `results` array):
# compare NAME AGAINST 'THEIR COMMAND' 'OUR COMMAND': runs both alternately
# and notes the median wall-clock and CPU (user + system) seconds of each.
compare() {
  results+=("$(python3 - "$runs" "$@" <<'PY'
import os, shlex, statistics, subprocess, sys, time
runs, name, tool, theirs, mine = int(sys.argv[1]), *sys.argv[2:]
def run(cmd):
    t0 = time.monotonic()
    # No shell in between: its start-up would count on both sides and flatten the ratio.
    p = subprocess.Popen(shlex.split(cmd), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, ru = os.wait4(p.pid, 0)
    if status != 0:
        sys.exit("failed: " + cmd)
    return time.monotonic() - t0, ru.ru_utime + ru.ru_stime
a, b = [], []
for _ in range(runs):
    a.append(run(theirs))
    b.append(run(mine))
med = lambda v, i: statistics.median(x[i] for x in v)
print("%-14s %-8s %9.3f %9.3f %9.3f %9.3f %7.2f %7.2f" % (name, tool, med(b, 0), med(a, 0), med(b, 1), med(a, 1),
      med(b, 0) / med(a, 0), med(b, 1) / med(a, 1)))
PY
)")
}
