#pragma once
// The Print dialog: margins, position, size and gamma of the image on the
// current printer's page, a live page preview, and OK to print one page.
// The layout is printdialog.ui.
#include "ui_printdialog.h"

#include <QDialog>
#include <QString>

namespace sx {

class TImagingIO;

// Text to a number with the locale's decimal separator, else with the other
// separator, else `fallback`.
double ParsePrintValue(const QString& text, double fallback);

class TfPrint : public QDialog, public Ui::fPrint {
    Q_OBJECT
public:
    explicit TfPrint(QWidget* parent = nullptr);

    // The I/O component of the image to print; not owned.
    TImagingIO* SourceIO = nullptr;
    // The page layout the controls describe.
    struct TLayout {
        double Left, Top, Right, Bottom, Width, Height, Gamma;
        uint8_t Vertical, Horizontal, SizeMode;
    };
    TLayout ReadLayout() const;
    // The preview redrawn (sender: any control) or, from the OK button, the
    // page printed; true unless printing failed or was cancelled.
    bool printpreview(QObject* sender);
    void ComboBox1Change();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // One page on the current printer; raises with the printer's error.
    bool Print(const TLayout& layout);
};

} // namespace sx
