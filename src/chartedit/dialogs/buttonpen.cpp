/*
 * Draws the linked pen as a short line on the button and opens the pen editor on a click. The pen
 * itself is the linked object, with no property name, and DrawSymbol changes its width for a
 * moment to draw it.
 */
#include "chartedit/dialogs/buttonpen.h"

#include "chart/base/drawsettings.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chartedit/dialogs/editorutils.h"

#include <algorithm>

namespace sx {

TButtonPen::TButtonPen(QWidget* parent) : TPlotButton(parent) {
    connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

void TButtonPen::LinkPen(TPen* pen) { LinkProperty(pen, ""); }

// The cast is unchecked, so the button must be linked through LinkPen, or to a TPen.
TPen* TButtonPen::LinkedPen() const { return static_cast<TPen*>(FObject); }

void TButtonPen::DrawSymbol(TPlotCanvas3D& canvas) {
    TPen* pen = LinkedPen();
    if (!pen || !isEnabled()) return;
    const int width = pen->Width();
    // Narrowed for the drawing only: the owner must not hear of it.
    const TNotifyEvent handler = pen->OnChange();
    pen->SetOnChange({});
    pen->SetWidth(std::min(width, 6));
    canvas.SelectPen(*pen);
    // The width goes back before the handler does, so neither change is reported: a pen 10 wide is
    // selected at 6 and is 10 again here.
    pen->SetWidth(width);
    pen->SetOnChange(handler);
    const int y = height() / 2;
    canvas.MoveTo(this->width() - 17, y);
    canvas.LineTo(this->width() - 6, y);
}

void TButtonPen::Click() {
    if (TPen* pen = LinkedPen()) {
        if (!ShowPenEditor(this, *pen, NoColorButton)) return;
        update();
    }
    if (OnClick) OnClick();
}

} // namespace sx
