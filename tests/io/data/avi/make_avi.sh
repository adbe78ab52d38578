#!/usr/bin/env bash
# Writes the AVI fixtures, 5 frames of 32 x 24 each, with ffmpeg (run once;
# the files are committed, ffmpeg is not needed to build or test), and the
# frames ffmpeg decodes from them as raw RGB (NAME.rgb, 5 x 24 rows of 32
# pixels, top row first). Smooth gradients keep chroma subsampling from
# deciding the comparison; YUV pixels share their pair's chroma samples as
# stored (no interpolation), and the motion JPEG frames keep full chroma,
# since ffmpeg and libjpeg upsample subsampled chroma differently.
set -euo pipefail
cd "$(dirname "$0")"
src="geq=r='X*7+N*9':g='Y*9+N*5':b='128+(X-Y)*2-N*11'"
make() { # name rate encoder pixel-format
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "color=c=black:size=32x24:rate=$2" -vf "$src,format=rgb24" \
    -frames:v 5 -c:v "$3" -pix_fmt "$4" "$1.avi"
  ffmpeg -hide_banner -loglevel error -y -i "$1.avi" -sws_flags neighbor+accurate_rnd+full_chroma_int \
    -f rawvideo -pix_fmt rgb24 "$1.rgb"
}
make bgr24 25 rawvideo bgr24
make pal8 10 rawvideo pal8
make yuyv422 30 rawvideo yuyv422
make mjpeg 15 mjpeg yuvj444p
