// The arithmetic mean and crossing level median mean members from the
// command line.
#include "commands.h"
#include "member.h"

#include <string>

namespace {

// Shared start of the rectangle usages. It must stay above them, since they are joined from it
// during static initialization, in order of definition.
const std::string kRect = "IN OUT [--threads N] X1 Y1 X2 Y2 ";
const std::string kAmf = "IN OUT [--threads N] PASSES MASKSIZE: arithmetic mean filter";
const std::string kAmfRect = kRect + "PASSES MASKSIZE: arithmetic mean filter of a rectangle (ends included)";
const std::string kClmmf = "IN OUT [--threads N] ALPHAMULT PASSES ALPHA BETA NORM MASKSIZE: crossing level median "
                           "mean filter (ALPHAMULT 1 multiplies Beta by ALPHA after each pass, 0 adds it)";
const std::string kClmmfRect =
    kRect + "ALPHA BETA ALPHAMULT PASSES NORM MASKSIZE: crossing level median mean filter of a rectangle";

} // namespace

// The number is the count of values after the files and options. They are read by position from 0,
// so 2 goes with indexes 0 and 1.
SX_MEMBER_COMMAND("AMF", kAmf, 2, p.AMF(v.Int(0), v.Byte(1), false, ""));
// Indexes 0 to 3 are the corners, which moves the filter's own values to 4 and 5.
SX_MEMBER_COMMAND("AMFRect", kAmfRect, 6,
                  p.AMFRect(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Byte(5), false, ""));
SX_MEMBER_COMMAND("CLMMF", kClmmf, 6,
                  p.CLMMF(v.Bool(0), v.Int(1), v.Real(2), v.Real(3), v.Int(4), v.Byte(5), false, ""));
// The order is not that of CLMMF: ALPHAMULT comes first there, but here it follows ALPHA and BETA,
// at index 6. The usage text and the indexes must change together.
SX_MEMBER_COMMAND("CLMMFRect", kClmmfRect, 10,
                  p.CLMMFRect(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Real(4), v.Real(5), v.Bool(6), v.Int(7),
                              v.Int(8), v.Byte(9), false, ""));
