// The thresholded, weighted and fast modified vector medians from the command
// line (parameters in the member's order, file arguments left out).
#include "commands.h"
#include "member.h"

#include <string>

namespace {

// Defined before the rectangle texts because they are joined from it at startup, in the order of
// definition.
const std::string kRectPrefix = "IN OUT [--threads N] X1 Y1 X2 Y2 ";
const std::string kTvmf = "IN OUT [--threads N] PASSES NORM MASKSIZE BETA: thresholded vector median (BETA 0..100)";
const std::string kTvmfRect = kRectPrefix + "PASSES NORM MASKSIZE BETA: thresholded vector median of a rectangle";
const std::string kCwvmf = "IN OUT [--threads N] PASSES NORM MASKSIZE BETA: centre-weighted vector median";
const std::string kCwvmfRect = kRectPrefix + "PASSES NORM MASKSIZE BETA: centre-weighted vector median of a rectangle";
const std::string kWvmf = "IN OUT [--threads N] PASSES NORM MASKSIZE BETA: weighted vector median";
const std::string kWvmfRect = kRectPrefix + "PASSES NORM MASKSIZE BETA: weighted vector median of a rectangle";
// From here on the whole-image texts put MASKSIZE before BETA and the rectangle texts BETA before
// MASKSIZE; each follows the indexes its command reads.
const std::string kFmvmf = "IN OUT [--threads N] PASSES MASKSIZE BETA NORM: fast modified vector median";
const std::string kFmvmfRect = kRectPrefix + "PASSES BETA MASKSIZE NORM: fast modified vector median of a rectangle";
const std::string kCwfmvmf = "IN OUT [--threads N] PASSES MASKSIZE BETA NORM: centre-weighted fast modified vector median";
const std::string kCwfmvmfRect =
    kRectPrefix + "PASSES BETA MASKSIZE NORM: centre-weighted fast modified vector median of a rectangle";
const std::string kFmvmfTest = "IN OUT [--threads N] PASSES BETA NORM: 3 x 3 test form of the fast modified vector median (L2)";

} // namespace

// NORM is read as an integer, MASKSIZE as a byte (0..255) and BETA as a real. The call takes BETA
// last, after the fixed false and empty text.
SX_MEMBER_COMMAND("TVMF", kTvmf, 4, p.TVMF(v.Int(0), v.Int(1), v.Byte(2), false, "", v.Real(3)));
// X1 Y1 X2 Y2 take v 0 to 3, so each index of TVMF moves up by four: PASSES is 4 and BETA 7.
SX_MEMBER_COMMAND("TVMFRect", kTvmfRect, 8,
                  p.TVMFRect(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Byte(6), false, "", v.Real(7)));
SX_MEMBER_COMMAND("CWVMF", kCwvmf, 4, p.CWVMF(v.Int(0), v.Int(1), v.Byte(2), false, "", v.Real(3)));
SX_MEMBER_COMMAND("CWVMFRect", kCwvmfRect, 8,
                  p.CWVMFRect(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Byte(6), false, "", v.Real(7)));
SX_MEMBER_COMMAND("WVMF", kWvmf, 4, p.WVMF(v.Int(0), v.Int(1), v.Byte(2), false, "", v.Real(3)));
SX_MEMBER_COMMAND("WVMFRect", kWvmfRect, 8,
                  p.WVMFRect(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Byte(6), false, "", v.Real(7)));
// Unlike in the three medians above, BETA comes before the fixed arguments and the integer NORM is
// the last.
SX_MEMBER_COMMAND("FMVMF", kFmvmf, 4, p.FMVMF(v.Int(0), v.Byte(1), v.Real(2), false, "", v.Int(3)));
// The indexes are not those of FMVMF plus four, since BETA and MASKSIZE change places: in "0 0 99
// 99 1 0.5 3 2", 0.5 is BETA (v 5), 3 MASKSIZE (v 6) and 2 NORM (v 7).
SX_MEMBER_COMMAND("FMVMFRect", kFmvmfRect, 8,
                  p.FMVMFRect(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Real(5), v.Byte(6), false, "", v.Int(7)));
SX_MEMBER_COMMAND("CWFMVMF", kCwfmvmf, 4, p.CWFMVMF(v.Int(0), v.Byte(1), v.Real(2), false, "", v.Int(3)));
// Same order as FMVMFRect: v 5 must be read as a real and v 6 as a byte.
SX_MEMBER_COMMAND("CWFMVMFRect", kCwfmvmfRect, 8,
                  p.CWFMVMFRect(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Real(5), v.Byte(6), false, "", v.Int(7)));
// The second argument is fixed at 1 and has no place on the command line, so BETA is v 1 and NORM
// v 2.
SX_MEMBER_COMMAND("FMVMFTest", kFmvmfTest, 3, p.FMVMFTestNoStat(v.Int(0), 1, v.Real(1), false, "", v.Int(2)));
