// The open dialog's preview of a 6000 x 4000 JPEG (decoded at an eighth to
// fit the preview pane, labels filled) beside djpeg -scale 1/8 of the same
// file. Best of three runs each (the machine is shared); the ratio is printed.
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "platform/system.h"
#include "view/dialogwords.h"
#include "view/imagingview.h"
#include "view/iodialogs/imagingdialogs.h"

#include "besttime.h"
#include "photopicture.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

// Writes a large JPEG, times the dialog's selection handler on it, then times the external decoder
// through the shell. The platform variable must be set before the application object, which picks
// its plugin when built. The file name carries the process id, so parallel runs do not collide,
// and the file is removed at the end.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sx::ReadScreenMetrics();
    sx::FillDialogWords();
    const std::string jpg = sx::TempDirectory() + "seltrix_bench_openpreview_" + std::to_string(getpid()) + ".jpg";
    {
        // The block frees the source pictures, 48 MB and 72 MB of pixels, before timing starts.
        sx::TImagingIO io;
        sx::TPxBitmap& b = *io.GetPxBitmap();
        FillPhotoPicture(io, 4000);
        sx::TPxBitmap wide;
        wide.Allocate(6000, 4000, sx::Pixel24RGB);
        // The square picture is repeated to fill the width: column 4500 copies column 500.
        for (int y = 0; y < 4000; ++y)
            for (int x = 0; x < 6000; ++x) std::copy_n(b.Scanline(y) + 3 * (x % 4000), 3, wide.Scanline(y) + 3 * x);
        io.AttachPxBitmap(&wide);
        io.SaveToFile(jpg);
        if (io.Aborting) {
            std::printf("could not write the JPEG: %s\n", io.LastError().c_str());
            return 1;
        }
    }

    sx::TOpenImagingDialog dialog;
    dialog.show();
    const double ours = Best([&] {
        dialog.DoSelectionChange(QString::fromStdString(jpg));
        // The enabled preview button is the sign of success; a failed run makes the time negative.
        return dialog.PreviewButton->isEnabled();
    });
    const sx::TPxBitmap& shown = *dialog.ImagingView->GetPxBitmap();
    std::printf("open dialog preview of a 6000 x 4000 JPEG (%s)\n", dialog.InfoLabel2->text().toUtf8().constData());
    std::printf("  preview (decoded %d x %d, labels \"%s\")  %8.3f s%s\n", shown.GetWidth(), shown.GetHeight(),
                dialog.PicLabel1->text().toUtf8().constData(), ours, ours < 0 ? " failed" : "");
    const std::string cmd = "djpeg -scale 1/8 " + jpg + " >/dev/null 2>&1";
    // This time includes starting the shell and the process.
    const double theirs = Best([&] { return std::system(cmd.c_str()) == 0; });
    if (theirs > 0) {
        std::printf("  djpeg -scale 1/8                         %8.3f s\n", theirs);
        std::printf("  ratio preview / djpeg                    %8.2f\n", ours / theirs);
    } else {
        std::printf("  djpeg not run (not installed, or it failed)\n");
    }
    std::remove(jpg.c_str());
    return 0;
}
