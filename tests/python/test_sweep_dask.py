"""Sweeps on a Dask cluster: a scheduler and two workers started here as
separate processes on 127.0.0.1, as on a cluster, and stopped at the end
with every process they started."""

import contextlib
import os
import re
import signal
import subprocess
import sys
import threading
import time
import warnings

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


@contextlib.contextmanager
def dask_cluster(d, workers, timeout=WAIT, worker_env=None, reconnect=None):
    """A client of a scheduler and `workers` workers of one thread each, each
    `dask` command in a process group of its own; yields the client and the
    processes, the scheduler first. The workers inherit this environment
    (or get worker_env): PYTHONPATH finds the same seltrix build, and in a
    sanitizer build the runtime preload comes along. reconnect: seconds the
    client tries to reach a lost scheduler again, when not timeout."""
    scheduler_file = d / "scheduler.json"
    dask = [sys.executable, "-m", "dask"]
    # The web pages each process serves even without a dashboard: on
    # 127.0.0.1 and a free port, never the scheduler's default 8787.
    web = ["--no-dashboard", "--dashboard-address", "127.0.0.1:0"]
    commands = [[*dask, "scheduler", "--host", "127.0.0.1", "--port", "0", *web,
                 "--scheduler-file", str(scheduler_file)]]
    for k in range(workers):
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
                                                 start_new_session=True, env=worker_env if k else None))
            if k == 0:
                wait_for(lambda: '"address"' in (scheduler_file.read_text() if scheduler_file.exists() else ""),
                         "the scheduler's address file")
        # The timeout also bounds the client's attempts to reach a lost
        # scheduler again, which its close may wait out.
        client = distributed.Client(scheduler_file=str(scheduler_file), timeout=timeout)
        if reconnect is not None:
            # A client has one time-out for both: the first connection keeps
            # the generous one a busy machine needs.
            client._timeout = reconnect
        if workers:
            client.wait_for_workers(workers, timeout=WAIT)
            with deadline("the workers' seltrix"):
                builds = client.run(lambda: sx._seltrix.__file__)
            assert worker_env or set(builds.values()) == {sx._seltrix.__file__}
        yield client, started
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
            with contextlib.suppress(ProcessLookupError):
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
def cluster(tmp_path_factory):
    """The module's cluster: two workers."""
    with dask_cluster(tmp_path_factory.mktemp("dask"), 2) as (client, _):
        yield client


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


def slow_tasks():
    """Tasks that run for seconds in an optimised build and minutes in a
    sanitizer build, unless stopped: the filter can stop at each hundredth
    of its rows."""
    return [few_levels(640, 640, k) for k in range(2)], "DPA1st4Steps", {"beta": [1, 2]}


def executing(client):
    """The tasks each worker is running."""
    return client.run(lambda dask_worker: len(dask_worker.state.executing))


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


def test_arrays_go_to_the_workers_not_through_the_scheduler(cluster, monkeypatch):
    # Dask warns of a large graph once a process.
    monkeypatch.setattr(distributed.worker, "_warn_dumps_warned", [False])
    images = [few_levels(600, 600, k) for k in range(2)]  # over the warning's 1 MB
    args, kw = (images, "VMF3x3", {}), dict(noise=NOISE, reference=images[0])
    with warnings.catch_warnings(record=True) as caught, deadline("the sweep on the cluster"):
        warnings.simplefilter("always")
        rows = sx.sweep(*args, client=cluster, **kw)
    assert not [str(w.message) for w in caught if "Large object" in str(w.message)]
    pd.testing.assert_frame_equal(rows, sx.sweep(*args, **kw))


def test_ctrl_c_cancels_the_remaining_tasks_and_stops_those_running(cluster):
    images, member, grid = slow_tasks()
    grid = {"beta": [1, 2, 3, 4]}
    main = threading.get_ident()

    def press_ctrl_c():
        # Both workers busy: the sweep after this one has no idle worker to go to.
        wait_for(lambda: all(executing(cluster).values()), "both workers running a task")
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
    # Workers that ran the cancelled tasks to their end would take minutes.
    small = [few_levels(12, 10, 1)]
    with deadline("a sweep after Ctrl+C", 30):
        rows = sx.sweep(small, "VMF", {"mask_size": [1, 2]}, noise=NOISE, client=cluster)
    assert rows.error.isna().all()
    wait_for(lambda: not any(executing(cluster).values()), "the workers to stop the cancelled tasks")


def test_a_few_tasks_a_worker_thread_are_in_flight_at_a_time(cluster, images, monkeypatch):
    submitted, arrived, in_flight = [], [], []
    real_map, real_put = cluster.map, sx._sweep._Table.put

    def counted_map(*args, **kw):
        futures = real_map(*args, **kw)
        submitted.extend(futures)
        in_flight.append(len(submitted) - len(arrived))
        return futures

    def counted_put(table, task, rows):
        arrived.append(task)
        real_put(table, task, rows)

    monkeypatch.setattr(cluster, "map", counted_map)
    monkeypatch.setattr(sx._sweep._Table, "put", counted_put)
    args = (images, "VMF", {"mask_size": [1, 2, 3], "norm": [0, 1, 2, 3]})
    with deadline("the sweep on the cluster"):
        rows = sx.sweep(*args, noise=NOISE, client=cluster)
    assert len(submitted) == 48 and len(in_flight) > 1
    assert max(in_flight) <= 2 * sx._sweep.WINDOW_PER_THREAD, in_flight  # two workers of one thread
    monkeypatch.undo()
    pd.testing.assert_frame_equal(rows, sx.sweep(*args, noise=NOISE))


def test_a_lost_scheduler_raises_instead_of_giving_rows(tmp_path):
    images, member, grid = slow_tasks()
    # The client soon stops calling a lost scheduler back (its close waits for that).
    with dask_cluster(tmp_path, 1, reconnect=5) as (client, (scheduler, _)):
        # Ctrl+C while the scheduler answers nothing: the sweep stops all the same.
        main = threading.get_ident()

        def press_ctrl_c():
            wait_for(lambda: any(executing(client).values()), "the worker running a task")
            os.kill(scheduler.pid, signal.SIGSTOP)
            signal.pthread_kill(main, signal.SIGINT)

        presser = threading.Thread(target=press_ctrl_c, daemon=True)
        presser.start()
        try:
            with deadline("the sweep to stop after Ctrl+C", 30), pytest.raises(KeyboardInterrupt):
                sx.sweep(images, member, grid, noise=NOISE, client=client)
        finally:
            presser.join(WAIT)
            os.kill(scheduler.pid, signal.SIGCONT)
        # The cancel goes through once the scheduler answers again.
        wait_for(lambda: not any(executing(client).values()), "the worker to stop the cancelled task")

        def lose_scheduler(how, **kw):
            """The SchedulerLost of a sweep whose scheduler is stopped (how) while a task runs."""
            outcome = []

            def run():
                try:
                    outcome.append(sx.sweep(images, member, grid, noise=NOISE, client=client, **kw))
                except Exception as e:  # noqa: BLE001 - the test looks at it
                    outcome.append(e)

            sweeper = threading.Thread(target=run, daemon=True)
            sweeper.start()
            wait_for(lambda: any(executing(client).values()), "the worker running a task")
            os.kill(scheduler.pid, how)
            try:
                sweeper.join(WAIT)
            finally:
                os.kill(scheduler.pid, signal.SIGCONT)
            assert not sweeper.is_alive(), f"waited {WAIT} s for the sweep to end without its scheduler"
            (error,) = outcome
            assert isinstance(error, sx.SchedulerLost), error
            done = error.done
            assert done < 4 and (error.total, error.rows) == (4, done)
            assert str(error).startswith("lost the Dask scheduler tcp://127.0.0.1:"), error
            assert str(error).endswith(f": {done} of 4 tasks ({done} of 4 rows) were done"), error
            return error

        # A scheduler that stops answering keeps its connections open: only
        # its silence tells. Its tasks are cancelled once it wakes.
        error = lose_scheduler(signal.SIGSTOP, scheduler_timeout=2)
        assert re.search(r"\(no answer for \d+ s\)", str(error)), error
        wait_for(lambda: not any(executing(client).values()), "the worker to stop the cancelled task")
        error = lose_scheduler(signal.SIGTERM)
        assert "no answer" not in str(error)


@pytest.mark.parametrize("call", ["scatter", "map"])
def test_a_scheduler_killed_during_submission_is_lost(tmp_path, monkeypatch, call):
    # An array goes to the workers first (scatter), a path straight into a task (map).
    image = few_levels(9, 8, 1) if call == "scatter" else str(tmp_path / "img.png")
    if call == "map":
        sx.imwrite(image, few_levels(9, 8, 1))
    # The client would try to reach the scheduler again, and the sweep wait
    # for its answers, longer than the sweep may take here.
    with dask_cluster(tmp_path, 0, timeout=2 * WAIT) as (client, (scheduler,)):
        real = getattr(client, call)

        def killed_first(*args, **kw):
            scheduler.kill()
            scheduler.wait(WAIT)
            return real(*args, **kw)

        monkeypatch.setattr(client, call, killed_first)
        with deadline("the sweep without its scheduler"), pytest.raises(sx.SchedulerLost) as lost:
            sx.sweep([image], "VMF", {"mask_size": [1, 2]}, noise=NOISE, client=client, scheduler_timeout=2 * WAIT)
    assert (lost.value.done, lost.value.total) == (0, 2)
