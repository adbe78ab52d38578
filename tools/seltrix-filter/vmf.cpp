// The vector median members from the command line: load an image, run one
// member with its parameters, save the result and print the time.
#include "commands.h"
#include "imagefiles.h"

#include "core/imagingintf.h"
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"
#include "platform/exceptions.h"
#include "platform/numtext.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using sx::TPxBitmap;

// IN OUT [--threads N] ARGS...: ARGS are the member's integer parameters.
int RunMember(const char* name, const char* usage, size_t count, const std::vector<std::string>& argsIn,
              const std::function<void(sx::TImagingProcNoise&, const std::vector<int>&)>& member) {
    std::vector<std::string> args;
    for (size_t i = 0; i < argsIn.size(); ++i) {
        if (argsIn[i] == "--threads" && i + 1 < argsIn.size())
            sx::SetFilterThreadCount(sx::StrToInt(argsIn[++i]));
        else
            args.push_back(argsIn[i]);
    }
    if (args.size() != 2 + count) {
        std::fprintf(stderr, "usage: seltrix-filter %s %s\n", name, usage);
        return 2;
    }
    std::vector<int> values;
    for (size_t i = 2; i < args.size(); ++i) values.push_back(sx::StrToInt(args[i]));
    sxtool::BitmapView view;
    sxtool::LoadImage(view.bitmap, args[0]);
    sx::TImagingProcNoise proc;
    proc.SetAttachedImaging(&view);
    const auto t0 = std::chrono::steady_clock::now();
    member(proc, values);
    const auto t1 = std::chrono::steady_clock::now();
    sxtool::SaveImage(view.bitmap, args[1]);
    std::printf("%s: %.1f ms\n", name, std::chrono::duration<double, std::milli>(t1 - t0).count());
    return 0;
}

const char* const kVmf = "IN OUT [--threads N] PASSES NORM MASKSIZE: vector median filter of the whole image";
const char* const kVmfRect =
    "IN OUT [--threads N] X1 Y1 X2 Y2 PASSES NORM MASKSIZE: vector median filter of a rectangle (ends included)";
const char* const kVmf3x3 = "IN OUT [--threads N] PASSES NORM: fast 3 x 3 vector median of the whole image";
const char* const kVmfNd = "IN OUT [--threads N] PASSES KAPPA THR: 3 x 3 L1 vector median of the detected impulses";

} // namespace

SX_TOOL_COMMAND("VMF", kVmf, [](const std::vector<std::string>& a) {
    return RunMember("VMF", kVmf, 3, a, [](sx::TImagingProcNoise& p, const std::vector<int>& v) {
        p.VMF(v[0], v[1], static_cast<uint8_t>(v[2]), false, "");
    });
});
SX_TOOL_COMMAND("VMFRect", kVmfRect, [](const std::vector<std::string>& a) {
    return RunMember("VMFRect", kVmfRect, 7, a, [](sx::TImagingProcNoise& p, const std::vector<int>& v) {
        p.VMFRect(v[0], v[1], v[2], v[3], v[4], v[5], static_cast<uint8_t>(v[6]), false, "");
    });
});
SX_TOOL_COMMAND("VMF3x3", kVmf3x3, [](const std::vector<std::string>& a) {
    return RunMember("VMF3x3", kVmf3x3, 2, a,
                     [](sx::TImagingProcNoise& p, const std::vector<int>& v) { p.VMF3x3(v[0], v[1], false, ""); });
});
SX_TOOL_COMMAND("VMF_ND", kVmfNd, [](const std::vector<std::string>& a) {
    return RunMember("VMF_ND", kVmfNd, 3, a,
                     [](sx::TImagingProcNoise& p, const std::vector<int>& v) { p.VMF_ND(v[0], v[1], v[2], false, ""); });
});
