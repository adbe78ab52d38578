#!/usr/bin/env python3
"""Ranks ctest entries by processor time (user + system of the entry and every
process it waited for), which ctest does not report: its times are wall
times, and an entry that starts many sanitizer processes or keeps eight
threads busy looks cheap there. Runs the entries ctest would run, with their
environment, folder and time limit, a few at a time; the end of a failed
entry's output follows the table.
  scripts/testcost.py BUILD_DIR [-j N] [--top N] [CTEST_ARGS...]   e.g. -L python"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor


def run(test):
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    # As ./test.sh runs them.
    env = {"QT_QPA_PLATFORM": "offscreen", "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1:quarantine_size_mb=64",
           "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1", **os.environ}
    for item in props.get("ENVIRONMENT", []):
        key, _, value = item.partition("=")
        env[key] = value
    start = time.monotonic()
    timeout = float(props.get("TIMEOUT", 1500))
    timed_out = False
    with tempfile.TemporaryFile() as log:
        proc = subprocess.Popen(test["command"], cwd=props.get("WORKING_DIRECTORY"), env=env,
                                stdout=log, stderr=subprocess.STDOUT)
        while True:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() - start > timeout and not timed_out:
                proc.kill()
                timed_out = True
            time.sleep(0.02)
        code = os.waitstatus_to_exitcode(status)
        tail = ""
        if code != 0:
            log.seek(max(0, log.seek(0, os.SEEK_END) - 6000))
            tail = log.read().decode(errors="replace")
    return (test["name"], usage.ru_utime + usage.ru_stime, usage.ru_stime, time.monotonic() - start,
            "timed out" if timed_out else code, tail, usage.ru_minflt, usage.ru_maxrss)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("-j", type=int, default=4)
    parser.add_argument("--top", type=int, default=30)
    args, ctest_args = parser.parse_known_args()
    listing = subprocess.run(["ctest", "--show-only=json-v1", *ctest_args], cwd=args.build, check=True,
                             capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]
    with ThreadPoolExecutor(args.j) as pool:
        rows = sorted(pool.map(run, tests), key=lambda r: -r[1])
    total = sum(r[1] for r in rows)
    system = sum(r[2] for r in rows)
    faults = sum(r[6] for r in rows)
    print(f"{len(rows)} entries, {total / 60:.2f} processor-minutes, of which {system / 60:.2f} system; "
          f"{faults / 1e6:.1f} million page faults")
    # Page faults and the largest process's peak resident size: most of the
    # system time of the sanitizer processes goes to faulting memory in.
    for name, cpu, sys_cpu, wall, code, _, minflt, maxrss in rows[:args.top]:
        print(f"{cpu:8.1f} s cpu {sys_cpu:7.1f} s sys {wall:7.1f} s wall {minflt / 1000:7.0f} k faults "
              f"{maxrss / 1024:6.0f} MB peak  "
              f"{'' if code == 0 else f'({code}) ' if code == 'timed out' else f'(exit {code}) '}{name}")
    failed = [r for r in rows if r[4] != 0]
    for name, _, _, _, code, tail, _, _ in failed:
        print(f"\n---- {name} ({code}), the end of its output:\n{tail.rstrip()}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
