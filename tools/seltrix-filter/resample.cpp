// The processor's Resample from the command line.
#include "commands.h"
#include "member.h"

#include <string>

namespace {

// The text names the three values after IN and OUT, in the order in which the command reads them
// as v 0, 1 and 2.
const std::string kResample =
    "IN OUT [--threads N] WIDTH HEIGHT FILTER: resample the image (-1 keeps the aspect ratio against the other side, "
    "0 keeps the side; FILTER 0 none, 1 triangle, 2 Hermite, 3 bell, 4 B-spline, 5 Lanczos3, 6 Mitchell, "
    "7 nearest, 8 linear, 9 fast linear, 10 bilinear, 11 bicubic)";

// The number is checked against both ends of the enumeration before the cast, so Resample gets no
// value outside rfNone..rfBicubic.
sx::TResampleFilter Filter(const sxtool::MemberArgs& v, size_t i) {
    const int f = v.Int(i);
    if (f < sx::rfNone || f > sx::rfBicubic) sxtool::OutOfRange("FILTER", std::to_string(f), sx::rfNone, sx::rfBicubic);
    return static_cast<sx::TResampleFilter>(f);
}

} // namespace

// The values are converted once the image is loaded; a bad one raises before the save, so OUT is
// not written.
SX_MEMBER_COMMAND("Resample", kResample, 3, p.Resample(v.Int(0), v.Int(1), Filter(v, 2)));
