"""The Slurm example run for real on a one-node Slurm cluster of this machine
(scripts/slurm-local.sh, on loopback): two jobs of sweep_slurm.sbatch at
once, both finishing with a serial sweep's rows; and a study cancelled
midway, resubmitted into a cluster whose slurmd is then killed, stopped,
and resubmitted into a new cluster, which finishes it with the serial rows.
Skipped where Slurm or munge is not installed."""

import contextlib
import os
import pathlib
import re
import shlex
import shutil
import signal
import sqlite3
import subprocess
import sys
import time

import pandas as pd
import pytest

import seltrix as sx
from conftest import few_levels

ROOT = pathlib.Path(__file__).resolve().parents[2]
SLURM_LOCAL = str(ROOT / "scripts" / "slurm-local.sh")
SBATCH = str(ROOT / "python" / "examples" / "sweep_slurm.sbatch")
sys.path.insert(0, str(ROOT / "python" / "examples"))
import sweep_study  # noqa: E402  the example's grid, passes and noise

WAIT = 240  # seconds a whole run may take before it fails
STEP = 120  # seconds one step of a run (a job to start, to end) may take

pytestmark = pytest.mark.skipif(
    not all(shutil.which(t) or os.path.exists(f"/usr/sbin/{t}") for t in ("slurmctld", "slurmd", "munged", "sbatch")),
    reason="slurm-wlm and munge are not installed")


@pytest.fixture(scope="module")
def study(tmp_path_factory):
    """The images of the study and the table a serial sweep gives (as the
    example's CSV reads back)."""
    d = tmp_path_factory.mktemp("images")
    images = []
    for k in range(3):
        images.append(str(d / f"photo{k}.png"))
        sx.imwrite(images[-1], few_levels(20 + k, 24, k))
    serial = sx.sweep(images, "DPA1st4Steps", sweep_study.GRID, passes=sweep_study.PASSES, noise=sweep_study.NOISE,
                      seed=1)
    serial.to_csv(d / "serial.csv", index=False)
    return images, pd.read_csv(d / "serial.csv")


def environment(folder):
    """(env, sbatch's --export): the Slurm daemons and commands run as they
    are; only the jobs' own processes (bash, srun, the Dask processes) get
    the sanitizer's preload. Job ids are counted in the folder."""
    env = dict(os.environ)
    preload = env.pop("LD_PRELOAD", "")
    build = pathlib.Path(sx.__file__).resolve().parents[2]
    env.update(SELTRIX=str(ROOT), SELTRIX_BUILD=str(build), SLURM_LOCAL_JOB_IDS=str(folder / "job-ids"))
    return env, "ALL" + (f",LD_PRELOAD={preload}" if preload else "")


def test_two_jobs_of_the_example_on_one_node_both_finish_with_the_serial_rows(study, tmp_path):
    images, want = study
    env, export = environment(tmp_path)
    sbatch = ["sbatch", "--parsable", "--wait", "--nodes=1", "--ntasks=2", "--ntasks-per-node=2", f"--export={export}",
              SBATCH, *images]
    # A store each: one study's store is for one job at a time.
    first, second = (" ".join(map(shlex.quote, sbatch + ["--store", f"job{k}.sqlite"])) for k in (1, 2))
    script = f"""
        set -u
        {first} > job1 & first=$!
        {second} > job2 & second=$!
        wait $first; a=$?
        wait $second; b=$?
        echo "exits $a $b"
        [ $a -eq 0 ] && [ $b -eq 0 ]
    """
    run = subprocess.Popen([SLURM_LOCAL, "run", "--cpus", "4", "--", "bash", "-c", script],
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
    for name in ("job1", "job2"):
        job = (tmp_path / name).read_text().strip().split(";")[0]
        got = pd.read_csv(tmp_path / f"sweep-{job}.csv")
        pd.testing.assert_frame_equal(got, want)
        assert (tmp_path / f"sweep-{job}.png").stat().st_size > 0
        assert not (tmp_path / f"dask-scheduler-{job}.json").exists(), "the scheduler file was left behind"


def test_a_cancelled_study_resumes_and_stop_ends_every_process_of_the_cluster(study, tmp_path):
    images, want = study
    env, export = environment(tmp_path)
    tasks = len(want) // sweep_study.PASSES
    store = tmp_path / "sweep_study.sqlite"  # the example's own, in the job's folder
    clusters = [tmp_path / "slurm1", tmp_path / "slurm2"]

    def slurm_local(*args):
        done = subprocess.run([SLURM_LOCAL, *map(str, args)], cwd=tmp_path, env=env, capture_output=True, text=True,
                              timeout=WAIT)
        assert done.returncode == 0, done.stderr
        return done.stdout

    def submit(cluster, *options, timeout=STEP):
        done = subprocess.run(["sbatch", "--parsable", "--nodes=1", "--ntasks=1", "--ntasks-per-node=1",
                               f"--export={export}", *options,
                               SBATCH, *images], cwd=tmp_path, env={**env, "SLURM_CONF": str(cluster / "slurm.conf")},
                              capture_output=True, text=True, timeout=timeout)
        assert done.returncode == 0, f"{done.stderr}\n{logs(tmp_path)}"
        return done.stdout.strip().split(";")[0]

    def client_of(job):
        """The process id of the job's sweep client, once it runs."""
        def find():
            return [pid for pid, args in processes(str(tmp_path)) if f"sweep-{job}.csv" in args]
        wait_for(find, f"the client of job {job}\n{logs(tmp_path)}")
        return find()[0]

    try:
        # The first job is cancelled midway: its client stopped while the
        # store holds some rows, then the job cancelled, as a time limit
        # would end it.
        slurm_local("start", clusters[0], "--cpus", 2)
        first = submit(clusters[0])
        wait_for(lambda: stored_tasks(store) > 0, f"the first rows of job {first}\n{logs(tmp_path)}")
        os.kill(client_of(first), signal.SIGSTOP)
        squeue = {**env, "SLURM_CONF": str(clusters[0] / "slurm.conf")}
        subprocess.run(["scancel", first], env=squeue, check=True, timeout=STEP)
        wait_for(lambda: first not in subprocess.run(["squeue", "-h", "-o", "%i"], env=squeue, capture_output=True,
                                                     text=True, timeout=STEP).stdout.split(), f"job {first} to end")
        kept = stored_tasks(store)
        assert 0 < kept < tasks, f"the sweep was not stopped midway: {kept} of {tasks} tasks in the store"

        # Resubmitted, and its cluster lost: slurmd killed while the job
        # runs (its client held), then the cluster stopped.
        second = submit(clusters[0])
        os.kill(client_of(second), signal.SIGSTOP)
        before = processes(str(tmp_path))
        names = " ".join(args for _, args in before)
        for part in ("slurmstepd", "slurmctld", "munged", "keeper.py", "dask scheduler", "sweep_study.py"):
            assert part in names, f"no {part} among the cluster's processes: {before}"
        os.kill(int((clusters[0] / "slurmd.pid").read_text()), signal.SIGKILL)
        slurm_local("stop", clusters[0])
        left = processes(str(tmp_path))
        assert not left, f"processes of the stopped cluster left behind: {left}"
        assert not clusters[0].exists(), sorted(os.listdir(clusters[0]))

        # Resubmitted into a new cluster: it finishes the study with the
        # serial rows, under a job id of its own.
        slurm_local("start", clusters[1], "--cpus", 2)
        third = submit(clusters[1], "--wait", timeout=WAIT)
        slurm_local("stop", clusters[1])
    finally:
        for cluster in clusters:
            if cluster.exists():
                subprocess.run([SLURM_LOCAL, "stop", str(cluster)], env=env, timeout=WAIT)
    assert len({first, second, third}) == 3, (first, second, third)
    pd.testing.assert_frame_equal(pd.read_csv(tmp_path / f"sweep-{third}.csv"), want)
    # It ran only what was missing: its progress starts at the tasks kept.
    log = (tmp_path / f"seltrix-sweep-{third}.log").read_text()
    started = re.search(rf"(\d+)/{tasks}", log)
    assert started and int(started[1]) >= kept, log[-3000:]


def wait_for(condition, what, seconds=STEP):
    end = time.monotonic() + seconds
    while not condition():
        assert time.monotonic() < end, f"waited {seconds} s for {what}"
        time.sleep(0.02)


def stored_tasks(store):
    """Tasks in the store, read as a reader would (read-only, never making
    the file); 0 before it exists."""
    if not store.exists():
        return 0
    try:
        with contextlib.closing(sqlite3.connect(f"file:{store}?mode=ro", uri=True, timeout=STEP)) as db:
            return db.execute("SELECT COUNT(*) FROM rows").fetchone()[0] // sweep_study.PASSES
    except sqlite3.OperationalError:
        return 0  # made but not yet holding its tables


def processes(marker):
    """(pid, command line) of the live processes whose command line or
    environment holds marker, this one aside."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        if int(pid) == os.getpid():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    continue
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                args = f.read().replace(b"\0", b" ").decode(errors="replace")
            with open(f"/proc/{pid}/environ", "rb") as f:
                environ = f.read().decode(errors="replace")
        except OSError:
            continue
        if marker in args or marker in environ:
            found.append((int(pid), args.strip()))
    return found


def logs(folder):
    return "\n".join(f"--- {p.name}\n{p.read_text()[-3000:]}" for p in sorted(folder.glob("seltrix-sweep-*.log")))
