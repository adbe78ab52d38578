#!/bin/sh
# Makes the PNG fixtures and the reference pixels other decoders give for
# them (ImageMagick, netpbm). Run from this folder; the
# results are checked in, so the tests need none of these tools.
set -eu
cd "$(dirname "$0")"
IM="convert -quiet"

# A small photo-like picture (odd sizes exercise row padding).
$IM -size 37x23 -seed 7 plasma:red-blue -depth 8 base.ppm
$IM -size 37x23 gradient:white-black -rotate 90 -resize 37x23! -depth 8 alpha.pgm

$IM base.ppm PNG24:rgb8.png
$IM base.ppm -interlace PNG PNG24:rgb8_adam7.png
$IM base.ppm -colorspace Gray -depth 8 -define png:color-type=0 -define png:bit-depth=8 gray8.png
$IM gray8.png -depth 8 gray8_ref.pgm
$IM base.ppm -monochrome -define png:color-type=0 -define png:bit-depth=1 gray1.png
$IM gray1.png gray1_ref.pbm
$IM base.ppm -dither None -colors 12 -depth 8 pal4_src.ppm
pnmtopng pal4_src.ppm > pal4.png
$IM base.ppm -depth 16 PNG48:rgb16.png
$IM rgb16.png -depth 8 rgb16_ref.ppm
$IM base.ppm alpha.pgm -alpha off -compose CopyOpacity -composite PNG32:rgba.png
$IM base.ppm alpha.pgm -alpha off -compose CopyOpacity -composite -interlace PNG PNG32:rgba_adam7.png

# Background colours (bKGD) at the image's depth; identify -verbose shows
# them as "Background color": srgba(48,128,192) and srgb(48,128,192). For the
# 4-bit palette file it shows srgb(19.9954%,53.3211%,79.9817%): palette entry
# 12, (48,128,192), cut to 4 bits a sample.
$IM base.ppm alpha.pgm -alpha off -compose CopyOpacity -composite -background '#3080c0' PNG32:rgba_bkgd.png
$IM base.ppm alpha.pgm -alpha off -compose CopyOpacity -composite -define png:exclude-chunks=bKGD PNG32:rgba_nobkgd.png
$IM base.ppm -depth 16 -background '#3080c0' PNG48:rgb16_bkgd.png
pnmtopng -background rgb:30/80/c0 pal4_src.ppm > pal_bkgd.png

# Malformed corpus: truncated, corrupted and lying files.
python3 - <<'PY'
import struct, zlib
def chunk(t, d):
    return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
sig = b"\x89PNG\r\n\x1a\n"
png = open("rgb8.png", "rb").read()
bad = {}
bad["trunc_half.png"] = png[: len(png) // 2]
bad["trunc_header.png"] = png[:20]
b = bytearray(png); i = b.find(b"IDAT"); b[i + 10] ^= 0x55; bad["bad_idat_crc.png"] = bytes(b)
# Intact data under a wrong CRC: only the checksum tells these apart from good files.
b = bytearray(png); i = b.find(b"IHDR"); b[i + 4 + 13] ^= 0x01; bad["bad_ihdr_crc.png"] = bytes(b)
b = bytearray(open("pal4.png", "rb").read()); i = b.find(b"PLTE"); n = struct.unpack(">I", b[i - 4:i])[0]
b[i + 4 + n] ^= 0x01; bad["bad_plte_crc.png"] = bytes(b)
bad["zero_width.png"] = sig + chunk(b"IHDR", struct.pack(">IIBBBBB", 0, 5, 8, 2, 0, 0, 0)) + chunk(b"IEND", b"")
bad["huge.png"] = sig + chunk(b"IHDR", struct.pack(">IIBBBBB", 60000, 60000, 8, 6, 0, 0, 0)) + \
    chunk(b"IDAT", zlib.compress(b"\0" * 1000)) + chunk(b"IEND", b"")
bad["bad_depth.png"] = sig + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 3, 2, 0, 0, 0)) + chunk(b"IEND", b"")
bad["no_idat.png"] = sig + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0)) + chunk(b"IEND", b"")
for n, d in bad.items():
    open("bad_" + n, "wb").write(d)
PY
