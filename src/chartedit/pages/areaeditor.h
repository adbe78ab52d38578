#pragma once
// The "Format" page of area series: stacking, colours, stairs, origin,
// pens, transparency and brushes; it adds the "Point" tab and a "Gradient"
// tab beside it. The layout is areaeditor.ui.
#include "chart/base/component.h"
#include "chartedit/dialogs/gradienteditor.h"
#include "chartedit/pages/pointereditor.h"

#include "ui_areaeditor.h"

#include <QPointer>
#include <QWidget>

namespace sx {

class TAreaSeries;

class TAreaSeriesEditor : public QWidget, public TObject, public Ui::AreaSeriesEditor {
    Q_OBJECT
public:
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    explicit TAreaSeriesEditor(QWidget* parent = nullptr);

    TAreaSeries* Series() const { return FSeries; }
    TSeriesPointerEditor* PointerPage() const { return FPointerPage; }
    TPlotGradientEditor* GradientPage() const { return FGradientPage; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Load();
    void Rules();

    TAreaSeries* FSeries = nullptr;
    QPointer<TSeriesPointerEditor> FPointerPage;
    QPointer<TPlotGradientEditor> FGradientPage;
    bool FFilling = true;
};

} // namespace sx
