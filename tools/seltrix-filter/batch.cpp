// --batch FILE: many calls of the driver in one process, for scripts and
// tests that would otherwise start it hundreds of times (a sanitizer build
// takes a few tenths of a processor-second to start). Each line of FILE is
// one call, its arguments separated by tabs (a path may hold spaces); empty
// lines and lines starting with '#' are skipped; FILE "-" is standard input.
// A call runs as if it were alone: its standard output and error are caught
// apart, its exit status kept, a failure does not stop the calls after it,
// and the process-wide settings a call may change (threads, scratch budget,
// instruction-set cap, decimal separator) are put back after it. For each
// call one JSON line goes to standard output:
//   {"line": N, "status": S, "stdout": "...", "stderr": "..."}
#include "commands.h"

#include "platform/cpu.h"
#include "platform/exceptions.h"
#include "platform/numtext.h"
#include "platform/rowpool.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What a call may change for the whole process, as the batch found it.
class TProcessSettings {
public:
    TProcessSettings()
        : FThreads(sx::FilterThreadCount()), FBudget(sx::FilterScratchBudget()), FIsa(sx::LimitIsa(sx::TIsa::Avx512)),
          FSeparator(sx::DecimalSeparator()) {
        sx::LimitIsa(FIsa);
    }
    void Restore() const {
        sx::SetFilterThreadCount(FThreads);
        sx::SetFilterScratchBudget(FBudget);
        sx::LimitIsa(FIsa);
        sx::SetDecimalSeparator(FSeparator);
    }

private:
    int FThreads;
    uint64_t FBudget;
    sx::TIsa FIsa;
    char FSeparator;
};

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> args;
    size_t from = 0;
    for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        args.push_back(line.substr(from, tab - from));
    args.push_back(line.substr(from));
    return args;
}

// The length of the well-formed UTF-8 sequence at s[i], 0 if there is none.
size_t Utf8Length(const std::string& s, size_t i) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    const size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((at(i + k) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if (n == 3 && ((c == 0xE0 && at(i + 1) < 0xA0) || (c == 0xED && at(i + 1) >= 0xA0))) return 0;
    if (n == 4 && ((c == 0xF0 && at(i + 1) < 0x90) || (c == 0xF4 && at(i + 1) >= 0x90))) return 0;
    return n;
}

// A JSON string of the bytes s: a byte that is no UTF-8 (a file name's, say)
// becomes U+DC80..U+DCFF, as Python's surrogateescape reads it, so the line
// stays JSON and the byte can be had back.
std::string Json(const std::string& s) {
    std::string j = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const auto u = static_cast<unsigned char>(c);
        char hex[8];
        if (c == '"' || c == '\\') j += {'\\', c};
        else if (c == '\n') j += "\\n";
        else if (c == '\t') j += "\\t";
        else if (u < 0x20) {
            std::snprintf(hex, sizeof hex, "\\u%04x", u);
            j += hex;
        } else if (u < 0x80) j += c;
        else if (const size_t n = Utf8Length(s, i)) {
            j.append(s, i, n);
            i += n - 1;
        } else {
            std::snprintf(hex, sizeof hex, "\\u%04x", 0xDC00 + u);
            j += hex;
        }
    }
    return j + "\"";
}

// While it lives, the descriptor fd writes into a temporary file; Text()
// gives what was written.
class TCapture {
public:
    explicit TCapture(int fd) : FFd(fd), FFile(std::tmpfile(), &std::fclose), FSaved(::dup(fd)) {
        if (!FFile || FSaved < 0) throw sx::Exception("cannot capture the output of a call");
        ::dup2(::fileno(FFile.get()), FFd);
    }
    ~TCapture() { Release(); }
    TCapture(const TCapture&) = delete;
    TCapture& operator=(const TCapture&) = delete;
    std::string Text() {
        Release();
        std::string text;
        std::rewind(FFile.get());
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, FFile.get())) > 0;) text.append(buf, n);
        return text;
    }

private:
    void Release() {
        if (FSaved < 0) return;
        ::dup2(FSaved, FFd);
        ::close(FSaved);
        FSaved = -1;
    }
    int FFd;
    std::unique_ptr<FILE, int (*)(FILE*)> FFile;
    int FSaved;
};

struct TCallResult {
    int Status;
    std::string Out, Err;
};

TCallResult RunCall(const std::vector<std::string>& args) {
    std::fflush(stdout);
    std::fflush(stderr);
    TCapture out(STDOUT_FILENO), err(STDERR_FILENO);
    int status;
    if (args[0] == "--batch") {
        std::fprintf(stderr, "seltrix-filter: --batch cannot run inside a batch\n");
        status = 2;
    } else {
        std::vector<char*> argv{const_cast<char*>("seltrix-filter")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        try {
            status = sxtool::RunCommand("seltrix-filter", static_cast<int>(argv.size()), argv.data());
        } catch (...) {
            std::fprintf(stderr, "seltrix-filter: unknown exception\n");
            status = 1;
        }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return {status, out.Text(), err.Text()};
}

int RunBatch(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: seltrix-filter --batch FILE\n");
        return 2;
    }
    std::ifstream file;
    if (args[0] != "-") {
        file.open(args[0]);
        if (!file) {
            std::fprintf(stderr, "seltrix-filter: cannot read %s\n", args[0].c_str());
            return 2;
        }
    }
    std::istream& in = args[0] == "-" ? std::cin : file;
    const TProcessSettings settings;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const TCallResult r = RunCall(SplitTabs(line));
        settings.Restore();
        std::printf("{\"line\": %d, \"status\": %d, \"stdout\": %s, \"stderr\": %s}\n", number, r.Status,
                    Json(r.Out).c_str(), Json(r.Err).c_str());
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

SX_TOOL_COMMAND("--batch",
                "FILE: runs the calls of FILE (one a line, arguments separated by tabs; - reads standard input) in "
                "this process, each as if alone; one JSON line per call with its status, output and errors",
                RunBatch);
