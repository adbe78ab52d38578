"""Ctrl+C latency of the slowest filters: the time from SIGINT, sent to the
process, to the KeyboardInterrupt in Python, at several points of a run
(setup, first rows, later passes). Build the module optimised first:

    PYTHONPATH=build/release-tests/python /usr/bin/python3 \\
        bench/python/interrupt_latency.py [--threads N] [--size 4000x3000]
"""

import argparse
import os
import signal
import statistics
import threading
import time

import numpy as np

import seltrix as sx

FILTERS = [
    ("DPA1st4Steps", {}),
    ("DPALast4Steps", {}),
    ("DPA1stFast4Steps", {}),
    ("AnisoDPA1st4Steps", {}),
    ("VMF", {"mask_size": 3, "norm": 1}),  # 7 x 7, L2
    ("AnisotropicDiffusion", {"passes": 200}),
]

# Seconds after the call starts at which Ctrl+C comes: the runs' setups,
# their first rows and later on.
DELAYS = [0.02, 0.15, 0.4, 0.9, 1.7]


def one(run, img, delay):
    sent = []

    def press():
        time.sleep(delay)
        sent.append(time.perf_counter())
        os.kill(os.getpid(), signal.SIGINT)

    presser = threading.Thread(target=press)
    presser.start()
    try:
        run(img)
        stopped = None
    except KeyboardInterrupt:
        stopped = time.perf_counter()
    except RuntimeError as e:  # a stop of the filter's own
        print(f"  {e}")
        stopped = None
    if stopped is None:  # the run ended first; the signal is still to come
        try:
            presser.join()
            time.sleep(0.1)
        except KeyboardInterrupt:
            pass
        return None
    presser.join()
    return stopped - sent[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--threads", type=int, default=None)
    parser.add_argument("--size", default="4000x3000")
    parser.add_argument("--only", default=None)
    args = parser.parse_args()
    w, h = map(int, args.size.split("x"))
    # A smooth picture with some noise: on pure noise some path filters find
    # pixels without weight and stop at once.
    rng = np.random.default_rng(1)
    ramp = np.add.outer(np.linspace(0, 160, h), np.linspace(0, 90, w))[:, :, None] + [0, 30, 60]
    img = np.clip(ramp + rng.normal(0, 12, (h, w, 3)), 0, 255).astype(np.uint8)
    print(f"{w} x {h}, threads {args.threads or 'default'}; latency in ms at delays {DELAYS} s")
    for name, params in FILTERS:
        if args.only and name != args.only:
            continue
        f = getattr(sx.filters, name)

        def run(image, f=f, params=params):
            return f(image, threads=args.threads, **params)

        got = [one(run, img, d) for d in DELAYS]
        times = [1000 * t for t in got if t is not None]
        shown = " ".join("ended" if t is None else f"{1000 * t:.0f}" for t in got)
        if times:
            print(f"{name:22} median {statistics.median(times):6.0f}  worst {max(times):6.0f}   ({shown})")
        else:
            print(f"{name:22} every run ended before Ctrl+C")


if __name__ == "__main__":
    main()
