// The colour operations of the processor from the command line, and the
// measures that print: the number of colours and the histogram.
#include "commands.h"
#include "imagefiles.h"
#include "member.h"

#include "core/imagingproc.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The usage texts stand above the registrations at the end because namespace-scope objects of one
// file are initialised in the order they are written.
const std::string kGray = "IN OUT: 21/71/8 gray of a 24-bit image";
const std::string kNegative = "IN OUT: negative of a 24-bit or 1-bit image";
const std::string kMerge = "IN OUT OTHER PERCENT: blends image file OTHER, stretched, into IN; PERCENT is IN's weight";
const std::string kConvertTo =
    "IN OUT COLOURS THRESHOLD: below 3 colours black and white (THRESHOLD 1: at the mean gray, 0: ordered "
    "dither), up to 1024 through the colour quantizer";
const std::string kThreshold = "IN OUT THRESHOLD: black and white at a gray level (-1 the mean, -2 maximum entropy)";
const std::string kOrdered = "IN OUT: black and white by the 8 x 8 ordered dither";
const std::string kTo24 = "IN OUT: a 1-bit image as 24-bit";

// The measures load IN into a processor and print.
template <typename F> int Measure(const char* name, const std::vector<std::string>& args, F print) {
    // Exactly one name is taken; any other count prints the usage and gives status 2 before a
    // processor is made.
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: seltrix-filter %s IN\n", name);
        return 2;
    }
    // The image is loaded straight into the processor's own bitmap, so print works on it without a
    // copy. LoadImage raises on an unreadable file, so nothing is printed for one.
    sx::TImagingProc proc;
    sxtool::LoadImage(*proc.GetPxBitmap(), args[0]);
    print(proc);
    return 0;
}

int CountColors(const std::vector<std::string>& args) {
    return Measure("--count-colors", args, [](sx::TImagingProc& p) { std::printf("%d\n", p.CountColors()); });
}

int Histogram(const std::vector<std::string>& args) {
    return Measure("--histogram", args, [](sx::TImagingProc& p) {
        sx::TPxHistogram h;
        p.GetHistogram(h);
        std::printf("Level;Red;Green;Blue;Gray\n");
        // A row is printed for each level from 0 to 255, also where its counts are zero, so the
        // table has the same 256 rows below its heading for any image.
        for (int k = 0; k < 256; ++k) {
            const sx::TPxHistogramEntry& e = h[static_cast<size_t>(k)];
            std::printf("%d;%d;%d;%d;%d\n", k, e.Red, e.Green, e.Blue, e.Gray);
        }
    });
}

// OTHER is a file name, which the members' arguments do not read: it is
// taken from the command line here, past IN, OUT and any --threads N.
int Merge(const std::vector<std::string>& args) {
    std::vector<std::string> plain;
    for (size_t i = 0; i < args.size(); ++i) {
        // Steps over the option and its value together: from "a.bmp b.bmp --threads 4 c.bmp 60"
        // plain becomes a.bmp, b.bmp, c.bmp, 60, and plain[2] is c.bmp. Without the step plain[2]
        // would be "--threads".
        if (args[i] == "--threads") ++i;
        else plain.push_back(args[i]);
    }
    // The size test keeps a call with too few arguments from indexing past the end. RunMember
    // below is still given the full args, with --threads in them.
    const std::string otherFile = plain.size() > 2 ? plain[2] : std::string();
    // The 2 counts OTHER and PERCENT as the member's values, so PERCENT is v.Int(1); value 0 is
    // the file name and is not read through v.
    return sxtool::RunMember("Merge", kMerge, 2, args, [&](sx::TImagingProcNoise& p, const sxtool::MemberArgs& v) {
        sx::TPxBitmap other;
        sxtool::LoadImage(other, otherFile);
        p.Merge(other, v.Int(1));
    });
}

} // namespace

SX_MEMBER_COMMAND("ConvertToGray", kGray, 0, p.ConvertToGray());
SX_MEMBER_COMMAND("Negative", kNegative, 0, p.Negative());
SX_TOOL_COMMAND("Merge", kMerge, Merge);
// The number counts the values after IN and OUT, and v reads them by position from 0: "8 1" gives
// v.Int(0) = 8 colours and v.Bool(1) true.
SX_MEMBER_COMMAND("ConvertTo", kConvertTo, 2, p.ConvertTo(v.Int(0), v.Bool(1)));
SX_MEMBER_COMMAND("ConvertToBWThreshold", kThreshold, 1, p.ConvertToBWThreshold(v.Int(0)));
SX_MEMBER_COMMAND("ConvertToBWOrdered", kOrdered, 0, p.ConvertToBWOrdered());
SX_MEMBER_COMMAND("ConvertTo24Bit", kTo24, 0, p.ConvertTo24Bit());
SX_TOOL_COMMAND("--count-colors", "IN: prints the number of distinct colours (2 for any 1-bit image)", CountColors);
SX_TOOL_COMMAND("--histogram", "IN: prints Level;Red;Green;Blue;Gray, the pixel counts of each level", Histogram);
