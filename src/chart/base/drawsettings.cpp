/*
 * Publishes the drawing settings to the property system and implements the parts of them that need
 * more than a plain store. The constant tables pair property names with getters, setters, defaults
 * and rules for what a stream keeps, and the class definitions tie each table to its class.
 * Setters report a change to the owner's handler, while the Assign methods copy fields directly
 * and pass a source of a foreign type up to TPersistent. The default font name and size are shared
 * state: chart fonts read them when they are made, so InitDefaultChartFont has to run before the
 * first one.
 */
#include "chart/base/drawsettings.h"

#include "chart/base/chartmath.h"
#include "chart/base/chartmessages.h"
#include "chart/base/prophelpers.h"
#include "platform/numtext.h"
#include "platform/system.h"

#include <QFont>
#include <QGuiApplication>
#include <cmath>
#include <numbers>

namespace sx {

// ---- The default chart font

namespace {
// These values hold until InitDefaultChartFont replaces them; a chart font made earlier keeps
// Arial 8.
std::string GDefaultFontName = "Arial";
int GDefaultFontSize = 8;
} // namespace

const std::string& DefaultChartFontName() { return GDefaultFontName; }
int DefaultChartFontSize() { return GDefaultFontSize; }

void InitDefaultChartFont() {
    // Size and name are worked out in locals, and the shared defaults are written only at the end,
    // once both are final.
    int size = StrToInt(ChartMessages[msgDefaultFontSize]);
    std::string name = ChartMessages[msgDefaultFontName];
    // Japanese systems draw the chart in the application's own font.
    if (UserLanguageCode() == "ja") {
        const QFont app = QGuiApplication::font();
        // Only the stock size 8 gives way, so a message table with another size wins. Qt reports a
        // point size of -1 for a font set in pixels, hence the conversion: 16 pixels at 96 per
        // inch give 16 * 72 / 96 = 12 points.
        if (size == 8)
            size = app.pointSize() > 0 ? app.pointSize() : MulDiv(app.pixelSize(), 72, ScreenPixelsPerInch);
        if (name == "Arial") name = app.family().toStdString();
    }
    GDefaultFontSize = size;
    GDefaultFontName = name;
    // The chart's font names stay those of the table; the screen draws
    // "Arial" with a font that is there.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"));
}

// ---- Property tables

namespace {
// Names follow the order of TPenStyle, as the lists below follow their enums; a new enum value
// needs its name at the same position.
constexpr const char* PenStyleNames[] = {"psSolid",      "psDash",  "psDot",        "psDashDot",
                                         "psDashDotDot", "psClear", "psInsideFrame"};
constexpr const char* PenModeNames[] = {"pmBlack", "pmWhite",       "pmNop",        "pmNot",
                                        "pmCopy",  "pmNotCopy",     "pmMergePenNot", "pmMaskPenNot",
                                        "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge",
                                        "pmMask",  "pmNotMask",     "pmXor",        "pmNotXor"};
constexpr const char* EndStyleNames[] = {"esRound", "esSquare", "esFlat"};
// Style is a set, so these name its single members, not whole values.
constexpr const char* FontStyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};


constexpr TPropInfo PenProps[] = {
    Prop<&TPen::Color, &TPen::SetColor>("Color", TPropKind::Color, clBlack),
    Prop<&TPen::Width, &TPen::SetWidth>("Width", TPropKind::Integer, 1),
    NamedProp<&TPen::Style, &TPen::SetStyle>("Style", TPropKind::Enumeration, PenStyleNames, psSolid),
    NamedProp<&TPen::Mode, &TPen::SetMode>("Mode", TPropKind::Enumeration, PenModeNames, pmCopy),
};

// Compares with the pen's own default instead of a constant, because an owner may give one pen
// another default through SetDefaultVisible.
constexpr TStoredRule VisibleStored = [](const TObject& o) {
    return As<TChartPen>(o).Visible() != As<TChartPen>(o).DefaultVisible();
};
constexpr TPropInfo ChartPenProps[] = {
    NamedProp<&TChartPen::EndStyle, &TChartPen::SetEndStyle>(
        "EndStyle", TPropKind::Enumeration, EndStyleNames, esRound,
        [](const TObject& o) { return As<TChartPen>(o).EndStyle() != As<TChartPen>(o).DefaultEndStyle(); }),
    Prop<&TChartPen::SmallDots, &TChartPen::SetSmallDots>("SmallDots", TPropKind::Boolean, 0),
    Prop<&TChartPen::Visible, &TChartPen::SetVisible>("Visible", TPropKind::Boolean, 1, VisibleStored),
};
// The presets list again just the properties whose default differs from the base pen's. Each
// default here must equal what the preset's constructor sets, or a value skipped as default would
// come back different.
constexpr TPropInfo HiddenPenProps[] = {
    Prop<&TChartPen::Visible, &TChartPen::SetVisible>("Visible", TPropKind::Boolean, 0, VisibleStored),
};
constexpr TPropInfo DottedGrayPenProps[] = {
    Prop<&TPen::Color, &TPen::SetColor>("Color", TPropKind::Color, clGray),
    NamedProp<&TPen::Style, &TPen::SetStyle>("Style", TPropKind::Enumeration, PenStyleNames, psDot),
};
constexpr TPropInfo DarkGrayPenProps[] = {
    Prop<&TPen::Color, &TPen::SetColor>("Color", TPropKind::Color, clGray),
};
constexpr TPropInfo WhitePenProps[] = {
    Prop<&TPen::Color, &TPen::SetColor>("Color", TPropKind::Color, clWhite),
};
constexpr TPropInfo AxisPenProps[] = {
    Prop<&TPen::Width, &TPen::SetWidth>("Width", TPropKind::Integer, 2),
};

constexpr TPropInfo BrushProps[] = {
    Prop<&TBrush::Color, &TBrush::SetColor>("Color", TPropKind::Color, clWhite),
    NamedProp<&TBrush::Style, &TBrush::SetStyle>("Style", TPropKind::Enumeration, BrushStyleNames, bsSolid),
};
// Image has two readers: Image() makes the picture when there is none, while ImageIfAny() returns
// null and makes nothing.
constexpr TPropInfo ChartBrushProps[] = {
    Prop<&TBrush::Color, &TBrush::SetColor>("Color", TPropKind::Color, clDefault),
    ObjectProp<&TChartBrush::Image, &TChartBrush::SetImage, &TChartBrush::ImageIfAny>("Image"),
};

constexpr TPropInfo FontProps[] = {
    Prop<&TFont::Color, &TFont::SetColor>("Color", TPropKind::Color, clBlack),
    RangeProp<&TFont::Charset, &TFont::SetCharset>("Charset", 0, 255, DEFAULT_CHARSET),
    Prop<&TFont::Name, &TFont::SetName>("Name", TPropKind::String),
    // The size carries the height.
    Prop<&TFont::Height, &TFont::SetHeight>("Height", TPropKind::Integer, {}, [](const TObject&) { return false; }),
    Prop<&TFont::Size, &TFont::SetSize>("Size", TPropKind::Integer),
    NamedProp<&TFont::Style, &TFont::SetStyle>("Style", TPropKind::Set, FontStyleNames, 0),
};
// Name and Size have no constant default, since the default font is decided at run time; the rules
// ask for it at each call. A font left at the default is not stored, and so takes the default in
// force where it is loaded.
constexpr TPropInfo PlotFontProps[] = {
    Prop<&TFont::Name, &TFont::SetName>(
        "Name", TPropKind::String, {}, [](const TObject& o) { return As<TFont>(o).Name() != DefaultChartFontName(); }),
    Prop<&TFont::Size, &TFont::SetSize>(
        "Size", TPropKind::Integer, {}, [](const TObject& o) { return As<TFont>(o).Size() != DefaultChartFontSize(); }),
    Prop<&TPlotFont::InterCharSize, &TPlotFont::SetInterCharSize>("InterCharSize", TPropKind::Integer, 0),
    ObjectProp<&TPlotFont::OutLine, &TPlotFont::SetOutLine, &TPlotFont::OutLineIfAny>("OutLine"),
    ObjectProp<&TPlotFont::Shadow, &TPlotFont::SetShadow, &TPlotFont::ShadowIfAny>("Shadow"),
    ObjectProp<&TPlotFont::Gradient, &TPlotFont::SetGradient, &TPlotFont::GradientIfAny>("Gradient"),
};

// Both directions compare with the one DefaultSize, yet each is judged alone: with default 3 and
// sizes 3 and 5, only VertSize is stored.
constexpr TStoredRule ShadowSizeStored[] = {
    [](const TObject& o) { return As<TPlotShadow>(o).HorizSize() != As<TPlotShadow>(o).DefaultSize(); },
    [](const TObject& o) { return As<TPlotShadow>(o).VertSize() != As<TPlotShadow>(o).DefaultSize(); },
};
constexpr TPropInfo ShadowProps[] = {
    Prop<&TPlotShadow::Color, &TPlotShadow::SetColor>(
        "Color", TPropKind::Color, clSilver,
        [](const TObject& o) { return As<TPlotShadow>(o).Color() != As<TPlotShadow>(o).DefaultColor(); }),
    Prop<&TPlotShadow::HorizSize, &TPlotShadow::SetHorizSize>("HorizSize", TPropKind::Integer, 0, ShadowSizeStored[0]),
    Prop<&TPlotShadow::VertSize, &TPlotShadow::SetVertSize>("VertSize", TPropKind::Integer, 0, ShadowSizeStored[1]),
    RangeProp<&TPlotShadow::Transparency, &TPlotShadow::SetTransparency>("Transparency", 0, 100, 0),
};

using V = TView3DOptions;
// These defaults repeat the field initialisers of the class; change both together.
constexpr TPropInfo View3DProps[] = {
    Prop<&V::Elevation, &V::SetElevation>("Elevation", TPropKind::Integer, 345),
    Prop<&V::HorizOffset, &V::SetHorizOffset>("HorizOffset", TPropKind::Integer, 0),
    Prop<&V::Orthogonal, &V::SetOrthogonal>("Orthogonal", TPropKind::Boolean, 1),
    Prop<&V::OrthoAngle, &V::SetOrthoAngle>("OrthoAngle", TPropKind::Integer, 45),
    Prop<&V::Perspective, &V::SetPerspective>("Perspective", TPropKind::Integer, 15),
    Prop<&V::Rotation, &V::SetRotation>("Rotation", TPropKind::Integer, 345),
    Prop<&V::Tilt, &V::SetTilt>("Tilt", TPropKind::Integer, 0),
    Prop<&V::VertOffset, &V::SetVertOffset>("VertOffset", TPropKind::Integer, 0),
    Prop<&V::Zoom, &V::SetZoom>("Zoom", TPropKind::Integer, 100),
    Prop<&V::ZoomText, &V::SetZoomText>("ZoomText", TPropKind::Boolean, 1),
};
} // namespace

SX_DEFINE_CLASS(TPen, TPersistent, PenProps)
SX_DEFINE_CLASS(TChartPen, TPen, ChartPenProps)
SX_DEFINE_CLASS(TChartHiddenPen, TChartPen, HiddenPenProps)
SX_DEFINE_CLASS(TDottedGrayPen, TChartPen, DottedGrayPenProps)
SX_DEFINE_CLASS(TDarkGrayPen, TChartPen, DarkGrayPenProps)
SX_DEFINE_CLASS(TWhitePen, TChartPen, WhitePenProps)
SX_DEFINE_CLASS(TChartAxisPen, TChartPen, AxisPenProps)
SX_DEFINE_CLASS(TBrush, TPersistent, BrushProps)
SX_DEFINE_CLASS(TChartBrush, TBrush, ChartBrushProps)
SX_DEFINE_CLASS(TFont, TPersistent, FontProps)
SX_DEFINE_CLASS(TPlotFont, TFont, PlotFontProps)
SX_DEFINE_CLASS(TPlotShadow, TPersistent, ShadowProps)
SX_DEFINE_CLASS(TView3DOptions, TPersistent, View3DProps)

// ---- Pens

void TPen::Assign(const TPersistent& source) {
    // The fields bypass the setters, so this copy sends no change notice of its own.
    if (auto* p = dynamic_cast<const TPen*>(&source)) {
        FColor = p->FColor;
        FWidth = p->FWidth;
        FStyle = p->FStyle;
        FMode = p->FMode;
        return;
    }
    TPersistent::Assign(source);
}

void TChartPen::Assign(const TPersistent& source) {
    // There is no return here: TPen::Assign still has to copy colour, width, style and mode, and
    // it also accepts a plain TPen, which leaves the three fields here alone. The defaults are not
    // copied, so a hidden pen assigned from a visible one still has default false and its Visible
    // gets stored.
    if (auto* p = dynamic_cast<const TChartPen*>(&source)) {
        FVisible = p->FVisible;
        FSmallDots = p->FSmallDots;
        FEndStyle = p->FEndStyle;
    }
    TPen::Assign(source);
}

// Preset pens change the defaults before they take the handler, so that
// making one tells nobody.
TChartHiddenPen::TChartHiddenPen(TNotifyEvent onChange) {
    // Setting only Visible would leave the default at true, and a fresh hidden pen would count as
    // changed in VisibleStored.
    SetDefaultVisible(false);
    SetVisible(false);
    SetOnChange(std::move(onChange));
}

TDottedGrayPen::TDottedGrayPen(TNotifyEvent onChange) {
    SetColor(clGray);
    SetStyle(psDot);
    SetOnChange(std::move(onChange));
}

TDarkGrayPen::TDarkGrayPen(TNotifyEvent onChange) {
    SetColor(clGray);
    SetOnChange(std::move(onChange));
}

TWhitePen::TWhitePen(TNotifyEvent onChange) {
    SetColor(clWhite);
    SetOnChange(std::move(onChange));
}

TChartAxisPen::TChartAxisPen(TNotifyEvent onChange) {
    // Equals the Width default in AxisPenProps.
    SetWidth(2);
    SetOnChange(std::move(onChange));
}

// ---- Brushes

void TBrush::Assign(const TPersistent& source) {
    if (auto* b = dynamic_cast<const TBrush*>(&source)) {
        FColor = b->FColor;
        FStyle = b->FStyle;
        return;
    }
    TPersistent::Assign(source);
}

TChartBrush::TChartBrush(TNotifyEvent onChange) {
    SetColor(clDefault);
    SetOnChange(std::move(onChange));
}

TChartBrush::~TChartBrush() = default;

TPicture& TChartBrush::Image() { return MadeSubObject(*this, FImage); }
void TChartBrush::SetImage(const TPicture* picture) { WriteSubObject(*this, FImage, picture); }

void TChartBrush::Assign(const TPersistent& source) {
    // The source's field is tested directly because it may hold no picture. In that case this
    // brush's picture is emptied but the object stays, so ImageIfAny() is not null afterwards.
    if (auto* b = dynamic_cast<const TChartBrush*>(&source)) {
        if (b->FImage) Image().Assign(*b->FImage);
        else Image().Assign(TPicture());
    }
    TBrush::Assign(source);
}

// ---- Fonts

int TFont::Height() const { return -MulDiv(FSize, FPixelsPerInch, 72); }

// Inverse of Height(): at 96 pixels per inch, size 9 gives height -12, and -12 gives size 9 again.
// Only the size is stored, so heights between whole points are rounded.
void TFont::SetHeight(int v) { SetSize(-MulDiv(v, 72, FPixelsPerInch)); }

void TFont::SetPixelsPerInch(int v) {
    // Zero and negative values are ignored, as SetHeight divides by this number. No change notice
    // is sent.
    if (v > 0) FPixelsPerInch = v;
}

void TFont::Assign(const TPersistent& source) {
    // The resolution is left out, so the target keeps its own: size 9 copied to a font at 192
    // pixels per inch stays 9 and its height becomes -24.
    if (auto* f = dynamic_cast<const TFont*>(&source)) {
        FCharset = f->FCharset;
        FColor = f->FColor;
        FName = f->FName;
        FSize = f->FSize;
        FStyle = f->FStyle;
        return;
    }
    TPersistent::Assign(source);
}

TPlotFont::TPlotFont(TNotifyEvent onChange) {
    // The handler is still empty during these calls, so making a font notifies nobody.
    SetColor(clBlack);
    SetName(DefaultChartFontName());
    SetSize(DefaultChartFontSize());
    SetOnChange(std::move(onChange));
}

TPlotFont::~TPlotFont() = default;

TChartHiddenPen& TPlotFont::OutLine() { return MadeSubObject(*this, FOutLine); }
void TPlotFont::SetOutLine(const TChartHiddenPen* v) { WriteSubObject(*this, FOutLine, v); }
TPlotShadow& TPlotFont::Shadow() { return MadeSubObject(*this, FShadow); }
void TPlotFont::SetShadow(const TPlotShadow* v) { WriteSubObject(*this, FShadow, v); }
TPlotFontGradient& TPlotFont::Gradient() { return MadeSubObject(*this, FGradient); }
void TPlotFont::SetGradient(const TPlotFontGradient* v) { WriteSubObject(*this, FGradient, v); }

void TPlotFont::Assign(const TPersistent& source) {
    // A sub-object the source lacks is dropped here too, which keeps "never made" distinct from
    // "made with default values". References taken earlier from OutLine(), Shadow() or Gradient()
    // do not survive that.
    if (auto* f = dynamic_cast<const TPlotFont*>(&source)) {
        if (f->FGradient) Gradient().Assign(*f->FGradient);
        else FGradient.reset();
        FInterCharSize = f->FInterCharSize;
        if (f->FOutLine) OutLine().Assign(*f->FOutLine);
        else FOutLine.reset();
        if (f->FShadow) Shadow().Assign(*f->FShadow);
        else FShadow.reset();
    }
    TFont::Assign(source);
}

// ---- Shadows

void TPlotShadow::SetTransparency(TPlotTransparency v) {
    // TPlotTransparency is a plain int, so the range must be tested here. The test comes before
    // the store, which keeps the old value when it throws; 0 and 100 are both accepted.
    if (v < 0 || v > 100) throw ERangeError();
    Store(FTransparency, v);
}

void TPlotShadow::SetSize(int v) {
    // Both sizes are tested, not Size(): with 3 and 5, Size() is already 5, but SetSize(5) must
    // still raise the first. Writing the fields directly gives one notice instead of two.
    if (v == FHorizSize && v == FVertSize) return;
    FHorizSize = v;
    FVertSize = v;
    Changed();
}

void TPlotShadow::Assign(const TPersistent& source) {
    if (auto* s = dynamic_cast<const TPlotShadow*>(&source)) {
        // The default colour and size stay the target's own, so the stored rules keep measuring
        // against its owner's choice.
        FColor = s->FColor;
        FHorizSize = s->FHorizSize;
        FVertSize = s->FVertSize;
        FTransparency = s->FTransparency;
        return;
    }
    TPersistent::Assign(source);
}

// ---- 3D view options

void TView3DOptions::SetHorizOffset(int v) {
    // The offset handler runs only when the store reports a change, and is tested first because
    // calling an empty std::function throws.
    if (Store(FHorizOffset, v) && OnOffsetChange) OnOffsetChange(true);
}

void TView3DOptions::SetVertOffset(int v) {
    if (Store(FVertOffset, v) && OnOffsetChange) OnOffsetChange(false);
}

void TView3DOptions::SetZoom(int v) {
    if (v == FZoom) return;
    // Store cannot be used here, since the handler must run between the test and the write. While
    // it runs, Zoom() still returns the old value.
    if (OnZoomChanging) OnZoomChanging(v);
    FZoom = v;
    Changed();
}

double TView3DOptions::OrthoRatio() const {
    if (!FOrthogonal) return 1.0;
    // Folds an obtuse angle onto its mirror image so the tangent stays positive: 135 becomes 45
    // and gives 1, 120 becomes 60 and gives about 1.73.
    const int angle = FOrthoAngle > 90 ? 180 - FOrthoAngle : FOrthoAngle;
    return std::tan(angle * std::numbers::pi / 180.0);
}

void TView3DOptions::Assign(const TPersistent& source) {
    if (auto* o = dynamic_cast<const TView3DOptions*>(&source)) {
        // The panel and both callbacks stay with the target, and neither callback runs for offsets
        // or zoom copied this way.
        FElevation = o->FElevation;
        FHorizOffset = o->FHorizOffset;
        FOrthogonal = o->FOrthogonal;
        FOrthoAngle = o->FOrthoAngle;
        FPerspective = o->FPerspective;
        FRotation = o->FRotation;
        FTilt = o->FTilt;
        FVertOffset = o->FVertOffset;
        FZoom = o->FZoom;
        FZoomText = o->FZoomText;
        return;
    }
    TPersistent::Assign(source);
}

} // namespace sx
