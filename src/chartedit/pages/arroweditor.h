#pragma once
// The "Format" page of arrow series: head sizes, colours, border and
// pattern of the arrows. The layout is arroweditor.ui.
#include "chart/base/component.h"

#include "ui_arroweditor.h"

#include <QWidget>

namespace sx {

class TArrowSeries;

class TArrowSeriesEditor : public QWidget, public TObject, public Ui::ArrowSeriesEditor {
    Q_OBJECT
public:
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    explicit TArrowSeriesEditor(QWidget* parent = nullptr);

    TArrowSeries* Series() const { return FSeries; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    TArrowSeries* FSeries = nullptr;
    bool FFilling = true;
};

} // namespace sx
