// The fuzzy median members (per channel and vector) from the command line.
#include "commands.h"
#include "member.h"

#include <string>

namespace {

// Shared start of both rectangle usages. It must stay above them, as they are joined from it when
// the file's objects are initialised in order.
const std::string kRect = "IN OUT [--threads N] X1 Y1 X2 Y2 ";
const std::string kRgb = "IN OUT [--threads N] PASSES MASKSIZE TEMP: per-channel fuzzy median";
const std::string kRgbRect = kRect + "PASSES TEMP MASKSIZE: per-channel fuzzy median of a rectangle (ends included)";
const std::string kVector = "IN OUT [--threads N] PASSES MASKSIZE TEMP NORM: fuzzy vector median";
const std::string kVectorRect = kRect + "PASSES TEMP MASKSIZE NORM: fuzzy vector median of a rectangle";

} // namespace

// MASKSIZE comes before TEMP here, but after it in the rectangle form: "3 5 0.5" here is "3 0.5 5"
// behind the four corners there. The types read from v follow that order, so swapping them
// misreads a call.
SX_MEMBER_COMMAND("FuzzyMedianRGBChannels", kRgb, 3, p.FuzzyMedianRGBChannels(v.Int(0), v.Byte(1), v.Real(2), false, ""));
SX_MEMBER_COMMAND("FuzzyMedianRGBChannelsRect", kRgbRect, 7,
                  p.FuzzyMedianRGBChannelsRect(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Real(5), v.Byte(6),
                                               false, ""));
// NORM is the last value on the command line and the last argument, behind the two fixed ones.
SX_MEMBER_COMMAND("FuzzyVectorMedian", kVector, 4,
                  p.FuzzyVectorMedian(v.Int(0), v.Byte(1), v.Real(2), false, "", v.Int(3)));
SX_MEMBER_COMMAND("FuzzyVectorMedianRect", kVectorRect, 8,
                  p.FuzzyVectorMedianRect(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Real(5), v.Byte(6),
                                          false, "", v.Int(7)));
