#include "member.h"

#include "core/bareview.h"
#include "noise/rowpool.h"

#include <chrono>

namespace sxtool {

void OutOfRange(const std::string& name, const std::string& value, long long lo, long long hi) {
    throw sx::EConvertError(name + " " + value + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
}

std::vector<std::string> TakeRunOptions(const std::vector<std::string>& args, TRunOptions& options) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--verbose") {
            options.Verbose = true;
            continue;
        }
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

namespace {

double MillisSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The processor's view, telling each stored pass.
class TRunView : public sx::TBareView {
public:
    std::function<void(sx::TPxBitmap&)> Stored;
    void Update() override {
        TBareView::Update();
        if (Stored) Stored(Bitmap);
    }
};

} // namespace

bool RunOnImage(const char* name, const std::string& in, const std::string& out, const TRunOptions& options,
                const std::function<void(sx::TImagingProcNoise&)>& op, int* updates,
                const std::function<bool()>& bodyRan, const std::function<void(sx::TPxBitmap&)>& stored) {
    TRunView view;
    view.Stored = stored;
    auto t0 = std::chrono::steady_clock::now();
    LoadImage(view.Bitmap, in);
    if (options.Verbose) std::printf("read %s: %.1f ms\n", in.c_str(), MillisSince(t0));
    // The filter threads are woken before the run, as the workbench wakes
    // them while it makes the run's undo step: the run is timed as the
    // workbench times it, not the start of the process's threads. Small
    // images, whose runs take less than the wake-up, leave them asleep (as
    // the Python package does): kept watching for 20 ms a call, every
    // thread of the machine spun through a batch of small calls.
    constexpr int64_t kWakeFromPixels = 512 * 512;
    if (int64_t{view.Bitmap.GetWidth()} * view.Bitmap.GetHeight() >= kWakeFromPixels) sx::KeepFilterThreadsAwake(20);
    sx::TImagingProcNoise proc;
    proc.SetAttachedImaging(&view);
    t0 = std::chrono::steady_clock::now();
    try {
        op(proc);
    } catch (...) {
        if (updates) *updates = view.Updates;
        throw;
    }
    if (updates) *updates = view.Updates;
    // The processor's whole run, as the workbench's status bar shows it.
    const double run = MillisSince(t0);
    // The input unchanged is no result: a file of the same name stays as it was.
    if (bodyRan && !bodyRan()) return false;
    t0 = std::chrono::steady_clock::now();
    SaveImage(view.Bitmap, out);
    const double write = MillisSince(t0);
    std::printf("%s: %.1f ms\n", name, run);
    if (options.Verbose) std::printf("write %s: %.1f ms\n", out.c_str(), write);
    return true;
}

} // namespace sxtool
