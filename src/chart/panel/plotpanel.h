#pragma once
// The chart panel: the window every chart is built on. It owns the drawing
// canvas, the 3D view options, the border, the drop shadow and the margins;
// it runs the paint cycle (the buffer copied when nothing changed, else a
// whole drawing), places the chart rectangle inside frame and margins,
// tells listening editor controls about mouse events and view changes, and
// draws the same chart into bitmaps, metafiles, the clipboard and printers.
// What lies inside the chart rectangle is drawn by DrawPanelContents.
//
// Drawing runs through DrawToCanvas(device, rect), whatever the device: the
// window (Paint), an image (RenderToBitmap), a metafile recorder or a
// printer page (DrawOnCanvasScaled).
#include "chart/base/chartmath.h"
#include "chart/base/component.h"
#include "chart/base/drawsettings.h"
#include "chart/base/picture.h"
#include "chart/canvas/plotcanvas3d.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sx {

class TCustomPlotPanel;
class TPrinter;
class TStream;

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
// Its identifiers, for the property tables.
inline constexpr const char* BevelCutNames[] = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};
enum TPlotUnits : uint8_t { muPercent, muPixels };
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
enum TShiftStateFlag : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateFlag>;

// What the panels do everywhere, the same for every chart of the program.
struct TPlotPanelSettings {
    bool ClipWhenPrinting = true;
    bool ClipWhenMetafiling = true;
    // Styled one-pixel pens print device-thin (AdjustPrintPen).
    bool CheckPenWidth = true;
    // Backgrounds and bevels on paper; the print preview turns it on while
    // it draws its pages.
    bool PrintBackground = false;
    bool EraseBackground = false;
};
TPlotPanelSettings& PlotPanelSettings();

// ---- Events for the controls that listen to a panel

struct TPlotEvent {
    virtual ~TPlotEvent() = default;
    // Set by BroadcastEvent.
    TCustomPlotPanel* Sender = nullptr;
};

enum TPlotMouseEventKind : uint8_t { pmeDown, pmeUp, pmeMove };

struct TPlotMouseEvent : TPlotEvent {
    TPlotMouseEventKind Kind = pmeDown;
    TMouseButton Button = mbLeft;
    TShiftState Shift;
    int X = 0, Y = 0;
};

// The panel's View3D changed.
struct TPlotView3DEvent : TPlotEvent {};

class TPlotEventListener {
public:
    virtual ~TPlotEventListener() = default;
    // A listener of a mouse event may set the panel's CancelMouse to keep
    // it from the listeners after it.
    virtual void PlotEvent(TPlotEvent& event) = 0;
};

// A zoom or panning gesture under way: its rectangle.
class TZoomPanning : public TPersistent {
    SX_CLASS_INFO()
public:
    explicit TZoomPanning(TNotifyEvent onChange = {}) : TPersistent(std::move(onChange)) {}

    bool InProgress = false;
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;

    // Both corners at (x, y), under way.
    void Activate(int x, int y);
    // Swaps coordinates so that X0 <= X1 and Y0 <= Y1.
    void Order();
};

using TPlotMouseHandler = std::function<void(TMouseButton, TShiftState, int x, int y)>;
using TPlotMouseMoveHandler = std::function<void(TShiftState, int x, int y)>;

class TCustomPlotPanel : public QWidget, public TComponent {
    SX_CLASS_INFO()
public:
    // 400 x 250 pixels.
    explicit TCustomPlotPanel(TComponent* owner = nullptr, QWidget* parent = nullptr);
    ~TCustomPlotPanel() override;

    // ---- Settings (each write stores a new value and repaints)
    TChartHiddenPen& Border() { return *FBorder; }
    void SetBorder(const TChartHiddenPen& pen) { FBorder->Assign(pen), Invalidate(); }
    // Corner size of a rounded window and border; 0 square.
    int BorderRound() const { return FBorderRound; }
    void SetBorderRound(int v);
    // The 3D depth in per mille of the chart width, 1..100; anything else
    // raises ChartException and keeps the value.
    int Chart3DPercent() const { return FChart3DPercent; }
    void SetChart3DPercent(int v);
    int MarginLeft() const { return FMarginLeft; }
    void SetMarginLeft(int v) { UpdateIntegerField(FMarginLeft, v); }
    int MarginTop() const { return FMarginTop; }
    void SetMarginTop(int v) { UpdateIntegerField(FMarginTop, v); }
    int MarginRight() const { return FMarginRight; }
    void SetMarginRight(int v) { UpdateIntegerField(FMarginRight, v); }
    int MarginBottom() const { return FMarginBottom; }
    void SetMarginBottom(int v) { UpdateIntegerField(FMarginBottom, v); }
    TPlotUnits MarginUnits() const { return FMarginUnits; }
    void SetMarginUnits(TPlotUnits v);
    bool Monochrome() const { return FCanvas->Monochrome(); }
    void SetMonochrome(bool v) { FCanvas->SetMonochrome(v); }
    // Print margins from the panel's proportions (CalcProportionalMargins).
    bool PrintProportional() const { return FPrintProportional; }
    void SetPrintProportional(bool v) { FPrintProportional = v; }
    TPlotShadow& Shadow() { return *FShadow; }
    void SetShadow(const TPlotShadow& shadow) { FShadow->Assign(shadow), Invalidate(); }
    bool View3D() const { return FView3D; }
    // A change repaints and tells the listeners (TPlotView3DEvent).
    void SetView3D(bool v);
    TView3DOptions& View3DOptions() { return *FView3DOptions; }
    void SetView3DOptions(const TView3DOptions& options) { FView3DOptions->Assign(options), Invalidate(); }
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut v);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut v);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int v) { UpdateIntegerField(FBevelWidth, v); }
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int v) { UpdateIntegerField(FBorderWidth, v); }
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    int Width() const { return width(); }
    void SetWidth(int v) { resize(v, height()); }
    int Height() const { return height(); }
    void SetHeight(int v) { resize(width(), v); }
    bool BufferedDisplay() const { return FCanvas->BufferedDisplay(); }
    void SetBufferedDisplay(bool v) { FCanvas->SetBufferedDisplay(v); }

    // ---- State of the drawing
    TPlotCanvas3D& Canvas() { return *FCanvas; }
    // The drawing rectangle of the current drawing.
    const TRect& ChartBounds() const { return FChartBounds; }
    // The plot rectangle inside frame and margins (NormalizePlotRect keeps
    // width, height and centre); the axes, legend and titles shrink it.
    TRect ChartRect;
    int ChartWidth = 0, ChartHeight = 0, ChartXCenter = 0, ChartYCenter = 0;
    // The 3D depth offsets the axis panel computes; Width3D is the depth of
    // the projection.
    int Width3D = 0, Height3D = 0;
    bool DepthPerSeries = true;
    // Invalidate does nothing while false.
    bool RepaintEnabled = true;
    // Cleared before each mouse down and move; a click handler sets it to
    // stop what would follow.
    bool CancelMouse = false;
    // True while drawing for the printer or any scaled output.
    bool Printing = false;
    // Percents of the page: left, top, right, bottom.
    TRect PrintMargins{15, 15, 15, 15};
    // Percent the printed chart is reduced by (the print preview sets it).
    int PrintReduction = 0;

    // The panning gesture (the chart's mouse handling fills it).
    TZoomPanning& Panning() { return FPanning; }
    // The cursor the window had when made or loaded; shown again when the
    // mouse leaves.
    const QCursor& SavedCursor() const { return FSavedCursor; }

    // ---- Paint cycle
    // Marks the buffer stale and asks the window for a paint.
    virtual void Invalidate();
    // The window's paint: the buffer when it holds the picture, else a drawing.
    virtual void Paint();
    // The whole chart into any device, within rect.
    virtual void DrawToCanvas(TPlotDevice& device, const TRect& rect);
    // The same without the buffer, as an output that is not the window.
    void DrawUnbuffered(TPlotDevice& device, const TRect& rect);
    // What lies inside the frame: the axis panel draws axes, walls and series.
    virtual void DrawPanelContents(const TRect& rect) = 0;
    // The change handler of the shadow, border and view options: repaints.
    virtual void ImageChanged(void* sender);
    virtual TColor BackgroundColor() const { return FColor; }
    // (0, 0, Width, Height).
    virtual TRect PanelRect() const;
    // Border pen and bevels inside rect (backgrounds and bevels are not printed).
    virtual void DrawPanelBevels(TRect rect);
    // ChartRect inside frame and margins.
    void CalcChartRect();
    // Keeps ChartRect at least a pixel wide and high inside ChartBounds.
    void NormalizePlotRect();
    // The window's rectangle of a point of the screen.
    TPoint MouseClientPos() const;
    // Clips while drawing unless the canvas draws solids itself.
    bool ShouldClip() const;
    // While printing a styled one-pixel pen becomes device-thin (width 0).
    void AdjustPrintPen(TChartPen& pen) const;

    // Field writes that store a different value and repaint.
    void UpdateIntegerField(int& field, int value);
    void UpdateBooleanField(bool& field, bool value);
    void UpdateColorField(TColor& field, TColor value);
    void UpdateDoubleField(double& field, double value);
    void UpdateTextField(std::string& field, const std::string& value);

    // ---- Pictures (the caller owns what is returned)
    // A bitmap of rect's size (at least 1 x 1) on back colour, the chart drawn
    // into it unbuffered; format as the platform bitmap's (pfDevice: 32 bits).
    QImage RenderToBitmap(TColor backColour, const TRect& rect, TPixelFormat format = pfDevice);
    // A 24-bit BMP of rect on white, written whole before it replaces the
    // file: a failed save leaves an existing file as it was.
    void SaveBitmapRect(const std::string& fileName, const TRect& rect);
    void SaveToBitmapFile(const std::string& fileName) { SaveBitmapRect(fileName, PanelRect()); }
    // A recording of rect (at least 1 x 1), the chart drawn off-screen into it.
    TMetafile RenderToMetafile(bool enhanced, const TRect& rect);
    // A placeable WMF or an EMF of rect, replacing the file as above.
    void SaveMetafileRect(bool enhanced, const std::string& fileName, const TRect& rect);
    void SaveToWindowsMetafile(const std::string& fileName) { SaveMetafileRect(false, fileName, PanelRect()); }
    void SaveToEnhancedMetafile(const std::string& fileName) { SaveMetafileRect(true, fileName, PanelRect()); }
    // The metafile of rect onto the clipboard (nothing without one).
    void CopyMetafileRectToClipboard(bool enhanced, const TRect& rect);
    void CopyMetafileToClipboard(bool enhanced) { CopyMetafileRectToClipboard(enhanced, PanelRect()); }

    // ---- Printing (through Printer(), qtglue/printsurface.h)
    // Where the chart lands on the page, in printer dots; with
    // PrintProportional the print margins are computed first.
    TRect CalcPrintPageRect();
    // Margins in percent that keep the panel's proportions on the page
    // (the screen's when there is no printer).
    TRect CalcProportionalMargins() const;
    // PrintInRect(CalcPrintPageRect()).
    void PrintChart();
    // One job: the title (the component's name), the chart in rect, the end;
    // an exception aborts the job and passes on. Without a printer raises
    // ChartException "No default printer installed." before any job.
    void PrintInRect(const TRect& rect);
    // The chart into rect of the page of the job under way.
    void DrawOnPrinterRect(const TRect& rect);
    // The chart drawn at the panel's size in logical units, mapped onto rect.
    void DrawOnCanvasScaled(TPlotDevice& device, const TRect& rect);
    // rect (device pixels) in the panel's logical units, PrintReduction
    // applied; the mapping is the device's window and viewport.
    void ScalePrintRect(TRect& rect, int& reducedWidth, int& reducedHeight) const;

    // ---- Listeners (not owned)
    int AddListener(TPlotEventListener* listener);
    void RemoveListener(TPlotEventListener* listener);
    int ListenerCount() const { return int(FListeners.size()); }
    // To each listener in order; a mouse event stops at the listener after
    // which CancelMouse is set.
    void BroadcastEvent(TPlotEvent& event);
    void BroadcastMouseEvent(TPlotMouseEventKind kind, TMouseButton button, TShiftState shift, int x, int y);

    // ---- Mouse (the window's events come here)
    TPlotMouseHandler OnMouseDown, OnMouseUp;
    TPlotMouseMoveHandler OnMouseMove;
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);

    // Border, border round, buffering, print margins and proportion, print
    // reduction, margins, monochrome, shadow, View3D, view options, 3D
    // percent and colour of another panel.
    void Assign(const TPersistent& source) override;
    // "BorderStyle" (read only): the border shows for "bsSingle".
    void DefineProperties(std::vector<TDefinedProperty>& properties) override;
    void Loaded() override;

protected:
    // A bitmap of PanelRect on the panel's colour into a picture.
    void AssignTo(TPersistent& dest) const override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

    // The window's rounded region when BorderRound is above 0.
    void ApplyWindowRegion();
    // The device the canvas rests on between drawings (the window's while
    // it paints).
    TPlotDevice& WindowDevice();

private:
    std::unique_ptr<TPlotCanvas3D> FCanvas;
    std::unique_ptr<TChartHiddenPen> FBorder;
    std::unique_ptr<TPlotShadow> FShadow;
    std::unique_ptr<TView3DOptions> FView3DOptions;
    std::unique_ptr<TPlotDevice> FIdleDevice;
    TPlotDevice* FWindowDevice = nullptr;
    std::vector<TPlotEventListener*> FListeners;
    TZoomPanning FPanning;
    TRect FChartBounds;
    int FBorderRound = 0;
    int FChart3DPercent = 15;
    int FMarginLeft = 3, FMarginTop = 4, FMarginRight = 3, FMarginBottom = 4;
    TPlotUnits FMarginUnits = muPercent;
    bool FPrintProportional = true;
    bool FView3D = true;
    TBevelCut FBevelInner = bvNone, FBevelOuter = bvRaised;
    int FBevelWidth = 1, FBorderWidth = 0;
    TColor FColor = clBtnFace;
    bool FDestroying = false;
    bool FApplyingRegion = false;
    QCursor FSavedCursor;
    QSize FPaintedSize;
};

} // namespace sx
