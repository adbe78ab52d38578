/*
 * Runs the shared colour dialog and draws property samples on buttons. A paint goes from
 * TPlotButton::paintEvent through HasSymbol to the DrawSymbol of the subclass, on a canvas made
 * for that paint. TButtonColor takes its swatch from OnGetColor or else from the linked property,
 * and its click sends the property's value through EditColorDialog and back. The link is a plain
 * pointer, so the object must outlive it or be unlinked first.
 */
#include "chart/widgets/plotbutton.h"

#include "chart/canvas/plotcanvas3d.h"
#include "chart/canvas/qpdevice.h"
#include "core/pxhelpers.h"
#include "qtglue/canvas.h"
#include "qtglue/dialoghooks.h"

#include <QColorDialog>
#include <QEvent>

namespace sx {

namespace {

// Red goes into the lowest byte: (255, 128, 0) becomes 0x0080FF.
TColor TColorOf(const QColor& c) { return TColor(c.red() | (c.green() << 8) | (c.blue() << 16)); }

} // namespace

TColor RunColorDialog(QWidget* owner, TColor colour) {
    TCustomColors custom;
    for (int i = 0; i < int(custom.size()); ++i) custom[size_t(i)] = QColorDialog::customColor(i);
    QColor chosen = QColorOf(colour);
    // A cancel leaves before the loop below, so custom colours edited in the dialog are dropped
    // along with the choice.
    if (!RunColorDialogHook(owner, chosen, custom)) return colour;
    for (int i = 0; i < int(custom.size()); ++i)
        if (custom[size_t(i)].isValid()) QColorDialog::setCustomColor(i, custom[size_t(i)]);
    return chosen.isValid() ? TColorOf(chosen) : colour;
}

bool EditColorDialog(QWidget* owner, TColor& colour) {
    const TColor chosen = RunColorDialog(owner, colour);
    if (chosen == colour) return false;
    colour = chosen;
    return true;
}

// ---- TPlotButton

TPlotButton::TPlotButton(QWidget* parent) : QPushButton(parent) { resize(75, 25); }

void TPlotButton::LinkProperty(TObject* object, const std::string& propertyName) {
    FObject = object;
    // A null object leaves FProperty at its old value, so code that uses the property has to test
    // FObject as well.
    if (!object) return;
    FProperty = propertyName.empty() ? nullptr : object->ClassType().FindProperty(propertyName);
    update();
}

void TPlotButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (!HasSymbol()) return;
    // Painting on a widget is allowed only during its paint event, so the painter, device and
    // canvas live no longer than this call.
    TCanvas painter(this);
    TQtDevice device(painter);
    TPlotCanvas3D canvas;
    canvas.AttachDevice(&device);
    DrawSymbol(canvas);
}

void TPlotButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) update();
}

// ---- TButtonColor

TButtonColor::TButtonColor(QWidget* parent) : TPlotButton(parent) {
    connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

bool TButtonColor::HasSymbol() const { return OnGetColor || TPlotButton::HasSymbol(); }

TColor TButtonColor::SymbolColor() const {
    if (OnGetColor) return ColorToRGB(OnGetColor());
    // std::get raises unless the property holds an int64_t, so the link must name a property
    // stored as an integer.
    if (FObject && FProperty) return ColorToRGB(TColor(std::get<int64_t>(FProperty->Get(*FObject))));
    return clNone;
}

void TButtonColor::DrawSymbol(TPlotCanvas3D& canvas) {
    const TColor colour = SymbolColor();
    if (colour == clNone) return;
    TDeviceBrush brush;
    brush.Color = colour;
    canvas.SetDeviceBrush(brush);
    TDevicePen pen;
    if (!isEnabled()) pen.Style = gdi::PS_NULL;
    canvas.SetDevicePen(pen);
    const int w = width(), h = height();
    // On a 75 x 25 button h / 4 is 6, so the swatch spans x 56 to 69 and y 7 to 19.
    canvas.Rectangle(w - 19, h - (h / 4) * 3, w - 6, h - h / 4);
}

void TButtonColor::Click() {
    if (FObject && FProperty) {
        // The dialog starts from the stored property value, not from SymbolColor, so OnGetColor
        // and ColorToRGB have no part in what EditColorDialog compares.
        TColor colour = TColor(std::get<int64_t>(FProperty->Get(*FObject)));
        if (!EditColorDialog(this, colour)) return;
        SetPropValue(*FObject, FProperty->Name, int64_t(colour));
        update();
    }
    if (OnClick) OnClick();
}

} // namespace sx
