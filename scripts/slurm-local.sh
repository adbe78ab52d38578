#!/usr/bin/env bash
# A one-node Slurm cluster on this machine, for trying batch scripts: munge
# and the two Slurm daemons from Debian's packages, configured in a folder of
# its own, listening on loopback only, stopped afterwards.
#
#   scripts/slurm-local.sh run [--cpus N] -- COMMAND...
#       starts the cluster, runs COMMAND with SLURM_CONF set (so sbatch,
#       squeue and srun talk to it), stops the cluster, exits with COMMAND's
#       status.
#   scripts/slurm-local.sh start DIR [--cpus N]   then   scripts/slurm-local.sh stop DIR
#       the same in two steps; `export SLURM_CONF=DIR/slurm.conf` in between.
#
# Every process of the cluster and of its jobs descends from a keeper process
# (a child subreaper: the daemons' forks come back to it, not to init), so
# that stop ends them all whatever state the daemons are in, then removes
# what start made in DIR. Job ids go on from run to run (a block of 10,000 a
# run, counted in SLURM_LOCAL_JOB_IDS, by default
# ~/.local/state/seltrix/slurm-local-job-ids), so that outputs named by the
# job id do not overwrite those of an earlier run.
#
# Needs slurm-wlm and munge (scripts/install-deps.sh installs them). The daemons
# run as the calling user; the system's own Slurm, if any, is left alone.
set -euo pipefail

die() { echo "slurm-local: $*" >&2; exit 1; }

for tool in munged slurmctld slurmd scontrol sinfo; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || die "$tool not found (apt-get install slurm-wlm munge)"
done
export PATH="$PATH:/usr/sbin"

# A daemon that fails to start leaves none of the others running.
fail() {
  stop "$1"
  die "$2"
}

# The keeper: a child subreaper that runs COMMAND (which starts the daemons),
# exits with its status when it fails, and otherwise stays in the background,
# reaping, until a TERM: then it ends every process below it (TERM, a moment,
# then KILL until none is left) and itself.
KEEPER=$(cat <<'PY'
import ctypes, os, signal, sys, time

dir, command = sys.argv[1], sys.argv[2:]
ready_r, ready_w = os.pipe()
if os.fork():
    os.close(ready_w)
    status = os.read(ready_r, 16)
    sys.exit(int(status) if status else 1)
os.close(ready_r)
os.setsid()
if ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0) != 0:  # PR_SET_CHILD_SUBREAPER
    os.write(ready_w, b"70")
    sys.exit(70)


class Stop(Exception):
    pass


def stop(*_):
    raise Stop


def below():
    """The processes below this one: after a fork orphaned by its parent's
    exit, still below (a subreaper)."""
    children = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(ppid, []).append(int(pid))
    found, todo = [], [os.getpid()]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def reap():
    while True:
        try:
            if os.waitpid(-1, os.WNOHANG)[0] == 0:
                return
        except ChildProcessError:
            return


def end_all():
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    for sig, grace in ((signal.SIGTERM, 2.0), (signal.SIGKILL, 60.0)):
        end = time.monotonic() + grace
        while True:
            reap()
            left = below()
            if not left or time.monotonic() > end:
                break
            for pid in left:
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            time.sleep(0.05)
        if not left:
            break


signal.signal(signal.SIGTERM, stop)
signal.signal(signal.SIGINT, signal.SIG_IGN)
try:
    with open(os.path.join(dir, "keeper.pid"), "w") as f:
        f.write(f"{os.getpid()}\n")
    starter = os.fork()
    if starter == 0:
        os.close(ready_w)
        os.execvp(command[0], command)
    status = 1
    while True:
        pid, st = os.waitpid(starter, 0)
        if pid == starter:
            status = os.waitstatus_to_exitcode(st)
            break
    if status != 0:
        end_all()
        os.write(ready_w, str(status if status > 0 else 1).encode())
        sys.exit(status)
    os.write(ready_w, b"0")
    os.close(ready_w)
    devnull = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(devnull, fd)
    while True:
        try:
            os.wait()
        except ChildProcessError:
            signal.pause()
except Stop:
    end_all()
PY
)

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The first job id of a run: a block of 10,000 ids taken from a counter
# shared by every run of this user, so that ids do not repeat; a random
# block where the counter cannot be kept.
first_job_id() {
  local file=${SLURM_LOCAL_JOB_IDS:-${XDG_STATE_HOME:-$HOME/.local/state}/seltrix/slurm-local-job-ids}
  python3 - "$file" <<'PY'
import fcntl, os, random, sys
BLOCK, LAST = 10000, 67043328  # Slurm's MaxJobId
path = sys.argv[1]
try:
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "a+") as f:
        fcntl.flock(f, fcntl.LOCK_EX)
        f.seek(0)
        text = f.read().strip()
        first = int(text) if text.isdigit() and 0 < int(text) <= LAST - BLOCK else 1
        f.seek(0)
        f.truncate()
        f.write(f"{first + BLOCK}\n")
        f.flush()
        os.fsync(f.fileno())
except OSError as e:
    first = 1 + BLOCK * random.randrange((LAST - BLOCK) // BLOCK)
    print(f"slurm-local: {path}: {e.strerror}; job ids from {first}", file=sys.stderr)
print(first)
PY
}

start() {
  local dir=$1 cpus=$2
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  chmod 700 "$dir"
  mkdir -p "$dir/state" "$dir/spool" "$dir/munge"
  chmod 700 "$dir/munge"
  # munge refuses a key that others can read.
  dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 status=none
  chmod 400 "$dir/munge/munge.key"

  local user ctld_port slurmd_port first_id
  user=$(id -un)
  ctld_port=$(free_port)
  slurmd_port=$(free_port)
  first_id=$(first_job_id)
  cat >"$dir/slurm.conf" <<CONF
ClusterName=seltrixlocal
SlurmctldHost=$(hostname -s)(127.0.0.1)
MailProg=/bin/true
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
# Bind to the addresses named here (loopback), not to every interface.
CommunicationParameters=NoInAddrAny,NoCtldInAddrAny
AuthType=auth/munge
AuthInfo=socket=$dir/munge/munge.socket
CredType=cred/munge
SlurmUser=$user
SlurmdUser=$user
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
FirstJobId=$first_id
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
ReturnToService=2
SlurmdTimeout=30
InactiveLimit=0
KillWait=5
NodeName=seltrix0 NodeHostname=localhost NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=local Nodes=seltrix0 Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF="$dir/slurm.conf"
  printf '%s\n' "$KEEPER" >"$dir/keeper.py"
  python3 "$dir/keeper.py" "$dir" bash "$0" _daemons "$dir" || fail "$dir" "the cluster did not start; see the lines above"
  local i
  for i in $(seq 60); do
    if timeout 5 sinfo -h -N -o '%T' 2>/dev/null | grep -qx idle; then
      return 0
    fi
    sleep 0.5
  done
  echo "slurm-local: the node is not idle after 30 s:" >&2
  sinfo -N >&2 || true
  tail -5 "$dir/slurmctld.log" "$dir/slurmd.log" >&2 || true
  stop "$dir"
  exit 1
}

# Run by the keeper: the daemons, each of which forks into the background. A
# failure shows the end of the daemon's log, which stop then removes.
daemons() {
  local dir=$1
  export SLURM_CONF="$dir/slurm.conf"
  munged --force --key-file="$dir/munge/munge.key" --socket="$dir/munge/munge.socket" \
    --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" \
    --seed-file="$dir/munge/munged.seed" || { tail -5 "$dir/munge/munged.log" >&2; die "munged did not start"; }
  slurmctld -f "$SLURM_CONF" -i || { tail -5 "$dir/slurmctld.log" >&2; die "slurmctld did not start"; }
  slurmd -f "$SLURM_CONF" -N seltrix0 || { tail -5 "$dir/slurmd.log" >&2; die "slurmd did not start"; }
}

stop_pid() {
  local file=$1 pid i
  [ -s "$file" ] || return 0
  pid=$(cat "$file")
  kill "$pid" 2>/dev/null || return 0
  for i in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.2
  done
  kill -9 "$pid" 2>/dev/null || true
}

alive() {
  [ -s "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null
}

stop() {
  local dir=$1 i
  [ -d "$dir" ] || return 0
  if alive "$dir/keeper.pid"; then
    # The keeper ends the daemons and every process of their jobs, the
    # daemons alive or not; KILL only if it does not end.
    kill -TERM "$(cat "$dir/keeper.pid")" 2>/dev/null || true
    for i in $(seq 600); do
      alive "$dir/keeper.pid" || break
      sleep 0.1
    done
    alive "$dir/keeper.pid" && kill -KILL "$(cat "$dir/keeper.pid")" 2>/dev/null || true
  else
    # No keeper (start failed before it, or it was killed): what the pid files name.
    stop_pid "$dir/slurmd.pid"
    stop_pid "$dir/slurmctld.pid"
    stop_pid "$dir/munge/munged.pid"
  fi
  rm -rf "$dir/state" "$dir/spool" "$dir/munge" "$dir/slurm.conf" "$dir/keeper.py" "$dir/keeper.pid" "$dir/slurmctld.pid" \
    "$dir/slurmd.pid" "$dir/slurmctld.log" "$dir/slurmd.log"
  rmdir "$dir" 2>/dev/null || true
}

cpus=$(nproc)
cmd=${1:-}
shift || true
case "$cmd" in
  start)
    [ $# -ge 1 ] || die "usage: slurm-local.sh start DIR [--cpus N]"
    dir=$1; shift
    [ "${1:-}" = --cpus ] && { cpus=$2; shift 2; }
    start "$dir" "$cpus"
    echo "export SLURM_CONF=$(cd "$dir" && pwd)/slurm.conf"
    ;;
  stop)
    [ $# -ge 1 ] || die "usage: slurm-local.sh stop DIR"
    stop "$1"
    ;;
  _daemons)
    daemons "$1"
    ;;
  run)
    [ "${1:-}" = --cpus ] && { cpus=$2; shift 2; }
    [ "${1:-}" = -- ] && shift
    [ $# -ge 1 ] || die "usage: slurm-local.sh run [--cpus N] -- COMMAND..."
    dir=$(mktemp -d "${TMPDIR:-/tmp}/seltrix-slurm.XXXXXX")
    trap 'stop "$dir"; rm -rf "$dir"' EXIT
    trap 'exit 130' INT TERM
    start "$dir" "$cpus"
    export SLURM_CONF="$dir/slurm.conf"
    # COMMAND in a process group of its own, in the background, so that a
    # TERM or Ctrl+C here reaches it and what it started (sbatch --wait) at
    # once, and the cluster stops behind them.
    set +e
    setsid "$@" &
    child=$!
    trap 'kill -TERM -- "-$child" 2>/dev/null; wait "$child"; exit 130' INT TERM
    wait "$child"
    status=$?
    set -e
    exit $status
    ;;
  *)
    die "usage: slurm-local.sh run [--cpus N] -- COMMAND... | start DIR [--cpus N] | stop DIR"
    ;;
esac
