"""Fixtures of the Python package's tests: small images with few levels (so
that ties happen) and the command-line driver the results must match."""

import json
import os
import subprocess
import tempfile
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest


@pytest.fixture(scope="session")
def driver():
    """Runs seltrix-filter with arguments; returns the completed process."""
    path = os.environ.get("SELTRIX_FILTER")
    if not path:
        pytest.fail("SELTRIX_FILTER names no seltrix-filter (ctest sets it)")

    def run(*args):
        return subprocess.run([path, *map(str, args)], capture_output=True, text=True, timeout=120)

    run.path = path
    return run


@pytest.fixture(scope="session")
def driver_batch(driver):
    """Runs many seltrix-filter calls (lists of arguments) through --batch, in
    a few processes side by side instead of one process each; returns a
    completed process per call, in order, as if it had run alone."""

    def run(calls, parts=min(4, os.cpu_count() or 1)):
        calls = [[str(a) for a in call] for call in calls]
        for call in calls:
            assert not any(c in a for a in call for c in "\t\r\n"), call
        chunks = [calls[i::parts] for i in range(parts)]
        with ThreadPoolExecutor(parts) as pool:
            done = list(pool.map(one_batch, chunks))
        return [done[i % parts][i // parts] for i in range(len(calls))]

    def one_batch(calls):
        if not calls:
            return []
        with tempfile.NamedTemporaryFile("w", suffix=".batch", delete=False) as f:
            f.write("".join("\t".join(call) + "\n" for call in calls))
        try:
            proc = subprocess.run([driver.path, "--batch", f.name], capture_output=True, text=True,
                                  errors="replace", timeout=600)
        finally:
            os.unlink(f.name)
        assert proc.returncode == 0, proc.stderr
        rows = [json.loads(line) for line in proc.stdout.splitlines()]
        assert [r["line"] for r in rows] == list(range(1, len(calls) + 1)), proc.stdout[-2000:]
        return [subprocess.CompletedProcess([driver.path, *call], r["status"], r["stdout"], r["stderr"])
                for call, r in zip(calls, rows)]

    return run


def few_levels(height, width, seed):
    """An RGB image of four levels a channel, with a smooth part and specks."""
    rng = np.random.default_rng(seed)
    img = rng.integers(0, 4, (height, width, 3), dtype=np.uint8) * 60
    img[: height // 2, : width // 2] = np.linspace(0, 255, width // 2, dtype=np.uint8)[None, :, None]
    return img


@pytest.fixture(scope="session")
def small():
    """13 x 11: odd sizes, borders on every side close together."""
    return few_levels(11, 13, 7)
