#pragma once
// The print preview's page: a sheet of paper in the printer's proportions
// (the screen's without a printer) and on it each listed chart where the
// printer would put it, by its print margins. The chart's recording is
// played back stretched into its rectangle, or its bitmap stretched there.
// The mouse drags the rectangle's edges and corners to change the margins
// and its inside to move it. The panel also prints its charts, one page.
#include "chart/panel/extendedpanel.h"

#include <functional>
#include <memory>
#include <vector>

namespace sx {

enum TPlotPreviewPanelOrientation : uint8_t { ppoDefault, ppoPortrait, ppoLandscape };

// The pen of the frame round each chart: visible, dotted, small dots.
class TPreviewChartPen : public TChartPen {
    SX_CLASS_INFO()
public:
    explicit TPreviewChartPen(TNotifyEvent onChange = {});
};

// The part of the chart rectangle under the mouse.
enum TPreviewDrag : uint8_t {
    pdNone, pdLeft, pdTop, pdRight, pdBottom, pdMove, pdTopLeft, pdTopRight, pdBottomLeft, pdBottomRight,
};

using TOnChangeMarginsEvent =
    std::function<void(void* sender, bool disableProportional, const TRect& newMargins)>;

class TPlotPreviewPanel : public TCustomPlotPanelExtended {
    Q_OBJECT
    SX_CLASS_INFO()
public:
    // 432 x 312.
    explicit TPlotPreviewPanel(TComponent* owner = nullptr, QWidget* parent = nullptr);
    // For Designer forms.
    explicit TPlotPreviewPanel(QWidget* parent) : TPlotPreviewPanel(nullptr, parent) {}
    ~TPlotPreviewPanel() override;

    bool AllowMove = true;
    bool AllowResize = true;
    // While dragging, the whole preview is redrawn instead of a dotted frame.
    bool DragImage = false;

    // Charts as bitmaps instead of recordings; reset whenever Panel is set.
    bool AsBitmap() const { return FAsBitmap; }
    void SetAsBitmap(bool v) { UpdateBooleanField(FAsBitmap, v); }
    TPreviewChartPen& Margins() { return *FMargins; }
    void SetMargins(const TChartPen& pen) { FMargins->Assign(pen); }
    TPlotPreviewPanelOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TPlotPreviewPanelOrientation v);
    // The first listed chart. Setting it: nothing for the first chart or for
    // this panel; nothing removes the first; a chart not listed is appended.
    TCustomPlotPanel* Panel() const { return FCharts.empty() ? nullptr : FCharts.front(); }
    void SetPanel(TCustomPlotPanel* chart);
    const std::vector<TCustomPlotPanel*>& Charts() const { return FCharts; }
    TColor PaperColor() const { return FPaperColor; }
    void SetPaperColor(TColor v) { UpdateColorField(FPaperColor, v); }
    TPlotShadow& PaperShadow() { return *FPaperShadow; }
    void SetPaperShadow(const TPlotShadow& shadow) { FPaperShadow->Assign(shadow); }
    bool ShowImage() const { return FShowImage; }
    void SetShowImage(bool v) { UpdateBooleanField(FShowImage, v); }
    // The print job's title.
    std::string Title;

    // After a drag changed a chart's print margins.
    TOnChangeMarginsEvent OnChangeMargins;

    // ---- Layout (client pixels)
    // Lays the paper out in the panel's client size.
    void CalcPaperRect();
    const TRect& PaperRect() const { return FPaper; }
    // Where chart lands on the paper (15 % margins for no chart); a chart
    // printing proportionally has its margins computed first.
    TRect ChartRectOf(TCustomPlotPanel* chart);
    // The rectangle the mouse works on (the first chart's).
    const TRect& PreviewChartRect() const { return FChartRect; }
    // The paper, then the first chart's rectangle (as each paint begins).
    void LayOut();
    TPreviewDrag HitTest(int x, int y) const;
    TPreviewDrag Dragging() const { return FDrag; }

    // The dotted frame round the chart rectangle across the paper, in the
    // Margins pen mixed not-xor: drawn twice it is gone.
    void DrawMarginsFrame();
    // The same outside a paint, into the picture the window shows.
    void DrawDragFrame();

    // Every chart on one page of Printer(); without a printer raises
    // ChartException "No default printer installed." before any job.
    void Print();

    void DrawPanelContents(const TRect& rect) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void ApplyOrientation();
    void RemoveChart(TCustomPlotPanel* chart);
    void DrawChart(TCustomPlotPanel* chart);
    void DragTo(int x, int y);
    void SetCursorFor(TPreviewDrag part);

    std::vector<TCustomPlotPanel*> FCharts;
    std::unique_ptr<TPreviewChartPen> FMargins;
    std::unique_ptr<TPlotShadow> FPaperShadow;
    TPlotPreviewPanelOrientation FOrientation = ppoDefault;
    TColor FPaperColor = clWhite;
    bool FAsBitmap = false;
    bool FShowImage = true;
    TRect FPaper, FChartRect;
    TPreviewDrag FDrag = pdNone;
    int FStartX = 0, FStartY = 0;
    TRect FStartRect;
};

} // namespace sx
