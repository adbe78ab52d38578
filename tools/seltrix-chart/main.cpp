// seltrix-chart: draws one of the workbench's charts from an image file and
// writes it to a file or shows it, so that tests, benchmarks and developers
// can look at a chart without the workbench.
#include "commands.h"

#include "app/startup.h"
#include "io/codecs/gif/giflzw.h"
#include "io/codecs/tiff/tifflzw.h"
#include "platform/buildversion.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

namespace sxtool {
std::vector<Command>& Commands() {
    static std::vector<Command> table;
    return table;
}
} // namespace sxtool

static void PrintHelp() {
    std::printf("usage: seltrix-chart COMMAND [ARGS...]\n\ncommands:\n");
    auto cmds = sxtool::Commands();
    std::sort(cmds.begin(), cmds.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& c : cmds) std::printf("  %-10s %s\n", c.name.c_str(), c.usage.c_str());
}

namespace sxtool {
int RunTool(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        PrintHelp();
        return argc < 2 ? 2 : 0;
    }
    return RunCommand("seltrix-chart", argc, argv);
}
} // namespace sxtool

SX_TOOL_COMMAND("--version", "the build's version (4.5+gCOMMIT from a git checkout, +dirty with changes)",
                [](const std::vector<std::string>&) {
                    std::printf("seltrix-chart %s\n", sx::BuildVersion());
                    return 0;
                });

int main(int argc, char** argv) {
    // The list needs no application.
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")
        return sxtool::FinishOutput("seltrix-chart", sxtool::RunTool(argc, argv));
    // Files need no display; only --show, --preview, --export, --edit and page do.
    bool show = false;
    for (int i = 2; i < argc; ++i) show = show || std::string(argv[i]) == "--show" || std::string(argv[i]) == "--preview" ||
                                   std::string(argv[i]) == "--export" ||
                                   std::string(argv[i]) == "--edit";
    // A page is shown unless it is grabbed.
    if (std::string(argv[1]) == "page") {
        show = true;
        for (int i = 2; i < argc; ++i) show = show && std::string(argv[i]) != "--grab";
    }
    if (!show && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sx::InitLibraries();
    // GIF and LZW TIFF files, as the workbench's main window installs them.
    sx::GIFLZWDecodeHook = sx::GIFLZWDecode;
    sx::GIFLZWEncodeHook = sx::GIFLZWEncode;
    sx::UpdateGIFFormatHooks();
    sx::TIFFLZWDecodeHook = sx::TIFFLZWDecode;
    sx::TIFFLZWEncodeHook = sx::TIFFLZWEncode;

    return sxtool::FinishOutput("seltrix-chart", sxtool::RunTool(argc, argv));
}
