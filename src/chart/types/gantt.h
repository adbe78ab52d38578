#pragma once
// The Gantt series: one horizontal bar per task from its start to its end
// value on the task's row, drawn with the pointer, optionally joined by a
// connector to a next task.
#include "chart/types/point.h"

namespace sx {

class TGanttSeries : public TPointSeries {
    SX_CLASS_INFO()
public:
    explicit TGanttSeries(TComponent* owner = nullptr);

    // The X values are the starts.
    TChartValueList& StartValues() { return XValues(); }
    TChartValueList& EndValues() { return *FEndValues; }
    const TChartValueList& EndValues() const { return *FEndValues; }
    // The index of each task's next task; -1 none.
    TChartValueList& NextTask() { return *FNextTask; }
    const TChartValueList& NextTask() const { return *FNextTask; }
    // The line pen of the point series.
    TChartPen& ConnectingPen() { return LinePen(); }
    const TChartPen* ConnectingPenIfAny() const { return LinePenIfAny(); }
    void SetConnectingPen(const TChartPen* pen) { SetLinePen(pen); }

    int AddTask(double start, double end, double y, const std::string& label = {}) {
        return AddTaskColor(start, end, y, label, clPlotColor);
    }
    int AddTaskColor(double start, double end, double y, const std::string& label, TColor colour);
    // Every new task starts without a next task.
    int AddXYPoint(double x, double y, const std::string& label = {}, TColor colour = clPlotColor) override;

    void Assign(const TPersistent& source) override;
    std::string EditorClassName() const override { return "TGanttSeriesEditor"; }
    void DrawPoint(int index) override;
    void DrawPointMark(int index, const std::string& text, TSeriesMarkPosition& position) override;
    double HighestX() const override;
    bool ClickedPointer(int index, int pointX, int pointY, int x, int y) const override;
    int AddRandomValues(int n) override;
    void PrepareForGallery(bool colours) override;
    bool DiffersFrom(const TChartSeries& source) const override;

private:
    TChartValueList* FEndValues;
    TChartValueList* FNextTask;
};

} // namespace sx
