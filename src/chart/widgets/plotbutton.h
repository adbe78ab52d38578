#pragma once
// Buttons that draw a sample of the property they edit (a colour, a pen)
// beside their caption, and the colour dialog they share. The custom
// colours of the dialog are Qt's, kept for the whole run.
#include "chart/base/chartmath.h"
#include "chart/base/component.h"

#include <QPushButton>

#include <functional>
#include <string>

namespace sx {

class TPlotCanvas3D;

// Runs the colour dialog (the dialog hook) on colour with the shared custom
// colours; on OK the shared list takes the dialog's and the chosen colour
// is returned, on cancel the old one.
TColor RunColorDialog(QWidget* owner, TColor colour);
// RunColorDialog; stores the new colour and returns true only when it differs.
bool EditColorDialog(QWidget* owner, TColor& colour);

// A button linked to a published property of an object (not owned); a
// linked button draws its symbol over the face after each paint.
class TPlotButton : public QPushButton {
    Q_OBJECT
public:
    // 75 x 25.
    explicit TPlotButton(QWidget* parent = nullptr);

    // Stores the object; with an object, looks the property up by name (none
    // for an empty name) and repaints. Without one it only stores it.
    void LinkProperty(TObject* object, const std::string& propertyName);
    TObject* Linked() const { return FObject; }
    const TPropInfo* LinkedProperty() const { return FProperty; }

    virtual void DrawSymbol(TPlotCanvas3D& canvas) = 0;
    // Whether there is a symbol to draw: a linked object.
    virtual bool HasSymbol() const { return FObject != nullptr; }

    // What a click does besides the button's own work.
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

    TObject* FObject = nullptr;
    const TPropInfo* FProperty = nullptr;
};

class TButtonColor : public TPlotButton {
    Q_OBJECT
public:
    explicit TButtonColor(QWidget* parent = nullptr);

    // Asked instead of the linked property when set.
    std::function<TColor()> OnGetColor;

    // The query's or else the linked property's value as RGB; else clNone.
    TColor SymbolColor() const;
    // Linked, or with a query.
    bool HasSymbol() const override;
    // The swatch (W - 19, H - 3 (H div 4), W - 6, H - H div 4) in the
    // symbol's colour; a disabled button draws it without an outline.
    void DrawSymbol(TPlotCanvas3D& canvas) override;
    // Linked: the colour dialog on the colour; a new colour is written to
    // the property, repainted and OnClick fires. Cancelled or kept: nothing.
    // Unlinked: OnClick only.
    void Click();
};

} // namespace sx
