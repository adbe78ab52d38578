// libFuzzer target for the native chart reader (scripts/fuzz.sh plot): the
// input is a whole .plot file, read into a new chart as File > Open reads
// one, and then drawn, so that what the reader lets through is drawable too.
#include "chart/base/chartinit.h"
#include "chart/control/chart.h"
#include "chartedit/charteditinit.h"
#include "chartedit/export/nativefile.h"
#include "platform/streams.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_plot";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    sx::InitChartLibrary();
    sx::InitChartEditLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sx::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    sx::TChart chart;
    try {
        sx::ReadNativeChartStream(stream, chart);
    } catch (const std::exception&) {
        return 0; // refused with a message: what a damaged file should get
    }
    chart.resize(160, 120);
    chart.grab();
    return 0;
}
