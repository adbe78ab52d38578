#pragma once
// A filter member from the command line: IN OUT [--threads N] ARGS...; the
// image is loaded, the member runs on it with ARGS (its parameters in the
// member's order, file arguments left out), the result is saved and the
// time printed. Arguments out of range are refused before anything is written.
#include "imagefiles.h"

#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"
#include "platform/exceptions.h"
#include "platform/numtext.h"

#include <chrono>
#include <cstdint>
#include <utility>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sxtool {

// What the driver lets through for an argument, by its name in the usage
// line. The library's members take more (a mask size by its low 8 bits, a
// norm outside 0..7 as no distance at all), but from a script such a value is
// a slip: the driver refuses it instead of running something else.
struct ArgRange {
    const char* name;
    int lo, hi;
};
inline constexpr ArgRange kArgRanges[] = {{"NORM", 0, 7}, {"MASKSIZE", 0, 255}, {"FILTERTYPE", 0, 255}};
inline constexpr int kMaxThreads = 1024;

// Raises the conversion error naming the argument: "NAME VALUE is outside LO..HI".
[[noreturn]] inline void OutOfRange(const std::string& name, const std::string& value, long long lo, long long hi) {
    throw sx::EConvertError(name + " " + value + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
}

// The member's arguments, with their names from the usage line, converted
// and checked when they are read.
class MemberArgs {
public:
    MemberArgs(std::vector<std::string> values, std::vector<std::string> names)
        : a_(std::move(values)), names_(std::move(names)) {}
    int Int(size_t i) const {
        int v;
        try {
            v = sx::StrToInt(a_.at(i));
        } catch (const sx::EConvertError& e) {
            throw sx::EConvertError(names_.at(i) + ": " + e.what());
        }
        for (const ArgRange& r : kArgRanges)
            if (names_.at(i) == r.name && (v < r.lo || v > r.hi)) OutOfRange(names_[i], a_[i], r.lo, r.hi);
        return v;
    }
    uint8_t Byte(size_t i) const {
        const int v = Int(i);
        if (v < 0 || v > 255) OutOfRange(names_.at(i), a_.at(i), 0, 255);
        return static_cast<uint8_t>(v);
    }
    double Real(size_t i) const {
        try {
            return sx::StrToFloat(a_.at(i));
        } catch (const sx::EConvertError& e) {
            throw sx::EConvertError(names_.at(i) + ": " + e.what());
        }
    }
    bool Bool(size_t i) const { return Int(i) != 0; }
    // The index of a named argument, or -1.
    int Find(const std::string& name) const {
        for (size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name) return static_cast<int>(i);
        return -1;
    }

private:
    std::vector<std::string> a_;
    std::vector<std::string> names_;
};

// The argument names of a usage line "IN OUT [--threads N] NAME...: what it does".
inline std::vector<std::string> ArgNames(const std::string& usage) {
    std::vector<std::string> names;
    std::string word;
    for (char c : usage.substr(0, usage.find(':')) + " ") {
        if (c != ' ') {
            word += c;
            continue;
        }
        if (!word.empty() && word != "IN" && word != "OUT" && word != "[--threads" && word != "N]") names.push_back(word);
        word.clear();
    }
    return names;
}

// A rectangle X1 Y1 X2 Y2 (ends included) must be the right way round and
// meet the image; the members would otherwise copy the image unchanged.
inline void CheckRectangle(const MemberArgs& v, int width, int height) {
    const int i = v.Find("X1");
    if (i < 0) return;
    const int x1 = v.Int(i), y1 = v.Int(i + 1), x2 = v.Int(i + 2), y2 = v.Int(i + 3);
    const std::string rect = "X1 Y1 X2 Y2 " + std::to_string(x1) + " " + std::to_string(y1) + " " +
                             std::to_string(x2) + " " + std::to_string(y2);
    if (x1 > x2 || y1 > y2) throw sx::EConvertError(rect + " is inverted (X1 <= X2 and Y1 <= Y2)");
    if (x1 > width - 1 || y1 > height - 1 || x2 < 0 || y2 < 0)
        throw sx::EConvertError(rect + " lies outside the " + std::to_string(width) + " x " + std::to_string(height) +
                                " image");
}

inline int RunMember(const char* name, const std::string& usage, size_t count, const std::vector<std::string>& argsIn,
                     const std::function<void(sx::TImagingProcNoise&, const MemberArgs&)>& member) {
    std::vector<std::string> args;
    for (size_t i = 0; i < argsIn.size(); ++i) {
        if (argsIn[i] == "--threads" && i + 1 < argsIn.size()) {
            const std::string& n = argsIn[++i];
            const int threads = sx::StrToInt(n);
            if (threads < 1 || threads > kMaxThreads) OutOfRange("--threads", n, 1, kMaxThreads);
            sx::SetFilterThreadCount(threads);
        } else {
            args.push_back(argsIn[i]);
        }
    }
    if (args.size() != 2 + count) {
        std::fprintf(stderr, "usage: seltrix-filter %s %s\n", name, usage.c_str());
        return 2;
    }
    std::vector<std::string> names = ArgNames(usage);
    if (names.size() != count) throw std::logic_error(std::string(name) + ": the usage line names the wrong arguments");
    const MemberArgs values(std::vector<std::string>(args.begin() + 2, args.end()), std::move(names));
    BitmapView view;
    LoadImage(view.bitmap, args[0]);
    CheckRectangle(values, view.bitmap.GetWidth(), view.bitmap.GetHeight());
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
