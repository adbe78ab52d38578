/*
 * Runs a chart panel as a Qt widget: it keeps the settings, paints the window, renders the same
 * drawing to bitmaps, metafiles and the printer, and hands mouse input to listeners. The drawing
 * paths here meet in DrawToCanvas, which opens the shared canvas on a device, works out ChartRect
 * and then calls DrawPanelContents. Paint gets there directly, pictures through DrawUnbuffered,
 * and printing through DrawOnCanvasScaled, which adds a page mapping. Because there is one canvas,
 * each path lends it a device and puts back what it changed, also when drawing throws. A changed
 * setting ends in Invalidate, which asks for a new paint.
 */
#include "chart/panel/plotpanel.h"

#include "chart/base/chartmessages.h"
#include "chart/canvas/metafiledevice.h"
#include "chart/canvas/qpdevice.h"
#include "chart/canvas/recordcanvas.h"
#include "chart/panel/guarded.h"
#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "core/pxprogress.h"
#include "io/codecs/bmp/bmp.h"
#include "io/ioparams.h"
#include "platform/atomicfile.h"
#include "platform/clipboard.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "qtglue/canvas.h"
#include "qtglue/printsurface.h"
#include "qtglue/qtbitmap.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QScreen>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sx {

namespace {
constexpr const char* PlotUnitNames[] = {"muPercent", "muPixels"};

using Panel = TCustomPlotPanel;
// The last number of an entry is the property's default. Width and Height have to agree with the
// resize in the constructor, and the range of Chart3DPercent with the check in its setter, so
// change these in pairs.
constexpr TPropInfo PanelProps[] = {
    OwnedObjectProp<&Panel::Border>("Border"),
    Prop<&Panel::BorderRound, &Panel::SetBorderRound>("BorderRound", TPropKind::Integer, 0),
    RangeProp<&Panel::Chart3DPercent, &Panel::SetChart3DPercent>("Chart3DPercent", 1, 100, 15),
    Prop<&Panel::MarginLeft, &Panel::SetMarginLeft>("MarginLeft", TPropKind::Integer, 3),
    Prop<&Panel::MarginTop, &Panel::SetMarginTop>("MarginTop", TPropKind::Integer, 4),
    Prop<&Panel::MarginRight, &Panel::SetMarginRight>("MarginRight", TPropKind::Integer, 3),
    Prop<&Panel::MarginBottom, &Panel::SetMarginBottom>("MarginBottom", TPropKind::Integer, 4),
    NamedProp<&Panel::MarginUnits, &Panel::SetMarginUnits>("MarginUnits", TPropKind::Enumeration, PlotUnitNames,
                                                          muPercent),
    Prop<&Panel::Monochrome, &Panel::SetMonochrome>("Monochrome", TPropKind::Boolean, 0),
    Prop<&Panel::PrintProportional, &Panel::SetPrintProportional>("PrintProportional", TPropKind::Boolean, 1),
    OwnedObjectProp<&Panel::Shadow>("Shadow"),
    Prop<&Panel::View3D, &Panel::SetView3D>("View3D", TPropKind::Boolean, 1),
    OwnedObjectProp<&Panel::View3DOptions>("View3DOptions"),
    NamedProp<&Panel::BevelInner, &Panel::SetBevelInner>("BevelInner", TPropKind::Enumeration, BevelCutNames, bvNone),
    NamedProp<&Panel::BevelOuter, &Panel::SetBevelOuter>("BevelOuter", TPropKind::Enumeration, BevelCutNames, bvRaised),
    Prop<&Panel::BevelWidth, &Panel::SetBevelWidth>("BevelWidth", TPropKind::Integer, 1),
    Prop<&Panel::BorderWidth, &Panel::SetBorderWidth>("BorderWidth", TPropKind::Integer, 0),
    Prop<&Panel::Color, &Panel::SetColor>("Color", TPropKind::Color, clBtnFace),
    Prop<&Panel::Width, &Panel::SetWidth>("Width", TPropKind::Integer, 400),
    Prop<&Panel::Height, &Panel::SetHeight>("Height", TPropKind::Integer, 250),
};
} // namespace

SX_DEFINE_CLASS(TZoomPanning, TPersistent)
SX_DEFINE_CLASS(TCustomPlotPanel, TComponent, PanelProps)

TPlotPanelSettings& PlotPanelSettings() {
    // One object shared by the panels, made on the first call. EraseBackground is read in the
    // panel's constructor, so changing it later affects just the panels made afterwards, while the
    // print and clip settings are read at each drawing.
    static TPlotPanelSettings settings;
    return settings;
}

namespace {

// A button other than right or middle, such as a side button, counts as left.
TMouseButton ButtonOf(Qt::MouseButton b) {
    return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}

TShiftState ShiftOf(const QMouseEvent& e) {
    TShiftState s;
    if (e.modifiers() & Qt::ShiftModifier) s.Include(ssShift);
    if (e.modifiers() & Qt::AltModifier) s.Include(ssAlt);
    if (e.modifiers() & Qt::ControlModifier) s.Include(ssCtrl);
    // These are the buttons still held after the event. On a release Qt has already taken the
    // released button out, so it is found in the button argument and not in this set.
    if (e.buttons() & Qt::LeftButton) s.Include(ssLeft);
    if (e.buttons() & Qt::RightButton) s.Include(ssRight);
    if (e.buttons() & Qt::MiddleButton) s.Include(ssMiddle);
    return s;
}

// Adds in 64 bits, so that a sum such as 2147483647 + 1 reaches ClampPixel intact instead of
// overflowing an int first.
int Sum(int64_t a, int64_t b) { return ClampPixel(double(a + b)); }

} // namespace

// ---- TZoomPanning

void TZoomPanning::Activate(int x, int y) {
    // Both corners start at the same point, so the rectangle is empty until the drag moves X1 and
    // Y1.
    X0 = X1 = x;
    Y0 = Y1 = y;
    InProgress = true;
}

// A drag up or to the left leaves the corners reversed. From X0 = 50 and X1 = 20 this makes 20 and
// 50; X and Y are swapped independently.
void TZoomPanning::Order() {
    if (X0 > X1) std::swap(X0, X1);
    if (Y0 > Y1) std::swap(Y0, Y1);
}

// ---- TCustomPlotPanel

TCustomPlotPanel::TCustomPlotPanel(TComponent* owner, QWidget* parent) : QWidget(parent), TComponent(owner) {
    // Border, shadow and 3D options report their changes through this one callback, which leads to
    // Invalidate, so editing one of these objects repaints without a setter of the panel.
    auto changed = [this](void* sender) { ImageChanged(sender); };
    FCanvas = std::make_unique<TPlotCanvas3D>();
    FBorder = std::make_unique<TChartHiddenPen>(changed);
    FBorder->SetEndStyle(esFlat);
    FBorder->SetDefaultEndStyle(esFlat);
    FShadow = std::make_unique<TPlotShadow>(changed);
    FView3DOptions = std::make_unique<TView3DOptions>(this, changed);
    // Keeps the canvas on a valid device between paints, when no window painter exists.
    // WindowDevice falls back to it.
    FIdleDevice = std::make_unique<TQtDevice>(1, 1);
    FCanvas->AttachDevice(FIdleDevice.get());
    // Every pixel is the panel's own: nothing erases the window first.
    setAttribute(Qt::WA_OpaquePaintEvent, !PlotPanelSettings().EraseBackground);
    // Without tracking Qt sends moves just while a button is held, and OnMouseMove and the
    // listeners would miss plain hovering.
    setMouseTracking(true);
    resize(400, 250);
    FSavedCursor = cursor();
}

// From here on BroadcastEvent returns at once, so no listener is called with a half destroyed
// panel as the sender.
TCustomPlotPanel::~TCustomPlotPanel() { FDestroying = true; }

// ---- Settings

void TCustomPlotPanel::SetBorderRound(int v) {
    if (FBorderRound == v) return;
    FBorderRound = v;
    // While loading, the size and the other settings may still change; Loaded applies the region
    // once at the end.
    if (!Loading()) ApplyWindowRegion();
    Invalidate();
}

void TCustomPlotPanel::SetChart3DPercent(int v) {
    // Checked before the field is touched, so a refused value leaves the old one in place: 1 and
    // 100 pass, 0 and 101 throw.
    if (v < 1 || v > 100) throw ChartException(ChartMessage(msgPercent3D, {1, 100}));
    UpdateIntegerField(FChart3DPercent, v);
}

void TCustomPlotPanel::SetMarginUnits(TPlotUnits v) {
    if (FMarginUnits == v) return;
    FMarginUnits = v;
    Invalidate();
}

void TCustomPlotPanel::SetView3D(bool v) {
    if (FView3D == v) return;
    FView3D = v;
    Invalidate();
    TPlotView3DEvent event;
    // Sent after the field has changed, so a listener that asks the panel sees the new value.
    // Setting the same value again sends nothing.
    BroadcastEvent(event);
}

void TCustomPlotPanel::SetBevelInner(TBevelCut v) {
    if (FBevelInner == v) return;
    FBevelInner = v;
    Invalidate();
}

void TCustomPlotPanel::SetBevelOuter(TBevelCut v) {
    if (FBevelOuter == v) return;
    FBevelOuter = v;
    Invalidate();
}

void TCustomPlotPanel::SetColor(TColor v) { UpdateColorField(FColor, v); }

// The Update helpers store and repaint only on a real change, which keeps a setter called with its
// present value from throwing away the buffered picture.
void TCustomPlotPanel::UpdateIntegerField(int& field, int value) {
    if (field == value) return;
    field = value;
    Invalidate();
}

void TCustomPlotPanel::UpdateBooleanField(bool& field, bool value) {
    if (field == value) return;
    field = value;
    Invalidate();
}

void TCustomPlotPanel::UpdateColorField(TColor& field, TColor value) {
    if (field == value) return;
    field = value;
    Invalidate();
}

void TCustomPlotPanel::UpdateDoubleField(double& field, double value) {
    // NaN is unequal to itself, so storing NaN over NaN still repaints.
    if (field == value) return;
    field = value;
    Invalidate();
}

void TCustomPlotPanel::UpdateTextField(std::string& field, const std::string& value) {
    if (field == value) return;
    field = value;
    Invalidate();
}

// ---- Paint cycle

void TCustomPlotPanel::Invalidate() {
    // A request made while repainting is disabled is dropped, not remembered: whoever switches
    // RepaintEnabled back on has to call Invalidate to show the changes made meanwhile.
    if (!RepaintEnabled) return;
    // The mark must come with the update: Paint first tries to show the buffer, and an unmarked
    // buffer would bring back the old picture.
    FCanvas->MarkForRedraw();
    update();
}

void TCustomPlotPanel::ImageChanged(void*) { Invalidate(); }

TPlotDevice& TCustomPlotPanel::WindowDevice() { return FWindowDevice ? *FWindowDevice : *FIdleDevice; }

void TCustomPlotPanel::Paint() {
    // A print drawing is using the shared canvas, with its own device and font scale; a paint
    // event in the middle of it must not attach the canvas to the window.
    if (Printing) return;
    TCanvas painter(this);
    TQtDevice window(painter);
    FWindowDevice = &window;
    FCanvas->AttachDevice(&window);
    // The window device is a local of this function, so neither the panel nor the canvas may keep
    // a pointer to it. Declared after the device, this guard runs before the device is destroyed,
    // on a throw as well.
    struct TRest {
        TCustomPlotPanel& panel;
        ~TRest() {
            panel.FWindowDevice = nullptr;
            panel.FCanvas->AttachDevice(panel.FIdleDevice.get());
        }
    } rest{*this};
    if (!FCanvas->RepaintFromBuffer()) DrawToCanvas(window, PanelRect());
}

void TCustomPlotPanel::paintEvent(QPaintEvent*) {
    Guarded("Paint", [&] { Paint(); });
}

void TCustomPlotPanel::DrawToCanvas(TPlotDevice& device, const TRect& rect) {
    // The order matters: BeginDrawing returns the bounds that CalcChartRect measures from,
    // NormalizePlotRect then repairs the result, and DrawPanelContents relies on both. On a
    // failure EndDrawing is skipped and the exception goes on to the caller.
    FChartBounds = FCanvas->BeginDrawing(device, FView3DOptions.get(), FColor, FView3D, rect);
    try {
        CalcChartRect();
        NormalizePlotRect();
        DrawPanelContents(FChartBounds);
    } catch (...) {
        // Nothing half drawn reaches the destination.
        FCanvas->AttachDevice(&WindowDevice());
        throw;
    }
    FCanvas->EndDrawing(device, WindowDevice(), rect);
}

void TCustomPlotPanel::DrawUnbuffered(TPlotDevice& device, const TRect& rect) {
    const bool buffered = FCanvas->BufferedDisplay();
    // ShouldClip reads OffScreen to tell a picture from the window. The buffer is switched off so
    // that the picture goes straight to its device, and the guard below brings the window's
    // buffering back even when the drawing throws.
    FCanvas->OffScreen = true;
    FCanvas->SetBufferedDisplay(false);
    struct TRest {
        TPlotCanvas3D& canvas;
        bool buffered;
        ~TRest() {
            canvas.SetBufferedDisplay(buffered);
            canvas.OffScreen = false;
        }
    } rest{*FCanvas, buffered};
    DrawToCanvas(device, rect);
}

TRect TCustomPlotPanel::PanelRect() const { return {0, 0, width(), height()}; }

// ChartRect is the bounds less the frame and the margins. With bounds of 400 x 250, one bevel of
// width 1, no border and percent margins of 3 and 4, the frame is 1, the side margins are 3 * 400
// / 100 = 12 and the upper and lower ones 4 * 250 / 100 = 10, which gives 13, 11, 387, 239.
// Percentages round down.
void TCustomPlotPanel::CalcChartRect() {
    int64_t frame = FBorderWidth;
    if (FBevelInner != bvNone) frame += FBevelWidth;
    if (FBevelOuter != bvNone) frame += FBevelWidth;
    if (FBorder->Visible()) frame += FBorder->Width();
    const TRect& b = FChartBounds;
    const int64_t w = int64_t(b.Right) - b.Left, h = int64_t(b.Bottom) - b.Top;
    auto margin = [&](int value, int64_t extent) -> int64_t {
        return FMarginUnits == muPixels ? value : value * extent / 100;
    };
    ChartRect = {Sum(b.Left, frame + margin(FMarginLeft, w)), Sum(b.Top, frame + margin(FMarginTop, h)),
                 Sum(b.Right, -(frame + margin(FMarginRight, w))), Sum(b.Bottom, -(frame + margin(FMarginBottom, h)))};
}

// Large margins can push the sides past each other. Left 60 with Right 40 becomes Right 61, a
// chart one pixel wide, so that code dividing by ChartWidth does not meet a negative width. The
// size and centre fields are derived here, so a later change of ChartRect leaves them behind.
void TCustomPlotPanel::NormalizePlotRect() {
    TRect& r = ChartRect;
    r.Left = std::max(r.Left, FChartBounds.Left);
    r.Top = std::max(r.Top, FChartBounds.Top);
    if (r.Right < r.Left) r.Right = Sum(r.Left, 1);
    else if (r.Right == r.Left) r.Right = Sum(r.Left, width());
    if (r.Bottom < r.Top) r.Bottom = Sum(r.Top, 1);
    else if (r.Bottom == r.Top) r.Bottom = Sum(r.Top, height());
    ChartWidth = r.Right - r.Left;
    ChartHeight = r.Bottom - r.Top;
    // Added in 64 bits, since two large coordinates could overflow an int before the halving.
    ChartXCenter = int((int64_t(r.Left) + r.Right) / 2);
    ChartYCenter = int((int64_t(r.Top) + r.Bottom) / 2);
}

void TCustomPlotPanel::DrawPanelBevels(TRect rect) {
    TPlotCanvas3D& c = *FCanvas;
    c.ClearBrush();
    if (FBorder->Visible()) {
        c.SelectPen(*FBorder);
        const int w = FBorder->Width();
        const bool dots = FBorder->SmallDots();
        int inset = dots ? 1 : 0;
        if (!dots && w >= 2) {
            // A wide pen is centred on its line: keep it inside the panel.
            const int b = (w - 1) / 2;
            // The odd pixel of an even width goes to the left and top. For a pen of width 4 on 0,
            // 0, 100, 100, b is 1, the line runs on 2, 2, 99, 99, and with square corners the
            // bevels are left with 4, 4, 97, 97.
            rect.Right -= b;
            rect.Bottom -= b;
            rect.Left += b + (w - 1) % 2;
            rect.Top += b + (w - 1) % 2;
            inset = b;
        }
        if (FBorderRound <= 0) {
            c.Rectangle(rect);
            // A pen of width 1 has an inset of 0 up to here; this step moves the bevels off the
            // border line.
            if (!dots) ++inset;
        } else {
            --rect.Right;
            --rect.Bottom;
            c.RoundRect(rect.Left, rect.Top, rect.Right, rect.Bottom, FBorderRound, FBorderRound);
        }
        rect = {rect.Left + inset, rect.Top + inset, rect.Right - inset, rect.Bottom - inset};
    }
    // The border above is printed regardless; the bevels count as background.
    if (Printing && !PlotPanelSettings().PrintBackground) return;
    TDevicePen pen;
    c.SetDevicePen(pen);
    c.Device()->SetROP2(gdi::R2_COPYPEN);
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone) return;
        // Lowered gives shadow then highlight, raised gives highlight then shadow, and the
        // remaining style gives highlight twice. Rounded corners use just the first of the two, as
        // a single outline.
        const TColor first = cut == bvLowered ? clBtnShadow : clBtnHighlight;
        const TColor second = cut == bvRaised ? clBtnShadow : clBtnHighlight;
        if (FBorderRound > 0) {
            pen.Color = ColorToRGB(first) & 0xFFFFFF;
            c.SetDevicePen(pen);
            c.RoundRect(rect.Left, rect.Top, rect.Right, rect.Bottom, FBorderRound, FBorderRound);
            rect = {Sum(rect.Left, FBevelWidth), Sum(rect.Top, FBevelWidth), Sum(rect.Right, -int64_t(FBevelWidth)),
                    Sum(rect.Bottom, -int64_t(FBevelWidth))};
        } else {
            c.BevelFrame(rect, first, second, FBevelWidth);
        }
    };
    // Drawn from the outside in. These are the same three widths that CalcChartRect adds to its
    // frame, so a change to one has to be made in the other.
    bevel(FBevelOuter);
    if (FBorderWidth > 0) c.BevelFrame(rect, FColor, FColor, FBorderWidth);
    bevel(FBevelInner);
}

TPoint TCustomPlotPanel::MouseClientPos() const {
    // Asks for the pointer's present place, not that of the last event, so the result can lie
    // outside the panel and be negative.
    const QPoint p = mapFromGlobal(QCursor::pos());
    return {p.x(), p.y()};
}

bool TCustomPlotPanel::ShouldClip() const {
    if (FCanvas->SupportsSolid3D()) return false;
    // Printing is tested before OffScreen because a print drawing passes through DrawUnbuffered
    // and has both set. Bitmaps set OffScreen too, so ClipWhenMetafiling decides for them as well
    // as for metafiles.
    if (Printing) return PlotPanelSettings().ClipWhenPrinting;
    if (FCanvas->OffScreen) return PlotPanelSettings().ClipWhenMetafiling;
    return true;
}

void TCustomPlotPanel::AdjustPrintPen(TChartPen& pen) const {
    // Under the page mapping a width of 1 would grow to several dots, whereas width 0 means the
    // thinnest line the device has. The caller's pen itself is changed and is not put back here.
    if (Printing && PlotPanelSettings().CheckPenWidth && pen.Width() == 1 && pen.Style() != psSolid) pen.SetWidth(0);
}

// ---- Pictures

QImage TCustomPlotPanel::RenderToBitmap(TColor backColour, const TRect& rect, TPixelFormat format) {
    // Just the size of rect counts: the drawing starts at 0, 0, so 100, 50, 300, 200 gives a 200 x
    // 150 picture of the whole chart. An empty or reversed rect gives one pixel.
    const int64_t w = std::max<int64_t>(1, int64_t(rect.Right) - rect.Left);
    const int64_t h = std::max<int64_t>(1, int64_t(rect.Bottom) - rect.Top);
    // Qt's raster engine draws nothing right past 2^23 - 1 pixels a side (a
    // chart that wide crashed it); such a picture is refused, not drawn.
    constexpr int64_t maxSide = (1 << 23) - 1;
    if (w > maxSide || h > maxSide) throw EOutOfMemory("Image too large");
    QImage image(int(w), int(h), QImage::Format_RGB32);
    if (image.isNull())
        throw EOutOfMemory("Not enough memory for an image of " + std::to_string(w) + " x " + std::to_string(h) +
                           " pixels");
    image.fill(Qt::white);
    if (backColour != clWhite) image.fill(QColorOf(backColour));
    {
        // The painter has to end before the image is converted or returned, hence the inner block.
        TCanvas painter(&image);
        TQtDevice device(painter);
        DrawUnbuffered(device, {0, 0, int(w), int(h)});
    }
    if (FCanvas->SupportsSolid3D()) format = pf24bit;
    const QImage::Format qt = TQtBitmap::QtFormat(format);
    // A format without a Qt counterpart is not an error; the picture then stays 32 bit.
    if (qt != QImage::Format_Invalid && qt != image.format()) return image.convertToFormat(qt);
    return image;
}

TMetafile TCustomPlotPanel::RenderToMetafile(bool enhanced, const TRect& rect) {
    // The frame is at least 1 x 1. Unlike a bitmap, the recording keeps the position of rect and
    // is not moved to 0, 0.
    const TRect frame{rect.Left, rect.Top, Sum(rect.Left, std::max(1, rect.Right - rect.Left)),
                      Sum(rect.Top, std::max(1, rect.Bottom - rect.Top))};
    TRecordCanvas recorder(frame);
    DrawUnbuffered(recorder, rect);
    return TMetafile(recorder.Finish(), enhanced);
}

void TCustomPlotPanel::SaveMetafileRect(bool enhanced, const std::string& fileName, const TRect& rect) {
    // Rendered before the file is touched, so a drawing that throws never gets as far as writing.
    const TMetafile metafile = RenderToMetafile(enhanced, rect);
    WriteFileReplacing(fileName, [&](TStream& stream) { metafile.SaveToStream(stream); });
}

void TCustomPlotPanel::CopyMetafileRectToClipboard(bool enhanced, const TRect& rect) {
    const TMetafile metafile = RenderToMetafile(enhanced, rect);
    TMemoryStream bytes;
    metafile.SaveToStream(bytes);
    // The bytes are complete before the clipboard is opened, which keeps the session short. If Get
    // returns null, nothing is copied and no error is raised.
    TClipboardSession session;
    if (TClipboard* clipboard = session.Get()) clipboard->PutMetafile(enhanced, bytes.Data());
}

void TCustomPlotPanel::SaveBitmapRect(const std::string& fileName, const TRect& rect) {
    const QImage image = RenderToBitmap(clWhite, rect).convertToFormat(QImage::Format_BGR888);
    TQtBitmap platform;
    platform.SetPixelFormat(pf24bit);
    platform.SetSize(image.width(), image.height());
    const size_t rowBytes = size_t(image.width()) * 3;
    // Copied row by row because QImage pads its lines to four bytes: a row 5 pixels wide has 15
    // bytes of colour in a line of 16, and the padding is left behind.
    for (int y = 0; y < image.height(); ++y) std::memcpy(platform.ScanLine(y), image.constScanLine(y), rowBytes);
    TPxBitmap bitmap;
    bitmap.Assign(&platform);
    TIOParamsVals params;
    params.FBitsPerSample = 8;
    params.FSamplesPerPixel = 3;
    TPxProgressRec progress;
    WriteFileReplacing(fileName, [&](TStream& stream) { WriteBMPStream(stream, bitmap, params, progress); });
}

void TCustomPlotPanel::AssignTo(TPersistent& dest) const {
    if (auto* picture = dynamic_cast<TPicture*>(&dest)) {
        // Drawing changes the canvas and ChartRect, so it needs a non-const panel even though the
        // settings stay as they are.
        auto& self = const_cast<TCustomPlotPanel&>(*this);
        picture->SetImage(self.RenderToBitmap(FColor, PanelRect()));
        return;
    }
    TComponent::AssignTo(dest);
}

// ---- Printing

namespace {

bool HasPrinter(const TPrinter& p) { return p.PageWidth() > 0 && p.PageHeight() > 0; }

void CheckPrinter(const TPrinter& p) {
    if (!HasPrinter(p)) throw ChartException(ChartMessage(msgNoPrinter));
}

} // namespace

TRect TCustomPlotPanel::CalcProportionalMargins() const {
    const TPrinter& printer = Printer();
    double pageW = 0, pageH = 0, aspect = 1;
    if (HasPrinter(printer)) {
        pageW = printer.PageWidth();
        pageH = printer.PageHeight();
        if (printer.DpiX() > 0 && printer.DpiY() > 0) aspect = double(printer.DpiX()) / printer.DpiY();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        pageW = screen->size().width();
        pageH = screen->size().height();
    }
    const double w = width(), h = height();
    // Returns the margin, in percent, for both ends of the page's longer-fitting side. For a 400 x
    // 250 panel on a page of 3000 x 4000 square dots, r is 0.625 and the chart gets 0.6 * 3000 *
    // 0.625 = 1125 of the 4000 dots; the rest is 71.875 percent, rounded to 72 and halved to 36.
    auto m = [&](double a, double b, double r) -> int {
        if (b <= 0) return 15;
        return int(Round((b - 0.6 * a * r * aspect) * 100 / b) / 2);
    };
    if (h < w) {
        const int tb = m(pageW, pageH, h / w);
        return {15, tb, 15, tb};
    }
    // A panel of no size counts as square.
    const int lr = m(pageH, pageW, h > 0 ? w / h : 1);
    return {lr, 15, lr, 15};
}

TRect TCustomPlotPanel::CalcPrintPageRect() {
    // Overwrites PrintMargins, so margins set by hand last only while PrintProportional is off. A
    // left and right margin of 15 on a page 3000 dots wide then gives 450 and 2550.
    if (FPrintProportional) PrintMargins = CalcProportionalMargins();
    const TPrinter& printer = Printer();
    const double pw = printer.PageWidth(), ph = printer.PageHeight();
    return {int(Round(PrintMargins.Left * pw / 100)), int(Round(PrintMargins.Top * ph / 100)),
            int(pw - Round(PrintMargins.Right * pw / 100)), int(ph - Round(PrintMargins.Bottom * ph / 100))};
}

void TCustomPlotPanel::PrintChart() {
    CheckPrinter(Printer());
    PrintInRect(CalcPrintPageRect());
}

void TCustomPlotPanel::PrintInRect(const TRect& rect) {
    TPrinter& printer = Printer();
    CheckPrinter(printer);
    if (!Name().empty()) printer.SetTitle(Name());
    printer.BeginDoc();
    try {
        DrawOnPrinterRect(rect);
        printer.EndDoc();
    } catch (...) {
        // Abort drops the unfinished job, and EndDoc follows just if the printer still reports a
        // document. The caller gets the original exception.
        printer.Abort();
        if (printer.Printing()) printer.EndDoc();
        throw;
    }
}

void TCustomPlotPanel::DrawOnPrinterRect(const TRect& rect) {
    TPrinter& printer = Printer();
    CheckPrinter(printer);
    // Opens no document itself: the caller must have called BeginDoc, as PrintInRect does, and so
    // can put several charts on one page.
    TQtDevice page(printer.Canvas());
    DrawOnCanvasScaled(page, rect);
}

// Turns page dots into the panel's pixels. For a 400 x 250 panel with a PrintReduction of 10 the
// reduced size is 360 x 225, and the page rectangle 300, 200, 2100, 1100 becomes 60, 50, 420, 275.
// The rectangle's width and height are divisors, so it must not be empty.
void TCustomPlotPanel::ScalePrintRect(TRect& rect, int& reducedWidth, int& reducedHeight) const {
    const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    const TRect panel = PanelRect();
    const int pw = panel.Right - panel.Left, ph = panel.Bottom - panel.Top;
    reducedWidth = pw - MulDiv(pw, PrintReduction, 100);
    reducedHeight = ph - MulDiv(ph, PrintReduction, 100);
    rect = {MulDiv(rect.Left, reducedWidth, w), MulDiv(rect.Top, reducedHeight, h),
            MulDiv(rect.Right, reducedWidth, w), MulDiv(rect.Bottom, reducedHeight, h)};
}

void TCustomPlotPanel::DrawOnCanvasScaled(TPlotDevice& device, const TRect& target) {
    TRect rect = target;
    if (rect.Right < rect.Left) std::swap(rect.Left, rect.Right);
    if (rect.Bottom < rect.Top) std::swap(rect.Top, rect.Bottom);
    // Taken before ScalePrintRect overwrites rect, since the viewport needs the size in page dots.
    const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    int rw = 0, rh = 0;
    ScalePrintRect(rect, rw, rh);
    const int oldMode = device.MapMode();
    // The mode comes first because the extents count only in a scalable mode. With a window of 360
    // and a viewport of 1800, the scaled left edge 60 lands on dot 60 * 1800 / 360 = 300 again.
    device.SetMapMode(gdi::MM_ANISOTROPIC);
    device.SetWindowOrg(0, 0);
    device.SetWindowExt(rw, rh);
    device.SetViewportExt(w, h);
    device.SetViewportOrg(0, 0);
    Printing = true;
    // The mapping makes the panel's pixels of the page's: fonts sized in the
    // panel's pixels per inch keep their proportions to the chart (the
    // page's own would make them as many times larger as it has more dots).
    const int fontPpi = FCanvas->FontPixelsPerInch;
    FCanvas->FontPixelsPerInch = WindowDevice().PixelsPerInch();
    struct TRest {
        TCustomPlotPanel& panel;
        TPlotDevice& device;
        int mode, fontPpi;
        ~TRest() {
            panel.Printing = false;
            panel.Canvas().FontPixelsPerInch = fontPpi;
            device.SetMapMode(mode);
        }
    } rest{*this, device, oldMode, fontPpi};
    // Printing must already be set here, as ShouldClip decides by it.
    const bool clip = ShouldClip();
    if (clip) {
        FCanvas->AttachDevice(&device);
        FCanvas->ClipToRect(rect);
    }
    struct TUnclip {
        TPlotCanvas3D& canvas;
        TPlotDevice& device;
        TPlotDevice& window;
        bool clip;
        // DrawToCanvas leaves the canvas on the window's device, so the canvas returns to the page
        // to remove the clip where it was set. This guard is declared last and so runs before the
        // mapping is restored.
        ~TUnclip() {
            if (!clip) return;
            canvas.AttachDevice(&device);
            canvas.RemoveClip();
            canvas.AttachDevice(&window);
        }
    } unclip{*FCanvas, device, WindowDevice(), clip};
    DrawUnbuffered(device, rect);
}

// ---- Listeners and mouse

int TCustomPlotPanel::AddListener(TPlotEventListener* listener) {
    // Adding a listener twice keeps one entry and returns its index. An index goes stale once an
    // earlier listener is removed.
    auto it = std::find(FListeners.begin(), FListeners.end(), listener);
    if (it != FListeners.end()) return int(it - FListeners.begin());
    FListeners.push_back(listener);
    return int(FListeners.size()) - 1;
}

void TCustomPlotPanel::RemoveListener(TPlotEventListener* listener) {
    FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), listener), FListeners.end());
}

void TCustomPlotPanel::BroadcastEvent(TPlotEvent& event) {
    if (FDestroying || Destroying()) return;
    event.Sender = this;
    const bool mouse = dynamic_cast<TPlotMouseEvent*>(&event) != nullptr;
    // A listener may take itself or another out on the way.
    const std::vector<TPlotEventListener*> listeners = FListeners;
    for (TPlotEventListener* l : listeners) {
        // The loop runs over a copy: if the first listener removes the second, the second is still
        // in the copy but is skipped here, as it may already be gone. One added on the way waits
        // for the next event.
        if (std::find(FListeners.begin(), FListeners.end(), l) == FListeners.end()) continue;
        l->PlotEvent(event);
        // Tested after each call, so a listener can keep a mouse event from those behind it. Other
        // events ignore the flag.
        if (mouse && CancelMouse) break;
    }
}

void TCustomPlotPanel::BroadcastMouseEvent(TPlotMouseEventKind kind, TMouseButton button, TShiftState shift, int x,
                                           int y) {
    TPlotMouseEvent event;
    event.Kind = kind;
    event.Button = button;
    event.Shift = shift;
    event.X = x;
    event.Y = y;
    BroadcastEvent(event);
}

void TCustomPlotPanel::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    CancelMouse = false;
    if (OnMouseDown) OnMouseDown(button, shift, x, y);
    if (!FListeners.empty()) BroadcastMouseEvent(pmeDown, button, shift, x, y);
}

void TCustomPlotPanel::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(button, shift, x, y);
    if (!FListeners.empty()) BroadcastMouseEvent(pmeUp, button, shift, x, y);
}

void TCustomPlotPanel::MouseMove(TShiftState shift, int x, int y) {
    CancelMouse = false;
    if (OnMouseMove) OnMouseMove(shift, x, y);
    // A move has no button of its own, so mbLeft merely fills the field; the held buttons are in
    // shift. At design time OnMouseMove still fires but listeners are left out.
    if (!FListeners.empty() && !Designing()) BroadcastMouseEvent(pmeMove, mbLeft, shift, x, y);
}

void TCustomPlotPanel::mousePressEvent(QMouseEvent* e) {
    Guarded("MouseDown", [&] {
        MouseDown(ButtonOf(e->button()), ShiftOf(*e), int(e->position().x()), int(e->position().y()));
    });
}

void TCustomPlotPanel::mouseReleaseEvent(QMouseEvent* e) {
    Guarded("MouseUp", [&] {
        MouseUp(ButtonOf(e->button()), ShiftOf(*e), int(e->position().x()), int(e->position().y()));
    });
}

void TCustomPlotPanel::mouseMoveEvent(QMouseEvent* e) {
    Guarded("MouseMove", [&] { MouseMove(ShiftOf(*e), int(e->position().x()), int(e->position().y())); });
}

void TCustomPlotPanel::leaveEvent(QEvent* e) {
    setCursor(FSavedCursor);
    // A pan ends when the pointer leaves, so coming back does not resume it from an old position.
    FPanning.InProgress = false;
    QWidget::leaveEvent(e);
}

void TCustomPlotPanel::resizeEvent(QResizeEvent* e) {
    // The rounded mask is cut to the panel's size and has to be made anew for each size.
    if (FBorderRound > 0 && !Loading()) ApplyWindowRegion();
    // The buffer holds the old size. Qt also sends resizes of an unchanged
    // size (a grab of a hidden panel): the buffer still fits those.
    if (e->size() != FPaintedSize) {
        FPaintedSize = e->size();
        Invalidate();
    }
    QWidget::resizeEvent(e);
}

void TCustomPlotPanel::changeEvent(QEvent* e) {
    // Bevels and the default panel colour come from system colours, and the buffered picture still
    // shows the old ones.
    if (e->type() == QEvent::PaletteChange) Invalidate();
    QWidget::changeEvent(e);
}

void TCustomPlotPanel::ApplyWindowRegion() {
    // A panel without a parent is left unmasked. The flag stops a second entry, should changing
    // the mask lead back here through an event.
    if (!parentWidget() || FApplyingRegion) return;
    FApplyingRegion = true;
    if (FBorderRound > 0) {
        QPainterPath path;
        // BorderRound is the diameter of the corner and Qt wants the radius: 20 gives 10.
        path.addRoundedRect(QRectF(0, 0, width(), height()), FBorderRound / 2.0, FBorderRound / 2.0);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        clearMask();
    }
    FApplyingRegion = false;
}

void TCustomPlotPanel::Loaded() {
    TComponent::Loaded();
    // Loading may have set another cursor than the constructor saw, and leaveEvent restores the
    // one saved here.
    FSavedCursor = cursor();
    ApplyWindowRegion();
}

// ---- Persistence

void TCustomPlotPanel::Assign(const TPersistent& source) {
    auto* p = dynamic_cast<const TCustomPlotPanel*>(&source);
    if (!p) {
        TComponent::Assign(source);
        return;
    }
    FBorder->Assign(*p->FBorder);
    // The fields are copied without their setters, so no TPlotView3DEvent is sent, and the
    // Invalidate at the end covers them together. Border, shadow and 3D options are copied into
    // this panel's own objects; nothing is shared with the source.
    FBorderRound = p->FBorderRound;
    FCanvas->SetBufferedDisplay(p->FCanvas->BufferedDisplay());
    PrintMargins = p->PrintMargins;
    FPrintProportional = p->FPrintProportional;
    PrintReduction = p->PrintReduction;
    FMarginLeft = p->FMarginLeft;
    FMarginTop = p->FMarginTop;
    FMarginRight = p->FMarginRight;
    FMarginBottom = p->FMarginBottom;
    FCanvas->SetMonochrome(p->FCanvas->Monochrome());
    FShadow->Assign(*p->FShadow);
    FView3D = p->FView3D;
    FView3DOptions->Assign(*p->FView3DOptions);
    FChart3DPercent = p->FChart3DPercent;
    FColor = p->FColor;
    Invalidate();
}

void TCustomPlotPanel::DefineProperties(std::vector<TDefinedProperty>& properties) {
    TComponent::DefineProperties(properties);
    properties.push_back({"BorderStyle",
                          [this](const TDefinedValue& v) {
                              // The identifier bsSingle shows the border and another identifier
                              // hides it; a value that is no string leaves it alone. With an empty
                              // writer the property is read but not written back.
                              if (auto* ident = std::get_if<std::string>(&v)) Border().SetVisible(*ident == "bsSingle");
                          },
                          {},
                          false});
}

} // namespace sx
