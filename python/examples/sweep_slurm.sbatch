#!/bin/bash
# sweep_study.py on a Slurm allocation: the Dask scheduler runs in this batch
# script (on the allocation's first node), one Dask worker of one thread per
# Slurm task on every node (srun), and the sweep's client here.
#
#     sbatch python/examples/sweep_slurm.sbatch /shared/photos/*.png
#
# Every worker imports the same Seltrix build as the client: SELTRIX names a
# checkout built once (./run.sh or cmake --build build/release --target
# seltrix-python; SELTRIX_BUILD names another build folder of it) on a file
# system every node sees, as are the images and
# the working folder (the scheduler's address file, the CSV and the plot go
# there, named by the job: sweep-JOB.csv, sweep-JOB.png).
#
# The rows are kept as they arrive in the working folder's
# sweep_study.sqlite (--store FILE among the arguments names another): a
# job that reaches its time limit, is cancelled or loses its node loses no
# finished task, and the same job submitted again (or requeued, --requeue)
# runs only the tasks that are missing and writes the whole table.
#SBATCH --job-name=seltrix-sweep
#SBATCH --nodes=2
#SBATCH --ntasks-per-node=8
#SBATCH --cpus-per-task=1
#SBATCH --time=01:00:00
#SBATCH --requeue
#SBATCH --output=seltrix-sweep-%j.log
#SBATCH --open-mode=append
set -euo pipefail
SELTRIX=${SELTRIX:-$HOME/seltrix}
export PYTHONPATH=${SELTRIX_BUILD:-$SELTRIX/build/release}/python
python=/usr/bin/python3 # Debian's, with python3-distributed: the same on every node
job=${SLURM_JOB_ID:-local}
scheduler_file=$PWD/dask-scheduler-$job.json
rm -f "$scheduler_file"

workers=""
# A free port, found by the others in the scheduler file: another job on the
# same node has its own scheduler. The web pages on a free port too.
"$python" -m dask scheduler --port 0 --scheduler-file "$scheduler_file" --no-dashboard --dashboard-address :0 &
scheduler=$!
# At the end the workers go first, then the scheduler they report to, then
# its address file.
trap 'set +e; [ -z "$workers" ] || { kill "$workers"; wait "$workers"; }; kill "$scheduler"; wait; rm -f "$scheduler_file"' EXIT
for _ in $(seq 120); do
  [ -s "$scheduler_file" ] && break
  sleep 1
done
[ -s "$scheduler_file" ] || { echo "no Dask scheduler after 120 s" >&2; exit 1; }

# Each worker's scratch on its node's own disk.
srun --ntasks="$SLURM_NTASKS" --cpus-per-task=1 \
  "$python" -m dask worker --scheduler-file "$scheduler_file" --nthreads 1 --memory-limit 0 \
  --no-dashboard --dashboard-address :0 --local-directory "${TMPDIR:-/tmp}" &
workers=$!

"$python" "$SELTRIX/python/examples/sweep_study.py" --scheduler-file "$scheduler_file" \
  --workers "$SLURM_NTASKS" --csv "$PWD/sweep-$job.csv" --plot "$PWD/sweep-$job.png" "$@"
