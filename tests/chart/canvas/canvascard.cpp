#include "chart/canvas/canvascard.h"

#include "chart/canvas/plotcanvas3d.h"

#include <numbers>

namespace sx {

namespace {
constexpr TColor White = clWhite, Black = clBlack, Red = clRed, Blue = clBlue, Lime = clLime, Yellow = clYellow;
} // namespace

void DrawCard(TPlotCanvas3D& c, CardMeasures& m) {
    TChartPen pen;
    TChartBrush brush;
    c.ResetDefaults();

    // A black one-pixel outline round a red fill.
    c.SelectPenColor(pen, Black);
    c.AssignBrushColor(brush, Red, clNone);
    c.Rectangle(10, 10, 50, 40);

    // Cross hatches in blue, lime gaps with an opaque background.
    TChartPen none;
    none.SetVisible(false);
    c.SelectPen(none);
    brush.SetStyle(bsCross);
    c.AssignBrushColor(brush, Blue, Lime);
    c.Rectangle(60, 10, 100, 40);
    c.AssignBrushColor(brush, Blue, clNone);
    c.Rectangle(110, 10, 150, 40);

    // Small dots, and a solid line without its end pixel.
    TChartPen dots;
    dots.SetSmallDots(true);
    c.SelectPenColor(dots, Blue);
    c.DrawLine(160, 15, 200, 15);
    c.SelectPenColor(pen, Black);
    c.DrawLine(160, 20, 200, 20);

    // Three pixels wide, flat and round ends.
    TChartPen wide;
    wide.SetWidth(3);
    wide.SetEndStyle(esFlat);
    c.SelectPenColor(wide, Blue);
    c.DrawLine(220, 15, 260, 15);
    wide.SetEndStyle(esRound);
    c.SelectPenColor(wide, Blue);
    c.DrawLine(220, 30, 260, 30);

    // Text centred on x = 320 with its bottom on y = 40, on an opaque cell.
    TPlotFont font;
    font.SetName("DejaVu Sans");
    font.SetSize(12);
    c.AssignFont(font);
    c.SetBkMode(gdi::OPAQUE);
    c.SetBkColor(Yellow);
    c.SetTextAlign(gdi::TA_CENTER | gdi::TA_BOTTOM);
    c.TextOut(320, 40, "Wg");
    m.textWidth = c.TextWidth("Wg");
    m.textHeight = c.TextHeight("Wg");
    c.SetTextAlign(0);
    c.SetBkMode(gdi::TRANSPARENT);

    // Bevel frames of width 2 and 0.
    m.bevel = {20, 60, 60, 100};
    c.BevelFrame(m.bevel, Red, Blue, 2);
    m.bevelZero = {70, 60, 110, 100};
    c.BevelFrame(m.bevelZero, Red, Blue, 0);

    // Mix modes over a red block: XOR with white, not-XOR with blue, copy.
    brush.SetStyle(bsSolid);
    c.SelectPen(none);
    c.AssignBrushColor(brush, Red, clNone);
    c.FillRect({120, 60, 160, 100});
    TChartPen mix;
    mix.SetMode(pmXor);
    c.SelectPenColor(mix, White);
    c.DrawLine(120, 70, 160, 70);
    mix.SetMode(pmNotXor);
    c.SelectPenColor(mix, Blue);
    c.DrawLine(120, 80, 160, 80);
    mix.SetMode(pmCopy);
    c.SelectPenColor(mix, Blue);
    c.DrawLine(120, 90, 160, 90);

    // A fill clipped to a rectangle.
    c.ClipToRect({170, 60, 190, 80});
    c.AssignBrushColor(brush, Lime, clNone);
    c.FillRect({160, 50, 200, 90});
    c.RemoveClip();

    // Logical units twice the device's pixels.
    TPlotDevice& device = *c.Device();
    device.SetMapMode(gdi::MM_ANISOTROPIC);
    device.SetWindowExt(1, 1);
    device.SetViewportExt(2, 2);
    c.AssignBrushColor(brush, Blue, clNone);
    c.FillRect({150, 100, 155, 102});
    c.SelectPenColor(pen, Black);
    c.DrawLine(150, 105, 160, 105);
    device.SetMapMode(gdi::MM_TEXT);

    // A ring sector of the first quarter, a pie of the same, an arrow.
    c.SelectPenColor(pen, Black);
    c.AssignBrushColor(brush, Blue, clNone);
    c.DonutSlice(260, 150, 40, 30, 0, std::numbers::pi / 2, 50);
    c.Pie(310, 120, 370, 180, 370, 150, 340, 120);
    c.Arrow(true, {20, 200}, {100, 200}, 16, 20, 0);

    // Text turned a quarter left from (380, 230).
    c.RotatedTextOut(380, 230, "Up", 90);
}

CardTextBoxes CardTexts(const CardMeasures& m, int margin) {
    const int l = 320 - m.textWidth / 2;
    return {{l - margin, 40 - m.textHeight - margin, l + m.textWidth + margin, 40 + margin},
            {380 - margin, 230 - m.textWidth - margin, 380 + m.textHeight + margin, 230 + margin}};
}

} // namespace sx
