"""Long runs: kernels run without the GIL, thread counts, Ctrl+C."""

import signal
import threading
import time

import numpy as np
import pytest

import seltrix as sx

WAIT = 30  # seconds any wait here may take before it fails


def wait_for(condition, what):
    deadline = time.monotonic() + WAIT
    while not condition():
        assert time.monotonic() < deadline, f"waited {WAIT} s for {what}"
        time.sleep(0.001)


def test_another_thread_filters_while_a_kernel_runs(small):
    big = np.tile(small, (100, 100, 1))
    heard, results = [], []
    worker = threading.Thread(target=lambda: results.append(
        sx.filters.VMF(big, passes=2, mask_size=2, threads=1, progress=heard.append)))
    worker.start()
    try:
        # list.append as the callable runs no Python code: while the kernel
        # holds the GIL, nothing here runs.
        wait_for(lambda: heard, "the worker's first report")
        mine = sx.filters.VMF(small, threads=1)
        assert heard[-1] < 1, "the worker's run ended before this thread could run a filter"
    finally:
        worker.join(WAIT)
    assert not worker.is_alive() and heard[-1] == 1 and results[0].shape == big.shape
    assert np.array_equal(mine, sx.filters.VMF(small))


def test_runs_with_other_thread_counts_wait_for_each_other_and_agree(small):
    # Members size their scratch by the thread count when they start.
    img = np.tile(small, (10, 10, 1))
    calls = [("FuzzyVectorMedian", {}), ("VDF", {}), ("WVMF", {"mask_size": 2}), ("DPA1st4Steps", {})]
    want = {name: sx.filter(img, name, threads=1, **kw) for name, kw in calls}
    failures = []

    def run(threads):
        try:
            for _ in range(2):
                for name, kw in calls:
                    if not np.array_equal(sx.filter(img, name, threads=threads, **kw), want[name]):
                        failures.append(f"{name} on {threads} threads")
        except Exception as e:  # noqa: BLE001 - reported below
            failures.append(repr(e))

    workers = [threading.Thread(target=run, args=(n,)) for n in (2, 3, 5, 2)]
    for w in workers:
        w.start()
    for w in workers:
        w.join(WAIT)
    assert not any(w.is_alive() for w in workers), f"runs still going after {WAIT} s"
    assert failures == []


def test_a_filter_run_by_a_progress_callable_takes_the_running_count(small):
    inner = []

    def progress(fraction):
        if not inner:
            inner.append(sx.filters.VMF(small, threads=3))

    results = []
    worker = threading.Thread(daemon=True, target=lambda: results.append(
        sx.filters.FuzzyVectorMedian(np.tile(small, (10, 10, 1)), threads=2, progress=progress)))
    worker.start()
    worker.join(WAIT)
    assert not worker.is_alive(), "the run within a run never ended"
    assert np.array_equal(inner[0], sx.filters.VMF(small))
    assert np.array_equal(results[0], sx.filters.FuzzyVectorMedian(np.tile(small, (10, 10, 1))))


@pytest.fixture(scope="module")
def big():
    return np.random.default_rng(1).integers(0, 256, (4096, 4096, 3), dtype=np.uint8)


# Members whose hundredth of the rows takes long on a 4096 x 4096 image: Ctrl+C
# waited for the next reporting row, about a second.
SLOW = [
    ("DPA1st4Steps", {}),                       # four-step paths, in bands of their own
    ("VMF", {"mask_size": 6}),                  # a 13 x 13 window, in bands of its own
    ("AnisotropicDiffusion", {"passes": 300}),  # a report every third pass
]


@pytest.mark.parametrize("name,params", SLOW, ids=[name for name, _ in SLOW])
def test_ctrl_c_stops_a_run_at_its_next_row(big, name, params):
    before = big.copy()
    heard, sent = [], []
    main = threading.get_ident()

    def press_ctrl_c():
        wait_for(lambda: heard, "the run's first report")
        time.sleep(0.2)  # into the rows
        sent.append(time.monotonic())
        signal.pthread_kill(main, signal.SIGINT)

    presser = threading.Thread(target=press_ctrl_c)
    presser.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            getattr(sx.filters, name)(big, progress=heard.append, **params)
        stopped = time.monotonic()
    finally:
        presser.join(WAIT)
    assert sent, "Ctrl+C was not pressed"
    assert heard[-1] < 1, "the run went on to its end"
    assert np.array_equal(big, before)
    delay = stopped - sent[0]
    print(f"{name} stopped {1000 * delay:.0f} ms after Ctrl+C, at {heard[-1]:.0%}")
    assert delay < WAIT  # generous: the sanitizer build is slow, the machine shared
    # The next run starts clean.
    assert sx.filters.VMF(big[:64, :64]).shape == (64, 64, 3)


def test_a_scripts_own_ctrl_c_handler_leaves_the_run_alone(small):
    # The script's handler may not mean to stop: the run goes on.
    img = np.tile(small, (10, 10, 1))
    called, reports = [], []

    def progress(fraction):
        if not reports:
            signal.raise_signal(signal.SIGINT)
        reports.append(fraction)

    previous = signal.signal(signal.SIGINT, lambda signum, frame: called.append(signum))
    try:
        out = sx.filters.VMF(img, passes=2, progress=progress)
    finally:
        signal.signal(signal.SIGINT, previous)
    assert called == [signal.SIGINT] and reports[-1] == 1
    assert np.array_equal(out, sx.filters.VMF(img, passes=2))
