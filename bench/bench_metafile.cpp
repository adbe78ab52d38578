// Importing a WMF of 10,000 records at 2800 x 2100 pixels beside wmf2gd of
// the same file at the same size (when it is installed). wmf2gd also writes
// a PNG, so ours is timed both without and with a PNG save. Best of three
// runs each (the machine is shared); the ratios are printed.
#include "io/metafile/mfbuild.h"

#include "core/pxbitmap.h"
#include "io/formats.h"
#include "io/imagingio.h"
#include "io/metafile/metafile.h"
#include "platform/system.h"
#include "qtglue/metafilepainter.h"

#include "besttime.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

using namespace sx::metafile;

// Shapes of every common kind over the picture, ten records a round.
mftest::Bytes TenThousandRecords() {
    mftest::TWmfBuilder w(0, 0, 2800, 2100, 96, 4);
    w.Rec(META_SETMAPMODE, {MM_ANISOTROPIC}).Window(0, 0, 28000, 21000);
    for (int i = 0; i < 1000; ++i) {
        const int x = (i * 977) % 26000, y = (i * 613) % 19000;
        const uint32_t c = uint32_t(i * 2654435761u) & 0xFFFFFF;
        w.Brush(c).Select(0).Pen(c ^ 0xFFFFFF, 0, 10 + i % 40).Select(1);
        w.Rectangle(x, y, x + 1500, y + 900);
        w.Rec(META_ELLIPSE, {y + 1800, x + 2000, y + 200, x + 300});
        w.Rec(META_POLYGON, {5, x, y, x + 900, y + 300, x + 1200, y + 1500, x + 400, y + 1900, x - 300, y + 800});
        w.Rec(META_PIE, {y, x + 2000, y + 1000, x + 2000, y + 2000, x + 2000, y, x});
        w.Rec(META_DELETEOBJECT, {0}).Rec(META_DELETEOBJECT, {1});
    }
    return w.Build();
}


} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    sx::InstallMetafilePainter();
    sx::ScreenDpiX = sx::ScreenDpiY = 96;
    const std::string stem = sx::TempDirectory() + "seltrix_bench_metafile_" + std::to_string(getpid());
    const std::string wmf = stem + ".wmf", png = stem + ".png";
    const mftest::Bytes bytes = TenThousandRecords();
    std::ofstream(wmf, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    sx::TImagingIO io;
    const double ours = Best([&] {
        io.ImportMetafile(wmf, 2800, -1);
        return !io.Aborting;
    });
    const double oursPng = Best([&] {
        io.ImportMetafile(wmf, 2800, -1);
        io.SaveToFile(png);
        return !io.Aborting;
    });
    std::printf("a WMF of 10,000 records (%zu bytes) at %d x %d\n", bytes.size(), io.GetPxBitmap()->GetWidth(),
                io.GetPxBitmap()->GetHeight());
    std::printf("  ImportMetafile              %8.3f s%s\n", ours, ours < 0 ? (" " + io.LastError()).c_str() : "");
    std::printf("  ImportMetafile, PNG saved   %8.3f s\n", oursPng);
    const std::string cmd = "wmf2gd --maxwidth=2800 --maxheight=2100 --maxsize -o " + png + " " + wmf + " >/dev/null 2>&1";
    const double theirs = Best([&] { return std::system(cmd.c_str()) == 0; });
    if (theirs > 0) {
        std::printf("  wmf2gd (PNG written)        %8.3f s\n", theirs);
        std::printf("  ratio ours / wmf2gd         %8.2f (with the PNG save %.2f)\n", ours / theirs, oursPng / theirs);
    } else {
        std::printf("  wmf2gd not run (not installed, or it failed)\n");
    }
    std::remove(wmf.c_str());
    std::remove(png.c_str());
    return 0;
}
