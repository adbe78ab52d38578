#!/bin/sh
# Makes the fax fixtures: one bilevel page (blobs over a band of noise, so
# that runs are both long and single pixels) coded by libtiff's tools and
# ImageMagick in every CCITT flavour they write, and the pixels ImageMagick
# decodes from each (NAME.pbm beside NAME.tif). Run from this folder; the
# results are checked in, so the tests need none of these tools.
set -eu
cd "$(dirname "$0")"
IM="convert -quiet"

$IM \( -size 203x40 -seed 5 plasma:black-white \) \( -size 203x21 xc:gray50 -seed 3 +noise Random \) -append \
  -colorspace gray -threshold 50% -depth 1 -type bilevel -compress none fax_base.tif
tiffcp -c g3 fax_base.tif fax_g3.tif
tiffcp -c g3:2d fax_base.tif fax_g3_2d.tif
tiffcp -c g3:2d:fill fax_base.tif fax_g3_2d_fill.tif
tiffcp -c g3:fill -f lsb2msb fax_base.tif fax_g3_fill_lsb.tif
tiffcp -c g4 fax_base.tif fax_g4.tif
tiffcp -c g4 -f lsb2msb -r 16 fax_base.tif fax_g4_lsb_strips.tif
$IM fax_base.tif -monochrome -compress Group4 fax_im_g4.tif

# Raw fax streams of a full 1728-pixel line, wrapped by fax2tiff (Class F:
# Group 3 with EOL-aligned rows, least significant bit first; the
# one-dimensional input written one-dimensionally, the two-dimensional as such).
$IM \( -size 1728x24 -seed 8 plasma:black-white \) \( -size 1728x8 xc:gray50 -seed 4 +noise Random \) -append \
  -colorspace gray -threshold 50% -depth 1 -type bilevel -compress none fax_wide.tif
for d in 1 2; do
  opt=$([ $d = 1 ] && echo g3 || echo g3:2d)
  tiffcp -c $opt fax_wide.tif raw$d.tif
  # The single strip of the page, at the offset and length tiffinfo shows.
  set -- $(tiffinfo -s raw$d.tif | tr -d '[],' | awk '$1 == "0:" {print $2, $3}')
  off=$1 len=$2
  tail -c +$((off + 1)) raw$d.tif | head -c "$len" > raw$d.fax
  fax2tiff -M -$d -$((d + 4)) -o fax_fax2tiff_$d.tif raw$d.fax
  rm -f raw$d.tif raw$d.fax
done
for f in fax_g3 fax_g3_2d fax_g3_2d_fill fax_g3_fill_lsb fax_g4 fax_g4_lsb_strips fax_im_g4 fax_fax2tiff_1 \
         fax_fax2tiff_2; do
  $IM "$f.tif" "pbm:$f.pbm"
done
rm -f fax_base.tif fax_wide.tif
