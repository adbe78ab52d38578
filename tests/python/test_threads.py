"""Long runs: kernels run without the GIL, thread counts, Ctrl+C."""

import os
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import seltrix as sx

WAIT = 120  # seconds any wait here may take before it fails: a loaded machine runs the sanitizer build slowly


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
    # Members size their scratch by the thread count when they start. The
    # four-step paths cost some hundred times a median's a pixel under the
    # sanitizers: a smaller image still gives each of 5 threads rows.
    img = np.tile(small, (10, 10, 1))
    calls = [("FuzzyVectorMedian", {}, img), ("VDF", {}, img), ("WVMF", {"mask_size": 2}, img),
             ("DPA1st4Steps", {}, np.tile(small, (3, 3, 1)))]
    want = {name: sx.filter(image, name, threads=1, **kw) for name, kw, image in calls}
    failures = []

    def run(threads):
        try:
            for _ in range(2):
                for name, kw, image in calls:
                    if not np.array_equal(sx.filter(image, name, threads=threads, **kw), want[name]):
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


# As under taskset or a Slurm task: the default is the processors the process
# may run on when the package loads, not the machine's.
AFFINITY_CHILD = r"""
import os
import sys

os.sched_setaffinity(0, eval(sys.argv[1]))
import seltrix

print(seltrix._seltrix.default_threads())
"""


def test_the_default_threads_follow_the_processors_allowed():
    allowed = sorted(os.sched_getaffinity(0))
    for n in sorted({1, min(2, len(allowed))}):
        child = subprocess.run([sys.executable, "-c", AFFINITY_CHILD, repr(set(allowed[-n:]))],
                               capture_output=True, text=True, timeout=WAIT)
        assert (child.returncode, child.stdout.split()) == (0, [str(n)]), child.stderr


# The threads a call starts, in a fresh process: the pool starts its helper
# threads when a call first needs them, so each step prints how many came.
# First a call on one thread (the copies into and out of the bitmap too);
# then the default after the processors allowed changed, and the copy out
# of a call that names no count (it took the last run's count). argv: the
# processors allowed, the one of them to keep, an image file.
CALL_THREADS_CHILD = r"""
import os
import sys
import numpy as np
import seltrix as sx

allowed, one, name = eval(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
img = np.random.default_rng(1).integers(0, 256, (700, 600), dtype=np.uint8)  # gray: copied both ways


def started(call):
    before = len(os.listdir("/proc/self/task"))
    call()
    return len(os.listdir("/proc/self/task")) - before


steps = [started(lambda: sx.filters.VMF(img, threads=1))]
os.sched_setaffinity(0, {one})
steps.append(sx._seltrix.default_threads())
steps.append(started(lambda: sx.filters.VMF(img)))
os.sched_setaffinity(0, allowed)
steps.append(started(lambda: sx.imread(name)))
print(*steps)
"""


def test_a_calls_threads_are_its_own_and_the_processors_allowed_at_the_call(tmp_path):
    allowed = sorted(os.sched_getaffinity(0))
    if len(allowed) < 2:
        pytest.skip("one processor allowed")
    name = str(tmp_path / "big.bmp")
    sx.imwrite(name, np.zeros((700, 600, 3), np.uint8))
    child = subprocess.run([sys.executable, "-c", CALL_THREADS_CHILD, repr(set(allowed)), str(allowed[0]), name],
                           capture_output=True, text=True, timeout=WAIT)
    assert child.returncode == 0, child.stderr
    helpers = min(len(allowed), 64) - 1
    assert child.stdout.split() == ["0", "1", "0", str(helpers)], child.stdout


# Members whose hundredth of the rows takes long on a large image: Ctrl+C
# waited for the next reporting row, about a second. The four-step paths
# cost so much a pixel that 1500 x 1000 still runs seconds in an optimised
# build (a minute under the sanitizers, whose hundredth of 3000 rows kept
# eight threads busy for some 25 processor-seconds before the first report).
BIG = (3000, 4000, 3)
PATHS_BIG = (1000, 1500, 3)
SLOW = [
    ("DPA1st4Steps", {}, PATHS_BIG),                  # four-step paths, in bands of their own
    ("VMF", {"mask_size": 6}, BIG),                   # a 13 x 13 window, in bands of its own
    ("AnisotropicDiffusion", {"passes": 300}, BIG),   # a report every third pass
]

# Runs a slow member on a large image, telling the parent when its rows go
# on (quiet: with no progress callable, just before the run); then whether
# Ctrl+C stopped it, left the image alone, and left the module as it was: a
# small run gives what it gave before.
CHILD = r"""
import sys
import numpy as np
import seltrix as sx

name, params, shape, quiet = sys.argv[1], eval(sys.argv[2]), eval(sys.argv[3]), sys.argv[4] == "quiet"
run = getattr(sx.filters, name)
img = np.random.default_rng(1).integers(0, 256, shape, dtype=np.uint8)
before = img.copy()
small = img[:48, :64].copy()
want = run(small, **params), sx.filters.VMF(small)


heard = []


def progress(fraction):
    if not heard:
        print("running", flush=True)
    heard.append(fraction)


try:
    if quiet:
        print("running", flush=True)
        run(img, **params)
    else:
        run(img, progress=progress, **params)
    print("finished")
except KeyboardInterrupt:
    print("interrupted")
print("unchanged" if np.array_equal(img, before) else "changed")
again = run(small, **params), sx.filters.VMF(small)
print("usable" if all(np.array_equal(a, b) for a, b in zip(want, again)) else "different")
"""


def ctrl_c_child(args, until, pause):
    """Runs python -c with args; pause seconds after it wrote the line
    until, Ctrl+C to it. Returns its exit status, the lines it wrote and
    when Ctrl+C went."""
    child = subprocess.Popen([sys.executable, "-c", *args], stdout=subprocess.PIPE, text=True)
    lines = []
    reader = threading.Thread(target=lambda: lines.extend(line.strip() for line in child.stdout))
    reader.start()
    try:
        wait_for(lambda: until in lines or child.poll() is not None, f"the child's line {until!r}")
        assert until in lines, f"the child ended first: {child.returncode}"
        time.sleep(pause)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        try:
            child.wait(WAIT)
        except subprocess.TimeoutExpired:
            pytest.fail(f"{args[1:]} still running {WAIT} s after Ctrl+C")
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
        reader.join(WAIT)
    return child.returncode, lines, sent


@pytest.mark.parametrize("quiet", ["listened", "quiet"])
@pytest.mark.parametrize("name,params,shape", SLOW, ids=[name for name, _, _ in SLOW])
def test_ctrl_c_to_the_process_stops_a_long_filter(name, params, shape, quiet):
    # As a terminal's Ctrl+C: to the process, any of its threads may take it.
    # Quiet, the whole-image medians stream the array into the result.
    status, lines, _ = ctrl_c_child([CHILD, name, repr(params), repr(shape), quiet], "running", 0.3)  # into the rows
    assert (status, lines) == (0, ["running", "interrupted", "unchanged", "usable"])


# A run on one thread, a hundredth of its rows between two reports. First
# the gap from the start to the first report after it, then the same run
# told when it starts; the time Ctrl+C ended it.
GAP_CHILD = r"""
import time
import numpy as np
import seltrix as sx

img = np.random.default_rng(1).integers(0, 256, (6000, 400, 3), dtype=np.uint8)


def run(progress):
    sx.filters.VMF(img, mask_size=6, threads=1, progress=progress)


class Enough(Exception):
    pass


heard = []


def timed(fraction):
    heard.append(time.monotonic())
    if fraction > 0:
        raise Enough


try:
    run(timed)
except Enough:
    print("gap", heard[-1] - heard[0], flush=True)


def started(fraction):
    if fraction == 0:
        print("running", flush=True)


try:
    run(started)
    print("finished")
except KeyboardInterrupt:
    print("stopped", time.monotonic())
"""


def test_ctrl_c_stops_a_run_well_inside_the_gap_between_two_reports():
    # Ctrl+C asks the rows to stop at once: waiting for the next report
    # would take most of a gap.
    status, lines, sent = ctrl_c_child([GAP_CHILD], "running", 0.05)
    words = [line.split() for line in lines]
    assert status == 0 and [w[0] for w in words] == ["gap", "running", "stopped"], lines
    gap, took = float(words[0][1]), float(words[2][1]) - sent
    assert took < gap / 4, f"stopped {1000 * took:.0f} ms after Ctrl+C, the reports {1000 * gap:.0f} ms apart"


def test_ctrl_c_from_a_thread_stops_a_run_on_the_main_thread():
    img = np.random.default_rng(1).integers(0, 256, PATHS_BIG, dtype=np.uint8)
    before = img.copy()
    want = sx.filters.DPA1st4Steps(img[:48, :64])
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
            sx.filters.DPA1st4Steps(img, progress=heard.append)
        stopped = time.monotonic()
    finally:
        presser.join(WAIT)
    assert sent, "Ctrl+C was not pressed"
    assert heard[-1] < 1, "the run went on to its end"
    assert np.array_equal(img, before)
    print(f"stopped {1000 * (stopped - sent[0]):.0f} ms after Ctrl+C, at {heard[-1]:.0%}")
    # The next run starts clean.
    assert np.array_equal(sx.filters.DPA1st4Steps(img[:48, :64]), want)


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
