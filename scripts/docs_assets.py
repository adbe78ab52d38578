"""Makes what the documentation shows from the programs themselves: the
driver's and the chart tool's usage by command, a section for every filter
member (its summary, parameters, command line, picture and example) and the
gallery of every member, written from the member rows; the pictures of the
noise models and the studies of python/examples, all on the sample
photographs of seltrix.data.

    docs_assets.py GENERATED_DIR SCRATCH_DIR

Run by scripts/docs.sh with PYTHONPATH on a built module, SELTRIX_FILTER and
SELTRIX_CHART naming the tools and SELTRIX_ROOT the checkout (for the family
pages' titles). Each member runs once on each of the gallery's two noisy
crops, and the results serve its gallery tile, its section and the family's
figure. Everything is made again only when the programs, the pages or this
script change (a key of their sizes and times in GENERATED_DIR).
"""

import hashlib
import json
import os
import re
import subprocess
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")  # files only
import matplotlib.pyplot as plt
import numpy as np
from docutils.nodes import make_id

import seltrix as sx
from seltrix._rows import _describe

ROOT = Path(__file__).resolve().parent.parent
DOCS = ROOT / "docs"
SEED = 5

# The gallery's photograph and noise, as every member section shows them
# (doctests run these lines): a 64 x 64 crop of the portrait at half size,
# small enough that every member runs on it in a moment.
GALLERY_SETUP = [
    "img = sx.data.astronaut()[60:188:2, 176:304:2]      # the face at half size, 64 x 64",
    'impulsive = sx.add_noise(img, "impulsive", 0.05, 0.05, seed=5)',
    'gaussian = sx.add_noise(img, "gaussian", 20, seed=5)',
]
NOISES = ("impulsive", "gaussian")
# A rectangle member filters the centre of the crop.
RECT = (16, 16, 47, 47)
# Per family: the members its figure shows larger, and the noise it shows
# them on; a family not named here shows its first four members.
FEATURED = {
    "vector": (["VMF", "AMF", "VDF", "FMVMF", "CLMMF"], "impulsive"),
    "fuzzy": (["FuzzyVectorMedian", "FuzzyMedianRGBChannels"], "impulsive"),
    "paths": (["JumpingParticle", "DPA1st2Steps", "DPALast2Steps", "FDPA2Steps", "DirDPA2Steps"], "impulsive"),
    "walks": (["NormalWalk2Steps", "EscapingPath2Steps", "TrianglePath", "SHARK2_2Steps"], "impulsive"),
    "diffusion": (["AnisotropicDiffusion", "AnisoDPA1st2Steps"], "gaussian"),
    "fuzzy-dpa": (["FuzzyTest1_2Steps", "FuzzyTest2_2Steps", "FuzzyTest3_2Steps", "FuzzyTest4_2Steps"],
                  "impulsive"),
}
# A recurring parameter text: one shared by at least this many members is
# written once on the filters page and linked from each member.
RECURRING = 4


def key():
    """A digest of the programs, the pages and this script: unchanged,
    nothing is made again."""
    h = hashlib.sha256(Path(__file__).read_bytes())
    for f in sorted([*(ROOT / "python/examples").glob("*.py"), *(DOCS / "members").glob("*.rst")]):
        h.update(f.read_bytes())
    paths = [os.environ.get("SELTRIX_FILTER", ""), os.environ.get("SELTRIX_CHART", ""), sx._seltrix.__file__,
             *(sx.data.path(n) for n in sx.data.names())]
    for p in paths:
        if p and os.path.exists(p):
            st = os.stat(p)
            h.update(f"{p}:{st.st_size}:{st.st_mtime_ns}".encode())
    return h.hexdigest()


def photos(scratch):
    """The files the driver's examples and the studies read, written from the
    sample photographs: each photograph under its own name; photo.png, a
    128 x 128 crop of the portrait at half size; astronaut-half.png, the
    portrait at half size for the screenshots; a.png and b.png, two 32 x 32
    crops for the sweep example."""
    for name in sx.data.names():
        sx.imwrite(str(scratch / f"{name}.png"), sx.data.load(name))
    half = np.ascontiguousarray(sx.data.astronaut()[::2, ::2])
    photo = np.ascontiguousarray(half[20:148, 64:192])
    sx.imwrite(str(scratch / "photo.png"), photo)
    sx.imwrite(str(scratch / "astronaut-half.png"), half)
    sx.imwrite(str(scratch / "a.png"), np.ascontiguousarray(photo[20:52, 48:80]))
    sx.imwrite(str(scratch / "b.png"), np.ascontiguousarray(sx.data.coffee()[150:214:2, 200:264:2]))
    return photo


# ---- the command line


def help_entries(text):
    """The entries of a tool's --help: (command, usage, description) for
    each line that starts two spaces in, with the lines indented under it
    (a member's parameters) joined to its description."""
    entries = []
    for line in text.splitlines():
        m = re.match(r"^  (\S+)\s+(.*)$", line)
        if m and not line.startswith("   "):
            command, rest = m.groups()
            # "USAGE: what it does" or "USAGE  what it does", whichever comes first.
            usage, what = (re.split(r": |\s{2,}", rest, maxsplit=1) + [""])[:2]
            entries.append([command, usage.strip(), what.strip(), []])
        elif entries and line.startswith("   "):
            entries[-1][3].append(line.rstrip())
    return entries


def usage(out):
    """Each tool's --help as it prints it, and a section per command of its
    own (the members' usages go to their sections)."""
    found = {}
    for tool, env in [("seltrix-filter", "SELTRIX_FILTER"), ("seltrix-chart", "SELTRIX_CHART")]:
        text = subprocess.run([os.environ[env], "--help"], capture_output=True, text=True, timeout=60,
                              check=True).stdout.replace(os.environ[env], tool)
        found[tool] = help_entries(text)
    members = {m.name for m in sx.members()}
    commands = {tool: [e for e in entries if e[0] not in members] for tool, entries in found.items()}
    member_usage = {e[0]: e[1] for e in found["seltrix-filter"] if e[0] in members}
    if len(member_usage) != len(members) or not all(commands.values()):
        sys.exit("docs_assets: the tools' --help no longer reads as a command a line")
    for tool, entries in commands.items():
        lines = []
        for command, use, what, more in entries:
            title = f"``{tool} {command}``"
            lines += [f".. _cli-{make_id(tool + ' ' + command)}:", "", title, "~" * len(title), "",
                      ".. code-block:: text", "", f"   {tool} {command} {use}".rstrip(), ""]
            if what:
                lines += [rst_text(what[:1].upper() + what[1:]).rstrip(".") + ".", ""]
            if more:
                lines += [".. code-block:: text", "", *("   " + m.strip() for m in more), ""]
        (out / f"cli-{tool}.rst").write_text("\n".join(lines))
    return member_usage


# The command-line examples of the docs, run here in the scratch folder, which
# holds each sample photograph as NAME.png; the page shows each line with
# what it printed.
CLI_EXAMPLES = [
    "seltrix-filter --noise impulsive astronaut.png noisy.png 42 0.05 0.05",
    "seltrix-filter VMF noisy.png vmf.png --passes 2 --norm 1 --masksize 1",
    "seltrix-filter VMF noisy.png vmf.png 2 1 1",
    "seltrix-filter --measure astronaut.png vmf.png",
    "seltrix-filter DPA1st2Steps noisy.png dpa.png --passes 3 --stat astronaut.png",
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


# ---- the members


def rst_text(text):
    """Plain text of a row as reST shows it: no markup read into it."""
    return re.sub(r"([\\`*|_\[\]])", r"\\\1", str(text))


def sentence(text):
    return rst_text(text[:1].upper() + text[1:]) + ("" if text.endswith(".") else ".")


def label(name):
    return f"member-{name}"


def family_pages(members):
    """Family -> the title of its page (docs/members/FAMILY.rst), in the
    rows' order; a family without a page goes to the page "other"."""
    titles = {}
    for family in dict.fromkeys(m.family for m in members):
        page = DOCS / "members" / f"{family}.rst"
        if page.exists() and family != "other":
            titles[family] = page.read_text().splitlines()[0].strip()
    return titles


def page_of(m, titles):
    return m.family if m.family in titles else "other"


def recurring_params(members):
    """The parameter texts many members share: (name, help) -> its label."""
    count = {}
    for m in members:
        for p in m.params:
            count[(p.name, p.help)] = count.get((p.name, p.help), 0) + 1
    labels, used = {}, set()
    for (name, text), n in sorted(count.items(), key=lambda kv: -kv[1]):
        if n >= RECURRING and text:
            base = f"param-{name.lower()}"
            lab = base if base not in used else f"{base}-{sum(u.startswith(base) for u in used) + 1}"
            used.add(lab)
            labels[(name, text)] = (lab, n)
    return labels


def write_recurring(out, members, labels):
    lines = []
    order = {}
    for m in members:
        for p in m.params:
            order.setdefault((p.name, p.help), len(order))
    for (name, text), (lab, n) in sorted(labels.items(), key=lambda kv: order[kv[0]]):
        keyword = next(p.keyword for m in members for p in m.params if p.name == name)
        lines += [f".. _{lab}:", "",
                  f"``{keyword}`` (``--{name.lower()}``, {n} members)", f"   {sentence(text)}", ""]
    # A definition list: a label before each item would break it, so each
    # item stands alone.
    (out / "recurring-params.rst").write_text("\n".join(lines))


def param_lines(m, labels):
    lines = []
    for p in m.params:
        head = f"``{p.keyword}`` : {rst_text(_describe(p))}"
        if (p.name, p.help) in labels:
            lines.append(f"- {head}: :ref:`what it does <{labels[(p.name, p.help)][0]}>`")
        else:
            lines.append(f"- {head}: {sentence(p.help) if p.help else ''}".rstrip(": "))
    return lines


def call(m, noisy):
    args = ", ".join(str(v) for v in RECT) if m.rect else ""
    return f"sx.filters.{m.name}({noisy}{', ' + args if args else ''})"


def run_member(m, inputs):
    """The member at its defaults on each noisy crop: (image, measures) or
    the text of what it raised, per noise."""
    results = {}
    for noise in NOISES:
        try:
            out = eval(call(m, "noisy"), {"sx": sx, "noisy": inputs[noise]})
            q = sx.measure(inputs["img"], out)
            results[noise] = (out, {"PSNR": round(q["PSNR"], 2), "NCD": round(q["NCD"], 2)})
        except Exception as e:  # shown as the member's result at its defaults
            results[noise] = (None, f"{type(e).__name__}: {e}")
    return results


def measure_text(r):
    return r if isinstance(r, str) else f"PSNR {r['PSNR']:.2f} dB, NCD {r['NCD']:.2f}"


def thumb(out, name, images):
    """The results side by side, a white gap between, as a PNG."""
    h, w = images[0].shape[:2]
    tile = np.full((h, w * len(images) + 2 * (len(images) - 1), 3), 255, np.uint8)
    for i, image in enumerate(images):
        tile[:, i * (w + 2):i * (w + 2) + w] = image
    sx.imwrite(str(out / "thumbs" / f"{name}.png"), tile)


def stopped(h, w):
    """A grey square where a member stopped."""
    return np.full((h, w, 3), 200, np.uint8)


def example_lines(m, results):
    """The member's example, as its doctest runs it: the results on both
    noises, or the error at its defaults."""
    failed = [n for n in NOISES if isinstance(results[n][1], str)]
    if failed:
        noise = failed[0]
        return [f">>> {call(m, noise)}", "Traceback (most recent call last):", "  ...", results[noise][1]]
    lines = [">>> for noisy in (impulsive, gaussian):",
             f"...     q = sx.measure(img, {call(m, 'noisy')})",
             "...     print(f\"PSNR {q['PSNR']:.2f} dB, NCD {q['NCD']:.2f}\")"]
    return lines + [measure_text(results[n][1]) for n in NOISES]


def see_also(m, members, by_name):
    """The members its summary names, those whose summaries name it, and its
    rectangle or whole-image twin."""
    names = re.findall(r"\b[A-Za-z0-9_]+\b", m.summary)
    related = [n for n in names if n in by_name and n != m.name]
    related += [o.name for o in members if o.name != m.name and re.search(rf"\b{re.escape(m.name)}\b", o.summary)]
    twin = m.name[:-4] if m.name.endswith("Rect") else m.name + "Rect"
    if twin in by_name:
        related.append(twin)
    return list(dict.fromkeys(related))


def member_sections(out, members, titles, labels, usages, results):
    by_name = {m.name: m for m in members}
    pages = {}
    for m in members:
        page = page_of(m, titles)
        sig = str(sx._rows.signature(m))
        r = {n: results[m.name][n][1] for n in NOISES}
        lines = [f".. _{label(m.name)}:", "", m.name, "-" * len(m.name), "",
                 f".. py:function:: seltrix.filters.{m.name}{sig}", "", f"   {sentence(m.summary)}", ""]
        lines += ["   " + line for line in param_lines(m, labels)] + [""]
        # The driver's options on one line, the member's parameters on the next.
        options, _, params = usages[m.name].rpartition("] ")
        lines += ["   Command line:", "", "   .. code-block:: text", "",
                  f"      seltrix-filter {m.name} {options}]" if options else f"      seltrix-filter {m.name}",
                  f"          {params}", ""]
        lines += [f".. image:: /_generated/thumbs/{m.name}.png", "   :class: sx-thumb",
                  f"   :alt: {m.name} on impulsive and on Gaussian noise", "",
                  f"Impulsive noise: {rst_text(measure_text(r['impulsive']))}; "
                  f"Gaussian noise: {rst_text(measure_text(r['gaussian']))}"
                  + (f" (on the crop's centre, {RECT[0]}..{RECT[2]})" if m.rect else "") + ".", "",
                  ".. doctest::", ""]
        lines += ["   " + line for line in example_lines(m, results[m.name])] + [""]
        related = see_also(m, members, by_name)
        if related:
            lines += ["See also: " + ", ".join(f":ref:`{n} <{label(n)}>`" for n in related) + ".", ""]
        pages.setdefault(page, []).extend(lines)
    for page in [*titles, "other"]:
        text = pages.get(page) or ["No member at present."]
        (out / f"members-{page}.rst").write_text("\n".join(text) + "\n")


def strip(out, name, panels, columns=4):
    """The pictures with their titles in rows of at most four, saved as PNG."""
    rows = -(-len(panels) // columns)
    fig, axes = plt.subplots(rows, columns, figsize=(2.2 * columns, 2.7 * rows), dpi=100, squeeze=False)
    for ax in axes.flat:
        ax.axis("off")
    for ax, (title, image) in zip(axes.flat, panels):
        ax.imshow(image, interpolation="nearest")
        ax.set_title(title, fontsize=9)
    fig.tight_layout(pad=0.3, h_pad=1.2)
    # The pictures fill the width, and a single row's two-line titles then
    # stand above the figure: the saved box is that of everything drawn.
    fig.savefig(out / name, bbox_inches="tight", pad_inches=0.05)
    plt.close(fig)


def family_figures(out, members, titles, inputs, results):
    """Each family page's start: the lines that make the gallery's inputs
    (run by its doctests) and a figure of its featured members."""
    q = {n: sx.measure(inputs["img"], inputs[n]) for n in NOISES}
    for page in [*titles, "other"]:
        mine = [m for m in members if page_of(m, titles) == page]
        if not mine:
            (out / f"family-{page}.rst").write_text("")
            continue
        shown, noise = FEATURED.get(page, ([m.name for m in mine[:4]], "impulsive"))
        shown = [n for n in shown if n in results and not isinstance(results[n][noise][1], str)]
        lines = ["Every example on this page starts from a crop of a sample photograph and two noisy copies",
                 "of it (the gallery's):", "", ".. doctest::", "", "   >>> import seltrix as sx"]
        lines += ["   >>> " + line for line in GALLERY_SETUP] + [""]
        if shown:
            panels = [("photograph", inputs["img"]),
                      (f"{noise} noise\n{measure_text(q[noise]).replace(' dB,', ',')}", inputs[noise])]
            panels += [(f"{n}\n{measure_text(results[n][noise][1]).replace(' dB,', ',')}", results[n][noise][0])
                       for n in shown]
            strip(out, f"family-{page}.png", panels)
            lines += [f".. figure:: /_generated/family-{page}.png", "   :width: 100%", "",
                      f"   The crop with {noise} noise and some of the family's members at their defaults, "
                      "with PSNR (dB) and NCD (10\\ :sup:`-3`) against the crop.", ""]
        (out / f"family-{page}.rst").write_text("\n".join(lines) + "\n")


def gallery(out, members, titles, inputs, results):
    """Every member's tile, family by family: its results on both noises, their
    PSNR and NCD, and a link to its section."""
    q = {n: sx.measure(inputs["img"], inputs[n]) for n in NOISES}
    thumb(out, "_inputs", [inputs["img"], inputs["impulsive"], inputs["gaussian"]])
    lines = [".. image:: /_generated/thumbs/_inputs.png", "   :class: sx-thumb-wide",
             "   :alt: the crop, with impulsive noise and with Gaussian noise", "",
             f"The crop, with impulsive noise ({rst_text(measure_text(q['impulsive']))}) and with Gaussian "
             f"noise ({rst_text(measure_text(q['gaussian']))}), made by:", "", ".. code-block:: python", "",
             "   import seltrix as sx"]
    lines += ["   " + line for line in GALLERY_SETUP] + [""]
    for page in [*titles, "other"]:
        mine = [m for m in members if page_of(m, titles) == page]
        if not mine:
            continue
        title = titles.get(page, "Other members")
        lines += [title, "-" * len(title), "", ".. container:: sx-gallery", ""]
        for m in mine:
            r = {n: results[m.name][n][1] for n in NOISES}
            text = [rst_text(measure_text(r[n])) for n in NOISES]
            lines += ["   .. container:: sx-tile", "", f"      :ref:`{m.name} <{label(m.name)}>`", "",
                      f"      .. image:: /_generated/thumbs/{m.name}.png", "         :class: sx-thumb",
                      f"         :alt: {m.name}", f"         :target: members/{page}.html#{make_id(label(m.name))}",
                      "", f"      | impulsive: {text[0]}", f"      | Gaussian: {text[1]}", ""]
    (out / "gallery.rst").write_text("\n".join(lines) + "\n")


def api_table(out, members, titles):
    """The API index of the filters: name, one line, family."""
    lines = [".. list-table::", "   :header-rows: 1", "   :widths: 22 60 18", "", "   * - function",
             "     - what it does", "     - family"]
    for m in members:
        page = page_of(m, titles)
        first = re.split(r": |; ", m.summary)[0].strip()
        lines += [f"   * - :ref:`{m.name} <{label(m.name)}>`", f"     - {sentence(first)}",
                  f"     - :doc:`{m.family} </members/{page}>`"]
    (out / "api-filters.rst").write_text("\n".join(lines) + "\n")


def api_data(out):
    """The API index of the sample photographs, one line each."""
    names = "\n".join(f"   {n}" for n in sx.data.__all__)
    (out / "api-data.rst").write_text(f".. autosummary::\n\n{names}\n")


def members_pages(out):
    members = sx.members()
    titles = family_pages(members)
    labels = recurring_params(members)
    usages = usage(out)
    ns = {"sx": sx}
    exec("\n".join(GALLERY_SETUP), ns)
    inputs = {k: ns[k] for k in ("img", *NOISES)}
    (out / "thumbs").mkdir(exist_ok=True)
    results, table = {}, {}
    for m in members:
        results[m.name] = run_member(m, inputs)
        h, w = inputs["img"].shape[:2]
        thumb(out, m.name, [results[m.name][n][0] if results[m.name][n][0] is not None else stopped(h, w)
                            for n in NOISES])
        table[m.name] = {n: results[m.name][n][1] for n in NOISES}
    (out / "gallery.json").write_text(json.dumps(table, indent=1))
    write_recurring(out, members, labels)
    member_sections(out, members, titles, labels, usages, results)
    family_figures(out, members, titles, inputs, results)
    gallery(out, members, titles, inputs, results)
    api_table(out, members, titles)


# ---- noise models and the examples


NOISE_MODELS = [("uniform", 0.1), ("gaussian", 20.0), ("impulsive", 0.05, 0.05),
                ("impulsive2", 0.1, 0.33, 0.33, 0.34), ("correlated", 0.1, 0.5)]


def noise_models(out, photo):
    panels = [("photograph", photo)]
    lines = [".. list-table:: The noise of the pictures above against the photograph",
             "   :header-rows: 1", "", "   * - call", "     - PSNR (dB)", "     - NCD (10^-3)"]
    for noise in NOISE_MODELS:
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
    k = key()
    if stamp.exists() and stamp.read_text() == k and (scratch / "photo.png").exists():
        return
    photo = photos(scratch)
    members_pages(out)
    api_data(out)
    cli_examples(out, scratch)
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
