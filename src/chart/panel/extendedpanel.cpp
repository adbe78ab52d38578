/*
 * Paints a chart panel's backdrop and its zoom band, and holds the settings behind them.
 * DrawPanelFrame lays the layers from back to front: the shadow, the gradient or plain colour from
 * FillBackground, the picture from DrawBackImage, then the bevels. Picture, gradient, zoom brush
 * and zoom pen are optional objects made on demand, so drawing and Assign test for their absence,
 * while the zoom object exists from construction on. DrawZoomRectangle works outside that
 * sequence, mixing the band into pixels already drawn. The property tables and DefineProperties
 * connect the same settings to reading and writing by name.
 */
#include "chart/panel/extendedpanel.h"

#include "chart/base/prophelpers.h"
#include "chart/canvas/pixelvalues.h"
#include "core/pxhelpers.h"

#include <QPalette>

#include <algorithm>

namespace sx {

namespace {

// NamedProp pairs each name table with an enumeration, so the entries must stay in the order of
// that enumeration's values.
constexpr const char* DirectionNames[] = {"tzdHorizontal", "tzdVertical", "tzdBoth"};
constexpr const char* ButtonNames[] = {"mbLeft", "mbRight", "mbMiddle"};
constexpr const char* ShiftNames[] = {"ssShift", "ssAlt", "ssCtrl", "ssLeft", "ssRight", "ssMiddle", "ssDouble"};

using Z = TPlotZoom;
constexpr TPropInfo ZoomProps[] = {
    Prop<&Z::Allow, &Z::SetAllow>("Allow", TPropKind::Boolean, 1),
    Prop<&Z::Animated, &Z::SetAnimated>("Animated", TPropKind::Boolean, 0),
    Prop<&Z::AnimatedSteps, &Z::SetAnimatedSteps>("AnimatedSteps", TPropKind::Integer, 8),
    ObjectProp<&Z::Brush, &Z::SetBrush, &Z::BrushIfAny>("Brush"),
    NamedProp<&Z::Direction, &Z::SetDirection>("Direction", TPropKind::Enumeration, DirectionNames, tzdBoth),
    NamedProp<&Z::KeyShift, &Z::SetKeyShift>("KeyShift", TPropKind::Set, ShiftNames, 0),
    Prop<&Z::MinimumPixels, &Z::SetMinimumPixels>("MinimumPixels", TPropKind::Integer, 16),
    NamedProp<&Z::MouseButton, &Z::SetMouseButton>("MouseButton", TPropKind::Enumeration, ButtonNames, mbLeft),
    ObjectProp<&Z::Pen, &Z::SetPen, &Z::PenIfAny>("Pen"),
};
// The defaults in this table and the pen's repeat what the two constructors below set; change them
// together.
constexpr TPropInfo ZoomBrushProps[] = {
    Prop<&TBrush::Color, &TBrush::SetColor>("Color", TPropKind::Color, clWhite),
    NamedProp<&TBrush::Style, &TBrush::SetStyle>("Style", TPropKind::Enumeration, BrushStyleNames, bsClear),
};
constexpr TPropInfo ZoomPenProps[] = {
    Prop<&TPen::Color, &TPen::SetColor>("Color", TPropKind::Color, clWhite),
};

constexpr const char* PanningNames[] = {"pmNone", "pmHorizontal", "pmVertical", "pmBoth"};
constexpr const char* BackImageModeNames[] = {"pbmStretch", "pbmTile", "pbmCenter"};

using Ext = TCustomPlotPanelExtended;
constexpr TPropInfo ExtendedProps[] = {
    NamedProp<&Ext::AllowPanning, &Ext::SetAllowPanning>("AllowPanning", TPropKind::Enumeration, PanningNames, pmBoth),
    ObjectProp<&Ext::BackImage, &Ext::SetBackImage, &Ext::BackImageIfAny>("BackImage"),
    Prop<&Ext::BackImageInside, &Ext::SetBackImageInside>("BackImageInside", TPropKind::Boolean, 0),
    NamedProp<&Ext::BackImageMode, &Ext::SetBackImageMode>("BackImageMode", TPropKind::Enumeration,
                                                          BackImageModeNames, pbmStretch),
    // Only a loaded graphic has the setting; it is read after the image.
    Prop<&Ext::BackImageTransp, &Ext::SetBackImageTransp>(
        "BackImageTransp", TPropKind::Boolean, 0, [](const TObject& o) { return As<Ext>(o).BackImageTransp(); }),
    ObjectProp<&Ext::Gradient, nullptr, &Ext::GradientIfAny>("Gradient"),
    OwnedObjectProp<&Ext::Zoom>("Zoom"),
};


} // namespace

SX_DEFINE_CLASS(TPlotZoomBrush, TChartBrush, ZoomBrushProps)
SX_DEFINE_CLASS(TPlotZoomPen, TChartPen, ZoomPenProps)
SX_DEFINE_CLASS(TPlotZoom, TZoomPanning, ZoomProps)
SX_DEFINE_CLASS(TCustomPlotPanelExtended, TCustomPlotPanel, ExtendedProps)

TPlotZoomBrush::TPlotZoomBrush(TNotifyEvent onChange) {
    // The handler is installed last, so setting the starting colour and style does not call it.
    SetColor(clWhite);
    SetStyle(bsClear);
    SetOnChange(std::move(onChange));
}

TPlotZoomPen::TPlotZoomPen(TNotifyEvent onChange) {
    SetColor(clWhite);
    SetOnChange(std::move(onChange));
}

// ---- TPlotZoom

TPlotZoom::~TPlotZoom() = default;

// Until something asks for the brush, BrushIfAny gives null, which DrawZoomRectangle takes as a
// band without a fill. Code that only wants to look should use BrushIfAny.
TPlotZoomBrush& TPlotZoom::Brush() { return MadeSubObject(*this, FBrush); }
TPlotZoomPen& TPlotZoom::Pen() { return MadeSubObject(*this, FPen); }

void TPlotZoom::Assign(const TPersistent& source) {
    auto* z = dynamic_cast<const TPlotZoom*>(&source);
    if (!z) {
        TZoomPanning::Assign(source);
        return;
    }
    FAllow = z->FAllow;
    FAnimated = z->FAnimated;
    FAnimatedSteps = z->FAnimatedSteps;
    // The brush and pen are copied by value into this object's own ones. Where the source has
    // none, the own one is dropped, so that an absent brush stays absent instead of becoming a
    // default one.
    if (z->FBrush) Brush().Assign(*z->FBrush);
    else FBrush.reset();
    FDirection = z->FDirection;
    FKeyShift = z->FKeyShift;
    FMouseButton = z->FMouseButton;
    if (z->FPen) Pen().Assign(*z->FPen);
    else FPen.reset();
}

// ---- TCustomPlotPanelExtended

TCustomPlotPanelExtended::TCustomPlotPanelExtended(TComponent* owner, QWidget* parent)
    : TCustomPlotPanel(owner, parent), FZoom(std::make_unique<TPlotZoom>()) {}

TCustomPlotPanelExtended::~TCustomPlotPanelExtended() = default;

TPicture& TCustomPlotPanelExtended::BackImage() {
    // The picture reports its changes to ImageChanged through a captured this. That holds because
    // the panel owns the picture; it must not be handed to an owner that outlives the panel.
    if (!FBackImage) FBackImage = std::make_unique<TPicture>([this](void* sender) { ImageChanged(sender); });
    return *FBackImage;
}

void TCustomPlotPanelExtended::SetBackImage(const TPicture* picture) {
    if (!picture) {
        // Clearing a picture that was never made changes nothing, so it asks for no repaint.
        if (!FBackImage) return;
        FBackImage.reset();
    } else {
        BackImage().Assign(*picture);
    }
    Invalidate();
}

void TCustomPlotPanelExtended::SetBackImageMode(TPlotBackImageMode v) {
    if (FBackImageMode == v) return;
    FBackImageMode = v;
    Invalidate();
}

bool TCustomPlotPanelExtended::BackImageTransp() const { return FBackImage && FBackImage->Transparent(); }

void TCustomPlotPanelExtended::SetBackImageTransp(bool v) {
    // Without a picture the value is dropped, not remembered: set the image first, then its
    // transparency.
    if (FBackImage) FBackImage->SetTransparent(v);
}

TPlotGradient& TCustomPlotPanelExtended::Gradient() {
    if (!FGradient) FGradient = std::make_unique<TPlotGradient>([this](void* sender) { ImageChanged(sender); });
    return *FGradient;
}

void TCustomPlotPanelExtended::UndoZoom() {
    // The handler runs while Zoomed still has its earlier value. The flag is cleared last, so
    // whatever a handler assigns to it is overwritten.
    if (OnUndoZoom) OnUndoZoom(this);
    Invalidate();
    Zoomed = false;
}

void TCustomPlotPanelExtended::DrawPanelFrame(TRect rect) {
    TPlotCanvas3D& c = Canvas();
    // The shadow needs room inside the panel: the whole rectangle is first filled with the colour
    // of what lies behind, then shrunk by the shadow's size. With a shadow of 4 by 3 pixels, a 200
    // by 100 panel keeps 196 by 97 for itself, and all later layers use that smaller rectangle.
    if (Shadow().Size() > 0) {
        TDeviceBrush under;
        if (parentWidget()) {
            const QColor q = parentWidget()->palette().color(QPalette::Window);
            // TColor keeps red in the lowest byte, the reverse of the usual RRGGBB order: red 255,
            // green 128, blue 0 becomes 0x0080FF.
            under.Color = TColor(q.red() | q.green() << 8 | q.blue() << 16);
        } else {
            under.Color = ResolvedRgb(Color());
        }
        c.SetDeviceBrush(under);
        c.FillRect(rect);
        rect.Right -= Shadow().HorizPixels();
        rect.Bottom -= Shadow().VertPixels();
        Shadow().DrawRectShadow(c, rect);
    }
    FillBackground(rect);
    if (FBackImage && !FBackImageInside) DrawBackImage(rect, 0);
    if (!c.SupportsSolid3D()) DrawPanelBevels(rect);
}

void TCustomPlotPanelExtended::FillBackground(const TRect& rect) {
    // A visible gradient replaces the plain colour altogether; Color is not looked at then.
    if (FGradient && FGradient->Visible()) {
        FGradient->Draw(Canvas(), rect, 0);
        return;
    }
    if ((Printing && !PlotPanelSettings().PrintBackground) || Color() == clNone) return;
    TDeviceBrush brush;
    brush.Color = ResolvedRgb(Color());
    Canvas().SetDeviceBrush(brush);
    Canvas().FillRect(rect);
}

void TCustomPlotPanelExtended::DrawBackImage(TRect rect, int z) {
    if (!FBackImage || !FBackImage->HasGraphic()) return;
    TPlotCanvas3D& c = Canvas();
    const TPicture& picture = *FBackImage;
    // At a depth the oblique projection takes the rectangle's corners; the
    // rotated one draws it into the projected quadrilateral at the depth.
    const bool rotated = c.Is3D() && !c.IsOrthogonal();
    auto project = [&](TRect r) {
        const TPoint a = c.ProjectPoint(r.Left, r.Top, z), b = c.ProjectPoint(r.Right, r.Bottom, z);
        r = {a.X, a.Y, b.X, b.Y};
        if (!View3D()) ++r.Top;
        return r;
    };
    if (FBackImageMode == pbmStretch) {
        if (z < 1) c.StretchDrawGraphic(rect, &picture);
        else if (rotated) c.StretchDrawAtDepth(rect, &picture, z);
        else c.StretchDrawGraphic(project(rect), &picture);
        return;
    }
    // Asked once and kept, so that RemoveClip at the end matches the clip set here. The clip is
    // set before rect is projected, since ClipCube takes the unprojected rectangle together with
    // its depth range.
    const bool clip = ShouldClip();
    if (clip) {
        if (z != 0) c.ClipCube(rect, 0, Width3D);
        else c.ClipToRect(rect);
    }
    if (z > 0 && !rotated) rect = project(rect);
    const bool atDepth = z > 0 && rotated;
    const int pw = picture.Width(), ph = picture.Height();
    // The picture with its top-left corner at (x, y).
    auto draw = [&](int x, int y) {
        if (atDepth) c.StretchDrawAtDepth(TRect{x, y, ClampPixel(double(x) + pw), ClampPixel(double(y) + ph)},
                                          &picture, z);
        else c.DrawGraphic(x, y, &picture);
    };
    if (FBackImageMode == pbmTile) {
        // A picture with no width or height would give the loops a step of zero, and they would
        // never end.
        if (pw > 0 && ph > 0) {
            // Counting in 64 bits keeps the loop variables from overflowing near the ends of the
            // int range. The last row and column may overhang: a picture 100 wide in a rectangle
            // 250 wide is drawn at offsets 0, 100 and 200, and only the clip cuts off the extra
            // 50.
            const int64_t w = int64_t(rect.Right) - rect.Left, h = int64_t(rect.Bottom) - rect.Top;
            for (int64_t row = 0; row < h; row += ph)
                for (int64_t col = 0; col < w; col += pw)
                    draw(ClampPixel(double(rect.Left + col)), ClampPixel(double(rect.Top + row)));
        }
    } else {
        // A centred picture may be smaller than the rectangle, so the background is painted around
        // it first.
        FillBackground(rect);
        // The offsets are negative for a smaller picture and positive for a larger one. In a width
        // of 300, a picture 100 wide gives dx -100 and starts 100 right of the left edge; one 400
        // wide gives dx 50 and starts 50 left of it.
        const int dx = (pw - (rect.Right - rect.Left)) / 2, dy = (ph - (rect.Bottom - rect.Top)) / 2;
        draw(rect.Left - dx, rect.Top - dy);
    }
    if (clip) c.RemoveClip();
}

void TCustomPlotPanelExtended::DrawZoomRectangle() {
    TPlotCanvas3D& c = Canvas();
    TPlotDevice* resting = c.Device();
    // Outside a paint the window takes no drawing: the band goes into the
    // picture the window copies.
    if (c.Buffer()) c.AttachDevice(c.Buffer());
    // The band's mix mode, pen and brush must not reach the next drawing
    // into the same buffer.
    const TDeviceState saved = c.Device()->SaveState();
    const TColor back = ResolvedRgb(BackgroundColor());
    // The complement of the background cancels out in the not-xor mix, so the pen shows its own
    // colour over plain background. On black, flip is 0xFFFFFF, a white pen is selected as 0, and
    // not (0 xor 0) gives white again. Drawing the same band twice restores the pixels beneath.
    const TColor flip = 0xFFFFFF - back;
    const TPlotZoomBrush* brush = FZoom->BrushIfAny();
    // A hatch in the background's colour comes out black (white on black).
    if (brush) c.AssignBrushColor(*brush, ResolvedRgb(brush->Color()) ^ flip, back);
    else c.ClearBrush();
    TChartPen pen;
    pen.Assign(FZoom->Pen());
    pen.SetMode(pmNotXor);
    c.SelectPenColor(pen, ResolvedRgb(pen.Color()) ^ flip);
    if (!brush || brush->Style() == bsClear) c.SetBkMode(gdi::TRANSPARENT);
    c.Rectangle(FZoom->X0, FZoom->Y0, FZoom->X1, FZoom->Y1);
    // The state goes back while the device it was saved from is still attached; only then does the
    // canvas return to its earlier device.
    c.Device()->RestoreState(saved);
    c.AttachDevice(resting);
    // Only the band's pixels changed: the window copies just those.
    const int margin = pen.Width() + 2;
    // The band may be dragged in any direction, so its corners are sorted first. With X0 50, X1 20
    // and a pen 1 wide, the margin is 3 and the update runs from 17 to 53.
    update(QRect(QPoint(std::min(FZoom->X0, FZoom->X1), std::min(FZoom->Y0, FZoom->Y1)),
                 QPoint(std::max(FZoom->X0, FZoom->X1), std::max(FZoom->Y0, FZoom->Y1)))
               .adjusted(-margin, -margin, margin, margin));
}

void TCustomPlotPanelExtended::Assign(const TPersistent& source) {
    if (auto* p = dynamic_cast<const TCustomPlotPanelExtended*>(&source)) {
        // Both optional objects follow the source's presence as well as its content. The base part
        // is assigned last, and it is all that is copied from a source of another panel class.
        if (p->FBackImage) BackImage().Assign(*p->FBackImage);
        else FBackImage.reset();
        FBackImageInside = p->FBackImageInside;
        FBackImageMode = p->FBackImageMode;
        if (p->FGradient) Gradient().Assign(*p->FGradient);
        else FGradient.reset();
        FAllowPanning = p->FAllowPanning;
        FZoom->Assign(*p->FZoom);
    }
    TCustomPlotPanel::Assign(source);
}

void TCustomPlotPanelExtended::DefineProperties(std::vector<TDefinedProperty>& properties) {
    TCustomPlotPanel::DefineProperties(properties);
    // Takes a boolean or an integer, where anything but 0 is true. For another type it returns
    // false and leaves out unset, so callers must test the result before using the value.
    auto flag = [](const TDefinedValue& v, bool& out) {
        if (auto* b = std::get_if<bool>(&v)) return out = *b, true;
        if (auto* i = std::get_if<int64_t>(&v)) return out = *i != 0, true;
        return false;
    };
    // This entry and the two zoom entries after it have no writer: they only pass a value read
    // under these names on to the zoom object.
    properties.push_back({"AllowZoom",
                          [this, flag](const TDefinedValue& v) {
                              bool b;
                              if (flag(v, b)) FZoom->SetAllow(b);
                          },
                          {},
                          false});
    properties.push_back({"AnimatedZoom",
                          [this, flag](const TDefinedValue& v) {
                              bool b;
                              if (flag(v, b)) FZoom->SetAnimated(b);
                          },
                          {},
                          false});
    properties.push_back({"AnimatedZoomSteps",
                          [this](const TDefinedValue& v) {
                              if (auto* i = std::get_if<int64_t>(&v)) FZoom->SetAnimatedSteps(int(*i));
                          },
                          {},
                          false});
    // The margins are compared with the default of 15 on every side when the list is built; a
    // single different side, as in 15, 15, 15, 20, is enough to have all four written.
    const TRect m = PrintMargins;
    properties.push_back({"PrintMargins",
                          [this](const TDefinedValue& v) {
                              // A list that does not have exactly four numbers is ignored and the
                              // margins stay as they were.
                              auto* list = std::get_if<std::vector<int64_t>>(&v);
                              if (list && list->size() == 4)
                                  PrintMargins = {int((*list)[0]), int((*list)[1]), int((*list)[2]), int((*list)[3])};
                          },
                          [this]() -> TDefinedValue {
                              return std::vector<int64_t>{PrintMargins.Left, PrintMargins.Top, PrintMargins.Right,
                                                          PrintMargins.Bottom};
                          },
                          !(m.Left == 15 && m.Top == 15 && m.Right == 15 && m.Bottom == 15)});
}

} // namespace sx
