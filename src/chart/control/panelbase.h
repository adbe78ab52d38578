#pragma once
// The part of the chart panel that the axis panel stands on: the canvas, the
// chart rectangle, the 3D settings, repainting and the listeners. The chart
// panel proper (window, paint cycle, pictures, printing) replaces this.
#include "chart/base/chartmath.h"
#include "chart/base/component.h"
#include "chart/base/drawsettings.h"
#include "chart/canvas/plotcanvas3d.h"

#include <memory>
#include <vector>

namespace sx {

class TCustomPlotPanel;

struct TPlotEvent {
    virtual ~TPlotEvent() = default;
    TCustomPlotPanel* Sender = nullptr;
};

class TPlotEventListener {
public:
    virtual ~TPlotEventListener() = default;
    virtual void PlotEvent(TPlotEvent& event) = 0;
};

class TCustomPlotPanel : public TComponent {
    SX_CLASS_INFO()
public:
    explicit TCustomPlotPanel(TComponent* owner = nullptr);
    ~TCustomPlotPanel() override;

    TPlotCanvas3D& Canvas() { return *FCanvas; }
    TRect ChartRect;
    int ChartWidth = 0, ChartHeight = 0, ChartXCenter = 0, ChartYCenter = 0;
    int Width3D = 0, Height3D = 0;
    bool RepaintEnabled = true;
    bool Printing = false;
    bool View3D() const { return FView3D; }
    void SetView3D(bool v);
    TView3DOptions& View3DOptions() { return *FView3DOptions; }
    int Chart3DPercent() const { return FChart3DPercent; }
    TColor Color() const { return FColor; }
    virtual void Invalidate();
    // View3D and the view options of another panel.
    void Assign(const TPersistent& source) override;
    int AddListener(TPlotEventListener* listener);
    void RemoveListener(TPlotEventListener* listener);
    void BroadcastEvent(TPlotEvent& event);

private:
    std::unique_ptr<TPlotCanvas3D> FCanvas;
    std::unique_ptr<TView3DOptions> FView3DOptions;
    std::vector<TPlotEventListener*> FListeners;
    bool FView3D = true;
    int FChart3DPercent = 15;
    TColor FColor = clBtnFace;
};

class TCustomPlotPanelExtended : public TCustomPlotPanel {
    SX_CLASS_INFO()
public:
    explicit TCustomPlotPanelExtended(TComponent* owner = nullptr) : TCustomPlotPanel(owner) {}
};

} // namespace sx
