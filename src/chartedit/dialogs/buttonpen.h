#pragma once
// A button that shows a pen as a short line beside its caption and opens
// the pen dialog on it.
#include "chart/widgets/plotbutton.h"

namespace sx {

class TPen;

class TButtonPen : public TPlotButton {
    Q_OBJECT
public:
    explicit TButtonPen(QWidget* parent = nullptr);

    // Links the pen (not owned) and repaints.
    void LinkPen(TPen* pen);
    TPen* LinkedPen() const;
    // Hides the pen dialog's colour button.
    bool NoColorButton = false;

    // A line from 17 to 6 pixels before the right edge at half height; a pen
    // wider than 6 is drawn 6 wide.
    void DrawSymbol(TPlotCanvas3D& canvas) override;
    // With a pen: the pen dialog, and on OK a repaint and OnClick. Without
    // one: OnClick only.
    void Click();
};

} // namespace sx
