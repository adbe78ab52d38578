#pragma once
// A processor operation from the command line: IN OUT [--threads N]
// [--verbose] ARGS...; the image is loaded, the operation runs on it, the
// result is saved and the time of the run printed (with --verbose the file
// read and write too). The filter members have rows of their own (members.cpp);
// SX_MEMBER_COMMAND serves operations without one, by position.
#include "imagefiles.h"

#include "noise/imagingprocnoise.h"
#include "platform/exceptions.h"
#include "platform/numtext.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace sxtool {

inline constexpr int kMaxThreads = 1024;

// Raises the conversion error naming the argument: "NAME VALUE is outside LO..HI".
[[noreturn]] void OutOfRange(const std::string& name, const std::string& value, long long lo, long long hi);

struct TRunOptions {
    bool Verbose = false; // the file read and write timed apart
};

// The arguments without "--threads N" (the count is set for the filters)
// and "--verbose".
std::vector<std::string> TakeRunOptions(const std::vector<std::string>& args, TRunOptions& options);

// Loads IN, runs op on a processor attached to it, saves OUT and prints the
// times; updates (when given) counts the view's updates, also when op raises.
// When bodyRan is given and says no after op, OUT is neither written nor
// replaced and the result is false. stored (when given) gets the image after
// each update, each pass the filter stored.
bool RunOnImage(const char* name, const std::string& in, const std::string& out, const TRunOptions& options,
                const std::function<void(sx::TImagingProcNoise&)>& op, int* updates = nullptr,
                const std::function<bool()>& bodyRan = nullptr,
                const std::function<void(sx::TPxBitmap&)>& stored = nullptr);

// An operation's arguments by position, converted when they are read.
class MemberArgs {
public:
    explicit MemberArgs(std::vector<std::string> values) : FArgs(std::move(values)) {}
    int Int(size_t i) const { return sx::StrToInt(FArgs.at(i)); }
    uint8_t Byte(size_t i) const {
        const int v = Int(i);
        if (v < 0 || v > 255) OutOfRange("argument " + std::to_string(i + 1), FArgs.at(i), 0, 255);
        return static_cast<uint8_t>(v);
    }
    double Real(size_t i) const { return sx::StrToFloat(FArgs.at(i)); }
    bool Bool(size_t i) const { return Int(i) != 0; }
    const std::string& Text(size_t i) const { return FArgs.at(i); }

private:
    std::vector<std::string> FArgs;
};

inline int RunMember(const char* name, const std::string& usage, size_t count, const std::vector<std::string>& argsIn,
                     const std::function<void(sx::TImagingProcNoise&, const MemberArgs&)>& op) {
    TRunOptions options;
    const std::vector<std::string> args = TakeRunOptions(argsIn, options);
    if (args.size() != 2 + count) {
        std::fprintf(stderr, "usage: seltrix-filter %s %s\n", name, usage.c_str());
        return 2;
    }
    const MemberArgs values(std::vector<std::string>(args.begin() + 2, args.end()));
    RunOnImage(name, args[0], args[1], options, [&](sx::TImagingProcNoise& p) { op(p, values); });
    return 0;
}

} // namespace sxtool

// Registers NAME with USAGE; CALL runs with p (the processor) and v (MemberArgs).
#define SX_MEMBER_COMMAND(NAME, USAGE, COUNT, CALL)                                                          \
    SX_TOOL_COMMAND(NAME, USAGE, [](const std::vector<std::string>& a) {                                    \
        return ::sxtool::RunMember(NAME, USAGE, COUNT, a,                                                   \
                                   [](::sx::TImagingProcNoise& p, [[maybe_unused]] const ::sxtool::MemberArgs& v) { CALL; }); \
    })
