/*
 * Paints a sheet of paper with charts placed on it by their print margins, lets the mouse drag
 * those margins, and prints the same charts. Each paint works out the paper and chart rectangles
 * anew, and the mouse code tests and moves these same rectangles. A drag turns the moved rectangle
 * back into whole percentages for the first chart and reports them through OnChangeMargins. The
 * charts are referenced, not owned, and free notifications take a dying chart off the list.
 * Printing asks each chart for its own page rectangle instead of using the panel's layout.
 */
#include "chartedit/preview/previewpanel.h"

#include "chart/base/chartmessages.h"
#include "qtglue/canvas.h"
#include "qtglue/printsurface.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

namespace sx {

SX_DEFINE_CLASS(TPreviewChartPen, TChartPen)
SX_DEFINE_CLASS(TPlotPreviewPanel, TCustomPlotPanelExtended)

TPreviewChartPen::TPreviewChartPen(TNotifyEvent onChange) : TChartPen(std::move(onChange)) {
    SetStyle(psDot);
    SetSmallDots(true);
}

namespace {

bool HasPageSize(const TPrinter& p) { return p.PageWidth() > 0 && p.PageHeight() > 0; }

// The waiting cursor while printing, back to normal on every path.
struct TBusyCursor {
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The chart's size for its picture: the panel's, reduced by its print
// reduction (what ScalePrintRect makes of any rectangle's full extent).
TRect ReducedFrame(const TCustomPlotPanel& chart, const TRect& target) {
    // Wide margins can leave no room at all, so both the target and the reduced size are held to
    // at least one pixel each way.
    TRect r{0, 0, std::max(1, target.Right - target.Left), std::max(1, target.Bottom - target.Top)};
    int rw = 0, rh = 0;
    chart.ScalePrintRect(r, rw, rh);
    return {0, 0, std::max(1, rw), std::max(1, rh)};
}

} // namespace

TPlotPreviewPanel::TPlotPreviewPanel(TComponent* owner, QWidget* parent)
    : TCustomPlotPanelExtended(owner, parent),
      FMargins(std::make_unique<TPreviewChartPen>([this](void*) { Invalidate(); })),
      FPaperShadow(std::make_unique<TPlotShadow>([this](void*) { Invalidate(); })) {
    FPaperShadow->SetColor(TColor(0x808080));
    FPaperShadow->SetSize(4);
    FPaperShadow->SetDefaultColor(TColor(0x808080));
    FPaperShadow->SetDefaultSize(4);
    resize(432, 312);
    // Moves must arrive without a pressed button too, so that the cursor can show which part of
    // the page would be dragged.
    setMouseTracking(true);
}

TPlotPreviewPanel::~TPlotPreviewPanel() {
    // Charts may outlive the panel; without this they would later notify a panel that is gone.
    for (TCustomPlotPanel* chart : FCharts) RemoveFreeNotification(chart);
}

void TPlotPreviewPanel::SetOrientation(TPlotPreviewPanelOrientation v) {
    if (FOrientation == v) return;
    FOrientation = v;
    Invalidate();
}

void TPlotPreviewPanel::SetPanel(TCustomPlotPanel* chart) {
    // The panel cannot preview itself, as it would have to draw itself while drawing.
    if (chart == this || (chart && chart == Panel())) return;
    if (!chart) {
        // Null removes the first chart. Any other chart is appended, not put in place of the
        // first, and one already in the list is not added twice.
        if (!FCharts.empty()) RemoveChart(FCharts.front());
    } else if (std::find(FCharts.begin(), FCharts.end(), chart) == FCharts.end()) {
        FCharts.push_back(chart);
        FreeNotification(chart);
    }
    // Bitmaps only where the canvas draws solids itself, as no canvas here does.
    FAsBitmap = Canvas().SupportsSolid3D();
    Invalidate();
}

void TPlotPreviewPanel::RemoveChart(TCustomPlotPanel* chart) {
    auto it = std::find(FCharts.begin(), FCharts.end(), chart);
    if (it == FCharts.end()) return;
    FCharts.erase(it);
    RemoveFreeNotification(chart);
    Invalidate();
}

void TPlotPreviewPanel::Notification(TComponent* component, TOperation operation) {
    TCustomPlotPanelExtended::Notification(component, operation);
    if (operation != opRemove) return;
    // The chart is being destroyed, so its pointer is only compared and dropped, never used. A
    // panel that is itself being destroyed asks for no repaint.
    auto it = std::find(FCharts.begin(), FCharts.end(), component);
    if (it == FCharts.end()) return;
    FCharts.erase(it);
    if (!Destroying()) Invalidate();
}

// ---- Layout

void TPlotPreviewPanel::ApplyOrientation() {
    TPrinter& printer = Printer();
    // This acts on the program's shared printer and has to come before its page size is read,
    // since width and height depend on the orientation. With ppoDefault the printer keeps its own.
    if (FOrientation == ppoDefault || !HasPageSize(printer)) return;
    printer.SetOrientation(FOrientation == ppoLandscape ? TPrinterOrientation::Landscape
                                                        : TPrinterOrientation::Portrait);
}

void TPlotPreviewPanel::CalcPaperRect() {
    ApplyOrientation();
    const TRect client = PanelRect();
    const int cw = client.Right - client.Left, ch = client.Bottom - client.Top;
    int64_t w = 0, h = 0;
    const TPrinter& printer = Printer();
    if (HasPageSize(printer)) {
        w = printer.PageWidth();
        h = printer.PageHeight();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        w = screen->size().width();
        h = screen->size().height();
    }
    TRect& p = FPaper;
    // The cross products compare the page's shape with the panel's without dividing, in 64 bits.
    // For a 432 by 312 panel and a 2100 by 2970 page, 655200 < 1283040, so the height decides: top
    // 31, height 312 - 62 = 250, width 177, left 127. A relatively wider page takes the other
    // branch, where the width decides.
    if (w * ch < h * cw) {
        p.Top = int(Round(ch / 10.0));
        const int height = ch - int(Round(ch / 5.0));
        const int width = h <= 0 ? cw : MulDiv(height, int(w), int(h));
        p.Left = (cw - width) / 2;
        p.Right = p.Left + width;
        p.Bottom = p.Top + height;
    } else {
        p.Left = int(Round(cw / 10.0));
        const int width = cw - int(Round(cw / 5.0));
        const int height = w <= 0 ? ch : MulDiv(width, int(h), int(w));
        p.Top = (ch - height) / 2;
        p.Right = p.Left + width;
        p.Bottom = p.Top + height;
    }
}

TRect TPlotPreviewPanel::ChartRectOf(TCustomPlotPanel* chart) {
    TRect m{15, 15, 15, 15};
    if (chart) {
        // Proportional margins depend on the page, so they are computed again at each layout and
        // stored in the chart, replacing what was there.
        if (chart->PrintProportional() && HasPageSize(Printer())) chart->PrintMargins = chart->CalcProportionalMargins();
        m = chart->PrintMargins;
    }
    const int pw = FPaper.Right - FPaper.Left, ph = FPaper.Bottom - FPaper.Top;
    // Margins are percentages of the paper: on paper from 127 to 304, 177 wide, a margin of 15 is
    // 27 pixels, which puts the chart between 154 and 277.
    return {FPaper.Left + MulDiv(m.Left, pw, 100), FPaper.Top + MulDiv(m.Top, ph, 100),
            FPaper.Right - MulDiv(m.Right, pw, 100), FPaper.Bottom - MulDiv(m.Bottom, ph, 100)};
}

void TPlotPreviewPanel::LayOut() {
    CalcPaperRect();
    FChartRect = ChartRectOf(Panel());
}

TPreviewDrag TPlotPreviewPanel::HitTest(int x, int y) const {
    const TRect& c = FChartRect;
    // Less than 5 means up to 4 pixels on either side: an edge at 154 is caught from 150 to 158.
    // Only one coordinate is tested for each edge, so a margin line can be grabbed anywhere along
    // its length.
    const bool l = std::abs(x - c.Left) < 5, r = std::abs(x - c.Right) < 5;
    const bool t = std::abs(y - c.Top) < 5, b = std::abs(y - c.Bottom) < 5;
    TPreviewDrag part = pdNone;
    // Corners come before edges, because a point at a corner passes both edge tests as well.
    if (l && t) part = pdTopLeft;
    else if (l && b) part = pdBottomLeft;
    else if (r && t) part = pdTopRight;
    else if (r && b) part = pdBottomRight;
    else if (l) part = pdLeft;
    else if (r) part = pdRight;
    else if (t) part = pdTop;
    else if (b) part = pdBottom;
    else if (x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom) return AllowMove ? pdMove : pdNone;
    // With resizing off, a point near an edge gives nothing, even if it lies inside the chart
    // where a move could start.
    if (part != pdNone && !AllowResize) return pdNone;
    return part;
}

// ---- Drawing

void TPlotPreviewPanel::DrawPanelContents(const TRect& rect) {
    TPlotCanvas3D& c = Canvas();
    DrawPanelFrame(rect);
    c.ResetDefaults();
    // Must precede the drawing below, which uses the paper rectangle; the mouse handlers also rely
    // on the rectangles left by the latest layout.
    LayOut();
    TChartPen pen;
    c.SelectPen(pen);
    TChartBrush brush;
    c.AssignBrush(brush, FPaperColor);
    c.Rectangle(FPaper);
    FPaperShadow->DrawRectShadow(c, FPaper);
    // A copy: a chart may leave the list while it draws.
    const std::vector<TCustomPlotPanel*> charts = FCharts;
    for (TCustomPlotPanel* chart : charts) DrawChart(chart);
    if (FMargins->Visible()) DrawMarginsFrame();
    c.ResetDefaults();
    if (OnAfterDraw) OnAfterDraw(this);
}

void TPlotPreviewPanel::DrawChart(TCustomPlotPanel* chart) {
    const TRect r = ChartRectOf(chart);
    TPlotCanvas3D& c = Canvas();
    chart->Printing = true;
    // A chart that does not clip itself to its rectangle may draw beyond it, but not beyond the
    // paper.
    c.ClipToRect(chart->ShouldClip() ? r : FPaper);
    // Clip and Printing flag are undone on every way out, including the early return below and an
    // exception while rendering.
    struct TRest {
        TCustomPlotPanel& chart;
        TPlotCanvas3D& canvas;
        ~TRest() {
            canvas.RemoveClip();
            chart.Printing = false;
        }
    } rest{*chart, c};
    if (!FShowImage) return;
    const TRect frame = ReducedFrame(*chart, r);
    TPicture picture;
    if (FAsBitmap) picture.SetImage(chart->RenderToBitmap(FPaperColor, frame));
    else picture.SetMetafile(chart->RenderToMetafile(true, frame));
    // The picture is rendered at the reduced size and then stretched to the full rectangle, so the
    // print reduction changes the scale of the drawing and not the room it takes on the paper.
    c.StretchDrawGraphic(r, &picture);
}

void TPlotPreviewPanel::DrawMarginsFrame() {
    TPlotCanvas3D& c = Canvas();
    const TDeviceState saved = c.Device()->SaveState();
    TChartPen pen;
    // A copy keeps the mode change off FMargins, whose change handler would invalidate the panel
    // during its own paint.
    pen.Assign(*FMargins);
    // In this mode drawing the same lines a second time restores the pixels below, which is how a
    // drag removes the old frame.
    pen.SetMode(pmNotXor);
    c.SelectPen(pen);
    TChartBrush brush;
    brush.SetStyle(bsClear);
    c.AssignBrush(brush, FPaperColor);
    c.SetBkMode(gdi::TRANSPARENT);
    const TRect& r = FChartRect;
    // The lines run across the whole paper, just outside the chart: one pixel before its left and
    // top, and on its right and bottom, which are not part of the rectangle.
    c.DrawLine(r.Left - 1, FPaper.Top + 1, r.Left - 1, FPaper.Bottom);
    c.DrawLine(r.Right, FPaper.Top + 1, r.Right, FPaper.Bottom);
    c.DrawLine(FPaper.Left + 1, r.Top - 1, FPaper.Right, r.Top - 1);
    c.DrawLine(FPaper.Left + 1, r.Bottom, FPaper.Right, r.Bottom);
    c.Device()->RestoreState(saved);
}

void TPlotPreviewPanel::DrawDragFrame() {
    TPlotCanvas3D& c = Canvas();
    // Outside a paint the window takes no drawing: the frame goes into the
    // picture the window copies; without one the whole page is redrawn.
    if (!c.Buffer() || c.NeedsRedraw()) {
        Invalidate();
        return;
    }
    // The buffer stands in as the drawing device only for this call; the destructor below puts the
    // former device back even if drawing throws.
    TPlotDevice* resting = c.AttachDevice(c.Buffer());
    struct TRest {
        TPlotCanvas3D& canvas;
        TPlotDevice* resting;
        ~TRest() { canvas.AttachDevice(resting); }
    } rest{c, resting};
    DrawMarginsFrame();
    update();
}

// ---- Mouse

void TPlotPreviewPanel::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomPlotPanelExtended::MouseDown(button, shift, x, y);
    FDrag = HitTest(x, y);
    if (FDrag == pdMove) {
        // A move is measured from the point and rectangle at the press, not from the previous
        // step, so clamping and rounding on the way do not add up.
        FStartX = x;
        FStartY = y;
        FStartRect = FChartRect;
    }
}

void TPlotPreviewPanel::SetCursorFor(TPreviewDrag part) {
    static constexpr Qt::CursorShape shapes[] = {
        Qt::ArrowCursor,    Qt::SplitHCursor,  Qt::SplitVCursor,  Qt::SplitHCursor,  Qt::SplitVCursor,
        Qt::SizeAllCursor,  Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor,
    };
    // The value of the part is the index, so the table has to keep the order of TPreviewDrag.
    setCursor(shapes[part]);
}

void TPlotPreviewPanel::MouseMove(TShiftState shift, int x, int y) {
    TCustomPlotPanelExtended::MouseMove(shift, x, y);
    // Outside the paper a drag rests at its last position and goes on when the mouse returns, as
    // only MouseUp ends it.
    if (x < FPaper.Left || x > FPaper.Right || y < FPaper.Top || y > FPaper.Bottom) return;
    if (FDrag == pdNone) {
        SetCursorFor(HitTest(x, y));
        return;
    }
    DragTo(x, y);
}

void TPlotPreviewPanel::DragTo(int x, int y) {
    // With the frame already in the picture, this second drawing erases it; the call at the end
    // draws it at its new place. With DragImage set, the whole panel is repainted instead.
    if (!DragImage) DrawDragFrame();
    TRect& c = FChartRect;
    const TRect& p = FPaper;
    // Each side may go as far as the paper's edge but not reach the opposite side of the chart. A
    // corner needs both of its tests, otherwise neither side moves.
    const bool left = p.Left <= x && x < c.Right, top = p.Top <= y && y < c.Bottom;
    const bool right = c.Left < x && x <= p.Right, bottom = c.Top < y && y <= p.Bottom;
    switch (FDrag) {
    case pdLeft: if (left) c.Left = x; break;
    case pdTop: if (top) c.Top = y; break;
    case pdRight: if (right) c.Right = x; break;
    case pdBottom: if (bottom) c.Bottom = y; break;
    case pdTopLeft: if (left && top) c.Left = x, c.Top = y; break;
    case pdTopRight: if (right && top) c.Right = x, c.Top = y; break;
    case pdBottomLeft: if (left && bottom) c.Left = x, c.Bottom = y; break;
    case pdBottomRight: if (right && bottom) c.Right = x, c.Bottom = y; break;
    case pdMove: {
        const TRect& s = FStartRect;
        TRect n;
        n.Left = std::max(p.Left, x + s.Left - FStartX);
        n.Top = std::max(p.Top, y + s.Top - FStartY);
        // The far side follows the clamped near side, which keeps the size at the paper's left and
        // top. With paper from 127 and a chart from 154 to 277, a pull of 40 to the left gives
        // 127, not 114, and the right side becomes 277 + 127 - 154 = 250.
        n.Right = std::min(p.Right, s.Right + n.Left - s.Left);
        n.Bottom = std::min(p.Bottom, s.Bottom + n.Top - s.Top);
        auto inside = [&](int px, int py) { return px >= p.Left && px <= p.Right && py >= p.Top && py <= p.Bottom; };
        if (inside(n.Left, n.Top) && inside(n.Right, n.Bottom)) c = n;
        break;
    }
    case pdNone: break;
    }
    if (TCustomPlotPanel* chart = Panel()) {
        const int pw = p.Right - p.Left, ph = p.Bottom - p.Top;
        // Proportional printing has to stop first, or the next layout would compute margins over
        // the dragged ones.
        chart->SetPrintProportional(false);
        // Whole percentages are stored, so a repaint can shift the edge slightly: on paper from
        // 127 to 304, an edge dragged to 160 gives 33 of 177, stored as 19, and is laid out again
        // at 161.
        chart->PrintMargins = {MulDiv(c.Left - p.Left, 100, pw), MulDiv(c.Top - p.Top, 100, ph),
                               MulDiv(p.Right - c.Right, 100, pw), MulDiv(p.Bottom - c.Bottom, 100, ph)};
        if (OnChangeMargins) OnChangeMargins(this, true, chart->PrintMargins);
    }
    if (DragImage) Invalidate();
    else DrawDragFrame();
}

void TPlotPreviewPanel::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    CancelMouse = false;
    TCustomPlotPanelExtended::MouseUp(button, shift, x, y);
    if (FDrag == pdNone) return;
    FDrag = pdNone;
    // Without DragImage only the frame has moved so far; this repaint puts the chart itself into
    // the new margins. With it, the last move has already asked for a repaint.
    if (!DragImage) Invalidate();
}

// ---- Printing

void TPlotPreviewPanel::Print() {
    if (FCharts.empty()) return;
    TBusyCursor busy;
    ApplyOrientation();
    TPrinter& printer = Printer();
    // Thrown before BeginDoc, so there is no print job to abort yet.
    if (!HasPageSize(printer)) throw ChartException(ChartMessage(msgNoPrinter));
    if (!Title.empty()) printer.SetTitle(Title);
    else if (!FCharts.front()->Name().empty()) printer.SetTitle(FCharts.front()->Name());
    printer.BeginDoc();
    try {
        const std::vector<TCustomPlotPanel*> charts = FCharts;
        for (TCustomPlotPanel* chart : charts) {
            // All charts go into one document, each in its own rectangle, and no new page is
            // requested between them.
            const TRect r = chart->CalcPrintPageRect();
            if (FAsBitmap) {
                const QImage image = chart->RenderToBitmap(FPaperColor, ReducedFrame(*chart, r));
                printer.Canvas().Painter().drawImage(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), image);
            } else {
                chart->DrawOnPrinterRect(r);
            }
        }
        if (OnAfterDraw) OnAfterDraw(this);
        printer.EndDoc();
    } catch (...) {
        // A failed job is aborted, and ended as well if the printer still reports it as printing,
        // so that it does not stay open. The exception then goes on to the caller, which decides
        // what to tell the user.
        printer.Abort();
        if (printer.Printing()) printer.EndDoc();
        throw;
    }
}

} // namespace sx
