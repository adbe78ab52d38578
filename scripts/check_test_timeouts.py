#!/usr/bin/env python3
"""Fails when a ctest entry of the build has no time limit. Reads what ctest
itself would run (ctest --show-only=json-v1), so the entries that test
programs list at the start of a run are checked too, not only those the
configure step sees.
  check_test_timeouts.py CTEST BUILD_DIR"""
import json
import subprocess
import sys


def main():
    ctest, build = sys.argv[1:3]
    listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, capture_output=True, text=True,
                             timeout=120, check=True).stdout
    tests = json.loads(listing)["tests"]
    missing = sorted(t["name"] for t in tests
                     if not any(p["name"] == "TIMEOUT" and float(p["value"]) > 0 for p in t.get("properties", [])))
    if missing:
        sys.exit(f"{len(missing)} of {len(tests)} ctest entries have no TIMEOUT: " + ", ".join(missing))
    print(f"all {len(tests)} ctest entries have a TIMEOUT")


if __name__ == "__main__":
    main()
