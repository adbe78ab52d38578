#!/usr/bin/env python3
"""Fails when the chart library or its editors round a number other than
through Round or ClampPixel of src/chart/base/chartmath.h, which round halves
to even whatever the processor's rounding mode: the standard library's
round, lround, llround, nearbyint, rint, lrint and llrint round halves away
from zero or by the rounding mode, Qt's qRound away from zero, and an
integer cast of x + 0.5 rounds negative halves up. A fraction compared with a
half outside chartmath.h is a rounding written by hand a second time."""
import os
import re
import sys

CALLS = re.compile(r'\b(?:std::)?(?:l?l?round[fl]?|nearbyint[fl]?|l?l?rint[fl]?|qRound(?:64)?)\s*\(')
HALF_TEST = re.compile(r'[=!]=\s*-?0?\.5\b|\b-?0?\.5\s*[=!]=')
CAST_HALF = re.compile(r'\b(?:int|long|int64_t|int32_t|static_cast\s*<\s*\w+\s*>)\s*\(\s*[^;()]*(?:\([^;()]*\))?[^;()]*\+\s*0\.5\s*\)')


def strip(text):
    text = re.sub(r'/\*.*?\*/', ' ', text, flags=re.S)
    text = re.sub(r'//[^\n]*', '', text)
    return re.sub(r'"(\\.|[^"\\\n])*"', '""', text)


def main(root):
    faults = []
    for folder in ('src/chart', 'src/chartedit'):
        for base, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(('.cpp', '.h')):
                    continue
                path = os.path.join(base, name)
                home = os.path.relpath(path, root) == os.path.join('src', 'chart', 'base', 'chartmath.h')
                with open(path, encoding='utf-8') as f:
                    for number, line in enumerate(strip(f.read()).split('\n'), 1):
                        if CALLS.search(line) or CAST_HALF.search(line) or (not home and HALF_TEST.search(line)):
                            faults.append(f'{os.path.relpath(path, root)}:{number}: {line.strip()}')
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} roundings bypass Round/ClampPixel of src/chart/base/chartmath.h')
        return 1
    print('every rounding of the chart goes through chartmath.h')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.'))
