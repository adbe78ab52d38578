#include "member.h"

#include "noise/rowpool.h"

#include <chrono>

namespace sxtool {

void OutOfRange(const std::string& name, const std::string& value, long long lo, long long hi) {
    throw sx::EConvertError(name + " " + value + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
}

std::vector<std::string> TakeThreads(const std::vector<std::string>& args) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--threads" || i + 1 >= args.size()) {
            rest.push_back(args[i]);
            continue;
        }
        const std::string& n = args[++i];
        const int threads = sx::StrToInt(n);
        if (threads < 1 || threads > kMaxThreads) OutOfRange("--threads", n, 1, kMaxThreads);
        sx::SetFilterThreadCount(threads);
    }
    return rest;
}

void RunOnImage(const char* name, const std::string& in, const std::string& out,
                const std::function<void(sx::TImagingProcNoise&)>& op) {
    BitmapView view;
    LoadImage(view.bitmap, in);
    sx::TImagingProcNoise proc;
    proc.SetAttachedImaging(&view);
    const auto t0 = std::chrono::steady_clock::now();
    op(proc);
    const auto t1 = std::chrono::steady_clock::now();
    SaveImage(view.bitmap, out);
    std::printf("%s: %.1f ms\n", name, std::chrono::duration<double, std::milli>(t1 - t0).count());
}

} // namespace sxtool
