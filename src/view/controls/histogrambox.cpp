/*
 * Renders a channel histogram into an off-screen bitmap, which paintEvent only copies to the
 * screen. Update does all the drawing from the attached processor, the options and the widget's
 * size and font; the setters and the resize and font events end in it. The processor is borrowed,
 * so Notification has to arrive before it is destroyed. Nothing here watches the image, so after
 * an edit Update has to be called again.
 */
#include "view/controls/histogrambox.h"

#include "core/colour/histogram.h"
#include "core/imagingproc.h"
#include "core/pxbitmap.h"
#include "platform/numtext.h"
#include "qtglue/canvas.h"
#include "view/controls/offscreen.h"
#include "view/viewgeometry.h"

#include <QEvent>
#include <QFontInfo>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace sx {

// Truncation keeps the result below 256 for c < pw, so it can index the histogram: column 511 of
// 512 gives 255.5, hence 255. A plot narrower than 256 columns skips levels.
int HistogramLevel(int c, int pw) { return static_cast<int>(c / double(pw) * 256); }

// Rounding can reach 256, which would wrap to 0 in a byte: column 511 of 512 gives 255.5, rounded
// to 256 and capped at 255.
int HistogramGradient(int e, int pw) { return std::min(RoundEven(e / double(pw) * 256), 255); }

int HistogramLabelX(int i, int pw, int left) { return RoundEven(i * 64 / 256.0 * pw) + left; }

THistogramBox::THistogramBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // the bitmap covers everything
    resize(256, 105);
    Update();
}

// No test for an unchanged pointer: attaching the same processor again recounts its image.
void THistogramBox::SetAttachedImagingProc(TImagingProc* proc) {
    FProc = proc;
    Update();
}

void THistogramBox::Notification(const void* component) {
    if (component == FProc) SetAttachedImagingProc(nullptr);
}

void THistogramBox::SetBackground(TColor c) {
    FBackground = c;
    Update();
}

void THistogramBox::SetHistogramKind(THistogramKind k) {
    if (k == FKind) return;
    FKind = k;
    Update();
}

void THistogramBox::SetLabels(THistogramLabels l) {
    if (l == FLabels) return;
    FLabels = l;
    Update();
}

void THistogramBox::SetCompBar(bool v) {
    if (v == FCompBar) return;
    FCompBar = v;
    Update();
}

void THistogramBox::SetHistogramStyle(THistogramStyle s) {
    if (s == FStyle) return;
    FStyle = s;
    Update();
}

void THistogramBox::Update() {
    if (FBitmap.size() != size()) FBitmap = NewOffscreen(size());
    FBitmap.fill(QColorOf(FBackground));
    // Only schedules a paint, so it can stand before the early returns, which leave the plain
    // background to be shown.
    update();
    if (!FProc || FBitmap.isNull()) return;
    const TPxBitmap& image = *FProc->GetPxBitmap();
    if (image.GetWidth() <= 0 || image.GetHeight() <= 0) return;
    // Zeroed first: an image the histogram cannot count leaves it as it is.
    TPxHistogram hist{};
    FProc->GetHistogram(hist);
    struct TChannel {
        THistogramKindItem Item;
        int32_t TPxHistogramEntry::*Count;
        QColor Pen;
    };
    const TChannel channels[] = {{hkRed, &TPxHistogramEntry::Red, QColor(255, 0, 0)},
                                 {hkGreen, &TPxHistogramEntry::Green, QColor(0, 128, 0)},
                                 {hkBlue, &TPxHistogramEntry::Blue, QColor(0, 0, 255)},
                                 {hkGray, &TPxHistogramEntry::Gray, QColor(0, 0, 0)}};
    // One maximum over the chosen channels gives them a common scale. It stays 0 when no channel
    // is chosen, and the return below then also avoids dividing by zero.
    int max = 0;
    for (const TChannel& ch : channels)
        if (FKind.Has(ch.Item))
            for (const TPxHistogramEntry& e : hist) max = std::max(max, e.*ch.Count);
    if (max == 0) return;

    TCanvas c(&FBitmap);
    c.SetFont(font());
    const int fontHeight = std::abs(QFontInfo(font()).pixelSize());
    int pw = width(), ph = height(), l = 0;
    // The gradient strip and a gap of 2 come off the plot's height: a 13 pixel font gives 15 rows,
    // so a height of 105 leaves 88.
    const int bh = FCompBar ? static_cast<int>(fontHeight * 1.2) : 0;
    if (FCompBar) ph -= bh + 2;
    const std::string maxText = IntToStr(max);
    if (FLabels.Has(hlVertical)) {
        c.TextOut(0, ph / 2, IntToStr(max / 2));
        c.TextOut(0, 0, maxText);
        const int tw = c.TextWidth(maxText);
        pw -= tw + 2;
        l += tw + 2;
    }
    c.SetPenColor(palette().color(QPalette::WindowText));
    if (FLabels.Has(hlHorizontal)) {
        const int y = ph - fontHeight - 1;
        const char* texts[] = {"0", "64", "128", "192"};
        for (int i = 0; i < 4; ++i) c.TextOut(HistogramLabelX(i, pw, l), y, texts[i]);
        c.TextOut(l + pw - c.TextWidth("255"), y, "255");
        ph -= c.TextHeight(maxText) + 2;
        c.MoveTo(l - 1, 0);
        c.LineTo(l - 1, ph);
        c.LineTo(l + pw, ph);
    }
    PlotLeft = x() + l;
    // Nothing left to plot on.
    if (pw <= 0 || ph <= 0) return;
    if (FCompBar) {
        // Gray lights all three components; red and green without blue give a yellow ramp.
        const bool red = FKind.Has(hkRed) || FKind.Has(hkGray), green = FKind.Has(hkGreen) || FKind.Has(hkGray),
                   blue = FKind.Has(hkBlue) || FKind.Has(hkGray);
        for (int y = std::max(FBitmap.height() - bh, 0); y < FBitmap.height(); ++y) {
            uint8_t* row = FBitmap.scanLine(y);
            for (int e = 0; e < pw && l + e < FBitmap.width(); ++e) {
                const auto g = static_cast<uint8_t>(HistogramGradient(e, pw));
                SetOffscreenPixel(row, l + e, TRGBTriple{uint8_t(blue ? g : 0), uint8_t(green ? g : 0),
                                                         uint8_t(red ? g : 0)});
            }
        }
    }
    // Channels are drawn in table order, so a later one covers an earlier one where they meet.
    for (const TChannel& ch : channels) {
        if (!FKind.Has(ch.Item)) continue;
        c.SetPenColor(ch.Pen);
        // Row of a column's count, measured down from the top: with ph 80, a quarter of max gives
        // 60, max itself 0 and an empty level 80.
        auto top = [&](int col) {
            return ph - RoundEven(hist[size_t(HistogramLevel(col, pw))].*ch.Count / double(max) * ph);
        };
        if (FStyle == hsBars) {
            for (int col = 0; col < pw; ++col) {
                c.MoveTo(l + col, ph - 1);
                c.LineTo(l + col, top(col) - 2);
            }
        } else {
            c.MoveTo(l, ph - 1);
            for (int col = 0; col < pw; ++col) c.LineTo(l + col, top(col) - 1);
        }
    }
}

void THistogramBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, FBitmap);
}

void THistogramBox::resizeEvent(QResizeEvent*) { Update(); }

void THistogramBox::changeEvent(QEvent* e) {
    // The font decides the label widths and the strip's height, so the whole layout is redone.
    if (e->type() == QEvent::FontChange) Update();
    QWidget::changeEvent(e);
}

} // namespace sx
