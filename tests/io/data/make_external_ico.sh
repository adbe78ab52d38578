#!/usr/bin/env bash
# Makes the icon and cursor fixtures that other tools wrote (icoutils and
# ImageMagick) into ico/, each with its pixels as icotool extracts them
# (NAME.rgb: 8-bit red, green, blue, top row first; NAME.alpha: the alpha
# bytes). The io tests read every fixture and compare where a pixel is opaque.
# Run from anywhere.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A 16 x 16 piece of ImageMagick's built-in picture with a transparent corner,
# and fewer colours for the palette depths.
convert rose: -crop 16x16+20+15 +repage -depth 8 src.ppm
convert src.ppm -alpha set -region 6x5+0+0 -alpha transparent +region src.png
convert src.png +dither -colors 16 src16.png
convert src.png +dither -colors 200 src256.png
convert src.png -threshold 50% src2.png
# A 48 x 40 one with soft alpha for the 32-bit and PNG entries.
convert rose: -crop 48x40+0+0 +repage -alpha set -channel A -fx 'i/(w-1)' +channel wide.png

icotool -c -b 1 -o icotool_b1.ico src2.png
icotool -c -b 4 -o icotool_b4.ico src16.png
icotool -c -b 8 -o icotool_b8.ico src256.png
icotool -c -b 24 -o icotool_b24.ico src.png
icotool -c -b 32 -o icotool_b32.ico wide.png
icotool -c -r wide.png -o icotool_png.ico
icotool -c --cursor --hotspot-x 3 --hotspot-y 5 -b 8 -o icotool_cursor.cur src256.png
convert src.png im.ico

for f in *.ico *.cur; do
  mkdir x && icotool -x -o x "$f"
  png=$(ls x/*.png | head -1)
  convert "$png" -alpha off -depth 8 "rgb:${f%.*}.rgb"
  convert "$png" -alpha extract -depth 8 "gray:${f%.*}.alpha"
  rm -rf x
done
mkdir -p "$here/ico"
rm -f "$here"/ico/*
mv ./*.ico ./*.cur ./*.rgb ./*.alpha "$here/ico/"
