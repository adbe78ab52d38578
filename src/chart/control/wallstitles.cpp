/*
 * Implements the titles and walls around a plot: property tables, defaults, copying and, for
 * titles, the drawing. DrawTitle measures the text, stores the resulting rectangle in ShapeBounds,
 * draws the frame, then the lines, and finally cuts the used room out of the panel's ChartRect
 * unless the title was placed by hand. Each such title starts from the ChartRect left by the one
 * before, so the order of drawing decides how titles stack. ShapeBounds stays behind as the area
 * that Clicked tests. The wall classes here carry settings and draw nothing.
 */
#include "chart/control/wallstitles.h"

#include "chart/canvas/device.h"

#include <algorithm>
#include <limits>

namespace sx {

namespace {

// Walls have different default colours, so the Color entry has no fixed default and asks the
// object instead. The cast relies on the table being used for TChartWall and its descendants
// alone.
bool WallColorStored(const TObject& o) { return static_cast<const TChartWall&>(o).IsColorStored(); }

using T = TChartTitle;
constexpr TPropInfo TitleProps[] = {
    Prop<&T::AdjustFrame, &T::SetAdjustFrame>("AdjustFrame", TPropKind::Boolean, 1),
    NamedProp<&T::Alignment, &T::SetAlignment>("Alignment", TPropKind::Enumeration, AlignmentNames, taCenter),
    NamedProp<&T::Bevel, &T::SetBevel>("Bevel", TPropKind::Enumeration, BevelCutNames, bvNone),
    RangeProp<&T::BevelWidth, &T::SetBevelWidth>("BevelWidth", 1, INT32_MAX, 2),
    ObjectProp<&T::Brush, &T::SetBrush, &T::BrushIfAny>("Brush"),
    Prop<&T::Color, &T::SetColor>("Color", TPropKind::Color, clWhite),
    Prop<&T::CustomPosition, &T::SetCustomPosition>("CustomPosition", TPropKind::Boolean, 0),
    ObjectProp<&T::Font, &T::SetFont, &T::FontIfAny>("Font"),
    ObjectProp<&T::Pen, &T::SetPen, &T::PenIfAny>("Frame"),
    ObjectProp<&T::Gradient, &T::SetGradient, &T::GradientIfAny>("Gradient"),
    IntegerProp<&T::SetLeft>("Left", &ShapePositionLeft, &ShapePositionStored),
    ObjectProp<&T::Shadow, &T::SetShadow, &T::ShadowIfAny>("Shadow"),
    NamedProp<&T::ShapeStyle, &T::SetShapeStyle>("ShapeStyle", TPropKind::Enumeration, ShapeStyleNames,
                                                 fosRectangle),
    ObjectProp<static_cast<TStrings& (T::*)()>(&T::Text), &T::SetText, &T::TextIfAny>("Text"),
    IntegerProp<&T::SetTop>("Top", &ShapePositionTop, &ShapePositionStored),
    RangeProp<&T::Transparency, &T::SetTransparency>("Transparency", 0, 100, 0),
    Prop<&T::Transparent, &T::SetTransparent>("Transparent", TPropKind::Boolean, 1),
    Prop<&T::Visible, &T::SetVisible>("Visible", TPropKind::Boolean, 1),
};

using W = TChartWall;
constexpr TPropInfo WallProps[] = {
    ObjectProp<&W::Brush, &W::SetBrush, &W::BrushIfAny>("Brush"),
    Prop<&W::Color, &W::SetColor>("Color", TPropKind::Color, {}, &WallColorStored),
    Prop<&W::Dark3D, &W::SetDark3D>("Dark3D", TPropKind::Boolean, 1),
    ObjectProp<&W::Gradient, &W::SetGradient, &W::GradientIfAny>("Gradient"),
    ObjectProp<&W::Pen, &W::SetPen, &W::PenIfAny>("Pen"),
    Prop<&W::Size, &W::SetSize>("Size", TPropKind::Integer, 0),
    RangeProp<&W::Transparency, &W::SetTransparency>("Transparency", 0, 100, 0),
    Prop<&W::Transparent, &W::SetTransparent>("Transparent", TPropKind::Boolean, 0),
    Prop<&W::Visible, &W::SetVisible>("Visible", TPropKind::Boolean, 1),
};
// Repeats the Transparent entry of WallProps with 1 in place of 0, in step with the
// SetTransparent(true) in the back wall's constructor. Change the two together.
constexpr TPropInfo BackWallProps[] = {
    Prop<&W::Transparent, &W::SetTransparent>("Transparent", TPropKind::Boolean, 1),
};
// Likewise 0 for Visible matches the SetVisible(false) in the right wall's constructor.
constexpr TPropInfo RightWallProps[] = {
    Prop<&W::Visible, &W::SetVisible>("Visible", TPropKind::Boolean, 0),
};

} // namespace

SX_DEFINE_CLASS(TStrings, TPersistent)
SX_DEFINE_CLASS(TPlotCustomShapePosition, TPlotCustomShape)
SX_DEFINE_CLASS(TChartTitle, TPlotCustomShapePosition, TitleProps)
SX_DEFINE_CLASS(TChartFootTitle, TChartTitle)
SX_DEFINE_CLASS(TCustomChartWall, TPlotCustomShape)
SX_DEFINE_CLASS(TChartWall, TCustomChartWall, WallProps)
SX_DEFINE_CLASS(TChartBackWall, TChartWall, BackWallProps)
SX_DEFINE_CLASS(TChartRightWall, TChartWall, RightWallProps)
SX_DEFINE_CLASS(TChartWalls, TPersistent)

// ---------------------------------------------------------------- strings

void TStrings::Add(const std::string& line) {
    FLines.push_back(line);
    Changed();
}

void TStrings::Clear() {
    if (FLines.empty()) return;
    FLines.clear();
    Changed();
}

// A list equal to the present one returns before the handler is called, so a repeated write causes
// no repaint, and a real replacement reports once however many lines it has.
void TStrings::SetLines(std::vector<std::string> lines) {
    if (lines == FLines) return;
    FLines = std::move(lines);
    Changed();
}

std::string TStrings::Text() const {
    std::string text;
    for (const std::string& line : FLines) text += line + "\r\n";
    return text;
}

void TStrings::SetText(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // A line break ends a line rather than starting one, so "a\r\n" gives one line and
    // "a\r\n\r\nb" gives "a", an empty line and "b". That makes SetText undo Text, as long as no
    // line holds a break itself.
    while (start < text.size()) {
        const size_t at = text.find_first_of("\r\n", start);
        if (at == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, at - start));
        // CR LF counts as one break. For a CR at the very end, compare sees a single character,
        // finds it unequal and steps by 1, so start never passes the end of the text.
        start = at + (text.compare(at, 2, "\r\n") == 0 ? 2 : 1);
    }
    SetLines(std::move(lines));
}

void TStrings::Assign(const TPersistent& source) {
    if (const auto* s = dynamic_cast<const TStrings*>(&source)) {
        FLines = s->FLines;
        return;
    }
    TPersistent::Assign(source);
}

void TStrings::DefineProperties(std::vector<TDefinedProperty>& properties) {
    TPersistent::DefineProperties(properties);
    // The last field is false for an empty list, so there is nothing to store then. On reading, a
    // value of another type leaves the lines alone.
    properties.push_back({"Strings",
                          [this](const TDefinedValue& v) {
                              if (auto* lines = std::get_if<std::vector<std::string>>(&v)) SetLines(*lines);
                          },
                          [this]() -> TDefinedValue { return FLines; }, !FLines.empty()});
}

// ---------------------------------------------------------------- positioned shapes

static int Saturated(int64_t v) {
    // SetLeft and SetTop add in 64 bits and clamp here, because the same sum in int could overflow
    // for positions near its limits.
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

TPropValue ShapePositionLeft(const TObject& o) { return int64_t(static_cast<const TPlotCustomShapePosition&>(o).Left()); }
TPropValue ShapePositionTop(const TObject& o) { return int64_t(static_cast<const TPlotCustomShapePosition&>(o).Top()); }
bool ShapePositionStored(const TObject& o) { return static_cast<const TPlotCustomShapePosition&>(o).CustomPosition(); }

void TPlotCustomShapePosition::SetLeft(int v) {
    // Set before the comparison, so writing the position the shape already has still takes it out
    // of the chart's layout.
    FCustomPosition = true;
    if (ShapeBounds.Left == v) return;
    // Moving keeps the size (as far as an integer holds it).
    ShapeBounds.Right = Saturated(int64_t(ShapeBounds.Right) + v - ShapeBounds.Left);
    // Replaced last, since the new right edge needs the old left one: Left 10 and Right 110 moved
    // to 30 give 110 + 30 - 10 = 130.
    ShapeBounds.Left = v;
    Repaint();
}

void TPlotCustomShapePosition::SetTop(int v) {
    FCustomPosition = true;
    if (ShapeBounds.Top == v) return;
    ShapeBounds.Bottom = Saturated(int64_t(ShapeBounds.Bottom) + v - ShapeBounds.Top);
    ShapeBounds.Top = v;
    Repaint();
}

void TPlotCustomShapePosition::Assign(const TPersistent& source) {
    if (const auto* s = dynamic_cast<const TPlotCustomShapePosition*>(&source)) {
        FCustomPosition = s->FCustomPosition;
        // Bounds worked out by the source's chart mean nothing in another chart, so they are
        // copied only for a hand-placed source.
        if (FCustomPosition) ShapeBounds = s->ShapeBounds;
    }
    TPlotCustomShape::Assign(source);
}

// ---------------------------------------------------------------- titles

TChartTitle::TChartTitle(TCustomPlotPanel* parent) : TPlotCustomShapePosition(parent) {
    // The text gets the shape's repaint handler, so editing a line through Text() reports the
    // change without help from the title.
    FText = std::make_unique<TStrings>(Repainter());
    SetTransparent(true);
    Font().SetColor(clBlue);
}

TChartTitle::~TChartTitle() = default;

void TChartTitle::SetText(const TStrings* v) {
    // SetLines takes its list by value, so passing the title's own text is harmless: the copy
    // equals the present lines and nothing happens.
    if (v) FText->SetLines(v->Lines());
    else FText->Clear();
}

bool TChartTitle::Clicked(int x, int y) const {
    return Visible() && x >= ShapeBounds.Left && x < ShapeBounds.Right && y >= ShapeBounds.Top &&
           y < ShapeBounds.Bottom;
}

static int FrameWidth(const TPlotCustomShape& shape) {
    // A bevel replaces the pen's width instead of adding to it: pen 3 with bevel 2 gives 2. A pen
    // that is absent, hidden or of colour clPlotColor counts as 0.
    const TChartPen* pen = shape.PenIfAny();
    int f = pen && pen->Visible() && pen->Color() != clPlotColor ? pen->Width() : 0;
    if (shape.Bevel() != bvNone) f = shape.BevelWidth();
    // At most a device's pixels, so that the sums with positions stay in range.
    return ClampPixelInt(f);
}

void TChartTitle::DrawTitle() {
    TCustomPlotPanel* chart = ParentChart();
    if (!chart || !Visible() || FText->Count() == 0) return;
    TPlotCanvas3D& canvas = chart->Canvas();
    const int f = FrameWidth(*this);
    const bool custom = CustomPosition();
    // A custom place of any size draws at the device's edge.
    TRect r = ClampPixelRect(ShapeBounds);
    if (!custom) {
        r = chart->ChartRect;
        // Makes up for the widening by f further down, so the frame's outer edge lands on the old
        // ChartRect.Top. With Top 10, f 2 and two lines of 15, the text block is 12 to 42 and the
        // frame 10 to 44.
        if (FOnTop) r.Top += f;
    }
    canvas.AssignFont(Font());
    canvas.SetTextAlign(gdi::TA_LEFT | gdi::TA_TOP);
    const int h = canvas.FontHeight();
    const int lines = FText->Count();
    // Line count times font height is taken in 64 bits, and the edges are clamped afterwards.
    const int64_t height = int64_t(lines) * h;
    // A title on top, or any hand-placed one, grows down from its top edge; a foot in the chart's
    // layout grows up from the bottom.
    if (FOnTop || custom) r.Bottom = ClampPixelInt(r.Top + height);
    else r.Top = ClampPixelInt(r.Bottom - height);
    if (!custom) r = {r.Left - f, r.Top - f, r.Right + f, r.Bottom + f};

    const int w = canvas.TextWidth("W");
    // Shrinks the frame to the widest line plus one "W" and f. With W 12, f 2 and a widest line of
    // 100 the total is 114, which centred in 0 to 400 gives 143 to 257. Otherwise the frame keeps
    // the full width.
    if (FAdjustFrame) {
        int widest = 0;
        for (const std::string& line : FText->Lines()) widest = std::max(widest, canvas.TextWidth(line));
        const int total = w + f + widest;
        switch (FAlignment) {
        case taLeftJustify: r.Right = r.Left + total; break;
        case taRightJustify: r.Left = r.Right - total; break;
        case taCenter: {
            // Makes the middle depend on Left alone, so a hand-placed title stays put: Left 50 and
            // total 114 give Right 164, middle 107 and Left 50 again. Without this, each drawing
            // would centre on the previous right edge.
            if (custom) r.Right = r.Left + total;
            const int c = (r.Left + r.Right) / 2;
            r.Left = c - total / 2;
            r.Right = c + total / 2;
            break;
        }
        }
    }
    // Draw takes no rectangle, so the bounds have to be stored before it is called.
    ShapeBounds = r;
    Draw();
    // Letters are drawn without filling their background, which would cover the shape just
    // painted.
    canvas.SetBkMode(gdi::TRANSPARENT);

    // With h 15 and f 2, lines of a top title at r.Top 10 start at y 12 and 27, while those of a
    // foot with r.Bottom 100 start at 83 and 68.
    for (int i = 0; i < lines; ++i) {
        const std::string& line = (*FText)[i];
        // A foot counts its lines upwards: its first line is its lowest.
        const int y = ClampPixelInt(FOnTop ? r.Top + int64_t(i) * h + f : r.Bottom - h - (int64_t(i) * h + f));
        int x = 0;
        switch (FAlignment) {
        case taLeftJustify: x = r.Left + w / 2; break;
        case taRightJustify: x = r.Right - canvas.TextWidth(line) - w / 2; break;
        case taCenter: x = (r.Left + r.Right) / 2 - canvas.TextWidth(line) / 2; break;
        }
        if (canvas.SupportsSolid3D()) canvas.TextOutAtDepth(x, y, 0, line);
        else canvas.TextOut(x, y, line);
    }

    if (custom) return;
    int gap = 5 + f;
    // The shadow takes room only under an opaque title: with f 2 and a shadow of 3 the gap is 10,
    // for a transparent one 7.
    if (!Transparent()) gap += Shadow().VertPixels();
    if (FOnTop) chart->ChartRect.Top = r.Bottom + gap;
    else chart->ChartRect.Bottom = ClampPixelInt(r.Bottom - gap - height);
    chart->NormalizePlotRect();
}

void TChartTitle::Assign(const TPersistent& source) {
    // FOnTop is not copied, so a foot assigned from a title above the plot stays below it.
    if (const auto* s = dynamic_cast<const TChartTitle*>(&source)) {
        FAdjustFrame = s->FAdjustFrame;
        FAlignment = s->FAlignment;
        FText->Assign(*s->FText);
    }
    TPlotCustomShapePosition::Assign(source);
}

TChartFootTitle::TChartFootTitle(TCustomPlotPanel* parent) : TChartTitle(parent) {
    // Runs after the TChartTitle constructor, so these values replace its blue font and top
    // position; transparency and centring remain.
    SetOnTop(false);
    Font().SetColor(clRed);
    Font().SetStyle(TFontStyles{fsItalic});
}

// ---------------------------------------------------------------- walls

void TCustomChartWall::Assign(const TPersistent& source) {
    if (const auto* s = dynamic_cast<const TCustomChartWall*>(&source)) {
        FDark3D = s->FDark3D;
        FSize = s->FSize;
    }
    TPlotCustomShape::Assign(source);
}

TChartWall::TChartWall(TCustomPlotPanel* parent) : TCustomChartWall(parent) { SetDefaultColor(clPlotColor); }

void TChartWall::SetDefaultColor(TColor v) {
    // Moving both together leaves IsColorStored false. It also overwrites a colour set earlier, so
    // call it before applying a user's colour.
    FDefaultColor = v;
    SetColor(v);
}

TChartBackWall::TChartBackWall(TCustomPlotPanel* parent) : TChartWall(parent) {
    SetDefaultColor(clSilver);
    SetTransparent(true);
}

TChartRightWall::TChartRightWall(TCustomPlotPanel* parent) : TChartWall(parent) {
    SetDefaultColor(clSilver);
    SetVisible(false);
}

TChartWalls::TChartWalls(TCustomPlotPanel* chart) : FChart(chart) {
    FBack = std::make_unique<TChartBackWall>(chart);
    FLeft = std::make_unique<TChartWall>(chart);
    // The left and bottom walls have no class of their own, so their defaults are given here; the
    // back and right walls set theirs in their constructors.
    FLeft->SetDefaultColor(0x80FFFF);
    FBottom = std::make_unique<TChartWall>(chart);
    FBottom->SetDefaultColor(clWhite);
    FRight = std::make_unique<TChartRightWall>(chart);
}

TChartWalls::~TChartWalls() = default;

void TChartWalls::Assign(const TPersistent& source) {
    if (const auto* s = dynamic_cast<const TChartWalls*>(&source)) {
        // Settings are copied wall by wall into the existing objects, so references from Back() or
        // Left() stay valid. FChart and each wall's FDefaultColor keep their values, and a copied
        // colour is judged against the receiving wall's default.
        FBack->Assign(*s->FBack);
        FBottom->Assign(*s->FBottom);
        FLeft->Assign(*s->FLeft);
        FRight->Assign(*s->FRight);
        return;
    }
    TPersistent::Assign(source);
}

} // namespace sx
