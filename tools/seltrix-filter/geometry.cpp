// The geometry members from the command line: rotation, flips, canvas size.
#include "commands.h"
#include "member.h"

#include <string>

namespace {

// BACKGROUND has red in its low byte: 255 is red and 16711680 is blue. The COLOUR of BumpMap is
// the other way round.
const std::string kRotate =
    "IN OUT [--threads N] ANTIALIAS MODE ANGLE BACKGROUND: turns the image counter-clockwise by ANGLE degrees "
    "(ANTIALIAS 1 with MODE 1 or 2 resamples bilinearly or bicubically, otherwise quarter turns and shears; "
    "BACKGROUND a colour 0xBBGGRR in decimal, -1 the processor's)";
const std::string kFlip = "IN OUT DIRECTION: mirrors the image (0 left-right, 1 top-bottom)";
const std::string kImageResize = "IN OUT WIDTH HEIGHT HALIGN VALIGN: new canvas size keeping the pixels "
                                 "(alignments 0 left/top, 1 centre, 2 right/bottom)";

} // namespace

// MODE is read as a byte and ANGLE as a real number, so fractions of a degree can be given; -1 for
// BACKGROUND is passed on as it is.
SX_MEMBER_COMMAND("Rotate", kRotate, 4, p.Rotate(v.Bool(0), v.Byte(1), v.Real(2), v.Int(3)));
SX_MEMBER_COMMAND("Flip", kFlip, 1, p.Flip(v.Int(0)));
SX_MEMBER_COMMAND("ImageResize", kImageResize, 4, p.ImageResize(v.Int(0), v.Int(1), v.Int(2), v.Int(3)));
