#!/usr/bin/env python3
"""Ranks ctest entries by processor time (user + system of the entry and every
process it waited for), which ctest does not report: its times are wall
times, and an entry that starts many sanitizer processes or keeps eight
threads busy looks cheap there. Runs the entries ctest would run, with their
environment, folder and time limit, a few at a time.
  scripts/testcost.py BUILD_DIR [-j N] [--top N] [CTEST_ARGS...]   e.g. -L python"""
import argparse
import json
import os
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor


def run(test):
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    # As ./test.sh runs them.
    env = {"QT_QPA_PLATFORM": "offscreen", "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1",
           "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1", **os.environ}
    for item in props.get("ENVIRONMENT", []):
        key, _, value = item.partition("=")
        env[key] = value
    start = time.monotonic()
    proc = subprocess.Popen(test["command"], cwd=props.get("WORKING_DIRECTORY"), env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    timeout = float(props.get("TIMEOUT", 1500))
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() - start > timeout:
            proc.kill()
        time.sleep(0.02)
    return (test["name"], usage.ru_utime + usage.ru_stime, usage.ru_stime, time.monotonic() - start,
            os.waitstatus_to_exitcode(status))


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
    print(f"{len(rows)} entries, {total / 60:.2f} processor-minutes, of which {system / 60:.2f} system")
    for name, cpu, sys_cpu, wall, code in rows[:args.top]:
        print(f"{cpu:8.1f} s cpu {sys_cpu:7.1f} s sys {wall:7.1f} s wall  "
              f"{'' if code == 0 else f'(exit {code}) '}{name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
