"""Sweeps on a Dask cluster: a scheduler and two workers started here as
separate processes on 127.0.0.1, as on a cluster, and stopped at the end
with every process they started."""

import contextlib
import os
import signal
import subprocess
import sys
import threading
import time

import distributed
import pandas as pd
import pytest

import seltrix as sx
from conftest import few_levels

WAIT = 60  # seconds any wait here may take before it fails
NOISE = ("impulsive", 0.1, 0.1)


class Deadline(Exception):
    pass


@contextlib.contextmanager
def deadline(what, seconds=WAIT):
    """Fails the block when it takes longer, saying what it waited for."""
    def expired(signum, frame):
        raise Deadline(f"waited {seconds} s for {what}")

    old = signal.signal(signal.SIGALRM, expired)
    signal.setitimer(signal.ITIMER_REAL, seconds)
    try:
        yield
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, old)


def wait_for(condition, what):
    end = time.monotonic() + WAIT
    while not condition():
        assert time.monotonic() < end, f"waited {WAIT} s for {what}"
        time.sleep(0.02)


def group_processes(groups):
    """The processes of these process groups still there."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[0] != "Z" and int(fields[2]) in groups:
            found.append(int(pid))
    return found


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    """A client of a scheduler and two workers of one thread each, each
    `dask` command in a process group of its own. The workers inherit this
    environment: PYTHONPATH finds the same seltrix build, and in a sanitizer
    build the runtime preload comes along."""
    d = tmp_path_factory.mktemp("dask")
    scheduler_file = d / "scheduler.json"
    dask = [sys.executable, "-m", "dask"]
    # The web pages each process serves even without a dashboard: on
    # 127.0.0.1 and a free port, never the scheduler's default 8787.
    web = ["--no-dashboard", "--dashboard-address", "127.0.0.1:0"]
    commands = [[*dask, "scheduler", "--host", "127.0.0.1", "--port", "0", *web,
                 "--scheduler-file", str(scheduler_file)]]
    for k in range(2):
        commands.append([*dask, "worker", "--scheduler-file", str(scheduler_file), "--host", "127.0.0.1",
                         "--nthreads", "1", *web, "--memory-limit", "0", "--name", f"w{k}",
                         "--local-directory", str(d / f"w{k}")])
    started, logs = [], []
    client = None
    try:
        for k, command in enumerate(commands):
            logs.append(d / f"process{k}.log")
            with open(logs[-1], "w") as log:
                started.append(subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                                 start_new_session=True))
            if k == 0:
                wait_for(lambda: '"address"' in (scheduler_file.read_text() if scheduler_file.exists() else ""),
                         "the scheduler's address file")
        client = distributed.Client(scheduler_file=str(scheduler_file), timeout=WAIT)
        client.wait_for_workers(2, timeout=WAIT)
        with deadline("the workers' seltrix"):
            builds = client.run(lambda: sx._seltrix.__file__)
        assert set(builds.values()) == {sx._seltrix.__file__}
        yield client
    except BaseException:
        for log in logs:
            print(f"---- {log.name}\n{log.read_text()[-3000:]}")
        raise
    finally:
        if client is not None:
            with deadline("the client to close"):
                client.close(timeout=WAIT)
        groups = {p.pid for p in started}
        for p in started:
            os.killpg(p.pid, signal.SIGTERM)
        for p in started:
            with contextlib.suppress(subprocess.TimeoutExpired):
                p.wait(WAIT)
        with contextlib.suppress(AssertionError):
            wait_for(lambda: not group_processes(groups), "the cluster's processes to end")
        left = group_processes(groups)
        for pid in left:
            os.kill(pid, signal.SIGKILL)
        for p in started:
            p.wait(WAIT)
        assert not left, f"processes of the cluster left behind: {left}"


@pytest.fixture(scope="module")
def images(tmp_path_factory):
    d = tmp_path_factory.mktemp("images")
    paths = [str(d / f"img{k}.png") for k in range(2)]
    for k, path in enumerate(paths):
        sx.imwrite(path, few_levels(18 + k, 21, k))
    bad = d / "damaged.png"
    bad.write_bytes(b"\x89PNG\r\n\x1a\n\0\0\0")
    return [paths[0], str(bad), few_levels(17, 16, 5), paths[1]]


def worker_pids(client):
    with deadline("the workers' process ids"):
        return client.run(os.getpid)


def test_cluster_rows_are_the_serial_rows(cluster, images):
    args = (images, "DPA1st4Steps", {"beta": [1, 2], "alpha": [0.5, 1.0]})
    kw = dict(passes=2, noise=NOISE, seed=7)
    want = sx.sweep(*args, **kw)
    with deadline("the sweep on the cluster"):
        rows = sx.sweep(*args, client=cluster, **kw)
    pd.testing.assert_frame_equal(rows, want)
    assert rows.error.notna().sum() == 8 and rows.error[8].startswith("ImageFileError: cannot read")


def test_relative_paths_are_read_in_the_folder_of_the_call(cluster, images, monkeypatch):
    folder, name = os.path.split(images[0])
    monkeypatch.chdir(folder)  # the workers run in another one
    kw = dict(noise=NOISE, seed=7)
    with deadline("the sweep on the cluster"):
        rows = sx.sweep([name], "VMF", {"mask_size": [1, 2]}, client=cluster, **kw)
    assert rows.error.isna().all(), rows.error.dropna().unique()
    pd.testing.assert_frame_equal(rows, sx.sweep([name], "VMF", {"mask_size": [1, 2]}, **kw))
    assert (rows.image == name).all()


def big_tasks():
    """Tasks that take a while, in an optimised build too."""
    return [few_levels(128, 128, k) for k in range(2)], "DPA1st4Steps", {"beta": [1, 2]}


def test_a_worker_killed_mid_task_is_retried_and_the_rows_are_whole(cluster):
    args, kw = big_tasks(), dict(passes=2, noise=NOISE, seed=3)
    want = sx.sweep(*args, **kw)
    pids = worker_pids(cluster)
    killed = []

    def kill_a_busy_worker():
        busy = []

        def find_busy():
            running = cluster.run(lambda dask_worker: len(dask_worker.state.executing))
            busy[:] = [a for a, n in running.items() if n]
            return busy
        wait_for(find_busy, "a worker running a task")
        killed.append(pids[busy[0]])
        os.kill(killed[0], signal.SIGKILL)

    killer = threading.Thread(target=kill_a_busy_worker, daemon=True)
    killer.start()
    try:
        with deadline("the sweep while a worker is killed"):
            rows = sx.sweep(*args, client=cluster, **kw)
    finally:
        killer.join(WAIT)
    assert killed, "no worker was killed"
    assert rows.error.isna().all(), rows.error.dropna().unique()
    pd.testing.assert_frame_equal(rows, want)
    # The nanny starts the worker again.
    with deadline("the killed worker's return"):
        cluster.wait_for_workers(2, timeout=WAIT)
    assert killed[0] not in worker_pids(cluster).values()


def test_ctrl_c_cancels_the_remaining_tasks(cluster):
    images, member, grid = big_tasks()
    grid = {"beta": [1, 2, 3, 4], "alpha": [0.5, 1]}
    main = threading.get_ident()

    def press_ctrl_c():
        wait_for(lambda: any(cluster.processing().values()), "the sweep's first task")
        signal.pthread_kill(main, signal.SIGINT)

    presser = threading.Thread(target=press_ctrl_c, daemon=True)
    presser.start()
    try:
        with deadline("the sweep to stop after Ctrl+C"), pytest.raises(KeyboardInterrupt) as stopped:
            sx.sweep(images, member, grid, noise=NOISE, client=cluster)
    finally:
        presser.join(WAIT)

    # The sweep's futures live on in the traceback: only the cancel frees
    # the scheduler of its tasks.
    def sweep_tasks():
        return cluster.run_on_scheduler(
            lambda dask_scheduler: [k for k in dask_scheduler.tasks if str(k).startswith("seltrix-sweep")])

    with deadline("the scheduler to drop the sweep's tasks"):
        wait_for(lambda: not sweep_tasks(), "the scheduler to drop the sweep's tasks")
    assert stopped.traceback is not None
