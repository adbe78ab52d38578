#pragma once
// A filter member from the command line: IN OUT [--threads N] ARGS...; the
// image is loaded, the member runs on it with ARGS (its parameters in the
// member's order, file arguments left out), the result is saved and the
// time printed.
#include "imagefiles.h"

#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"
#include "platform/numtext.h"

#include <chrono>
#include <cstdint>
#include <utility>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace sxtool {

// The member's arguments, converted when they are read (a bad number raises
// the conversion error).
class MemberArgs {
public:
    explicit MemberArgs(std::vector<std::string> a) : a_(std::move(a)) {}
    int Int(size_t i) const { return sx::StrToInt(a_.at(i)); }
    // Only the low 8 bits count, as for the members' Byte parameters.
    uint8_t Byte(size_t i) const { return static_cast<uint8_t>(Int(i)); }
    double Real(size_t i) const { return sx::StrToFloat(a_.at(i)); }
    bool Bool(size_t i) const { return Int(i) != 0; }

private:
    std::vector<std::string> a_;
};

inline int RunMember(const char* name, const std::string& usage, size_t count, const std::vector<std::string>& argsIn,
                     const std::function<void(sx::TImagingProcNoise&, const MemberArgs&)>& member) {
    std::vector<std::string> args;
    for (size_t i = 0; i < argsIn.size(); ++i) {
        if (argsIn[i] == "--threads" && i + 1 < argsIn.size())
            sx::SetFilterThreadCount(sx::StrToInt(argsIn[++i]));
        else
            args.push_back(argsIn[i]);
    }
    if (args.size() != 2 + count) {
        std::fprintf(stderr, "usage: seltrix-filter %s %s\n", name, usage.c_str());
        return 2;
    }
    const MemberArgs values(std::vector<std::string>(args.begin() + 2, args.end()));
    BitmapView view;
    LoadImage(view.bitmap, args[0]);
    sx::TImagingProcNoise proc;
    proc.SetAttachedImaging(&view);
    const auto t0 = std::chrono::steady_clock::now();
    member(proc, values);
    const auto t1 = std::chrono::steady_clock::now();
    SaveImage(view.bitmap, args[1]);
    std::printf("%s: %.1f ms\n", name, std::chrono::duration<double, std::milli>(t1 - t0).count());
    return 0;
}

} // namespace sxtool

// Registers NAME with USAGE; CALL runs with p (the processor) and v (MemberArgs).
#define SX_MEMBER_COMMAND(NAME, USAGE, COUNT, CALL)                                                          \
    SX_TOOL_COMMAND(NAME, USAGE, [](const std::vector<std::string>& a) {                                    \
        return ::sxtool::RunMember(NAME, USAGE, COUNT, a,                                                   \
                                   [](::sx::TImagingProcNoise& p, const ::sxtool::MemberArgs& v) { CALL; }); \
    })
