#!/usr/bin/env bash
# Makes the YUV frame fixtures with ffmpeg: a smooth 32 x 16 colour picture in
# each raw layout (.yuv) with the RGB frame ffmpeg decodes from it (.rgb,
# rows from the top). The core tests compare our decoders with these; they
# need no ffmpeg themselves. Run from anywhere: writes into yuv/ beside it.
set -euo pipefail
out="$(dirname "$0")/yuv"
mkdir -p "$out"
src="$out/source.ppm"
# Gradients only: chroma that changes slowly, so that the way a decoder
# spreads one chroma sample over its pixels barely matters.
convert -size 16x32 gradient:'#3060d0-#e0b020' -rotate 90 \
  \( -size 32x16 gradient:'#000000-#404040' \) -compose plus -composite -depth 8 "$src"
flags="-sws_flags neighbor+accurate_rnd+full_chroma_int"
# (uyyvyy411, the IYU1 layout, is not one that ffmpeg can write.)
for fmt in yuyv422 uyvy422 yvyu422 yuv420p yuv410p; do
  ffmpeg -v error -y -i "$src" $flags -f rawvideo -pix_fmt "$fmt" "$out/$fmt.yuv"
  ffmpeg -v error -y -f rawvideo -pix_fmt "$fmt" -s 32x16 -i "$out/$fmt.yuv" $flags \
    -f rawvideo -pix_fmt rgb24 "$out/$fmt.rgb"
done
rm -f "$src"
