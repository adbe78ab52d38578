"""Impulsive noise at rising levels on a photo, removed by three filters:
prints a table of PSNR and NCD and saves a plot of PSNR against the noise
level.

    PYTHONPATH=build/release/python /usr/bin/python3 python/examples/noise_study.py [PHOTO|SAMPLE] [PLOT.png]

PHOTO is an image file, SAMPLE the name of one of the sample photographs
(seltrix.data.names()); without either it takes the astronaut.
"""

import sys

import matplotlib

matplotlib.use("Agg")  # files only, no window
import matplotlib.pyplot as plt

import seltrix as sx

LEVELS = [0.02, 0.05, 0.1, 0.15, 0.2]  # share of pixels turned to salt and as many to pepper
FILTERS = {
    "VMF": dict(norm=0),                 # the vector median, L1
    "FuzzyVectorMedian": dict(),
    "DPA1st2Steps": dict(),              # the digital-path filter, paths of two steps
}


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else "astronaut"
    photo = sx.data.load(source) if source in sx.data.names() else sx.imread(source)
    plot = sys.argv[2] if len(sys.argv) > 2 else "noise_study.png"

    psnr = {name: [] for name in ["noisy", *FILTERS]}
    print(f"{'level':>6} {'filter':>18} {'PSNR':>8} {'NCD':>8}")
    for level in LEVELS:
        noisy = sx.add_noise(photo, "impulsive", level / 2, level / 2, seed=1)
        results = {"noisy": noisy}
        results.update({name: sx.filter(noisy, name, **kw) for name, kw in FILTERS.items()})
        for name, image in results.items():
            m = sx.measure(photo, image)
            psnr[name].append(m["PSNR"])
            print(f"{level:6.2f} {name:>18} {m['PSNR']:8.2f} {m['NCD']:8.2f}")

    fig, ax = plt.subplots(figsize=(6, 4))
    for name, values in psnr.items():
        ax.plot(LEVELS, values, marker="o", label=name)
    ax.set_xlabel("impulsive noise level (share of pixels)")
    ax.set_ylabel("PSNR (dB)")
    ax.set_title("Noise removal on a photo")
    ax.grid(True, alpha=0.3)
    ax.legend()
    fig.tight_layout()
    fig.savefig(plot, dpi=100)
    sx.imwrite(plot.rsplit(".", 1)[0] + "-filtered.png", results["DPA1st2Steps"])
    print(f"saved {plot}")


if __name__ == "__main__":
    main()
