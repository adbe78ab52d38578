// The heavy-tailed kernel test members from the command line.
#include "commands.h"
#include "member.h"

#include <string>

namespace {

const std::string kR1 = "IN OUT [--threads N] PASSES BETA: least summed Student kernel in the 3 x 3 window";
const std::string kR2 = "IN OUT [--threads N] PASSES BETA: least summed Student kernel in the 5 x 5 window";

} // namespace

// Both commands take four arguments, IN and OUT included. The false and the empty text are fixed
// here, so the command line cannot change them.
SX_MEMBER_COMMAND("StudentKernelTestR1", kR1, 2, p.StudentKernelTestR1(v.Int(0), false, v.Real(1), ""));
SX_MEMBER_COMMAND("StudentKernelTestR2", kR2, 2, p.StudentKernelTestR2(v.Int(0), false, v.Real(1), ""));
