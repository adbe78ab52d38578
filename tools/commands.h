#pragma once
// Command table of the developer tools (seltrix-filter, seltrix-chart). Each
// source file of a tool registers its commands with a static SX_TOOL_COMMAND
// registration; the tool's main defines Commands() and RunTool().
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace sxtool {

// Runs a command with the arguments after its name; returns the exit status.
using CommandFn = std::function<int(const std::vector<std::string>& args)>;

struct Command {
    std::string name;  // e.g. "--convert" or a filter name such as "VMF"
    std::string usage; // one line: arguments and what it does
    CommandFn run;
    std::string details = {}; // lines under the usage in --help (a member's named parameters)
};

std::vector<Command>& Commands();

// One call of the tool with its arguments as main gets them (--help, then
// the command of argv[1]): its exit status. A batch runs its calls so.
int RunTool(int argc, char** argv);

// Standard output flushed and checked after a call: a result that could not
// be written (a full disk, /dev/full) is a failure, status 1 unless the call
// failed already. The error flag is cleared for a batch's next call.
inline void OutputLost(const char* tool, int error) {
    std::fprintf(stderr, "%s: cannot write the output to standard output%s%s\n", tool, error ? ": " : "",
                 error ? std::strerror(error) : "");
}
inline int FinishOutput(const char* tool, int status) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && !std::ferror(stdout)) return status;
    std::clearerr(stdout);
    OutputLost(tool, error);
    return status == 0 ? 1 : status;
}

// Runs the command named by argv[1] with the arguments after it: its exit
// status, 1 with "TOOL: message" when it throws, 2 for an unknown name.
inline int RunCommand(const char* tool, int argc, char** argv) {
    const std::string name = argc > 1 ? argv[1] : "";
    const std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
    for (const auto& c : Commands()) {
        if (c.name != name) continue;
        try {
            return c.run(args);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", tool, e.what());
            return 1;
        }
    }
    std::fprintf(stderr, "%s: unknown command '%s' (see --help)\n", tool, name.c_str());
    return 2;
}

struct Registrar {
    Registrar(std::string name, std::string usage, CommandFn run) {
        Commands().push_back({std::move(name), std::move(usage), std::move(run)});
    }
};

} // namespace sxtool

#define SX_TOOL_CAT2(a, b) a##b
#define SX_TOOL_CAT(a, b) SX_TOOL_CAT2(a, b)
#define SX_TOOL_COMMAND(name, usage, fn) \
    static ::sxtool::Registrar SX_TOOL_CAT(sx_tool_reg_, __COUNTER__)(name, usage, fn)
