// The thresholded, weighted and fast modified vector medians from the command
// line: load an image, run one member with its parameters (in the member's
// order, file arguments left out), save the result and print the time.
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
using Proc = sx::TImagingProcNoise;
using Args = std::vector<double>;

int RunMember(const char* name, const char* usage, size_t count, const std::vector<std::string>& argsIn,
              const std::function<void(Proc&, const Args&)>& member) {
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
    Args values;
    for (size_t i = 2; i < args.size(); ++i) values.push_back(sx::StrToFloat(args[i]));
    sxtool::BitmapView view;
    sxtool::LoadImage(view.bitmap, args[0]);
    Proc proc;
    proc.SetAttachedImaging(&view);
    const auto t0 = std::chrono::steady_clock::now();
    member(proc, values);
    const auto t1 = std::chrono::steady_clock::now();
    sxtool::SaveImage(view.bitmap, args[1]);
    std::printf("%s: %.1f ms\n", name, std::chrono::duration<double, std::milli>(t1 - t0).count());
    return 0;
}

int I(double v) { return static_cast<int>(v); }
uint8_t B(double v) { return static_cast<uint8_t>(v); }

#define SX_WINDOW_COMMAND(NAME, USAGE, COUNT, CALL)                                                        \
    SX_TOOL_COMMAND(NAME, USAGE, [](const std::vector<std::string>& a) {                                  \
        return RunMember(NAME, USAGE, COUNT, a, [](Proc& p, const Args& v) { CALL; });                    \
    })

const char* const kRectPrefix = "IN OUT [--threads N] X1 Y1 X2 Y2 ";
const std::string kTvmf = "IN OUT [--threads N] PASSES NORM MASKSIZE BETA: thresholded vector median (BETA 0..100)";
const std::string kTvmfRect = std::string(kRectPrefix) + "PASSES NORM MASKSIZE BETA: thresholded vector median of a rectangle";
const std::string kCwvmf = "IN OUT [--threads N] PASSES NORM MASKSIZE BETA: centre-weighted vector median";
const std::string kCwvmfRect = std::string(kRectPrefix) + "PASSES NORM MASKSIZE BETA: centre-weighted vector median of a rectangle";
const std::string kWvmf = "IN OUT [--threads N] PASSES NORM MASKSIZE BETA: weighted vector median";
const std::string kWvmfRect = std::string(kRectPrefix) + "PASSES NORM MASKSIZE BETA: weighted vector median of a rectangle";
const std::string kFmvmf = "IN OUT [--threads N] PASSES MASKSIZE BETA NORM: fast modified vector median";
const std::string kFmvmfRect = std::string(kRectPrefix) + "PASSES BETA MASKSIZE NORM: fast modified vector median of a rectangle";
const std::string kCwfmvmf = "IN OUT [--threads N] PASSES MASKSIZE BETA NORM: centre-weighted fast modified vector median";
const std::string kCwfmvmfRect =
    std::string(kRectPrefix) + "PASSES BETA MASKSIZE NORM: centre-weighted fast modified vector median of a rectangle";
const std::string kFmvmfTest = "IN OUT [--threads N] PASSES BETA NORM: 3 x 3 test form of the fast modified vector median (L2)";

} // namespace

SX_WINDOW_COMMAND("TVMF", kTvmf.c_str(), 4, p.TVMF(I(v[0]), I(v[1]), B(v[2]), false, "", v[3]));
SX_WINDOW_COMMAND("TVMFRect", kTvmfRect.c_str(), 8,
                  p.TVMFRect(I(v[0]), I(v[1]), I(v[2]), I(v[3]), I(v[4]), I(v[5]), B(v[6]), false, "", v[7]));
SX_WINDOW_COMMAND("CWVMF", kCwvmf.c_str(), 4, p.CWVMF(I(v[0]), I(v[1]), B(v[2]), false, "", v[3]));
SX_WINDOW_COMMAND("CWVMFRect", kCwvmfRect.c_str(), 8,
                  p.CWVMFRect(I(v[0]), I(v[1]), I(v[2]), I(v[3]), I(v[4]), I(v[5]), B(v[6]), false, "", v[7]));
SX_WINDOW_COMMAND("WVMF", kWvmf.c_str(), 4, p.WVMF(I(v[0]), I(v[1]), B(v[2]), false, "", v[3]));
SX_WINDOW_COMMAND("WVMFRect", kWvmfRect.c_str(), 8,
                  p.WVMFRect(I(v[0]), I(v[1]), I(v[2]), I(v[3]), I(v[4]), I(v[5]), B(v[6]), false, "", v[7]));
SX_WINDOW_COMMAND("FMVMF", kFmvmf.c_str(), 4, p.FMVMF(I(v[0]), B(v[1]), v[2], false, "", I(v[3])));
SX_WINDOW_COMMAND("FMVMFRect", kFmvmfRect.c_str(), 8,
                  p.FMVMFRect(I(v[0]), I(v[1]), I(v[2]), I(v[3]), I(v[4]), v[5], B(v[6]), false, "", I(v[7])));
SX_WINDOW_COMMAND("CWFMVMF", kCwfmvmf.c_str(), 4, p.CWFMVMF(I(v[0]), B(v[1]), v[2], false, "", I(v[3])));
SX_WINDOW_COMMAND("CWFMVMFRect", kCwfmvmfRect.c_str(), 8,
                  p.CWFMVMFRect(I(v[0]), I(v[1]), I(v[2]), I(v[3]), I(v[4]), v[5], B(v[6]), false, "", I(v[7])));
SX_WINDOW_COMMAND("FMVMFTest", kFmvmfTest.c_str(), 3, p.FMVMFTestNoStat(I(v[0]), 1, v[1], false, "", I(v[2])));
