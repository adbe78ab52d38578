#pragma once
// The shape series' own page: tabs "Style" (shape, border and fills),
// "Position" (the two corners and their units) and "Text" (lines, their
// alignment and an embedded font editor). It takes its series from the tag
// the series page gives it.
#include "chart/base/component.h"
#include "ui_chartshapeeditor.h"

#include <QWidget>

#include <functional>

namespace sx {

class TChartShape;
class TPlotFontEditor;

class TChartShapeEditor : public QWidget, public Ui::ChartShapeEditor, public TObject {
    Q_OBJECT
    SX_CLASS_INFO()
public:
    explicit TChartShapeEditor(QWidget* parent = nullptr);

    TChartShape* Series() const { return FShape; }
    TPlotFontEditor* FontEditor() const { return FFontEditor; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Load();
    // Only a flat rectangle can round its corners.
    void RoundRule();
    void Write(const std::function<void(TChartShape&)>& write);

    TChartShape* FShape = nullptr;
    TPlotFontEditor* FFontEditor = nullptr;
    bool FFilling = true;
};

} // namespace sx
