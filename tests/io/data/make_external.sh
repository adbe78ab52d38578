#!/usr/bin/env bash
# Makes the BMP and PBM/PGM/PPM fixtures that other tools wrote (ImageMagick
# and netpbm), with each fixture's pixels as those tools decode them
# (NAME.rgb: 8-bit red, green, blue, top row first), into bmp/ and pnm/. The
# io tests read every fixture and compare with its .rgb. Run from anywhere.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A 13 x 7 piece of ImageMagick's built-in picture: odd width, so every
# depth pads its rows.
convert rose: -crop 13x7+20+15 +repage -depth 8 src.ppm
convert -size 13x7 pattern:checkerboard -monochrome -depth 8 checker.ppm

# BMP written by ImageMagick
convert checker.ppm -monochrome BMP3:im_bmp1.bmp
convert src.ppm -type Palette -colors 16 -compress None BMP3:im_bmp4.bmp
convert src.ppm -type Palette -colors 200 -compress None BMP3:im_bmp8.bmp
convert src.ppm -type Palette -colors 200 -compress RLE BMP3:im_bmp8_rle.bmp
convert src.ppm -type TrueColor BMP3:im_bmp24.bmp
convert src.ppm -alpha on -type TrueColorAlpha BMP:im_bmp32.bmp
# BMP written by netpbm
ppmtobmp -bpp 24 src.ppm > nb_bmp24.bmp 2>/dev/null
ppmtobmp -bpp 8 src.ppm > nb_bmp8.bmp 2>/dev/null
ppmtobmp -os2 -bpp 24 src.ppm > nb_os2_bmp24.bmp 2>/dev/null
bmptoppm im_bmp4.bmp 2>/dev/null | ppmtobmp -bpp 4 > nb_bmp4.bmp 2>/dev/null

# No tool here writes RLE4 or top-down files: made by hand from the files above.
python3 - <<'PY'
import struct

def parse(name):
    d = open(name, "rb").read()
    off = struct.unpack("<I", d[10:14])[0]
    hs, w, h, planes, bits, comp = struct.unpack("<IiiHHI", d[14:34])
    return d, off, hs, w, h, bits

# Top-down: the 24-bit rows reversed and the height negated.
d, off, hs, w, h, bits = parse("im_bmp24.bmp")
row = (w * 24 + 31) // 32 * 4
rows = [d[off + i * row: off + (i + 1) * row] for i in range(h)]
hdr = bytearray(d[:off])
struct.pack_into("<i", hdr, 22, -h)
open("hand_topdown.bmp", "wb").write(bytes(hdr) + b"".join(reversed(rows)))

# RLE4 from the 4-bit file: runs where pixels repeat, absolute blocks elsewhere.
d, off, hs, w, h, bits = parse("im_bmp4.bmp")
row = (w * 4 + 31) // 32 * 4
data = bytearray()
for i in range(h):
    r = d[off + i * row: off + (i + 1) * row]
    px = [(r[x // 2] >> 4) if x % 2 == 0 else (r[x // 2] & 15) for x in range(w)]
    x = 0
    while x < w:
        n = 1
        while x + n < w and px[x + n] == px[x] and n < 255:
            n += 1
        if n >= 2 or w - x < 3:
            data += bytes([n, px[x] << 4 | px[x]])
            x += n
            continue
        blk = px[x:x + min(w - x, 5)]
        data += bytes([0, len(blk)])
        packed = bytes((blk[k] << 4) | (blk[k + 1] if k + 1 < len(blk) else 0) for k in range(0, len(blk), 2))
        data += packed + (b"\0" if len(packed) % 2 else b"")
        x += len(blk)
    data += b"\0\0"
data += b"\0\1"
hdr = bytearray(d[:off])
struct.pack_into("<I", hdr, 30, 2)          # compression RLE4
struct.pack_into("<I", hdr, 34, len(data))  # image size
struct.pack_into("<I", hdr, 2, off + len(data))
open("hand_bmp4_rle.bmp", "wb").write(bytes(hdr) + bytes(data))
PY

# PBM, PGM and PPM, raw and plain (maxval 255)
cp src.ppm im_p6.ppm
pnmtoplainpnm src.ppm > nb_p3.ppm
ppmtopgm src.ppm > nb_p5.pgm
pnmtoplainpnm nb_p5.pgm > nb_p2.pgm
convert checker.ppm -monochrome pbm:im_p4.pbm
pnmtoplainpnm im_p4.pbm > nb_p1.pbm

# Every depth, raw and plain (pnm/depth/mMAXVAL_pFORM): from a 16-bit picture,
# so that the low bytes of two-byte samples differ from the high ones.
# ImageMagick writes the raw files of maximum 2^n - 1 (but for 1: it makes
# nearly every sample 0), netpbm the others and the plain forms.
mkdir depth
convert rose: -resize 13x7! -auto-level -depth 16 src16.ppm
convert src16.ppm -colorspace gray -depth 16 src16.pgm
for m in 1 15 255 256 4095 65535; do
  case "$m" in
    1|256)
      pamdepth "$m" src16.ppm > depth/m${m}_p6.ppm
      pamdepth "$m" src16.pgm > depth/m${m}_p5.pgm ;;
    *)
      bits=$(python3 -c "print(($m + 1).bit_length() - 1)")
      convert src16.ppm -depth "$bits" ppm:depth/m${m}_p6.ppm
      convert src16.pgm -depth "$bits" pgm:depth/m${m}_p5.pgm ;;
  esac
  # (pnmtoplainpnm would make a gray file of maximum 1 a P1 bitmap)
  ppmtoppm -plain < depth/m${m}_p6.ppm > depth/m${m}_p3.ppm
  pgmtopgm -plain < depth/m${m}_p5.pgm > depth/m${m}_p2.pgm
done
rm -f src16.ppm src16.pgm
for f in depth/*; do
  convert "$f" -depth 8 "rgb:${f%.*}.rgb"
done

for f in *.bmp *.ppm *.pgm *.pbm; do
  case "$f" in src.ppm|checker.ppm) continue ;; esac
  convert "$f" -depth 8 "rgb:${f%.*}.rgb"
done
rm -f src.ppm checker.ppm
rm -f "$here"/bmp/*.bmp "$here"/bmp/*.rgb "$here"/pnm/im_* "$here"/pnm/nb_*
rm -rf "$here"/pnm/depth
for f in *; do
  case "$f" in
    *bmp*|hand_*) mv "$f" "$here/bmp/" ;;
    *) mv "$f" "$here/pnm/" ;;
  esac
done
