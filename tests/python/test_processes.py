"""Processes: a child forked while other threads work, the interpreter's exit
with a daemon thread inside a kernel, and the memory dropped images give
back."""

import multiprocessing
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
SANITIZED = "libasan" in os.environ.get("LD_PRELOAD", "")


def run_in_child(call):
    """Forks; the child runs call() and ends with its status (0 when it
    returned True). Returns that status, or "hung" when the child was still
    running after WAIT seconds (it is killed)."""
    pid = os.fork()
    if pid == 0:
        status = 1
        try:
            status = 0 if call() else 2
        finally:
            os._exit(status)
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(status)
        time.sleep(0.005)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    return "hung"


class Parked:
    """call(progress) on a daemon thread, held at its first report from
    inside the rows (a fraction above 0) until release(): the thread then
    holds what a run holds, its rows' pool and the thread gate."""

    def __init__(self, call):
        self.inside, self.go = threading.Event(), threading.Event()

        def progress(fraction):
            if 0 < fraction < 1 and not self.inside.is_set():
                self.inside.set()
                self.go.wait(WAIT)

        self.thread = threading.Thread(target=call, args=(progress,), daemon=True)
        self.thread.start()
        assert self.inside.wait(WAIT), "the parked run never reported from its rows"

    def release(self):
        self.go.set()
        self.thread.join(WAIT)
        assert not self.thread.is_alive()


class Looping:
    """call() again and again on a daemon thread; wait() returns about
    halfway into one call (inside its rows, or add_noise's generator lock)."""

    def __init__(self, call):
        self.call, self.stop, self.calling = call, False, threading.Event()
        start = time.monotonic()
        call()
        self.took = time.monotonic() - start
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()

    def loop(self):
        while not self.stop:
            self.calling.set()
            self.call()
            self.calling.clear()

    def wait(self):
        assert self.calling.wait(WAIT)
        time.sleep(self.took / 2)

    def release(self):
        self.stop = True
        self.thread.join(WAIT)
        assert not self.thread.is_alive()


@pytest.fixture(scope="module")
def images(small):
    # The child's image: large enough for its rows to go to the pool.
    rng = np.random.default_rng(3)
    return {"small": np.tile(small, (5, 5, 1))[:48, :64], "big": rng.integers(0, 256, (600, 800, 3), dtype=np.uint8),
            "noise": rng.integers(0, 256, (1000, 1500, 3), dtype=np.uint8)}


# What a forked child does, each with the result it must give.
CHILD_CALLS = {
    "default threads": lambda img: sx.filters.VMF(img, mask_size=2),
    "two threads": lambda img: sx.filters.VMF(img, mask_size=2, threads=2),
    "add_noise": lambda img: sx.add_noise(img, "impulsive", 0.1, 0.1, seed=9),
}


@pytest.mark.parametrize("background", ["a pool run", "a one-thread run", "add_noise"])
def test_a_child_forked_while_another_thread_works_computes(images, background):
    # A run holds the thread gate from its start to its end and the pool
    # while its rows run, add_noise the generator's lock: the child found
    # them held by threads it does not have and waited for good.
    small = images["small"]
    want = {name: call(small) for name, call in CHILD_CALLS.items()}
    if background == "a pool run":
        work = Looping(lambda: sx.filters.VMF(images["big"], mask_size=2))
    elif background == "add_noise":
        work = Looping(lambda: sx.add_noise(images["noise"], "gaussian", 30, seed=5))
    else:
        work = Parked(lambda progress: sx.filters.VMF(images["big"], mask_size=2, threads=1, progress=progress))
    failures = []
    try:
        for name, call in CHILD_CALLS.items():
            for _ in range(3):
                if isinstance(work, Looping):
                    work.wait()
                status = run_in_child(lambda: np.array_equal(call(small), want[name]))
                if status != 0:
                    failures.append(f"{name}: {status}")
    finally:
        work.release()
    assert failures == [], f"children forked while {background} went on"


def forked_worker_call(args):
    name, image = args
    return sx.add_noise(image, "gaussian", 20, seed=3) if name == "add_noise" else sx.filter(image, name)


def test_a_fork_pool_while_a_run_goes_on_gives_the_serial_results(images):
    # multiprocessing's default start method on Linux forks its workers from
    # whatever the other threads are doing.
    small = images["small"]
    calls = [(name, np.roll(small, k, axis=0)) for k in range(3) for name in ("VMF", "AMF", "add_noise")]
    want = [forked_worker_call(c) for c in calls]
    work = Looping(lambda: sx.filters.VMF(images["big"], mask_size=2))
    try:
        work.wait()
        with multiprocessing.get_context("fork").Pool(2) as pool:
            got = pool.map_async(forked_worker_call, calls).get(WAIT)
    finally:
        work.release()
    assert all(np.array_equal(g, w) for g, w in zip(got, want))


# A fresh interpreter whose thread makes the library's tables and kept blocks
# for the first time while the main thread forks (after a pause of argv[1]
# seconds): the child, making the same, waited for the other thread's guard.
FIRST_USE_CHILD = r"""
import os, sys, threading, time
import numpy as np
import seltrix as sx

img = np.random.default_rng(1).integers(0, 256, (700, 900, 3), dtype=np.uint8)
threading.Thread(target=lambda: sx.filters.VMF3x3Canberra(img), daemon=True).start()
time.sleep(float(sys.argv[1]))
pid = os.fork()
if pid == 0:
    os._exit(0 if sx.filters.VMF3x3Canberra(img[:40, :50]).shape == (40, 50, 3) else 1)
deadline = time.monotonic() + float(sys.argv[2])
while time.monotonic() < deadline:
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        print(os.waitstatus_to_exitcode(status))
        break
    time.sleep(0.005)
else:
    os.kill(pid, 9)
    print("hung")
"""


@pytest.mark.skipif(SANITIZED, reason="the sanitizer's runtime has no fork handlers: a child forked while another "
                    "thread starts threads (the pool's, on first use) may wait in it for good")
def test_a_child_forked_while_the_library_is_first_used_computes():
    for pause in (0, 0.002, 0.01):
        child = subprocess.run([sys.executable, "-c", FIRST_USE_CHILD, str(pause), str(WAIT / 2)],
                               capture_output=True, text=True, timeout=WAIT)
        assert (child.returncode, child.stdout.split()) == (0, ["0"]), (pause, child.stdout, child.stderr[-2000:])


# A daemon thread inside a long filter (or add_noise) when the interpreter
# exits; argv: how it exits, what the run's progress callable is.
EXIT_CHILD = r"""
import sys, threading, time
import numpy as np
import seltrix as sx

how, work = sys.argv[1], sys.argv[2]
img = np.random.default_rng(1).integers(0, 256, (1200, 1600, 3), dtype=np.uint8)
heard = []


def python_code(fraction):
    heard.append(fraction)
    sum(range(20000))  # Python code runs in the callable as the interpreter exits


def call():
    if work == "add_noise":
        while True:
            heard.append(0)
            sx.add_noise(img, "gaussian", 20)
    # list.append runs no Python code
    sx.filters.VMF(img, mask_size=6, progress=python_code if work == "python callable" else heard.append)


threading.Thread(target=call, daemon=True).start()
deadline = time.monotonic() + 100
while not heard and time.monotonic() < deadline:
    time.sleep(0.001)
if how == "sys.exit(3)":
    sys.exit(3)
"""


@pytest.mark.parametrize("work", ["a filter", "python callable", "add_noise"])
def test_the_interpreter_exits_with_its_status_while_a_daemon_thread_filters(work):
    # Python ends such a thread by unwinding it when it asks for the GIL
    # during the exit; through the package's frames that aborted the process
    # ("terminate called without an active exception", status 134).
    for _ in range(2):
        for how, status in (("return", 0), ("sys.exit(3)", 3)):
            child = subprocess.run([sys.executable, "-c", EXIT_CHILD, how, work], capture_output=True, text=True,
                                   timeout=WAIT)
            assert child.returncode == status, (how, child.stderr[-2000:])


# Ten results of 2000 to 3000 pixels alive, then all dropped, twice: what the
# process holds then, above what it held before, in MB.
MEMORY_CHILD = r"""
import gc
import numpy as np
import seltrix as sx


def rss():
    with open("/proc/self/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:")) / 1024


rng = np.random.default_rng(1)
images = [rng.integers(0, 256, (2000 + 300 * i, 3000 - 300 * i, 3), dtype=np.uint8) for i in range(3)]
sx.filters.VMF(images[0][:64, :64])
start = rss()
for _ in range(2):
    results = [sx.add_noise(images[i % 3], "uniform", 0.1, seed=i) if i % 2 else sx.filters.VMF(images[i % 3])
               for i in range(10)]
    del results
    gc.collect()
print(rss() - start)
"""


def test_dropped_results_give_their_memory_back():
    # The kept blocks (at most 128 MB) stay for the next run; the rest went
    # to the heap, which could keep it in the process (339 MB above the
    # start was seen in an optimised build; the sanitizer's heap keeps what
    # is freed a while: 313 MB). Under the sanitizer the kept blocks are
    # also marked unusable in its shadow memory, an eighth of them.
    allowed = 128 + 8 + (128 / 8 if SANITIZED else 0)
    child = subprocess.run([sys.executable, "-c", MEMORY_CHILD], capture_output=True, text=True, timeout=WAIT)
    assert child.returncode == 0, child.stderr[-2000:]
    held = float(child.stdout)
    assert held <= allowed, f"{held:.0f} MB above the start after the results were dropped"
