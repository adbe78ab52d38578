#include "app/runs/outputname.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace sx {

namespace {
// Same order as Filters(), since one index serves both lists.
const char* const kExtensions[] = {".bmp", ".png", ".tif", ".jpg", ".tga"};
}

const QStringList& TOutputName::Filters() {
    static const QStringList filters = {"Windows Bitmap (*.bmp)", "PNG (*.png)", "Tiff (*.tif)", "JPEG (*.jpg)",
                                        "TARGA (*.tga)"};
    return filters;
}

// "result" with filter 1 becomes "result.png"; "result.v2" already has a suffix and stays.
QString TOutputName::WithExtension(const QString& name, int filter) {
    // The filters write the extension of the name: without one no writer is found.
    if (filter < 0 || filter >= static_cast<int>(Filters().size()) || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + kExtensions[filter];
}

void TOutputName::Choose(QWidget* parent) {
    int filter = 0;
    QString name;
    if (Chooser) {
        name = Chooser(FileName, filter);
    } else {
        QString selected = Filters().front();
        name = QFileDialog::getSaveFileName(parent, QString(), FileName, Filters().join(";;"), &selected);
        // An unlisted type gives -1, for which WithExtension returns the name unchanged.
        filter = static_cast<int>(Filters().indexOf(selected));
    }
    if (!name.isEmpty()) FileName = WithExtension(name, filter);
}

} // namespace sx
