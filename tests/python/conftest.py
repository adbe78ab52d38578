"""Fixtures of the Python package's tests: small images with few levels (so
that ties happen) and the command-line driver the results must match."""

import os
import subprocess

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
