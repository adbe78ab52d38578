#!/usr/bin/env bash
# Makes the colour fixtures that ImageMagick draws, as 8-bit PPM files in the
# directory given: a 256 x 256 plasma (photo-like, many colours), a gray ramp
# and an image of two colours. The core tests run it into a temporary
# directory and compare our colour kernels with ImageMagick on them.
set -euo pipefail
out=${1:?usage: make_colour_fixtures.sh DIR}
mkdir -p "$out"
convert -seed 7 -size 256x256 plasma: -depth 8 "$out/plasma.ppm"
convert -size 256x256 gradient:black-white -type TrueColor -depth 8 "$out/ramp.ppm"
convert -size 100x256 'xc:rgb(200,30,60)' -size 156x256 'xc:rgb(10,90,250)' +append -depth 8 "$out/two.ppm"
