#include "app/startup.h"

#include "chart/base/chartinit.h"
#include "chartedit/charteditinit.h"
#include "chartedit/gallery/gallerydialog.h"
#include "io/net/http.h"
#include "io/procimageio.h"
#include "io/quant/quantizer.h"
#include "io/scan/twainparams.h"
#include "qtglue/filenames.h"
#include "qtglue/qtbitmap.h"
#include "qtglue/metafilepainter.h"
#include "qtglue/qtclipboard.h"
#include "qtglue/qthooks.h"
#include "view/dialogwords.h"
#include "view/previews/previewsdialog.h"
#include "view/imagingview.h"
#include "view/iodialogs/savepreviewsdialog.h"

#include <QApplication>
#include <QDir>
#include <QInputDialog>

#include <cerrno>
#include <string>
#include <unistd.h>

namespace sx {

void InitLibraries() {
    InstallLocaleDecimalSeparator();
    // The number and date texts of the charts.
    InstallLocaleFormatSettings();
    InstallQtBitmapFactory();
    InstallQtClipboard();
    // Metafile imports draw their records with it.
    InstallMetafilePainter();
    // The screen's resolution and metrics, before any file sets a view's DPI.
    ReadScreenMetrics();
    // Before the first processor: its result files and reference images.
    InstallProcessorImageIO();
    // Palette conversion and colour reduction build their palettes with it.
    InstallPxQuantizer();
    // The library's dialogs read their captions from the words.
    FillDialogWords();
    // The chart's texts, before any chart exists.
    InitChartLibrary();
    // The gallery registers the series types and functions the chart
    // editors offer, and installs the series list's hooks.
    InitGallery();
    // The editors' pictures.
    InitChartEditLibrary();
    // The I/O components' "Advanced" save parameters open it.
    InstallIOPreviewsDialog();
    // SANE has no source chooser of its own: a list of the scanners' names.
    ScanSourceChooser = [](const std::vector<std::string>& names, int current) {
        QStringList items;
        for (const std::string& n : names) items << QString::fromStdString(n);
        bool ok = false;
        const QString chosen = QInputDialog::getItem(QApplication::activeWindow(), "Select Source", "Sources:", items,
                                                     current >= 0 && current < items.size() ? current : 0, false, &ok);
        return ok ? static_cast<int>(items.indexOf(chosen)) : -1;
    };
    // The adjustment and effects preview dialog that processors open.
    InstallPreviewsDialog();
}

void DoneLibraries() {
    DoneGallery();
    ShutdownChartLibrary();
}

namespace {

// The working folder's bytes; empty when it cannot be read.
std::string WorkingFolder() {
    std::string buffer(256, '\0');
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.c_str();
}

} // namespace

QStringList CommandLineFiles(int argc, const char* const* argv) {
    QStringList files;
    const std::string folder = WorkingFolder();
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (IsAddress(name)) {
            files << FileNameFromBytes(name);
            continue;
        }
        // The window's caption is its file's name, and Save writes there:
        // the same file gets the same caption however it was opened.
        if (!name.empty() && name[0] != '/' && !folder.empty()) name = folder + "/" + name;
        files << QDir::cleanPath(FileNameFromBytes(name));
    }
    return files;
}

} // namespace sx
