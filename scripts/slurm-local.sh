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

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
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
  munged --force --key-file="$dir/munge/munge.key" --socket="$dir/munge/munge.socket" \
    --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" \
    --seed-file="$dir/munge/munged.seed" || fail "$dir" "munged did not start; see $dir/munge/munged.log"

  local user ctld_port slurmd_port
  user=$(id -un)
  ctld_port=$(free_port)
  slurmd_port=$(free_port)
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
  slurmctld -f "$SLURM_CONF" -i || fail "$dir" "slurmctld did not start; see $dir/slurmctld.log"
  slurmd -f "$SLURM_CONF" -N seltrix0 || fail "$dir" "slurmd did not start; see $dir/slurmd.log"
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

stop() {
  local dir=$1
  [ -d "$dir" ] || return 0
  # Jobs first, while the daemons can still end them.
  if [ -s "$dir/slurm.conf" ]; then
    SLURM_CONF="$dir/slurm.conf" scancel --full --quiet -u "$(id -un)" 2>/dev/null || true
  fi
  stop_pid "$dir/slurmd.pid"
  stop_pid "$dir/slurmctld.pid"
  stop_pid "$dir/munge/munged.pid"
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
