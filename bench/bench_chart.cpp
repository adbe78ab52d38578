// A chart line of 100,000 points drawn into a 1000 x 600 image beside the
// same line recorded and written as a WMF (the picture commands' road to a
// file and the clipboard). Best of three interleaved runs each; the ratio
// is printed.
#include "chart/canvas/metafiledevice.h"
#include "chart/canvas/qpdevice.h"
#include "chart/canvas/recordcanvas.h"
#include "platform/streams.h"

#include "besttime.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    constexpr int W = 1000, H = 600;
    // A noisy trace across the picture, as a histogram's fast line draws.
    std::vector<sx::TPoint> line(100000);
    uint32_t state = 1;
    for (size_t i = 0; i < line.size(); ++i) {
        state = state * 134775813u + 1;
        line[i] = {int(i * W / line.size()), int(H / 2 + int(state >> 24) - 128 + int(i % 200) - 100)};
    }
    const sx::TDevicePen pen{sx::gdi::PS_SOLID, 1, sx::clBlue};

    size_t bytes = 0;
    const std::vector<double> t = BestInterleaved({
        [&] {
            sx::TQtDevice image(W, H);
            image.SelectPen(pen);
            image.Polyline(line);
            return image.Image() && !image.Image()->isNull();
        },
        [&] {
            sx::TRecordCanvas recorder(W, H);
            recorder.SelectPen(pen);
            recorder.Polyline(line);
            sx::TMemoryStream wmf;
            sx::WriteMetafile(*recorder.Finish(), wmf, false);
            bytes = size_t(wmf.Size());
            return bytes > 0;
        },
    });
    std::printf("a polyline of %zu points, %d x %d\n", line.size(), W, H);
    std::printf("  into a QImage                 %8.4f s\n", t[0]);
    std::printf("  recorded, then written as WMF %8.4f s (%zu bytes)\n", t[1], bytes);
    if (t[0] > 0 && t[1] > 0) std::printf("  ratio recording+WMF / QImage  %8.4f\n", t[1] / t[0]);
    return 0;
}
