/*
 * Lays out, paints and hit-tests the legend of a chart. DrawLegend leads: it settles the style and
 * first value, counts the items, works out rows and columns, gathers and measures the texts, sets
 * ShapeBounds, then calls Draw, DrawItems and ResizeChartRect in that order. The later steps read
 * the fields that the earlier ones fill, so the order matters. ClickedItem and ToggleCheckBox work
 * from the rows, columns and bounds left by the last drawing. Sums of coordinates are mostly made
 * in 64 bits and clamped on the way back to int.
 */
#include "chart/control/legend.h"

#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "chart/canvas/device.h"
#include "chart/control/chart.h"
#include "core/pxhelpers.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace sx {

namespace {

using Y = TLegendSymbol;
// The last value of the plain and named entries equals the initialiser of the matching field in
// the class, such as 20 for Width and lcsPercent for WidthUnits. Change the two together.
constexpr TPropInfo SymbolProps[] = {
    Prop<&Y::Continuous, &Y::SetContinuous>("Continuous", TPropKind::Boolean, 0),
    Prop<&Y::DefaultPen, &Y::SetDefaultPen>("DefaultPen", TPropKind::Boolean, 1),
    ObjectProp<&Y::Pen, &Y::SetPen, &Y::PenIfAny>("Pen"),
    NamedProp<&Y::Position, &Y::SetPosition>("Position", TPropKind::Enumeration, LegendSymbolPositionNames, spLeft),
    Prop<&Y::Squared, &Y::SetSquared>("Squared", TPropKind::Boolean, 0),
    Prop<&Y::Visible, &Y::SetVisible>("Visible", TPropKind::Boolean, 1),
    Prop<&Y::Width, &Y::SetWidth>("Width", TPropKind::Integer, 20),
    NamedProp<&Y::WidthUnits, &Y::SetWidthUnits>("WidthUnits", TPropKind::Enumeration, LegendSymbolSizeNames,
                                                 lcsPercent),
};

using Legend = TCustomChartLegend;
// Some names do not match their member: Frame is the shape's Pen, and ColorWidth reads and writes
// the Width of Symbol, so both names reach the same number.
constexpr TPropInfo LegendProps[] = {
    NamedProp<&Legend::Alignment, &Legend::SetAlignment>("Alignment", TPropKind::Enumeration, LegendAlignmentNames, laRight),
    NamedProp<&Legend::Bevel, &Legend::SetBevel>("Bevel", TPropKind::Enumeration, BevelCutNames, bvNone),
    RangeProp<&Legend::BevelWidth, &Legend::SetBevelWidth>("BevelWidth", 1, INT32_MAX, 2),
    ObjectProp<&Legend::Brush, &Legend::SetBrush, &Legend::BrushIfAny>("Brush"),
    Prop<&Legend::CheckBoxes, &Legend::SetCheckBoxes>("CheckBoxes", TPropKind::Boolean, 0),
    Prop<&Legend::Color, &Legend::SetColor>("Color", TPropKind::Color, clWhite),
    Prop<&Legend::ColorWidth, &Legend::SetColorWidth>("ColorWidth", TPropKind::Integer, 20),
    Prop<&Legend::CurrentPage, &Legend::SetCurrentPage>("CurrentPage", TPropKind::Boolean, 1),
    Prop<&Legend::CustomPosition, &Legend::SetCustomPosition>("CustomPosition", TPropKind::Boolean, 0),
    ObjectProp<&Legend::DividingLines, &Legend::SetDividingLines, &Legend::DividingLinesIfAny>("DividingLines"),
    Prop<&Legend::FirstValue, &Legend::SetFirstValue>("FirstValue", TPropKind::Integer, 0),
    ObjectProp<&Legend::Font, &Legend::SetFont, &Legend::FontIfAny>("Font"),
    Prop<&Legend::FontSeriesColor, &Legend::SetFontSeriesColor>("FontSeriesColor", TPropKind::Boolean, 0),
    ObjectProp<&Legend::Pen, &Legend::SetPen, &Legend::PenIfAny>("Frame"),
    ObjectProp<&Legend::Gradient, &Legend::SetGradient, &Legend::GradientIfAny>("Gradient"),
    Prop<&Legend::HorizMargin, &Legend::SetHorizMargin>("HorizMargin", TPropKind::Integer, 0),
    Prop<&Legend::Inverted, &Legend::SetInverted>("Inverted", TPropKind::Boolean, 0),
    IntegerProp<&Legend::SetLeft>("Left", &ShapePositionLeft, &ShapePositionStored),
    NamedProp<&Legend::LegendStyle, &Legend::SetLegendStyle>("LegendStyle", TPropKind::Enumeration, LegendStyleNames, lsAuto),
    Prop<&Legend::MaxNumRows, &Legend::SetMaxNumRows>("MaxNumRows", TPropKind::Integer, 10),
    Prop<&Legend::ResizeChart, &Legend::SetResizeChart>("ResizeChart", TPropKind::Boolean, 1),
    ObjectProp<&Legend::Shadow, &Legend::SetShadow, &Legend::ShadowIfAny>("Shadow"),
    NamedProp<&Legend::ShapeStyle, &Legend::SetShapeStyle>("ShapeStyle", TPropKind::Enumeration, ShapeStyleNames,
                                                 fosRectangle),
    ObjectProp<&Legend::Symbol, &Legend::SetSymbol, &Legend::SymbolIfAny>("Symbol"),
    NamedProp<&Legend::TextStyle, &Legend::SetTextStyle>("TextStyle", TPropKind::Enumeration, LegendTextStyleNames,
                                               ltsLeftValue),
    IntegerProp<&Legend::SetTop>("Top", &ShapePositionTop, &ShapePositionStored),
    Prop<&Legend::TopPos, &Legend::SetTopPos>("TopPos", TPropKind::Integer, 10),
    RangeProp<&Legend::Transparency, &Legend::SetTransparency>("Transparency", 0, 100, 0),
    Prop<&Legend::Transparent, &Legend::SetTransparent>("Transparent", TPropKind::Boolean, 0),
    Prop<&Legend::VertMargin, &Legend::SetVertMargin>("VertMargin", TPropKind::Integer, 0),
    Prop<&Legend::VertSpacing, &Legend::SetVertSpacing>("VertSpacing", TPropKind::Integer, 0),
    Prop<&Legend::Visible, &Legend::SetVisible>("Visible", TPropKind::Boolean, 1),
};

} // namespace

SX_DEFINE_CLASS(TLegendSymbol, TPersistent, SymbolProps)
SX_DEFINE_CLASS(TChartLegendGradient, TPlotGradient)
SX_DEFINE_CLASS(TCustomChartLegend, TPlotCustomShapePosition, LegendProps)
SX_DEFINE_CLASS(TChartLegend, TCustomChartLegend)

// ---------------------------------------------------------------- symbol

TLegendSymbol::TLegendSymbol(TCustomChartLegend* legend, TNotifyEvent onChange)
    : TPersistent(std::move(onChange)), FLegend(legend) {
    // A change inside the pen is passed on as a change of the symbol. The callback holds a bare
    // this, which stays valid because the symbol owns the pen.
    FPen = std::make_unique<TChartPen>([this](void*) { Changed(); });
}

TLegendSymbol::~TLegendSymbol() = default;

// The contents are copied into the existing pen, so references handed out by Pen() stay good. Null
// leaves the pen as it is but still notifies.
void TLegendSymbol::SetPen(const TChartPen* v) {
    if (v) FPen->Assign(*v);
    Changed();
}

// The first rule that applies wins: hidden, squared, pixels, then percent. With 20 percent and 150
// pixels available the result is 30; a squared symbol in a row 18 high is 13 wide whatever FWidth
// says. The squared case calls ItemHeight, which also puts the legend font on the canvas.
int TLegendSymbol::CalcWidth(int availableWidth) const {
    if (!FVisible) return 0;
    if (FSquared) return FLegend ? FLegend->ItemHeight() - 5 : 0;
    if (FWidthUnits == lcsPixels) return ClampPixelInt(FWidth);
    return ClampPixel(double(availableWidth) * FWidth / 100.0);
}

// FLegend is not taken over, so a squared symbol goes on measuring the rows of its own legend. A
// source of another type is left to the base class.
void TLegendSymbol::Assign(const TPersistent& source) {
    if (const auto* s = dynamic_cast<const TLegendSymbol*>(&source)) {
        FContinuous = s->FContinuous;
        FPen->Assign(*s->FPen);
        FPosition = s->FPosition;
        FSquared = s->FSquared;
        FWidth = s->FWidth;
        FWidthUnits = s->FWidthUnits;
        FVisible = s->FVisible;
        return;
    }
    TPersistent::Assign(source);
}

TChartLegendGradient::TChartLegendGradient(TNotifyEvent onChange) : TPlotGradient(std::move(onChange)) {
    SetDirection(gdRightLeft);
    SetEndColor(clWhite);
    SetStartColor(clSilver);
}

// ---------------------------------------------------------------- legend

TCustomChartLegend::TCustomChartLegend(TCustomChart* chart) : TPlotCustomShapePosition(chart), FChart(chart) {
    // The symbol gets this legend so that it can ask for the row height.
    FSymbol = std::make_unique<TLegendSymbol>(this, Repainter());
    FDividingLines = std::make_unique<TChartHiddenPen>(Repainter());
}

TCustomChartLegend::~TCustomChartLegend() = default;

void TCustomChartLegend::SetCheckBoxes(bool v) { Store(FCheckBoxes, v); }

// Null keeps the current lines, yet the legend is repainted.
void TCustomChartLegend::SetDividingLines(const TChartHiddenPen* v) {
    if (v) FDividingLines->Assign(*v);
    Repaint();
}

void TCustomChartLegend::SetFirstValue(int v) {
    if (v < 0) throw LegendException(ChartMessages[msgLegendFirstValue]);
    Store(FFirstValue, v);
}

// The resolved style is refreshed at once, so LegendStyleInEffect answers correctly before the
// next drawing. An unchanged value returns early.
void TCustomChartLegend::SetLegendStyle(TLegendStyle v) {
    if (!Store(FLegendStyle, v)) return;
    FStyleInEffect = CalcLegendStyle();
}

void TCustomChartLegend::SetSymbol(const TLegendSymbol* v) {
    if (v) FSymbol->Assign(*v);
    Repaint();
}

// The legend does not own the series; LegendSeries checks on every call that it is still on the
// chart.
void TCustomChartLegend::SetLegendSeries(TChartSeries* series) { Store(FSeries, series); }

TChartSeries* TCustomChartLegend::LegendSeries() const {
    if (!FChart) return nullptr;
    // A series of its own counts only while it is still on the chart.
    if (FSeries && FChart->SeriesIndexOf(FSeries) != -1) return FSeries;
    return FChart->FirstActiveSeries();
}

// Never returns lsAuto. With automatic style, two active series give lsSeries and a single one
// gives lsValues. Check boxes force lsSeries, since otherwise unchecking series down to one would
// turn the legend into a list of points and take the boxes away.
TLegendStyle TCustomChartLegend::CalcLegendStyle() const {
    if (FLegendStyle != lsAuto) return FLegendStyle;
    if (FCheckBoxes || (FChart && FChart->CountActiveSeries() > 1)) return lsSeries;
    return lsValues;
}

int TCustomChartLegend::ItemHeight() {
    if (!FChart || !FChart->Canvas().Device()) return 0;
    TPlotCanvas3D& canvas = FChart->Canvas();
    canvas.AssignFont(Font());
    int h = canvas.FontHeight();
    if (ShowsCheckBoxes()) h = std::max(h, 17);
    int64_t height = int64_t(h) + FVertSpacing;
    if (IsVerticalLayout() && FDividingLines->Visible()) height += FDividingLines->Width();
    return ClampPixelInt(height);
}

// Counts what is left from FFirstValue on: 25 points with a first value of 20 give 5, and a first
// value past the end gives 0. With check boxes inactive series count too, so that they keep a row
// in which they can be switched on again.
int TCustomChartLegend::ItemCount() const {
    if (!FChart) return 0;
    int n = 0;
    if (CalcLegendStyle() == lsValues) {
        const TChartSeries* s = LegendSeries();
        n = s && s->ShowInLegend() ? s->ValuesCount() : 0;
    } else {
        for (const TChartSeries* s : FChart->SeriesList())
            if (s->ShowInLegend() && (s->Active() || FCheckBoxes)) ++n;
    }
    return std::max(0, n - FFirstValue);
}

TChartSeries* TCustomChartLegend::NthLegendSeries(int n, bool onlyActive) const {
    return FChart ? FChart->LegendSeries(n, onlyActive) : nullptr;
}

// The series lookups count inactive series exactly when ItemCount does, which keeps an index on
// the same series in both. An event handler sees the text last, together with the resolved style
// rather than lsAuto.
std::string TCustomChartLegend::GetItemText(int index) const {
    if (!FChart) return {};
    const TLegendStyle style = CalcLegendStyle();
    std::string text;
    switch (style) {
    case lsValues: text = FChart->GetLegendItemText(LegendSeries(), index); break;
    case lsLastValues:
        if (TChartSeries* s = NthLegendSeries(index, !FCheckBoxes))
            text = FChart->GetLegendItemText(s, s->ValuesCount() - 1);
        break;
    default: text = FChart->LegendSeriesTitle(index, !FCheckBoxes); break;
    }
    if (FChart->OnGetLegendText) FChart->OnGetLegendText(FChart, style, index, text);
    return text;
}

// Needs FFirstValue and FLastValue to be set. When inverted, values 2 to 5 are stored as 5, 4, 3,
// 2. A text without a separator goes wholly into the first column; one with two separators loses
// its third part.
void TCustomChartLegend::GatherTexts() {
    FItems.clear();
    // Remembered apart from FLastValue, because a top or bottom legend lowers FLastValue after
    // gathering, once it knows how many items fit.
    FGatheredLast = FLastValue;
    for (int k = 0; k <= FLastValue - FFirstValue; ++k) {
        const int index = FInverted ? FLastValue - k : FFirstValue + k;
        std::string rest = GetItemText(index);
        TLegendItemText item;
        int column = 0;
        for (size_t at; column < 2 && (at = rest.find(LegendColumnSeparator)) != std::string::npos; ++column) {
            item[size_t(column)] = rest.substr(0, at);
            rest.erase(0, at + 1);
        }
        // Text beyond the second column is dropped.
        if (!rest.empty() && column < 2) item[size_t(column)] = rest;
        FItems.push_back(std::move(item));
    }
}

// Measures with whatever font the canvas holds, so the legend font must be assigned first. Empty
// columns get width 0.
void TCustomChartLegend::MeasureColumns() {
    TPlotCanvas3D& canvas = FChart->Canvas();
    FColumnWidths = {0, 0};
    for (const TLegendItemText& item : FItems)
        for (size_t c = 0; c < 2; ++c) FColumnWidths[c] = std::max(FColumnWidths[c], canvas.TextWidth(item[c]));
}

void TCustomChartLegend::DrawLegend() {
    if (!FChart) return;
    TPlotCanvas3D& canvas = FChart->Canvas();
    FStyleInEffect = CalcLegendStyle();
    const int perPage = FChart->MaxPointsPerPage();
    const bool paging = FStyleInEffect == lsValues && FCurrentPage && perPage > 0;
    // While paging, the page decides the first value and overwrites the one set by hand: page 3
    // with 10 points per page starts at 20.
    if (paging) FFirstValue = (FChart->Page() - 1) * perPage;
    int total = ItemCount();
    if (paging) total = std::min(total, perPage);
    FTotalItems = total;

    FChart->LegendColor = Color();
    canvas.AssignFont(Font());
    const int space = canvas.TextWidth(" ");
    const int h = ItemHeight();
    const bool penVisible = Pen().Visible();
    // Sizes as the device holds them: the sums below stay in 64 bits.
    const int penWidth = penVisible ? ClampPixelInt(Pen().Width()) : 0;
    // The thickness of the edge around the box: a bevel takes the place of the pen, and a hidden
    // pen without a bevel counts as 0.
    int f = penWidth;
    if (Bevel() != bvNone) f = ClampPixelInt(BevelWidth());
    const int64_t shadowX = Shadow().HorizPixels(), chartShadowY = FChart->Shadow().VertPixels();
    const bool custom = CustomPosition();
    const bool checks = ShowsCheckBoxes();
    const TRect& chartRect = FChart->ChartRect;
    const TRect& bounds = FChart->ChartBounds();
    TRect& r = ShapeBounds;

    int textWidth = 0, symbolWidth = 0;
    if (IsVerticalLayout()) {
        if (!custom)
            r.Top = ClampPixelInt(bounds.Top + int64_t(ClampPixel(double(FTopPos) * (double(bounds.Bottom) - bounds.Top) / 100.0)));
        FColumns = 1;
        // Rows that fit below the top edge. With a chart height of 400, a pen of 1, a top of 40, a
        // plot top of 10 and rows of 20, (400 - 2 - 40 + 10) / 20 gives 18, cut down to the item
        // total. The test of h also keeps the division from a zero height.
        FRows = r.Top >= chartRect.Bottom || h <= 0
                    ? 0
                    : int(std::clamp<int64_t>(
                          (int64_t(FChart->ChartHeight) - 2 * int64_t(penWidth) - r.Top + chartRect.Top) / h, 0, total));
        // With no rows this is one less than FFirstValue, the mark of an empty legend: GatherTexts
        // then collects nothing and the drawing ends below.
        FLastValue = std::min(total, FRows) + FFirstValue - 1;
        GatherTexts();
    } else {
        // Provisional: all items are gathered first, because the number of columns depends on the
        // widest text. The value is set again once columns and rows are known.
        FLastValue = FFirstValue + total - 1;
        GatherTexts();
        MeasureColumns();
        textWidth = space * 2 - 1 + FColumnWidths[0] + FColumnWidths[1];
        symbolWidth = FSymbol->CalcWidth(textWidth);
        if (!custom) {
            if (FAlignment == laBottom) r.Bottom = ClampPixelInt(int64_t(chartRect.Bottom) - chartShadowY - f - 1);
            else r.Top = ClampPixelInt(int64_t(chartRect.Top) + f + 1);
        }
        // The room one item needs. A text width of 60 and a symbol of 12 make 80, so a chart 400
        // wide with a pen of 1 holds (400 - 2 - 8) / 80 = 4 columns.
        const int64_t itemWidth = int64_t(symbolWidth) + textWidth + 8 + (checks ? 27 : 0);
        FColumns = 8 >= chartRect.Right || itemWidth <= 0
                       ? 0
                       : int(std::clamp<int64_t>((int64_t(FChart->ChartWidth) - 2 * int64_t(penWidth) - 8) / itemWidth,
                                                 0, total));
        // Rows are rounded up: 10 items in 4 columns need 3 rows. If FMaxNumRows is 2, only 8
        // items are shown and FLastValue ends at FFirstValue + 7.
        if (FColumns < 1) FRows = 0;
        else FRows = std::min(total / FColumns + (total % FColumns ? 1 : 0), FMaxNumRows);
        FLastValue = int(std::min<int64_t>(total, int64_t(FColumns) * FRows)) + FFirstValue - 1;
    }
    // Nothing to list or no room for it. Leaving before Draw and ResizeChartRect means the plot
    // gives up no space.
    if (FLastValue < FFirstValue) return;

    // A bottom legend grows upwards from its fixed lower edge; the others, and one placed by hand,
    // grow down from the top. Three rows of 20 make a box 62 high.
    const int64_t height = int64_t(h) * FRows + 2;
    if (FAlignment == laBottom && !custom) r.Top = ClampPixelInt(r.Bottom - height);
    else r.Bottom = ClampPixelInt(r.Top + height);

    int checkX = 0, itemX = 0;
    if (IsVerticalLayout()) {
        // A side legend measures here, when the gathered texts are just those of the rows that
        // fit, so a long text further down does not widen the box.
        MeasureColumns();
        textWidth = space * 2 - 1 + FColumnWidths[0] + FColumnWidths[1];
        int64_t w = int64_t(textWidth) + 10;
        // Here the percentage is taken of the text width plus 10: for a text width of 60 the
        // symbol gets 20 percent of 70, which is 14, and w becomes 84.
        symbolWidth = FSymbol->CalcWidth(int(w));
        w += symbolWidth;
        if (!custom) {
            if (FAlignment == laLeft) {
                r.Left = ClampPixelInt(int64_t(chartRect.Left) + (penVisible ? f + 1 : 0));
            } else {
                r.Right = ClampPixelInt(int64_t(chartRect.Right) - shadowX - (penVisible ? f + 1 : 0));
                r.Left = ClampPixelInt(r.Right - w - (checks ? 15 : 0));
            }
        }
        checkX = ClampPixelInt(int64_t(r.Left) + 4);
        itemX = ClampPixelInt(int64_t(r.Left) + (checks ? 15 : 0));
        // Worked out from the left edge in each case. For a right legend this returns to the edge
        // set above: a right edge of 385 and w of 84 give a left of 301, or 286 with check boxes,
        // and both lead back to 385.
        r.Right = ClampPixelInt(itemX + w);
    } else {
        int64_t w = (int64_t(textWidth) + symbolWidth) * FColumns + 12 + (int64_t(FColumns) - 1) * 6 +
                    (checks ? int64_t(FColumns) * 13 + 8 : 0);
        w = std::min<int64_t>(w, FChart->ChartWidth);
        // Halving keeps the box symmetric and its width even, so 319 becomes 318. It starts
        // centred on ChartXCenter and moves right by FTopPos percent of the free width: 82 free
        // pixels at 10 percent shift it by about 8.
        const int64_t half = w / 2;
        if (!custom)
            r.Left = ClampPixelInt(FChart->ChartXCenter - half +
                                   ClampPixel(double(FTopPos) * ((double(bounds.Right) - bounds.Left) - 2 * half) / 100.0));
        r.Right = ClampPixelInt(r.Left + 2 * half);
        checkX = ClampPixelInt(int64_t(r.Left) + 4);
        itemX = ClampPixelInt(int64_t(r.Left) + (checks ? 15 : 0));
    }
    FSymbolWidth = symbolWidth;
    // With the item at 301, a text width of 60 and a symbol of 14, a left symbol starts at 307 and
    // its text at 325; a right symbol starts at 367 and its text at 307.
    const int symbolX = ClampPixelInt(int64_t(itemX) + 6 + (FSymbol->Position() == spLeft ? 0 : textWidth));
    const int textX = ClampPixelInt(FSymbol->Position() == spLeft ? int64_t(symbolX) + symbolWidth + 4 : int64_t(itemX) + 6);

    // Called when the layout is done but nothing is painted, so a rectangle changed here is the
    // one that gets drawn and that the plot makes way for.
    if (FChart->OnGetLegendRect) FChart->OnGetLegendRect(FChart, r);
    Draw();
    // Texts go over the box, not in boxes of their own (as a title's).
    canvas.SetBkMode(gdi::TRANSPARENT);
    DrawItems(textX, symbolX, checkX, space, h, textWidth);
    ResizeChartRect();
}

namespace {

// Right-aligned columns of a values legend: those that hold numbers.
bool RightAligned(TLegendTextStyle style, int column) {
    if (column == 0)
        return style == ltsLeftValue || style == ltsLeftPercent || style == ltsXValue || style == ltsValue ||
               style == ltsPercent || style == ltsXAndValue || style == ltsXAndPercent;
    return style == ltsRightValue || style == ltsRightPercent || style == ltsXAndValue || style == ltsXAndPercent;
}

// The style's check box glyph as a picture the canvas can place.
void CheckBoxPicture(TPicture& picture, bool checked, TColor background) {
    QImage image(13, 13, QImage::Format_RGB32);
    // The colour keeps red in its lowest byte and blue in the third, so the parts are taken out
    // one by one. The fill is needed because RGB32 has no transparency and the glyph's square
    // would otherwise show on the legend.
    const TColor rgb = ColorToRGB(background);
    image.fill(QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)));
    {
        // The inner block ends the painter before the image is handed on; an image should not be
        // used elsewhere while a painter is still active on it.
        QPainter painter(&image);
        DrawCheckBoxGlyph(0, 0, painter, checked);
    }
    picture.SetImage(image);
}

} // namespace

// Paints the items position by position, using the counts, column widths and texts of the layout
// just made. The x arguments belong to the first column; further columns add an offset.
void TCustomChartLegend::DrawItems(int textX, int symbolX, int checkX, int space, int h, int textWidth) {
    TPlotCanvas3D& canvas = FChart->Canvas();
    const TRect r = ShapeBounds;
    const bool checks = ShowsCheckBoxes();
    const bool seriesRows = FStyleInEffect == lsSeries || FStyleInEffect == lsLastValues;
    // A null pen tells the series to draw the symbol with its own pen.
    const TLegendSymbolLook look{FSymbol->DefaultPen() ? nullptr : &FSymbol->Pen(), Color()};
    FChart->LegendPen = look.Pen;
    const int count = FLastValue - FFirstValue + 1;
    const int lastPosition = std::min(count, FTotalItems) - 1;
    TPlotFont itemFont;
    itemFont.Assign(Font());
    for (int p = 0; p < count; ++p) {
        if (p >= FTotalItems) continue;
        const int index = FInverted ? FLastValue - p : FFirstValue + p;
        TDeviceBrush brush = canvas.Brush();
        brush.Color = Color();
        brush.Style = gdi::BS_NULL;
        canvas.SetDeviceBrush(brush);
        const bool vertical = IsVerticalLayout();
        // Items fill a row before starting the next: position 5 with 4 columns is row 1, column 1.
        // With a text width of 60 and a symbol of 12 that column is shifted by 78, or by 93 with
        // check boxes.
        const int row = vertical ? p : p / FColumns;
        const int offset =
            vertical ? 0 : ClampPixelInt((p % FColumns) * (int64_t(textWidth) + FSymbolWidth + 6 + (checks ? 15 : 0)));
        int x = ClampPixelInt(int64_t(textX) + offset), symbolLeft = ClampPixelInt(int64_t(symbolX) + offset);
        int y = ClampPixelInt(int64_t(r.Top) + 1 + int64_t(h) * row + FVertSpacing / 2);
        if (FChart->OnGetLegendPos) FChart->OnGetLegendPos(FChart, index, x, y, symbolLeft);

        TColor fontColour = Font().Color();
        // In a list of series the colour is that of the row's series; in a list of values index is
        // a point, and the series gives the colour of that point.
        if (FFontSeriesColor) {
            if (seriesRows) {
                if (TChartSeries* s = NthLegendSeries(index, !FCheckBoxes)) fontColour = s->SeriesColor();
            } else if (TChartSeries* s = LegendSeries()) {
                fontColour = s->LegendItemColor(index);
            }
        }
        itemFont.SetColor(fontColour);
        canvas.AssignFont(itemFont);

        // The texts were gathered in drawing order from FGatheredLast.
        const int at = FInverted ? FGatheredLast - index : index - FFirstValue;
        const TLegendItemText empty;
        const TLegendItemText& item = at >= 0 && at < int(FItems.size()) ? FItems[size_t(at)] : empty;
        for (int column = 0; column < 2; ++column) {
            const std::string& text = item[size_t(column)];
            const bool right = FStyleInEffect != lsSeries && RightAligned(FTextStyle, column);
            if (right) {
                // Right-aligned text hangs from the column's right edge, so x moves before the
                // output and only the space is added after it. From x 100 with a width of 30 and a
                // space of 4, the text is placed at 130 or, left-aligned, at 100; the next column
                // starts at 134 either way.
                x = ClampPixelInt(int64_t(x) + FColumnWidths[size_t(column)]);
                canvas.SetTextAlign(gdi::TA_RIGHT | gdi::TA_TOP);
            } else {
                canvas.SetTextAlign(gdi::TA_LEFT | gdi::TA_TOP);
            }
            // An empty text is skipped, but x still advances below, which keeps the second column
            // in line across rows.
            if (!text.empty()) canvas.TextOut(x, checks ? y + 1 : y, text);
            x = ClampPixelInt(int64_t(x) + (right ? 0 : FColumnWidths[size_t(column)]) + space);
        }
        canvas.SetTextAlign(gdi::TA_LEFT | gdi::TA_TOP);

        TRect symbol{symbolLeft, y, ClampPixelInt(int64_t(symbolLeft) + FSymbolWidth), ClampPixelInt(int64_t(y) + h + 1)};
        if (!(FSymbol->Continuous() && p > 0)) symbol.Top = ClampPixelInt(int64_t(symbol.Top) + 2);
        if (!(FSymbol->Continuous() && p == lastPosition))
            symbol.Bottom = ClampPixelInt(int64_t(symbol.Bottom) - FVertSpacing - 3);
        if (seriesRows) {
            TChartSeries* s = nullptr;
            if (checks) {
                // Inactive series are counted here as in ItemCount, so an unchecked series keeps
                // its row, its symbol and an empty box.
                s = NthLegendSeries(index, false);
                TPicture glyph;
                CheckBoxPicture(glyph, s && s->Active(), Color());
                canvas.DrawGraphic(ClampPixelInt(int64_t(checkX) + offset),
                                   ClampPixelInt((int64_t(h) - FVertSpacing - 11) / 2 + y - 1), &glyph);
            } else {
                s = NthLegendSeries(index, true);
            }
            if (s && FSymbolWidth > 0) s->DrawLegendSymbol(-1, symbol, look);
        } else if (FSymbolWidth > 0) {
            if (TChartSeries* s = LegendSeries()) {
                s->DrawLegendSymbol(index, symbol, look);
            } else {
                canvas.SelectPen(FSymbol->Pen());
                TDeviceBrush white;
                white.Color = clWhite;
                canvas.SetDeviceBrush(white);
                canvas.Rectangle(symbol);
            }
        }

        // Lines separate items, so the first has none. In a side legend the line goes half the
        // spacing above the text, on the upper edge of the row.
        if (p > 0 && FDividingLines->Visible()) {
            canvas.SetBkMode(gdi::TRANSPARENT);
            canvas.SelectPen(*FDividingLines);
            if (vertical) canvas.HorizontalLine(r.Left, r.Right, ClampPixelInt(int64_t(y) - FVertSpacing / 2));
            else canvas.VerticalLine(ClampPixelInt(int64_t(r.Left) + offset + 2), r.Top, r.Bottom);
        }
    }
    // Undoes the colour that the last item put on the canvas font.
    canvas.AssignFont(Font());
}

// Moves the plot's edge to the legend and then adds a gap. The gap is taken even if FResizeChart
// is off or the legend is placed by hand. A right legend starting at 301 on a chart 400 wide, with
// no margin set, leaves the plot's right edge at 301 - 12 = 289.
void TCustomChartLegend::ResizeChartRect() {
    TRect& chartRect = FChart->ChartRect;
    const TRect& r = ShapeBounds;
    if (FResizeChart && !CustomPosition()) {
        switch (FAlignment) {
        case laLeft: chartRect.Left = r.Right; break;
        case laRight: chartRect.Right = r.Left; break;
        case laTop: chartRect.Top = ClampPixelInt(int64_t(r.Bottom) + FChart->Shadow().VertSize()); break;
        case laBottom: chartRect.Bottom = r.Top; break;
        }
    }
    if (IsVerticalLayout()) {
        const int64_t m = FHorizMargin != 0 ? FHorizMargin : 3 * int64_t(FChart->ChartWidth) / 100;
        if (FAlignment == laLeft) chartRect.Left = ClampPixelInt(chartRect.Left + m);
        else chartRect.Right = ClampPixelInt(chartRect.Right - m);
    } else {
        const int64_t m = FVertMargin != 0 ? FVertMargin : 4 * int64_t(FChart->ChartHeight) / 100;
        if (FAlignment == laTop) chartRect.Top = ClampPixelInt(chartRect.Top + m);
        else chartRect.Bottom = ClampPixelInt(chartRect.Bottom - m);
    }
    FChart->NormalizePlotRect();
}

int TCustomChartLegend::ClickedItem(int x, int y) {
    const TRect& r = ShapeBounds;
    if (x < r.Left || x >= r.Right || y < r.Top || y >= r.Bottom) return -1;
    const int h = ItemHeight();
    auto rowAt = [&](int py) {
        for (int row = 0; row < FRows; ++row) {
            // Neighbouring rows share an edge: with a top of 40 and rows of 20, row 0 covers 41 to
            // 61 and row 1 covers 61 to 81. The loop returns at the first match, so 61 belongs to
            // row 0.
            const int64_t e = int64_t(r.Top) + int64_t(row) * h + 1;
            if (py >= e && py <= e + h) return FInverted ? FRows - row - 1 : row;
        }
        return -1;
    };
    if (IsVerticalLayout()) return rowAt(y);
    // Must come before the division below; a legend without room has no columns.
    if (FColumns < 1) return -1;
    const int c = (r.Right - r.Left) / FColumns;
    int result = -1;
    for (int d = 0; d < FColumns; ++d) {
        const int e = r.Left + c * d + 1;
        if (x < e || x > e + c) continue;
        const int row = rowAt(y);
        if (row < 0) continue;
        // A point on the border of two columns goes to the later one.
        result = FInverted ? (row + 1) * FColumns - d - 1 : d + row * FColumns;
        // The last row may be partly filled: with 10 items in 4 columns and 3 rows, the last cell
        // would be 11 and counts as no item.
        if (result > FTotalItems - 1) result = -1;
    }
    return result;
}

bool TCustomChartLegend::ToggleCheckBox(int x, int y) {
    if (!ShowsCheckBoxes()) return false;
    const int index = ClickedItem(x, y);
    if (index == -1) return false;
    // Looks among inactive series as well, otherwise a series switched off here could not be
    // switched on again.
    TChartSeries* s = NthLegendSeries(index, false);
    if (!s) return false;
    s->SetActive(!s->Active());
    return true;
}

// Gives the shape a gradient that starts with the legend's own colours and direction, tied to this
// legend's repainting.
std::unique_ptr<TPlotGradient> TCustomChartLegend::NewGradient() const {
    return std::make_unique<TChartLegendGradient>(Repainter());
}

// The series chosen with SetLegendSeries, the chart and the results of the last drawing are not
// copied, as they belong to each legend. The base class is called for a source of any type, so a
// plain shape can still pass on what the base takes from it.
void TCustomChartLegend::Assign(const TPersistent& source) {
    if (const auto* s = dynamic_cast<const TCustomChartLegend*>(&source)) {
        FAlignment = s->FAlignment;
        FCheckBoxes = s->FCheckBoxes;
        FCurrentPage = s->FCurrentPage;
        FDividingLines->Assign(*s->FDividingLines);
        FFirstValue = s->FFirstValue;
        FFontSeriesColor = s->FFontSeriesColor;
        FHorizMargin = s->FHorizMargin;
        FInverted = s->FInverted;
        FLegendStyle = s->FLegendStyle;
        FMaxNumRows = s->FMaxNumRows;
        FResizeChart = s->FResizeChart;
        FSymbol->Assign(*s->FSymbol);
        FTextStyle = s->FTextStyle;
        FTopPos = s->FTopPos;
        FVertMargin = s->FVertMargin;
        FVertSpacing = s->FVertSpacing;
    }
    TPlotCustomShapePosition::Assign(source);
}

} // namespace sx
