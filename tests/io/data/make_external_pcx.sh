#!/usr/bin/env bash
# Makes the PCX fixtures that other tools wrote (netpbm and ImageMagick), each
# with its pixels as those tools decode them (NAME.rgb: 8-bit red, green,
# blue, top row first), into pcx/. The io tests read every fixture and compare
# with its .rgb. Run from anywhere.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A 13 x 7 piece of ImageMagick's built-in picture: odd width, so lines pad.
convert rose: -crop 13x7+20+15 +repage -depth 8 src.ppm
convert src.ppm +dither -colors 16 -depth 8 src16.ppm
convert src.ppm +dither -colors 4 -depth 8 src4.ppm
convert -size 13x7 pattern:gray50 -monochrome -depth 8 checker.ppm

ppmtopcx -8bit src.ppm > nb_pcx8.pcx 2>/dev/null
ppmtopcx -24bit src.ppm > nb_pcx24.pcx 2>/dev/null
ppmtopcx -planes=4 src16.ppm > nb_pcx4planes.pcx 2>/dev/null
ppmtopcx -packed src16.ppm > nb_pcx4packed.pcx 2>/dev/null
ppmtopcx -packed src4.ppm > nb_pcx2packed.pcx 2>/dev/null
ppmtopcx checker.ppm > nb_pcx1.pcx 2>/dev/null
ppmtopcx -palette=src16.ppm -8bit src16.ppm > nb_pcx8_palette.pcx 2>/dev/null
convert src.ppm pcx:im_pcx24.pcx
convert src.ppm -type Palette pcx:im_pcx8.pcx

for f in *.pcx; do
  pcxtoppm "$f" 2>/dev/null | convert - -depth 8 "rgb:${f%.*}.rgb"
done
rm -f "$here"/pcx/*
mv *.pcx *.rgb "$here/pcx/"
