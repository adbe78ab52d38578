// The vector median members from the command line.
#include "commands.h"
#include "member.h"

#include <string>

namespace {

const std::string kVmf = "IN OUT [--threads N] PASSES NORM MASKSIZE: vector median filter of the whole image";
const std::string kVmfRect =
    "IN OUT [--threads N] X1 Y1 X2 Y2 PASSES NORM MASKSIZE: vector median filter of a rectangle (ends included)";
const std::string kVmf3x3 = "IN OUT [--threads N] PASSES NORM: fast 3 x 3 vector median of the whole image";
const std::string kVmfNd = "IN OUT [--threads N] PASSES KAPPA THR: 3 x 3 L1 vector median of the detected impulses";

} // namespace

SX_MEMBER_COMMAND("VMF", kVmf, 3, p.VMF(v.Int(0), v.Int(1), v.Byte(2), false, ""));
SX_MEMBER_COMMAND("VMFRect", kVmfRect, 7,
                  p.VMFRect(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Byte(6), false, ""));
SX_MEMBER_COMMAND("VMF3x3", kVmf3x3, 2, p.VMF3x3(v.Int(0), v.Int(1), false, ""));
SX_MEMBER_COMMAND("VMF_ND", kVmfNd, 3, p.VMF_ND(v.Int(0), v.Int(1), v.Int(2), false, ""));
