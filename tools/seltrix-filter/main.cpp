// seltrix-filter: runs one command of the table (a filter on an image file, a
// conversion, a measure) so that tests and benchmarks can script them.
#include "commands.h"

#include "io/procimageio.h"
#include "platform/buildversion.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace sxtool {
std::vector<Command>& Commands() {
    static std::vector<Command> table;
    return table;
}
} // namespace sxtool

static void PrintHelp() {
    std::printf("usage: seltrix-filter COMMAND [ARGS...]\n\n"
                "A filter takes its parameters in the order shown or by name (--passes 2 --beta 0.5);\n"
                "parameters left out take their defaults.\n\ncommands:\n");
    auto cmds = sxtool::Commands();
    std::sort(cmds.begin(), cmds.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& c : cmds) {
        std::printf("  %-14s %s\n", c.name.c_str(), c.usage.c_str());
        size_t from = 0;
        for (size_t nl; (nl = c.details.find('\n', from)) != std::string::npos; from = nl + 1)
            std::printf("      %s\n", c.details.substr(from, nl - from).c_str());
    }
}

SX_TOOL_COMMAND("--version", "the build's version (4.5+gCOMMIT from a git checkout, +dirty with changes)",
                [](const std::vector<std::string>&) {
                    std::printf("seltrix-filter %s\n", sx::BuildVersion());
                    return 0;
                });

namespace sxtool {
int RunTool(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        PrintHelp();
        return argc < 2 ? 2 : 0;
    }
    return RunCommand("seltrix-filter", argc, argv);
}
} // namespace sxtool

int main(int argc, char** argv) {
    // Result files per pass, reference images and every format, as the workbench has them.
    sx::InstallHeadlessImageIO();
    return sxtool::FinishOutput("seltrix-filter", sxtool::RunTool(argc, argv));
}
