// Chart editor and export figures, each the best of three interleaved runs
// (bench/besttime.h); the ratios are printed. Each figure is one function
// below with its own comment; a name on the command line runs only that one.
#include <QApplication>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <utility>

#include "besttime.h"
#include "chart/base/chartinit.h"

namespace {

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sx::InitChartLibrary();
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);

    const std::pair<const char*, void (*)()> figures[] = {
        {"", nullptr},
    };
    for (const auto& [name, run] : figures)
        if (run && (argc < 2 || std::strcmp(argv[1], name) == 0)) run();

    sx::ShutdownChartLibrary();
    return 0;
}
