#pragma once
// The "Format" page of line-like series: colours, border and outline pens,
// stacking, stairs, 3D look and the pattern; a line series' pointer gets a
// "Point" tab beside it. The layout is lineeditor.ui.
#include "chart/base/component.h"
#include "chartedit/pages/pointereditor.h"

#include "ui_lineeditor.h"

#include <QPointer>
#include <QWidget>

namespace sx {

class TCustomSeries;

class TCustomSeriesEditor : public QWidget, public TObject, public Ui::CustomSeriesEditor {
    Q_OBJECT
public:
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    explicit TCustomSeriesEditor(QWidget* parent = nullptr);

    TCustomSeries* Series() const { return FSeries; }
    // The "Point" tab's editor, once added.
    TSeriesPointerEditor* PointerPage() const { return FPointerPage; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Load();
    void StairsRule();
    void BorderChanged();

    TCustomSeries* FSeries = nullptr;
    QPointer<TSeriesPointerEditor> FPointerPage;
    bool FFilling = true;
};

} // namespace sx
