"""The digital-path filter DPA1st4Steps over a set of photos and a grid of
beta and alpha, on impulsive noise: writes every row to a CSV file, prints
the mean PSNR and NCD of each grid point over the photos and plots them
against beta.

    PYTHONPATH=build/release/python /usr/bin/python3 python/examples/sweep_study.py [IMAGE...]

Options: --csv OUT.csv (default sweep_study.csv), --plot OUT.png (default
sweep_study.png); --store STUDY.sqlite (default sweep_study.sqlite) keeps
every row as it arrives, so that the same command run again after a crash,
Ctrl+C or a job's time limit runs only what is missing (--no-store keeps
none); --scheduler tcp://HOST:8786 or --scheduler-file FILE runs
the tasks on the Dask cluster of that scheduler (sweep_slurm.sbatch starts
one with a scheduler file) and --workers N first waits for N of its workers.
The image paths are read where the tasks run: on a cluster, give paths every
worker sees. Without images it takes two of the sample photographs
(seltrix.data), the astronaut and the coffee cup, at half size.
"""

import argparse
import itertools
from concurrent.futures import CancelledError

import matplotlib

matplotlib.use("Agg")  # files only, no window
import matplotlib.pyplot as plt

import seltrix as sx

GRID = {"beta": [1, 2, 4], "alpha": [0.5, 1.0]}
PASSES = 2
NOISE = ("impulsive", 0.05, 0.05)  # 5 % of the pixels salt, 5 % pepper


def sample_photos():
    return [sx.data.astronaut()[::2, ::2], sx.data.coffee()[::2, ::2]]


def plot(table, images, path):
    """Mean PSNR and NCD against beta: a colour per alpha, a line per pass.
    Lines that coincide (alpha can leave a pass unchanged) show both marks."""
    fig, axes = plt.subplots(1, 2, figsize=(10, 4))
    marks = [dict(marker="o", markersize=9, markerfacecolor="none"), dict(marker="x", markersize=6)]
    for ax, measure, unit in zip(axes, ["PSNR", "NCD"], ["dB", "10^-3"]):
        for (a, alpha), (k, step) in itertools.product(enumerate(GRID["alpha"]), enumerate(range(1, PASSES + 1))):
            points = table.xs((alpha, step), level=("alpha", "pass")).reset_index()
            ax.plot(points.beta, points[measure], color=f"C{a}", linestyle=["-", "--", ":", "-."][k % 4],
                    label=f"alpha {alpha:g}, pass {step}", **marks[a % 2])
        ax.set_xlabel("beta")
        ax.set_ylabel(f"{measure} ({unit})")
        ax.set_xticks(GRID["beta"])
        ax.grid(True, alpha=0.3)
    axes[0].legend()
    fig.suptitle(f"DPA1st4Steps on {NOISE[1] + NOISE[2]:.0%} impulsive noise, mean over {images} images")
    fig.tight_layout()
    fig.savefig(path, dpi=100)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("images", nargs="*")
    parser.add_argument("--csv", default="sweep_study.csv")
    parser.add_argument("--plot", default="sweep_study.png")
    kept = parser.add_mutually_exclusive_group()
    kept.add_argument("--store", default="sweep_study.sqlite", help="the study's rows, kept as they arrive")
    kept.add_argument("--no-store", dest="store", action="store_const", const=None)
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", help="the scheduler's address, as tcp://HOST:8786")
    where.add_argument("--scheduler-file")
    parser.add_argument("--workers", type=int, default=0)
    args = parser.parse_args()

    client = None
    if args.scheduler or args.scheduler_file:
        from dask.distributed import Client
        client = Client(args.scheduler, scheduler_file=args.scheduler_file, timeout=300)
        if args.workers:
            client.wait_for_workers(args.workers, timeout=600)
        print(f"on {len(client.scheduler_info()['workers'])} Dask workers")
    try:
        images = args.images or sample_photos()
        rows = sx.sweep(images, "DPA1st4Steps", GRID, passes=PASSES, noise=NOISE, seed=1, client=client,
                        progress=True, store=args.store)
    except (sx.SchedulerLost, CancelledError) as e:
        # No means over the images that happened to be done.
        again = f"; the rows done are in {args.store}: run it again to go on" if args.store else ""
        raise SystemExit(f"the sweep did not end: {e}{again}") from None
    finally:
        if client is not None:
            client.close(timeout=30)
    rows.to_csv(args.csv, index=False)
    failed = rows[rows.error.notna()]
    for image, error in failed.groupby("image").error.first().items():
        print(f"{image}: {error}")

    good = rows[rows.error.isna()]
    if good.empty:
        raise SystemExit(f"no image gave rows; every row in {args.csv}")
    table = good.groupby(["beta", "alpha", "pass"])[["PSNR", "NCD"]].mean()
    print(f"\nmean over {good.image.nunique()} images (PSNR in dB, NCD in 10^-3); every row in {args.csv}")
    print(table.round(3).to_string())
    plot(table, good.image.nunique(), args.plot)
    print(f"saved {args.plot}")


if __name__ == "__main__":
    main()
