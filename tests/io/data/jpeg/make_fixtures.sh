#!/bin/sh
# Makes the JPEG fixtures and the pixels djpeg and ImageMagick decode from
# them. Run from this folder; the results are checked in, so the tests need
# none of these tools.
set -eu
cd "$(dirname "$0")"
IM="convert -quiet"

# A small photo-like picture (odd sizes exercise row padding).
$IM -size 37x23 -seed 7 plasma:red-blue -depth 8 base.ppm

cjpeg -quality 90 base.ppm > ycc.jpg
djpeg -pnm ycc.jpg > ycc_ref.ppm
djpeg -pnm -scale 1/2 ycc.jpg > ycc_half_ref.ppm
djpeg -pnm -scale 1/4 ycc.jpg > ycc_quarter_ref.ppm
djpeg -pnm -scale 1/8 ycc.jpg > ycc_eighth_ref.ppm
cjpeg -quality 85 -progressive base.ppm > prog.jpg
djpeg -pnm prog.jpg > prog_ref.ppm
cjpeg -grayscale base.ppm > gray.jpg
djpeg -pnm gray.jpg > gray_ref.pgm
$IM base.ppm -colorspace CMYK -quality 95 cmyk.jpg
$IM cmyk.jpg -colorspace sRGB -depth 8 cmyk_ref.ppm

# IPTC datasets as exiftool writes them (a Photoshop block in APP13), alone
# and among other Photoshop resources.
cp ycc.jpg iptc.jpg
exiftool -q -overwrite_original -IPTC:Keywords=noise -IPTC:Keywords=filter -IPTC:City=Lyon iptc.jpg
cp iptc.jpg iptc_psd.jpg
exiftool -q -overwrite_original -Photoshop:CopyrightFlag=True -Photoshop:URL=http://example.org/ iptc_psd.jpg

# Malformed corpus: truncated, corrupted and lying files.
python3 - <<'PY'
import struct
jpg = open("ycc.jpg", "rb").read()
bad = {}
bad["trunc_half.jpg"] = jpg[: len(jpg) // 2]
bad["trunc_header.jpg"] = jpg[:40]
bad["soi_only.jpg"] = b"\xff\xd8\xff"
# A frame header claiming 65000 x 65000 pixels.
j = bytearray(jpg); k = j.find(b"\xff\xc0"); j[k + 5:k + 9] = struct.pack(">HH", 65000, 65000); bad["huge.jpg"] = bytes(j)
j = bytearray(jpg); k = j.find(b"\xff\xda"); j[k + 20:k + 200] = b"\xff" * 180; bad["garbage_scan.jpg"] = bytes(j)
for n, d in bad.items():
    open("bad_" + n, "wb").write(d)
PY
rm -f base.ppm
