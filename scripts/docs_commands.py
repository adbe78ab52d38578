"""Runs the commands that README.md and the documentation's pages show, so
that neither shows one that fails: every ```python block of README.md (in the
docs build's scratch folder, which holds the sample photographs as files),
and each shell line of README.md's ```sh blocks and of the pages' ".. code-block::
sh" blocks that is cheap to run.

    docs_commands.py README.md DOCS_DIR SCRATCH_DIR

A shell line runs when it starts with one of CHEAP and names no placeholder
(a HOST, a /shared/ folder, [OPTIONAL] arguments). The rest (./run.sh,
./test.sh, installing, starting a cluster, sbatch) are what ./test.sh, the
Python tests and the pages' doctests run in their own way. The examples'
studies run in scripts/docs_assets.py. PYTHONPATH and SELTRIX_FILTER (for the
tools' folder) come from scripts/docs.sh.
"""

import contextlib
import io
import os
import re
import subprocess
import sys
from pathlib import Path

CHEAP = ("PYTHONPATH=", "LD_PRELOAD=", "tools/seltrix-filter", "tools/seltrix-chart")
PLACEHOLDER = re.compile(r"HOST|/shared/|\[|examples/")


def shell_lines(path):
    """The lines of the sh blocks of a Markdown or reST file, continuations joined."""
    text = path.read_text()
    if path.suffix == ".md":
        blocks = [code for lang, code in re.findall(r"```(\w+)\n(.*?)```", text, re.S) if lang in ("sh", "bash")]
    else:
        blocks = [re.sub(r"^   ", "", b, flags=re.M)
                  for b in re.findall(r"^\.\. code-block:: (?:sh|bash)\n\n((?:   .*\n|\n)+)", text, re.M)]
    for block in blocks:
        for line in block.replace("\\\n", " ").splitlines():
            line = line.split("  #")[0].strip()
            if line.startswith(CHEAP) and not PLACEHOLDER.search(line):
                yield line


def main():
    readme, docs, scratch = (Path(a).resolve() for a in sys.argv[1:4])
    pythons = [code for lang, code in re.findall(r"```(\w+)\n(.*?)```", readme.read_text(), re.S) if lang == "python"]
    if not pythons:
        sys.exit("docs_commands: README.md shows no Python")
    for code in pythons:
        os.chdir(scratch)
        try:
            with contextlib.redirect_stdout(io.StringIO()):  # the prints are for the reader
                exec(compile(code, "README.md", "exec"), {"__name__": "__readme__"})
        except Exception as e:
            sys.exit(f"docs_commands: a Python block of README.md fails: {type(e).__name__}: {e}\n{code}")

    tools = Path(os.environ["SELTRIX_FILTER"]).parent
    build = tools.parent
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    ran = 0
    for path in [readme, *sorted(docs.glob("*.rst"))]:
        for line in shell_lines(path):
            # The pages name the release or the sanitizer tree; this runs the tree it was given.
            line = re.sub(r"build/(release|asan)/", str(build) + "/", line)
            line = re.sub(r"(^|\s)tools/", lambda m: m.group(1) + str(tools) + "/", line)
            # In the scratch folder, where the examples' files are and may be written.
            run = subprocess.run(line, shell=True, cwd=scratch, env=env, capture_output=True, text=True,
                                 timeout=300)
            if run.returncode != 0:
                sys.exit(f"docs_commands: a command of {path.name} fails: {line}\n{run.stdout}{run.stderr}")
            ran += 1
    if ran == 0:
        sys.exit("docs_commands: no shell line ran; the pages' commands are no longer found")


if __name__ == "__main__":
    main()
