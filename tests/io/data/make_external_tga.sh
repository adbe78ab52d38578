#!/usr/bin/env bash
# Makes the TGA fixtures that other tools wrote (ImageMagick and netpbm), each
# with its pixels as netpbm decodes them (NAME.rgb: 8-bit red, green, blue,
# top row first; NAME.alpha: the alpha bytes where the file has them),
# into tga/. The io tests read every fixture and compare. Run from anywhere.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A 13 x 7 piece of ImageMagick's built-in picture: odd width.
convert rose: -crop 13x7+20+15 +repage -depth 8 src.ppm
convert -size 13x7 pattern:gray50 -monochrome -depth 8 checker.ppm
convert src.ppm +dither -colors 16 -depth 8 src16.ppm

convert src.ppm -compress None tga:im_tga24.tga
convert src.ppm -compress RLE tga:im_tga24_rle.tga
convert src16.ppm -type Palette -compress None tga:im_tga8_map.tga
convert src16.ppm -type Palette -compress RLE tga:im_tga8_map_rle.tga
convert src.ppm -type Grayscale -compress None tga:im_tga8_gray.tga
convert src.ppm -type Grayscale -compress RLE tga:im_tga8_gray_rle.tga
convert src.ppm -alpha on -channel A -fx 'i/w' +channel -compress RLE tga:im_tga32_rle.tga
convert src.ppm -alpha on -channel A -fx 'j/h' +channel -compress None tga:im_tga32.tga
ppmtotga -rgb src.ppm > nb_tga24_rle.tga 2>/dev/null
ppmtotga -rgb -norle src.ppm > nb_tga24.tga 2>/dev/null
ppmtotga -cmap src16.ppm > nb_tga8_map_rle.tga 2>/dev/null
ppmtotga -cmap -norle src16.ppm > nb_tga8_map.tga 2>/dev/null
ppmtotga -mono -norle src.ppm > nb_tga8_gray.tga 2>/dev/null

# The pixels as netpbm decodes them: this ImageMagick (6.9.11) stores the top
# row first in files that say bottom-up, and reads any file that way, so its
# own files come out upside down elsewhere and its alpha is flipped here.
for f in *.tga; do
  tgatoppm "$f" 2>/dev/null | convert - -depth 8 "rgb:${f%.*}.rgb"
  case "$f" in *32*) convert "$f" -alpha extract -flip -depth 8 "gray:${f%.*}.alpha" ;; esac
done
rm -f "$here"/tga/*
mv *.tga *.rgb *.alpha "$here/tga/"
