"""The way in for a Python user who takes a wrong turn: pip with its build
isolation, and an import from inside the checkout's python/ folder, each
stop at once with a message that says what to do instead."""

import os
import subprocess
import sys
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2] / "python"


def test_pip_with_build_isolation_stops_at_once_saying_which_command_to_use(tmp_path):
    # --no-index: what pip would download is not there, so a build that
    # reached for it fails fast instead of waiting on the network.
    run = subprocess.run([sys.executable, "-m", "pip", "wheel", "--no-index", "--no-deps", "-w", str(tmp_path),
                          str(SOURCE)], capture_output=True, text=True, timeout=120, cwd=tmp_path)
    assert run.returncode != 0
    assert "pip install --no-build-isolation ./python" in run.stdout + run.stderr, run.stdout + run.stderr


def test_import_inside_the_source_folder_says_what_to_do():
    env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
    run = subprocess.run([sys.executable, "-c", "import seltrix"], capture_output=True, text=True, timeout=60,
                         cwd=SOURCE, env=env)
    assert run.returncode != 0
    assert "without its built module" in run.stderr and "PYTHONPATH=build/release/python" in run.stderr, run.stderr
    assert "circular" not in run.stderr
