#pragma once
// A drop-down list that looks flat until the mouse is over it or it has the
// focus: after its normal paint a frame in the button face colour covers
// its edges and the drop-down button is outlined in the window colour.
#include <QComboBox>
#include <QRect>

namespace sx {

class TComboFlat : public QComboBox {
    Q_OBJECT
public:
    // 21 high, a list to choose from (no typing).
    explicit TComboFlat(QWidget* parent = nullptr);

    // The mouse is over the control.
    bool Inside() const { return FInside; }
    // Where the flat frame outlines the drop-down button.
    QRect ButtonArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void SetInside(bool inside);
    bool FInside = false;
};

} // namespace sx
