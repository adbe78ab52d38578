#pragma once
// The font editor ("PlotFont Editor"), embedded only: colour, font,
// spacing, outline, shadow and gradient of a chart font.
#include "ui_fonteditor.h"

#include <QWidget>

namespace sx {

class TPlotFont;

class TPlotFontEditor : public QWidget, public Ui::FontEditor {
    Q_OBJECT
public:
    explicit TPlotFontEditor(QWidget* parent = nullptr);

    TPlotFont* Tag = nullptr;
    TPlotFont* EditedFont = nullptr;
    void RefreshControls(TPlotFont* font);
    // The colour dialog on the font's colour.
    void EditColor();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowSwatch();
    bool FFilling = false;
};

} // namespace sx
