#!/bin/bash
# python -m seltrix.compare on a Slurm allocation: the Dask scheduler runs in
# this batch script (on the allocation's first node), one Dask worker of one
# thread per Slurm task on every node (srun), and the study's client here,
# as sweep_slurm.sbatch runs the sweep example.
#
#     sbatch python/examples/compare_slurm.sbatch [--members VMF,AMF] [--images /shared/photos/*.png]
#
# SELTRIX names a checkout built once (./run.sh or cmake --build
# build/release --target seltrix-python; SELTRIX_BUILD names another build
# folder of it) on a file system every node sees, as are the images and the
# working folder. The study is kept as it goes in the working folder's
# compare_study/ (--store DIR among the arguments names another): a job that
# reaches its time limit, is cancelled or loses its node loses no finished
# task, and the same job submitted again (or requeued) runs only what is
# missing. Every row lands in compare-JOB.csv, the charts in charts-JOB/.
#SBATCH --job-name=seltrix-compare
#SBATCH --nodes=1
#SBATCH --ntasks-per-node=8
#SBATCH --cpus-per-task=1
#SBATCH --time=02:00:00
#SBATCH --requeue
#SBATCH --output=seltrix-compare-%j.log
#SBATCH --open-mode=append
set -euo pipefail
SELTRIX=${SELTRIX:-$HOME/seltrix}
export PYTHONPATH=${SELTRIX_BUILD:-$SELTRIX/build/release}/python
python=/usr/bin/python3 # Debian's, with python3-distributed: the same on every node
job=${SLURM_JOB_ID:-local}
scheduler_file=$PWD/dask-scheduler-$job.json
rm -f "$scheduler_file"

workers=""
"$python" -m dask scheduler --port 0 --scheduler-file "$scheduler_file" --no-dashboard --dashboard-address :0 &
scheduler=$!
trap 'set +e; [ -z "$workers" ] || { kill "$workers"; wait "$workers"; }; kill "$scheduler"; wait; rm -f "$scheduler_file"' EXIT
for _ in $(seq 120); do
  [ -s "$scheduler_file" ] && break
  sleep 1
done
[ -s "$scheduler_file" ] || { echo "no Dask scheduler after 120 s" >&2; exit 1; }

srun --ntasks="$SLURM_NTASKS" --cpus-per-task=1 \
  "$python" -m dask worker --scheduler-file "$scheduler_file" --nthreads 1 --memory-limit 0 \
  --no-dashboard --dashboard-address :0 --local-directory "${TMPDIR:-/tmp}" &
workers=$!

"$python" -m seltrix.compare --scheduler-file "$scheduler_file" --workers "$SLURM_NTASKS" \
  --csv "$PWD/compare-$job.csv" --charts "$PWD/charts-$job" "$@"
