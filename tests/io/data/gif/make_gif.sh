#!/usr/bin/env bash
# Makes the GIF fixtures that other tools wrote (ImageMagick, netpbm's
# pamtogif and giflib's gifbuild) into this folder, with every frame's
# pixels as netpbm's giftopnm decodes them (NAME.N.ppm for frame N, from 0).
# The io tests read each frame and compare. Run from anywhere.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

convert rose: -crop 13x7+20+15 +repage -depth 8 rose.ppm
convert -size 13x7 xc:white -fill black -draw "rectangle 2,2 8,4" -depth 8 box.ppm
convert -size 9x5 gradient:yellow-navy -depth 8 grad.ppm

# ImageMagick: three frames with their own delays, the second with a
# transparent colour; interlacing; 2, 16 and 256 colours.
convert -delay 10 rose.ppm -delay 25 \( box.ppm -transparent white \) -delay 40 grad.ppm anim.gif
convert rose.ppm -interlace GIF interlaced.gif
convert rose.ppm -colors 2 colors2.gif
convert rose.ppm -colors 16 colors16.gif
convert -seed 7 -size 64x48 plasma: -colors 256 colors256.gif

# netpbm without Clear codes: the table fills and decoding goes on with it full.
convert -seed 11 -size 160x120 plasma: -colors 256 -depth 8 ppm:plasma.ppm
pamtogif -noclear plasma.ppm > noclear.gif 2>/dev/null

# gifbuild: exact graphic control blocks (one of 6 bytes), comments, a local
# table. gifbuild writes an image's extensions after its pixels, so each
# control block below governs the image that follows it.
gifbuild > built.gif <<'BLOCKS'
screen width 6
screen height 4
screen background 1
screen map
	rgb 255 0 0 is r
	rgb 0 255 0 is g
	rgb 0 0 255 is b
	rgb 255 255 255 is w
end
comment
first comment line
second line
end
image
image bits 6 by 4
rrggbb
rgbwrg
wwwwww
bbrrgg
graphics control
	disposal mode 1
	delay 7
	transparent index 3
end
image
image left 2
image top 1
image map
	rgb 10 20 30 is x
	rgb 40 50 60 is y
	rgb 70 80 90 is z
	rgb 100 110 120 is q
end
image bits 3 by 2
xyz
qxq
extension f9
\x01\x09\x00\x02\x00\x00
end
comment
after the second frame
end
image
image bits 2 by 2
rb
wg
BLOCKS

for f in anim interlaced colors2 colors16 colors256 noclear built; do
  n=$(giftopnm -image=all "$f.gif" 2>/dev/null | pnmsplit - "$work/${f}_%d.ppm" 2>/dev/null; ls "$work/${f}_"*.ppm | wc -l)
  for ((i = 0; i < n; i++)); do cp "$work/${f}_$i.ppm" "$here/$f.$i.ppm"; done
  cp "$f.gif" "$here/"
done
