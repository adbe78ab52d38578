#!/usr/bin/env bash
# Makes the quantiser's quality fixture in quant/: a photo-like plasma and the
# mean absolute error of a channel that ImageMagick's convert +dither -colors N
# leaves on it, for N of 256 and 64 (plasma_mae.txt: "N error" lines). Run
# from anywhere.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$here/quant"
cd "$here/quant"
convert -seed 11 -size 96x96 plasma: -depth 8 plasma.ppm
: > plasma_mae.txt
for n in 256 64; do
  convert plasma.ppm +dither -colors "$n" -depth 8 ppm:- | python3 -c "
import sys
def px(d): return d[len(d) - 96 * 96 * 3:]
a = px(open('plasma.ppm', 'rb').read()); b = px(sys.stdin.buffer.read())
print($n, round(sum(abs(x - y) for x, y in zip(a, b)) / len(a), 3))" >> plasma_mae.txt
done
