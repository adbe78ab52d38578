#!/usr/bin/env bash
# Makes the JPEG-2000 fixtures that OpenJPEG's own tools wrote into j2k/, each
# with its pixels as opj_decompress gives them (NAME.rgb: 8-bit red, green,
# blue, top row first). The io tests read every fixture and compare. Run from
# anywhere.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# ImageMagick's built-in picture (70 x 46), in gray, and in 12-bit gray.
convert rose: -depth 8 src.ppm
convert src.ppm -colorspace gray -depth 8 src.pgm
pamdepth 4095 src.pgm > src12.pgm

q() { opj_compress "$@" >/dev/null; }
q -i src.ppm -o opj_lossless.jp2
q -i src.ppm -o opj_lossless.j2k
q -i src.ppm -o opj_r20.j2k -r 20
q -i src.ppm -o opj_rlcp.jp2 -p RLCP -r 8
q -i src.pgm -o opj_gray.jp2
q -i src12.pgm -o opj_12bit.j2k
q -i src.ppm -o opj_subsampled.j2k -s 2,2 -n 4
# Tiles of 32 x 16 (and a lossy one in the irreversible 9/7 transform).
q -i src.ppm -o opj_tiled.jp2 -t 32,16 -n 3
q -i src.ppm -o opj_tiled97.j2k -t 24,24 -n 3 -I -r 10
q -i src.ppm -o opj_i97.j2k -I -r 10

for f in *.jp2 *.j2k; do
  case "$f" in
    *12bit*) opj_decompress -i "$f" -o out.pgm >/dev/null
             # 12-bit levels to 8 bits as trunc(v x 255 / 4095).
             pamtopnm -plain out.pgm | python3 -c 'import sys
v = [int(t) for t in sys.stdin.read().split()[4:]]
sys.stdout.buffer.write(bytes(x * 255 // 4095 for x in v for _ in range(3)))' >"${f%.*}.rgb" ;;
    *gray*) opj_decompress -i "$f" -o out.pgm >/dev/null; convert out.pgm -depth 8 "rgb:${f%.*}.rgb" ;;
    *subsampled*) opj_decompress -i "$f" -o out.ppm -upsample >/dev/null; convert out.ppm -depth 8 "rgb:${f%.*}.rgb" ;;
    *) opj_decompress -i "$f" -o out.ppm >/dev/null; convert out.ppm -depth 8 "rgb:${f%.*}.rgb" ;;
  esac
  rm -f out.p?m
done
mkdir -p "$here/j2k"
rm -f "$here"/j2k/*
mv ./*.jp2 ./*.j2k ./*.rgb "$here/j2k/"
