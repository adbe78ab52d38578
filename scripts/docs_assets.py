"""Makes what the documentation shows from the programs themselves: the
driver's and the chart tool's usage, the filter tables from the member rows,
and the pictures of the filters, the noise models and the sweep example on a
crop of a real photograph, with their PSNR and NCD.

    docs_assets.py GENERATED_DIR SCRATCH_DIR

Run by scripts/docs.sh with PYTHONPATH on a built module and SELTRIX_FILTER,
SELTRIX_CHART naming the tools. The photograph is matplotlib's sample
picture of Grace Hopper (a U.S. Navy photograph, in the public domain), from
Debian's python3-matplotlib. Everything is made again only when the programs
or this script change (a key of their sizes and times in GENERATED_DIR).
"""

import hashlib
import os
import re
import subprocess
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")  # files only
import matplotlib.cbook
import matplotlib.pyplot as plt
import numpy as np

import seltrix as sx

ROOT = Path(__file__).resolve().parent.parent
PHOTO = "grace_hopper.jpg"
SEED = 5

# Each family: its members (matched by name; the first match wins, a member
# no rule takes lands in "other"), the noise of its picture and the filters
# the picture shows with their keywords.
FAMILIES = [
    ("vector", "Vector medians and order statistics",
     r"^(VMF|XVMF|TVMF|CWVMF|WVMF|FMVMF|CWFMVMF|AMF|CLMMF|VDF|VectorDirectionImpulse|StudentKernel)",
     ("impulsive", 0.05, 0.05),
     [("VMF", {}), ("AMF", {}), ("VDF", {}), ("FMVMF", {}), ("CLMMF", {})]),
    ("fuzzy", "Fuzzy medians and the fuzzy-DPA tests",
     r"^(Fuzzy)",
     ("impulsive", 0.05, 0.05),
     [("FuzzyVectorMedian", {}), ("FuzzyMedianRGBChannels", {}), ("FuzzyTest1", {})]),
    ("paths", "Digital paths",
     r"^(JumpingParticle|DPA|FDPA|SHARK|NormalWalk|NonReturning|NonReversing|TrianglePath|EscapingPath|DirDPA)",
     ("impulsive", 0.05, 0.05),
     [("JumpingParticle", {}), ("DPA1st2Steps", {}), ("DPALast2Steps", {}), ("FDPA2Steps", {}),
      ("EscapingPath2Steps", {})]),
    ("diffusion", "Diffusion",
     r"^(Aniso)",
     ("gaussian", 20.0),
     [("AnisotropicDiffusion", {"passes": 3}), ("AnisoDPA1st2Steps", {})]),
]


def key(out):
    """A digest of the programs and this script: unchanged, nothing is made again."""
    h = hashlib.sha256(Path(__file__).read_bytes())
    for example in sorted((ROOT / "python/examples").glob("*.py")):
        h.update(example.read_bytes())
    paths = [os.environ.get("SELTRIX_FILTER", ""), os.environ.get("SELTRIX_CHART", ""), sx._seltrix.__file__]
    for p in paths:
        if p and os.path.exists(p):
            st = os.stat(p)
            h.update(f"{p}:{st.st_size}:{st.st_mtime_ns}".encode())
    return h.hexdigest()


def photos(scratch):
    """photo.png, a 128 x 128 crop of the face at half size; hopper.png, the
    photograph at half size for the screenshots; a.png and b.png,
    two 32 x 32 crops for the sweeps."""
    full = sx.imread(matplotlib.cbook.get_sample_data(PHOTO, asfileobj=False))
    half = np.ascontiguousarray(full[::2, ::2])
    photo = np.ascontiguousarray(half[40:168, 64:192])
    sx.imwrite(str(scratch / "photo.png"), photo)
    sx.imwrite(str(scratch / "hopper.png"), np.ascontiguousarray(half[:240]))
    sx.imwrite(str(scratch / "a.png"), np.ascontiguousarray(photo[20:52, 48:80]))
    sx.imwrite(str(scratch / "b.png"), np.ascontiguousarray(photo[72:104, 32:64]))
    return photo


def usage(out):
    for tool, env in [("seltrix-filter", "SELTRIX_FILTER"), ("seltrix-chart", "SELTRIX_CHART")]:
        text = subprocess.run([os.environ[env], "--help"], capture_output=True, text=True, timeout=60,
                              check=True).stdout
        (out / f"{tool}-help.txt").write_text(text.replace(os.environ[env], tool))


# The command-line examples of the docs, run here in the scratch folder; the
# page shows each line with what it printed.
CLI_EXAMPLES = [
    "seltrix-filter --noise impulsive photo.png noisy.png 42 0.05 0.05",
    "seltrix-filter VMF noisy.png vmf.png --passes 2 --norm 1 --masksize 1",
    "seltrix-filter VMF noisy.png vmf.png 2 1 1",
    "seltrix-filter --measure photo.png vmf.png",
    "seltrix-filter DPA1st2Steps noisy.png dpa.png --passes 3 --stat photo.png",
    "seltrix-filter --convert vmf.png vmf.tif",
    "seltrix-filter --count-colors vmf.tif",
    "seltrix-chart histogram vmf.png --png histogram.png",
    "seltrix-chart histogram vmf.png --bars --channels k --size 400x250 --png histogram-gray.png",
]


def cli_examples(out, scratch):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
               PATH=os.path.dirname(os.environ["SELTRIX_FILTER"]) + os.pathsep + os.environ["PATH"])
    env.pop("LD_PRELOAD", None)  # the tools are programs of their own, built with their runtime
    text = []
    for line in CLI_EXAMPLES:
        run = subprocess.run(line, shell=True, cwd=scratch, env=env, capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            sys.exit(f"docs example failed: {line}\n{run.stdout}{run.stderr}")
        text.append(f"$ {line}\n{run.stdout}")
    (out / "cli-examples.txt").write_text("".join(text))
    for name in ("histogram.png", "histogram-gray.png"):
        (out / name).write_bytes((scratch / name).read_bytes())


def family_of(name):
    for fam, _title, pattern, _noise, _shown in FAMILIES:
        if re.match(pattern, name):
            return fam
    return "other"


def rst_text(text):
    """Plain text of a row as reST shows it: no markup read into it."""
    return re.sub(r"([\\`*|_\[\]])", r"\\\1", str(text))


def param_text(p):
    """The kind, range and default of a row's parameter, and its help text
    when the row has one."""
    if p.kind == "bool":
        rng = "0 or 1"
    elif p.kind == "norm":
        rng = f"{p.min:g}..{p.max:g} (norm)"
    elif abs(p.min) > 1e9 and abs(p.max) > 1e9:
        rng = "any " + ("integer" if p.kind in ("int", "byte") else "real")
    else:
        rng = f"{p.min:g}..{p.max:g}"
    default = "required" if p.default is None else f"{p.default:g}"
    extra = [rst_text(getattr(p, f)) for f in ("help", "description", "unit") if getattr(p, f, None)]
    return rng, default, "; ".join(extra)


def member_tables(out):
    """One reST file per family: a table of its members, one row each, made
    from the rows."""
    by_family = {}
    for m in sx.members():
        by_family.setdefault(family_of(m.name), []).append(m)
    for fam in [f[0] for f in FAMILIES] + ["other"]:
        members = by_family.get(fam, [])
        if not members:
            (out / f"members-{fam}.rst").write_text("No member at present.\n")
            continue
        lines = [".. list-table:: The members (keyword: range, default)", "   :header-rows: 1",
                 "   :widths: 16 30 54", "", "   * - member", "     - what it does", "     - parameters"]
        for m in members:
            params = []
            for p in m.params:
                rng, default, extra = param_text(p)
                params.append(f"``{p.keyword}``: {rng}, {default}" + (f": {extra}" if extra else ""))
            lines += [f"   * - ``{m.name}``", "     - " + rst_text(m.summary[:1].upper() + m.summary[1:])]
            if params:  # a list in the cell: a line per parameter
                lines += ["     - * " + params[0]] + ["       * " + p for p in params[1:]]
            else:
                lines.append("     - none")
        (out / f"members-{fam}.rst").write_text("\n".join(lines) + "\n")


def strip(out, name, panels, columns=4):
    """The pictures with their titles in rows of at most four, saved as PNG."""
    rows = -(-len(panels) // columns)
    fig, axes = plt.subplots(rows, columns, figsize=(2.2 * columns, 2.6 * rows), dpi=100, squeeze=False)
    for ax in axes.flat:
        ax.axis("off")
    for ax, (title, image) in zip(axes.flat, panels):
        ax.imshow(image, interpolation="nearest")
        ax.set_title(title, fontsize=9)
    fig.tight_layout(pad=0.3)
    # The pictures fill the width, and a single row's two-line titles then
    # stand above the figure: the saved box is that of everything drawn.
    fig.savefig(out / name, bbox_inches="tight", pad_inches=0.05)
    plt.close(fig)


def noise_text(noise):
    model, *values = noise
    m = next(n for n in sx.noise_models() if n.name == model)
    return f"{model} noise (" + ", ".join(f"{n} {v:g}" for n, v in zip(m.values, values)) + ")"


def gallery(out, photo):
    """Per family: the photograph, the noisy copy and the family's filters,
    with PSNR and NCD against the photograph; and a table of the same."""
    for fam, title, _pattern, noise, shown in FAMILIES:
        noisy = sx.add_noise(photo, *noise, seed=SEED)
        q = sx.measure(photo, noisy)
        panels = [("photograph", photo), (f"noisy\nPSNR {q['PSNR']:.2f}, NCD {q['NCD']:.2f}", noisy)]
        rows = [("noisy", "", sx.measure(photo, noisy))]
        for name, kw in shown:
            result = sx.filter(noisy, name, **kw)
            m = sx.measure(photo, result)
            panels.append((f"{name}\nPSNR {m['PSNR']:.2f}, NCD {m['NCD']:.2f}", result))
            rows.append((name, ", ".join(f"{k}={v}" for k, v in kw.items()) or "defaults", m))
        strip(out, f"gallery-{fam}.png", panels)
        lines = [f".. figure:: /_generated/gallery-{fam}.png", "   :width: 100%", "",
                 f"   A 128 x 128 crop of the photograph with {noise_text(noise)} (seed {SEED}), "
                 f"and what the filters make of it.", "",
                 ".. list-table:: Against the photograph (NMSE in 10^-4, NCD in 10^-3, PSNR and SNR in dB)",
                 "   :header-rows: 1", "", "   * - image", "     - parameters", "     - NMSE",
                 "     - RMSE", "     - SNR", "     - PSNR", "     - NCD"]
        for name, kw, m in rows:
            lines += [f"   * - ``{name}``" if kw else f"   * - {name}", f"     - {kw or '--'}"]
            lines += [f"     - {m[k]:.3f}" for k in ("NMSE", "RMSE", "SNR", "PSNR", "NCD")]
        (out / f"gallery-{fam}.rst").write_text("\n".join(lines) + "\n")


NOISES = [("uniform", 0.1), ("gaussian", 20.0), ("impulsive", 0.05, 0.05),
          ("impulsive2", 0.1, 0.33, 0.33, 0.34), ("correlated", 0.1, 0.5)]


def noise_models(out, photo):
    panels = [("photograph", photo)]
    lines = [".. list-table:: The noise of the pictures above against the photograph",
             "   :header-rows: 1", "", "   * - call", "     - PSNR (dB)", "     - NCD (10^-3)"]
    for noise in NOISES:
        noisy = sx.add_noise(photo, *noise, seed=SEED)
        m = sx.measure(photo, noisy)
        panels.append((f"{noise[0]}\n" + " ".join(f"{v:g}" for v in noise[1:]), noisy))
        args = ", ".join(repr(v) for v in noise)
        lines += [f"   * - ``sx.add_noise(photo, {args}, seed={SEED})``", f"     - {m['PSNR']:.2f}",
                  f"     - {m['NCD']:.2f}"]
    strip(out, "noise-models.png", panels, columns=3)
    (out / "noise-models.rst").write_text("\n".join(lines) + "\n")


def example(out, scratch, name, args):
    """An example of python/examples as the pages show it, on small pictures:
    its output in OUT/NAME.txt."""
    run = subprocess.run([sys.executable, str(ROOT / "python/examples" / f"{name}.py"), *args],
                         cwd=scratch, capture_output=True, text=True, timeout=600)
    if run.returncode != 0:
        sys.exit(f"{name}.py failed:\n{run.stdout}\n{run.stderr}")
    (out / f"{name}.txt").write_text(run.stdout.replace(str(out) + "/", ""))


def main():
    out, scratch = Path(sys.argv[1]), Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    scratch.mkdir(parents=True, exist_ok=True)
    stamp = out / "assets.key"
    k = key(out)
    if stamp.exists() and stamp.read_text() == k and (scratch / "photo.png").exists():
        return
    photo = photos(scratch)
    usage(out)
    cli_examples(out, scratch)
    member_tables(out)
    gallery(out, photo)
    noise_models(out, photo)
    example(out, scratch, "noise_study", ["photo.png", str(out / "noise_study.png")])
    # A fresh study: the store of an earlier build's run would be refused.
    for old in scratch.glob("sweep_study.sqlite*"):
        old.unlink()
    example(out, scratch, "sweep_study", ["a.png", "b.png", "--csv", str(out / "sweep_study.csv"),
                                          "--plot", str(out / "sweep_study.png")])
    stamp.write_text(k)


if __name__ == "__main__":
    main()
