/*
 * Paints the combo box in two layers: the style draws it as usual, then paintEvent lays two nested
 * frames and a button outline over the result, unless the mouse is inside or the control has the
 * focus. FInside carries the mouse state between the events and the paint; entering sets it, while
 * leaving and either focus change clear it. The changes go through SetInside, which asks for the
 * repaint.
 */
#include "chart/widgets/comboflat.h"

#include "core/pxtypes.h"
#include "qtglue/canvas.h"

#include <QPainter>
#include <QStyle>

namespace sx {

TComboFlat::TComboFlat(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setFixedHeight(21);
}

QRect TComboFlat::ButtonArea() const {
    // The inner rectangle: the client rectangle less one pixel each side
    // (right and bottom exclusive, as the frame is drawn).
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    const int right = inner.left() + inner.width();
    const int bottom = inner.top() + inner.height();
    const int buttonWidth = style()->pixelMetric(QStyle::PM_TitleBarButtonSize, nullptr, this);
    const int left = right - buttonWidth - 2;
    // QRect takes both corners as inclusive. At 100 x 21 with a 16 pixel button, right is 99 and
    // left is 81, so the area runs from (81, 2) to (98, 18).
    return QRect(QPoint(left, inner.top() + 1), QPoint(right - 1, bottom - 2));
}

void TComboFlat::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    if (FInside || hasFocus()) return;
    QPainter p(this);
    p.setBrush(Qt::NoBrush);
    p.setPen(QColorOf(clBtnFace));
    const QRect outer = rect();
    p.drawRect(outer.adjusted(0, 0, -1, -1));
    // drawRect reaches one pixel past the given width and height, so each ring is shortened by one
    // to stay inside the control.
    p.drawRect(outer.adjusted(1, 1, -2, -2));
    const QRect area = ButtonArea();
    p.setPen(QColorOf(clWindow));
    p.drawRect(area.adjusted(0, 0, -1, -1));
    // At width 100 this is 97, one pixel inside the outline's right side at 98, so that side comes
    // out two pixels thick.
    const int x = rect().width() - 1 - 2;
    p.drawLine(x, area.top(), x, area.bottom());
}

void TComboFlat::SetInside(bool inside) {
    FInside = inside;
    update();
}

void TComboFlat::enterEvent(QEnterEvent* event) {
    QComboBox::enterEvent(event);
    SetInside(true);
}

void TComboFlat::leaveEvent(QEvent* event) {
    QComboBox::leaveEvent(event);
    SetInside(false);
}

void TComboFlat::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    SetInside(false);
}

void TComboFlat::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    SetInside(false);
}

} // namespace sx
