#pragma once
// The brush dialog ("Pattern Color Editor"): the eight brush styles, twelve
// pattern pictures, the colour and an image of the user's. Any way out but
// OK gives back the brush as it was.
#include "chartedit/dialogs/editordialog.h"
#include "ui_brushdialog.h"

#include <QImage>

#include <memory>

namespace sx {

class TChartBrush;

// The pattern picture of list entry 8 + k - 1 ("PlotBrush" k, k = 1..12),
// white made transparent; a null image when it is missing.
QImage BrushPatternImage(int k);

class TBrushDialog : public TEditorDialog, public Ui::BrushDialog {
    Q_OBJECT
public:
    TBrushDialog(QWidget* parent, TChartBrush* brush);
    ~TBrushDialog() override;

    TChartBrush* TheBrush = nullptr;

    void ChooseEntry(int index);
    // "B&rowse..." loads a picture file, "Clea&r" empties the image.
    void ImageButtonClicked();
    void RefreshImage();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void RestoreCopy() override;

private:

    std::unique_ptr<TChartBrush> FBackup;
    bool FFilling = false;
};

} // namespace sx
