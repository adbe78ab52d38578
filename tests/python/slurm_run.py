"""The Slurm example run for real: a one-node Slurm cluster of this machine
(scripts/slurm-local.sh, on loopback), two jobs of sweep_slurm.sbatch
submitted at once with two tasks each, both must finish, and each job's
rows equal a serial sweep's. Skipped where Slurm or munge is not installed."""

import os
import pathlib
import shlex
import shutil
import signal
import subprocess
import sys

import pandas as pd
import pytest

import seltrix as sx
from conftest import few_levels

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "python" / "examples"))
import sweep_study  # noqa: E402  the example's grid, passes and noise

WAIT = 400  # seconds the whole run may take before it fails: some 60 to 100 on a loaded 2-core machine


def have_slurm():
    return all(shutil.which(t) or os.path.exists(f"/usr/sbin/{t}") for t in ("slurmctld", "slurmd", "munged", "sbatch"))


@pytest.mark.skipif(not have_slurm(), reason="slurm-wlm and munge are not installed")
def test_two_jobs_of_the_example_on_one_node_both_finish_with_the_serial_rows(tmp_path):
    images = []
    for k in range(3):
        path = tmp_path / f"photo{k}.png"
        sx.imwrite(str(path), few_levels(20 + k, 24, k))
        images.append(str(path))
    build = pathlib.Path(sx.__file__).resolve().parents[2]
    env = dict(os.environ)
    # The Slurm daemons and commands run as they are; only the jobs' own
    # processes (bash, srun, the Dask processes) get the sanitizer's preload.
    preload = env.pop("LD_PRELOAD", "")
    export = "ALL" + (f",LD_PRELOAD={preload}" if preload else "")
    env.update(SELTRIX=str(ROOT), SELTRIX_BUILD=str(build))
    sbatch = " ".join(shlex.quote(a) for a in [
        "sbatch", "--parsable", "--wait", "--nodes=1", "--ntasks=2", "--ntasks-per-node=2", f"--export={export}",
        str(ROOT / "python" / "examples" / "sweep_slurm.sbatch"), *images])
    script = f"""
        set -u
        {sbatch} > job1 & first=$!
        {sbatch} > job2 & second=$!
        wait $first; a=$?
        wait $second; b=$?
        echo "exits $a $b"
        [ $a -eq 0 ] && [ $b -eq 0 ]
    """
    run = subprocess.Popen([str(ROOT / "scripts" / "slurm-local.sh"), "run", "--cpus", "4", "--", "bash", "-c", script],
                           cwd=tmp_path, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                           start_new_session=True)
    try:
        out, _ = run.communicate(timeout=WAIT)
    except subprocess.TimeoutExpired:
        out = None
    finally:
        if run.poll() is None:
            # TERM: the script stops its command, then the cluster and its
            # jobs; KILL if that takes too long.
            os.killpg(run.pid, signal.SIGTERM)
            try:
                run.wait(60)
            except subprocess.TimeoutExpired:
                os.killpg(run.pid, signal.SIGKILL)
                run.wait()
    if out is None:
        pytest.fail(f"the Slurm run took more than {WAIT} s\n{logs(tmp_path)}")
    assert run.returncode == 0, f"{out}\n{logs(tmp_path)}"

    serial = sx.sweep(images, "DPA1st4Steps", sweep_study.GRID, passes=sweep_study.PASSES, noise=sweep_study.NOISE,
                      seed=1)
    serial.to_csv(tmp_path / "serial.csv", index=False)
    want = pd.read_csv(tmp_path / "serial.csv")
    for name in ("job1", "job2"):
        job = (tmp_path / name).read_text().strip().split(";")[0]
        got = pd.read_csv(tmp_path / f"sweep-{job}.csv")
        pd.testing.assert_frame_equal(got, want)
        assert (tmp_path / f"sweep-{job}.png").stat().st_size > 0
        assert not (tmp_path / f"dask-scheduler-{job}.json").exists(), "the scheduler file was left behind"


def logs(folder):
    return "\n".join(f"--- {p.name}\n{p.read_text()[-3000:]}" for p in sorted(folder.glob("seltrix-sweep-*.log")))
