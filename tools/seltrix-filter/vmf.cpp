// The timing tests of the 3 x 3 vector median beside its VMF3x3 member: the
// same image as VMF3x3 with L1, on working matrices of three-byte or packed
// cells, one thread.
#include "commands.h"
#include "member.h"

#include "core/pxbitmap.h"
#include "noise/vmftiming.h"

#include <string>

namespace {

const std::string kBytes = "IN OUT PASSES: the 3 x 3 L1 vector median on cells of three bytes (one thread)";
const std::string kPacked = "IN OUT PASSES: the 3 x 3 L1 vector median on packed cells, one SAD a distance (one thread)";

void Timing(sx::TImagingProcNoise& p, sx::TVmfTimingCells cells, int passes) {
    p.RewrapAttachedBitmap();
    sx::VmfTiming(cells, *p.GetPxBitmap(), passes);
}

} // namespace

SX_MEMBER_COMMAND("VmfTimingBytes", kBytes, 1, Timing(p, sx::TVmfTimingCells::Bytes, v.Int(0)));
SX_MEMBER_COMMAND("VmfTimingPacked", kPacked, 1, Timing(p, sx::TVmfTimingCells::Packed, v.Int(0)));
