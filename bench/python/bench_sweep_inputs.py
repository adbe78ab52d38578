"""What a store's inputs cost: the content hash of every image (and
reference) that a sweep with a store takes before its first task, on N
files of SIZE bytes (random, so nothing is shared), once with the files in
the page cache (written just before) and once per thread count. Prints a
table: files, MB, threads, seconds, MB/s."""

import os
import sys
import time

import numpy as np

from seltrix import _store


def main(folder, files, size):
    rng = np.random.default_rng(1)
    paths = []
    for k in range(files):
        paths.append(os.path.join(folder, f"img{k:05}.bin"))
        with open(paths[-1], "wb") as f:
            f.write(rng.bytes(size))
    mb = files * size / 1e6
    print(f"{'files':>6} {'MB':>8} {'threads':>7} {'seconds':>8} {'MB/s':>7}")
    for threads in (1, min(8, os.cpu_count() or 1)):
        start = time.perf_counter()
        facts = _store.inputs_of(paths, [None] * files, threads)
        took = time.perf_counter() - start
        assert all(f[0]["sha256"] for f in facts)
        print(f"{files:>6} {mb:>8.0f} {threads:>7} {took:>8.2f} {mb / took:>7.0f}")
    # One task's share: its image hashed again where it is read.
    start = time.perf_counter()
    for path in paths[:200]:
        _store.file_sha256(path)
    print(f"per task: {(time.perf_counter() - start) / 200 * 1e3:.2f} ms for a file of {size / 1e6:g} MB")


if __name__ == "__main__":
    main(sys.argv[1], int(os.environ.get("BENCH_FILES", 10000)), int(os.environ.get("BENCH_SIZE", 1 << 20)))
