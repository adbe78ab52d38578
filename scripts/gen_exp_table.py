#!/usr/bin/env python3
"""Writes src/noise/paths/exptable.h: 2^(k/128) for k = 0..127 as the nearest
double H and the remainder T = 2^(k/128) / H - 1 rounded to a double, both
from 80-digit decimals, as bit patterns (H less k << 45, the exponent steps
that the vector exponential adds back). The exponential checks itself
against std::exp before use, so a wrong entry costs speed, never a byte."""
import struct
import sys
from decimal import Decimal, getcontext

getcontext().prec = 80


def bits(f):
    return struct.unpack('<Q', struct.pack('<d', f))[0]


ln2 = Decimal(2).ln()
tails, heads = [], []
for k in range(128):
    v = (ln2 * k / 128).exp()
    h = float(v)
    tails.append(bits(float(v / Decimal(h) - 1)))
    heads.append((bits(h) - (k << 45)) % 2**64)


def rows(values):
    return '\n'.join('    ' + ' '.join(f'0x{v:016x}ull,' for v in values[i:i + 4]) for i in range(0, 128, 4))


out = f"""#pragma once
// Written by scripts/gen_exp_table.py: 2^(k/128) = H[k] x (1 + T[k]), the
// table of the exponential in pathkernel.inc.
#include <cstdint>

namespace sx::pathdetail {{

// The bits of T[k].
alignas(64) inline constexpr uint64_t kExpTails[128] = {{
{rows(tails)}
}};
// The bits of H[k] less k << 45.
alignas(64) inline constexpr uint64_t kExpHeads[128] = {{
{rows(heads)}
}};

}} // namespace sx::pathdetail
"""
sys.stdout.write(out)
