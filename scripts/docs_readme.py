"""Runs what README.md shows, so the front page never shows a command that
fails: every ```python block (in the docs build's scratch folder, which holds
photo.png, a.png and b.png) and the shell lines marked as cheap to run.

    docs_readme.py README.md SCRATCH_DIR

A shell line runs when it starts with one of CHEAP below (the build and test
commands themselves are what ./test.sh runs anyway). PYTHONPATH, and
SELTRIX_FILTER for the tools' folder, come from scripts/docs.sh.
"""

import contextlib
import io
import os
import re
import subprocess
import sys
from pathlib import Path

CHEAP = ("PYTHONPATH=", "tools/seltrix-filter", "tools/seltrix-chart")


def main():
    readme, scratch = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    text = readme.read_text()
    blocks = re.findall(r"```(\w+)\n(.*?)```", text, re.S)
    pythons = [code for lang, code in blocks if lang == "python"]
    if not pythons:
        sys.exit("docs_readme: README.md shows no Python")
    for code in pythons:
        os.chdir(scratch)
        try:
            with contextlib.redirect_stdout(io.StringIO()):  # the prints are for the reader
                exec(compile(code, "README.md", "exec"), {"__name__": "__readme__"})
        except Exception as e:
            sys.exit(f"docs_readme: a Python block of README.md fails: {type(e).__name__}: {e}\n{code}")
    tools = Path(os.environ["SELTRIX_FILTER"]).parent
    build = tools.parent
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    for lang, code in blocks:
        if lang not in ("sh", "bash"):
            continue
        for line in code.splitlines():
            line = line.split("  #")[0].strip()
            if not line.startswith(CHEAP):
                continue
            # The README names the release tree; the docs build runs the tree it was given.
            line = line.replace("build/release/python", str(build / "python"))
            line = re.sub(r"(^|\s)tools/", lambda m: m.group(1) + str(tools) + "/", line)
            run = subprocess.run(line, shell=True, cwd=readme.parent, env=env, capture_output=True, text=True,
                                 timeout=300)
            if run.returncode != 0:
                sys.exit(f"docs_readme: a command of README.md fails: {line}\n{run.stdout}{run.stderr}")


if __name__ == "__main__":
    main()
