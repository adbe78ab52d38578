#!/bin/sh
# Makes the TIFF fixtures with libtiff's tools and ImageMagick, and the pixels
# ImageMagick decodes from each (NAME.ppm beside NAME.tif). Run from this
# folder; the results are checked in, so the tests need none of these tools.
set -eu
cd "$(dirname "$0")"
IM="convert -quiet"

# A small photo-like picture (odd sizes exercise row padding and edge tiles).
$IM -size 37x23 -seed 7 plasma:red-blue -depth 8 base.ppm
$IM base.ppm -compress none -define tiff:rows-per-strip=23 base.tif
$IM -size 37x23 -seed 9 plasma:green-yellow -depth 8 -compress none second.tif
$IM -size 37x23 -seed 11 plasma:white-black -depth 8 -compress none third.tif

tiffcp -c none base.tif rgb_none.tif
tiffcp -c packbits base.tif rgb_packbits.tif
tiffcp -c lzw base.tif rgb_lzw.tif
tiffcp -c lzw:2 -r 5 base.tif rgb_lzw_pred.tif
tiffcp -c jpeg -r 16 base.tif rgb_jpeg.tif
tiffcp -c jpeg:r -r 16 base.tif rgb_jpeg_rgb.tif
tiffcp -c lzw -t -w 16 -l 16 base.tif rgb_tiles.tif
tiffcp -c lzw -p separate base.tif rgb_planes.tif
tiffcp -c none -r 1 base.tif rgb_rows1.tif
tiffcp -c lzw base.tif second.tif third.tif pages3.tif
for n in 2 3 4 5 6 7 8; do
  tiffcp -c lzw base.tif orient$n.tif
  tiffset -s 274 $n orient$n.tif
  $IM orient$n.tif -auto-orient ppm:orient${n}_auto.ppm
done
tiff2bw base.tif gray8.tif
$IM base.ppm -colorspace Gray -depth 16 -compress lzw gray16.tif
$IM base.ppm -colorspace Gray -depth 4 -compress none gray4.tif
$IM base.ppm -colorspace CMYK -depth 8 -compress none cmyk.tif
$IM base.ppm -colors 16 -type Palette -compress lzw palette.tif
$IM base.ppm -type GrayscaleAlpha -compress none graya.tif
$IM base.ppm -alpha set -channel A -fx "i/w" +channel -compress lzw rgba.tif
$IM base.ppm -depth 16 -compress RLE rgb16.tif
$IM base.ppm -monochrome -depth 1 -compress none bilevel.tif
for f in rgb_none rgb_packbits rgb_lzw rgb_lzw_pred rgb_jpeg rgb_jpeg_rgb rgb_tiles rgb_planes rgb_rows1 \
         gray8 gray16 gray4 cmyk palette graya rgba rgb16 bilevel; do
  $IM "$f.tif" -alpha off -depth 8 "ppm:$f.ppm"
done
$IM "pages3.tif[1]" -depth 8 ppm:pages3_1.ppm
# A camera-like JPEG: no JFIF header, an EXIF block with a resolution in
# centimetres, camera fields and a thumbnail (the block's second page).
$IM base.ppm -quality 90 exif_nojfif.jpg
$IM base.ppm -resize 8x5! -quality 90 thumb.jpg
exiftool -q -overwrite_original -JFIF:all= -Make=Seltrix -Model="Bench 1" -DateTimeOriginal="2026:12:13 01:02:03" \
  -XResolution=28.35 -YResolution=28.35 -ResolutionUnit=cm "-ThumbnailImage<=thumb.jpg" exif_nojfif.jpg
exiftool -s -Make -Model -DateTimeOriginal exif_nojfif.jpg > exif_nojfif.txt
rm -f base.ppm base.tif second.tif third.tif thumb.jpg
