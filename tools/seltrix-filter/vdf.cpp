// The vector directional and vector angle impulse members from the command line.
#include "commands.h"
#include "member.h"

#include "noise/vector/vdf.h"

#include <string>

namespace {

// Must stay above kImpulseRect, which is joined from it at startup: strings in one file are
// initialised in the order of their definition.
const std::string kRect = "IN OUT [--threads N] X1 Y1 X2 Y2 ";
const std::string kVdf = "IN OUT [--threads N] PASSES MASKSIZE FILTERTYPE: vector directional filter "
                         "(FILTERTYPE 0 BVDF, 1 DDF, other OtherDDF)";
const std::string kImpulse = "IN OUT [--threads N] PASSES MASKSIZE ALPHA BETA ALPHAMULT: impulsive noise vector angle "
                             "filter (ALPHAMULT 1 multiplies Beta by ALPHA after each pass, 0 adds it)";
const std::string kImpulseRect =
    kRect + "PASSES ALPHA BETA MASKSIZE ALPHAMULT: impulsive noise vector angle filter of a rectangle (ends included)";

} // namespace

// Byte refuses values outside 0..255 before the cast: a FILTERTYPE of 300 raises "argument 3 300
// is outside 0..255", counted after IN and OUT.
SX_MEMBER_COMMAND("VDF", kVdf, 3, p.VDF(v.Int(0), v.Byte(1), sx::TVDFType(v.Byte(2)), false, ""));
// ALPHAMULT is read by Bool, so any integer other than 0 counts as 1.
SX_MEMBER_COMMAND("VectorDirectionImpulse", kImpulse, 5,
                  p.VectorDirectionImpulse(v.Int(0), v.Byte(1), v.Real(2), v.Real(3), false, v.Bool(4), ""));
// The rectangle takes v 0 to 3, and MASKSIZE comes after ALPHA and BETA here, unlike in
// VectorDirectionImpulse.
SX_MEMBER_COMMAND("VectorDirectionImpulseRect", kImpulseRect, 9,
                  p.VectorDirectionImpulseRect(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Real(5), v.Real(6),
                                               v.Byte(7), false, v.Bool(8), ""));
