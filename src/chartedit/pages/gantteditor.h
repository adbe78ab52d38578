#pragma once
// The "Format" page of Gantt series: bar height, colours and the
// connecting lines' pen; the bars' pointer gets a "Gantt" tab without its
// size controls. The layout is gantteditor.ui.
#include "chart/base/component.h"
#include "chartedit/pages/pointereditor.h"

#include "ui_gantteditor.h"

#include <QPointer>
#include <QWidget>

namespace sx {

class TGanttSeries;

class TGanttSeriesEditor : public QWidget, public TObject, public Ui::GanttSeriesEditor {
    Q_OBJECT
public:
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    explicit TGanttSeriesEditor(QWidget* parent = nullptr);

    TGanttSeries* Series() const { return FSeries; }
    TSeriesPointerEditor* PointerPage() const { return FPointerPage; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    TGanttSeries* FSeries = nullptr;
    QPointer<TSeriesPointerEditor> FPointerPage;
    bool FFilling = true;
};

} // namespace sx
