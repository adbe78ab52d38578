"""Which filter member restores which noise best, and at what cost in time.

``seltrix.compare``'s study from a shell: every member on the sample
photographs (or the images given) under impulsive and Gaussian noise.

    python3 -m seltrix.compare [--members VMF,AMF] [--images A.png ...] [--noise MODEL VALUE... [CHANNEL]]
                               [--store DIR] [--csv FILE] [--scheduler-file F | --scheduler tcp://HOST:8786]

Writes every row to the CSV file (compare.csv), prints the best members of
each noise setting and the Pareto front of quality against time, and draws
the charts (compare_levels.png, compare_cost.png; --charts DIR puts them
elsewhere, --no-charts draws none). The store folder (compare_study, or
--store DIR; --no-store keeps none) keeps every member's rows and times as
they arrive: the same command run again after a crash, Ctrl+C or a job's
time limit runs only what is missing.
"""

import argparse
import os
import sys
import types


def _arguments(argv):
    parser = argparse.ArgumentParser(prog="python3 -m seltrix.compare", description=__doc__.splitlines()[0],
                                     epilog="The study's defaults: seltrix.compare's docstring.")
    parser.add_argument("--members", help="member names, comma-separated (default: every member)")
    parser.add_argument("--images", nargs="+", metavar="IMAGE",
                        help="the clean images (default: the sample photographs)")
    parser.add_argument("--noise", action="append", nargs="+", metavar="WORD",
                        help="a noise setting: its model, values and channel, as --noise gaussian 15 color; "
                             "repeated for more (default: the study's six settings)")
    parser.add_argument("--passes", type=int, default=3, help="rows for 1 .. N passes (default 3)")
    kept = parser.add_mutually_exclusive_group()
    kept.add_argument("--store", default="compare_study", help="the study's folder, kept as it goes")
    kept.add_argument("--no-store", dest="store", action="store_const", const=None)
    parser.add_argument("--csv", default="compare.csv", help="every row (default compare.csv)")
    charts = parser.add_mutually_exclusive_group()
    charts.add_argument("--charts", default=".", metavar="DIR", help="the charts' folder (default: here)")
    charts.add_argument("--no-charts", dest="charts", action="store_const", const=None)
    parser.add_argument("--top", type=int, default=3, help="ranks of members shown for each setting (default 3)")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", help="a Dask scheduler's address, as tcp://HOST:8786")
    where.add_argument("--scheduler-file", help="a Dask scheduler's file (dask scheduler --scheduler-file)")
    parser.add_argument("--workers", type=int, default=0, help="wait for this many workers first")
    parser.add_argument("--quiet", action="store_true", help="no progress on the standard error")
    args = parser.parse_args(argv)
    if args.noise:
        args.noise = [_setting(parser, words) for words in args.noise]
    return args


def _setting(parser, words):
    """("gaussian", 15.0, "color") of --noise gaussian 15 color."""
    model, *rest = words
    values = []
    for k, word in enumerate(rest):
        try:
            values.append(float(word))
        except ValueError:
            if k != len(rest) - 1:
                parser.error(f"--noise {' '.join(words)}: {word!r} is no number, and only the channel may follow "
                             f"the values")
            return (model, *values, word)
    return (model, *values)


def main(argv=None):
    args = _arguments(argv)
    import seltrix as sx
    from concurrent.futures import CancelledError

    client = None
    if args.scheduler or args.scheduler_file:
        from dask.distributed import Client
        client = Client(args.scheduler, scheduler_file=args.scheduler_file, timeout=300)
        if args.workers:
            client.wait_for_workers(args.workers, timeout=600)
        print(f"on {len(client.scheduler_info()['workers'])} Dask workers", flush=True)
    try:
        rows = sx.compare(images=args.images, noise=args.noise, members=args.members, store=args.store,
                          client=client, progress=not args.quiet, passes=args.passes)
    except (sx.SchedulerLost, CancelledError, KeyboardInterrupt) as e:
        again = f"; the rows done are in {args.store}: run it again to go on" if args.store else ""
        raise SystemExit(f"the study did not end: {type(e).__name__} {e}{again}") from None
    except (ValueError, OSError, sx.StoreBusy) as e:
        raise SystemExit(f"python3 -m seltrix.compare: {e}") from None
    finally:
        if client is not None:
            client.close(timeout=30)
    rows.to_csv(args.csv, index=False)
    failed = rows[rows["error"].notna()]
    for (member, noise), error in failed.groupby(["member", "noise"], sort=False)["error"].first().items():
        print(f"{member} on {noise}: {error}")
    summary = sx.compare_summary(rows, top=args.top)
    print(summary)
    print(f"every row in {args.csv}" + (f", the study kept in {args.store}" if args.store else ""))
    if args.charts is not None:
        os.makedirs(args.charts, exist_ok=True)
        for name, fig in (("compare_levels.png", sx.plot_noise_levels(rows)),
                          ("compare_cost.png", sx.plot_quality_cost(rows))):
            path = os.path.join(args.charts, name)
            fig.savefig(path, dpi=90)
            print(f"saved {path}")
    return 0


class _CallableModule(types.ModuleType):
    """``import seltrix.compare`` binds the package's ``compare`` to this
    module in place of the function: called, the module is the function."""

    def __call__(self, *args, **kwargs):
        from ._compare import compare
        return compare(*args, **kwargs)


if __name__ == "__main__":
    sys.exit(main())
else:
    sys.modules[__name__].__class__ = _CallableModule
