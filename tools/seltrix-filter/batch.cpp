// --batch FILE: many calls of the driver in one process, for scripts and
// tests that would otherwise start it hundreds of times (a sanitizer build
// takes a few tenths of a processor-second to start). Each line of FILE is
// one call, its arguments separated by tabs (a path may hold spaces); empty
// lines and lines starting with '#' are skipped; FILE "-" is standard input.
// A line longer than kMaxLine is refused as a call of its own, read to its
// end but never held whole; an argument with a NUL byte fails its call.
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

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Longer lines are no calls anyone meant: refused without being read whole.
constexpr size_t kMaxLine = size_t{1} << 20;

// The lines of a batch file, read in blocks straight from its descriptor, so
// that a read error (a folder given as the file, an I/O error) is told from
// the end of the file.
class TLineReader {
public:
    // FILE, or standard input for "-"; raises sx::Exception when it cannot be opened.
    explicit TLineReader(const std::string& file)
        : FFd(file == "-" ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC)),
          FName(file == "-" ? "standard input" : file) {
        if (FFd < 0) throw sx::Exception("cannot read " + FName + ": " + std::strerror(errno));
    }
    ~TLineReader() {
        if (FFd != STDIN_FILENO) ::close(FFd);
    }
    TLineReader(const TLineReader&) = delete;
    TLineReader& operator=(const TLineReader&) = delete;
    // The next line, without its newline, in line; its first kMaxLine bytes
    // when it is longer (tooLong). False at the end of the file; raises
    // sx::Exception naming the file on a read error.
    bool Next(std::string& line, bool& tooLong) {
        line.clear();
        tooLong = false;
        bool any = false;
        for (;;) {
            if (FAt == FEnd && !Fill()) return any;
            any = true;
            const char* from = FBuf + FAt;
            const auto* nl = static_cast<const char*>(std::memchr(from, '\n', FEnd - FAt));
            const size_t n = nl ? static_cast<size_t>(nl - from) : FEnd - FAt;
            const size_t room = kMaxLine - line.size();
            line.append(from, std::min(n, room));
            tooLong = tooLong || n > room;
            FAt += n + (nl ? 1 : 0);
            if (nl) return true;
        }
    }

private:
    bool Fill() {
        for (;;) {
            const ssize_t n = ::read(FFd, FBuf, sizeof FBuf);
            if (n >= 0) {
                FAt = 0;
                FEnd = static_cast<size_t>(n);
                return n > 0;
            }
            if (errno != EINTR) throw sx::Exception("cannot read " + FName + ": " + std::strerror(errno));
        }
    }
    int FFd;
    std::string FName;
    char FBuf[1 << 16];
    size_t FAt = 0, FEnd = 0;
};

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
    // An argument would end at a NUL, as no program's own argv can hold one:
    // another file name than the line gives.
    size_t nul = 0;
    while (nul < args.size() && args[nul].find('\0') == std::string::npos) ++nul;
    int status;
    if (nul < args.size()) {
        std::fprintf(stderr, "seltrix-filter: embedded null byte in argument %zu\n", nul + 1);
        status = 2;
    } else if (args[0] == "--batch") {
        std::fprintf(stderr, "seltrix-filter: --batch cannot run inside a batch\n");
        status = 2;
    } else {
        std::vector<char*> argv{const_cast<char*>("seltrix-filter")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        try {
            status = sxtool::FinishOutput("seltrix-filter",
                                          sxtool::RunTool(static_cast<int>(argv.size()), argv.data()));
        } catch (...) {
            std::fprintf(stderr, "seltrix-filter: unknown exception\n");
            status = 1;
        }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return {status, out.Text(), err.Text()};
}

// A call's line on the batch's own standard output, written straight to the
// descriptor: false, with the reason said, when it could not be written
// (the calls after it would run unreported).
bool PrintResult(int number, const TCallResult& r) {
    const std::string line = "{\"line\": " + std::to_string(number) + ", \"status\": " + std::to_string(r.Status) +
                             ", \"stdout\": " + Json(r.Out) + ", \"stderr\": " + Json(r.Err) + "}\n";
    for (size_t at = 0; at < line.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, line.data() + at, line.size() - at);
        if (n > 0) at += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else {
            sxtool::OutputLost("seltrix-filter", n < 0 ? errno : 0);
            return false;
        }
    }
    return true;
}

int RunBatch(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: seltrix-filter --batch FILE\n");
        return 2;
    }
    const TProcessSettings settings;
    int number = 0;
    std::string line;
    try {
        TLineReader in(args[0]);
        for (bool tooLong; in.Next(line, tooLong);) {
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            TCallResult r;
            if (tooLong) {
                r = {2, "", "seltrix-filter: line " + std::to_string(number) + " is longer than " +
                                std::to_string(kMaxLine) + " bytes; it did not run\n"};
            } else {
                r = RunCall(SplitTabs(line));
                settings.Restore();
            }
            if (!PrintResult(number, r)) return 1;
        }
    } catch (const sx::Exception& e) {
        // A read error: the calls before it ran and were reported.
        std::fprintf(stderr, "seltrix-filter: %s\n", e.what());
        return 2;
    }
    return 0;
}

} // namespace

SX_TOOL_COMMAND("--batch",
                "FILE: runs the calls of FILE (one a line, arguments separated by tabs; - reads standard input) in "
                "this process, each as if alone; one JSON line per call with its status, output and errors",
                RunBatch);
