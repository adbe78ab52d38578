"""Makes the "Which filter?" page's table and charts from a reduced study of
the members (seltrix.compare): a few members, two 32 x 32 crops of the
sample photographs, two levels each of impulsive and Gaussian noise, one and
two passes, each filter on one thread, so that the docs build stays cheap.

    docs_compare.py GENERATED_DIR SCRATCH_DIR

Run by scripts/docs.sh with PYTHONPATH on a built module. Writes
GENERATED_DIR/compare/: best.rst (the best members of each setting), run.rst
(what the run used), levels.png, cost.png and summary.txt; made again only
when the module, the study's code or this script change.
"""

import hashlib
import os
import sys
from pathlib import Path

import numpy as np

import seltrix as sx

# A member or two of each family, at their two-step forms where they have
# them: the cheap ones of the rows.
MEMBERS = ["VMF", "AMF", "TVMF", "FuzzyVectorMedian", "FuzzyMedianRGBChannels", "JumpingParticle", "DPA1st2Steps",
           "FDPA2Steps", "DPA1st2StepsAdaptive", "NormalWalk2Steps", "SHARK2_2Steps", "AnisoDPA1st2Steps",
           "AnisotropicDiffusion", "FuzzyTest1_2Steps"]
CROPS = {"astronaut": (slice(100, 132), slice(200, 232)), "coffee": (slice(150, 182), slice(250, 282))}
NOISE = [("impulsive", 0.025, 0.025, "color"), ("impulsive", 0.1, 0.1, "color"), ("gaussian", 10.0, "color"),
         ("gaussian", 30.0, "color")]
PASSES = 2
TOP = 3


def key():
    h = hashlib.sha256(Path(__file__).read_bytes())
    folder = Path(sx.__file__).parent
    for f in sorted(folder.glob("_compare*.py")):
        h.update(f.read_bytes())
    for p in [sx._seltrix.__file__, *(sx.data.path(n) for n in CROPS)]:
        st = os.stat(p)
        h.update(f"{p}:{st.st_size}:{st.st_mtime_ns}".encode())
    return h.hexdigest()


def cell(text):
    return str(text).replace("|", "\\|")


def best_table(summary):
    """A row per rank of each setting: the members by PSNR beside those by
    NCD, each with its rank, configuration, mean and time (a rank's period
    escaped: "1. VMF" would start a list)."""
    lines = [".. list-table::", "   :header-rows: 1", "   :widths: 16 33 9 33 9", "",
             "   * - noise", "     - by PSNR (dB)", "     - ms/Mpx", "     - by NCD (10\\ :sup:`-3`)", "     - ms/Mpx"]
    best = summary.best
    for noise in dict.fromkeys(best["noise"]):
        by = [best[(best["noise"] == noise) & (best["measure"] == m)] for m in ("PSNR", "NCD")]
        for k in range(max(len(b) for b in by)):
            cells = [cell(noise) if k == 0 else ""]
            for b in by:
                r = b.iloc[k] if k < len(b) else None
                cells += ["", ""] if r is None else [f"{r['rank']}\\. {r.member} ({cell(r.setting)}) {r.value:.2f}",
                                                     f"{r.ms_per_mpx:,.0f}"]
            lines += [f"   * - {cells[0]}"] + [f"     - {c}" for c in cells[1:]]
    return "\n".join(lines) + "\n"


def sanitized():
    """Whether this process runs a sanitizer build's module (its times are
    several times a release build's)."""
    with open("/proc/self/maps") as f:
        return "libasan" in f.read()


def run_text():
    noise = ", ".join(f"``{' '.join(str(v) for v in n)}``" for n in NOISE)
    crops = ", ".join(f"``sx.data.{n}()[{r.start}:{r.stop}, {c.start}:{c.stop}]``" for n, (r, c) in CROPS.items())
    members = ", ".join(f"``{m}``" for m in MEMBERS)
    return (f"The docs build ran ``sx.compare`` on the crops {crops} (32 x 32, written as PNG files), "
            f"under {noise}, with ``passes={PASSES}`` and ``threads=1``, for the members {members} "
            f"({len(MEMBERS)} of {len(sx.members())})."
            + (" Its module was the sanitizer build's (ASan and UBSan), as ``./test.sh`` builds the site: its "
               "times are several times a release build's." if sanitized() else "") + "\n")


def main():
    out, scratch = (Path(a) for a in sys.argv[1:3])
    out = out / "compare"
    out.mkdir(parents=True, exist_ok=True)
    stamp = out / "key"
    if stamp.exists() and stamp.read_text() == key():
        return
    files = {}
    for name, (rows, columns) in CROPS.items():
        files[name] = str(scratch / f"compare-{name}.png")
        sx.imwrite(files[name], np.ascontiguousarray(sx.data.load(name)[rows, columns]))
    rows = sx.compare(files, noise=NOISE, members=MEMBERS, progress=False, passes=PASSES, threads=1)
    failed = rows[rows["error"].notna()]
    if len(failed):
        sys.exit(f"docs_compare: the reduced study failed: {failed['error'].iloc[0]}")
    rows.to_csv(out / "rows.csv", index=False)
    summary = sx.compare_summary(rows, top=TOP)
    (out / "best.rst").write_text(best_table(summary))
    (out / "run.rst").write_text(run_text())
    (out / "summary.txt").write_text(str(summary) + "\n")
    sx.plot_noise_levels(rows).savefig(out / "levels.png", dpi=80)
    sx.plot_quality_cost(rows).savefig(out / "cost.png", dpi=80)
    stamp.write_text(key())


if __name__ == "__main__":
    main()
