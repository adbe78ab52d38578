#pragma once
// The output name behind the "File" button of the filter dialogs: the runs
// pass it as the name of the per-pass result files whether or not the user
// ever chose one.
#include <QString>
#include <functional>

class QWidget;

namespace sx {

class TOutputName {
public:
    // A name the writers know: the files of "To File" go out as bitmaps
    // until another name is chosen.
    QString FileName = "Output.bmp";

    // Runs the save dialog; a cancelled dialog keeps the name.
    void Choose(QWidget* parent);
    // Tests replace the save dialog: the name (empty when cancelled) and the
    // index of the chosen file type.
    std::function<QString(const QString& current, int& filter)> Chooser;

    // "Windows Bitmap (*.bmp)", "PNG (*.png)", "Tiff (*.tif)", "JPEG (*.jpg)", "TARGA (*.tga)".
    static const QStringList& Filters();
    // The name with the extension of file type `filter` when it has none.
    static QString WithExtension(const QString& name, int filter);
};

} // namespace sx
