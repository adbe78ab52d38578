// The view commands of the frame: the mouse modes chosen from the Selection
// and Pan & Zoom buttons' menus, Zoom Selection, and the zoom combo box and
// track bar, which write into each other and into the active view.
#include "app/childwin.h"
#include "app/mainform.h"
#include "view/imagingview.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSlider>
#include <QToolButton>
#include <cmath>
#include <tuple>
#include <utility>

namespace sx {

namespace {

// A mouse mode of the view as a menu item offers it.
struct TModeItem {
    const char* Name;
    const char* Caption;
    TPxMouseInteract Mode;
    int Cursor;
    bool ContextMenu;  // the view's context menu opens on a right click
};

constexpr TModeItem kShapes[] = {
    {"Rectangle1", "Rectangle", {miSelect}, 1785, true},
    {"Polygon1", "Polygon", {miSelectPolygon}, 1785, true},
    {"Circle1", "Circle", {miSelectCircle}, 1785, true},
    {"MagicWand1", "Magic Wand", {miSelectMagicWand}, 1785, true},
};
constexpr TModeItem kMoves[] = {
    {"Zoom1", "Zoom", {miZoom, miScroll}, 1779, false},
    {"Pan1", "Pan", {miScroll}, 1782, true},
};

// The items' pictures, 16 x 16, drawn here.
QIcon Picture(const QString& name) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    if (name == "Rectangle1") {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(2, 3, 11, 9);
    } else if (name == "Polygon1") {
        p.drawPolygon(QPolygon({QPoint(2, 6), QPoint(8, 2), QPoint(14, 5), QPoint(12, 13), QPoint(4, 13)}));
    } else if (name == "Circle1") {
        p.drawEllipse(QRectF(2, 3, 12, 10));
    } else if (name == "MagicWand1") {
        p.setPen(QPen(QColor(80, 50, 20), 2));
        p.drawLine(3, 14, 10, 7);
        p.setPen(QPen(QColor(200, 150, 0), 1));
        for (const auto& [dx, dy] : {std::pair{3, 0}, std::pair{0, 3}, std::pair{2, 2}, std::pair{2, -2}}) {
            p.drawLine(12 - dx, 4 - dy, 12 + dx, 4 + dy);
        }
    } else if (name == "Zoom1") {
        p.drawEllipse(QRectF(2, 2, 8, 8));
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(9, 9, 14, 14);
    } else if (name == "Pan1") {
        // Four arrows: the image goes where it is dragged.
        p.drawLine(8, 1, 8, 15);
        p.drawLine(1, 8, 15, 8);
        QPainterPath heads;
        for (const auto& [a, b, c] : {std::tuple{QPointF(8, 0), QPointF(5, 3), QPointF(11, 3)},
                                      std::tuple{QPointF(8, 16), QPointF(5, 13), QPointF(11, 13)},
                                      std::tuple{QPointF(0, 8), QPointF(3, 5), QPointF(3, 11)},
                                      std::tuple{QPointF(16, 8), QPointF(13, 5), QPointF(13, 11)}})
            heads.addPolygon(QPolygonF({a, b, c, a}));
        p.fillPath(heads, Qt::black);
    }
    p.end();
    return QIcon(pm);
}

const TModeItem* CheckedItem(QMenu* menu, const TModeItem* first, const TModeItem* last) {
    for (QAction* a : menu->actions()) {
        if (!a->isChecked()) continue;
        for (const TModeItem* m = first; m != last; ++m)
            if (a->objectName() == m->Name) return m;
    }
    return nullptr;
}

void ApplyMode(TMDIChild* child, const TModeItem& m) {
    TImagingView& v = *child->ImagingView1;
    v.SetMouseInteract(m.Mode);
    v.SetCursor(m.Cursor);
    v.setContextMenuPolicy(m.ContextMenu ? Qt::CustomContextMenu : Qt::PreventContextMenu);
}

} // namespace

void TMainForm::SelectState1(TMDIChild* child) {
    if (!child) return;
    if (const TModeItem* m = CheckedItem(FPopup1, std::begin(kShapes), std::end(kShapes))) ApplyMode(child, *m);
    else child->ImagingView1->HideSelection();
}

void TMainForm::SelectState2(TMDIChild* child) {
    if (!child) return;
    if (const TModeItem* m = CheckedItem(FPopup2, std::begin(kMoves), std::end(kMoves))) ApplyMode(child, *m);
}

void TMainForm::ComboBox1Change(const QString& text) {
    TMDIChild* c = ActiveChild();
    if (!c) return;
    if (text == "Fit") {
        c->ImagingView1->Fit();
        FZoomTrack->setValue(static_cast<int>(std::lround(c->Zoom())));
        return;
    }
    bool ok = false;
    const int percent = text.toInt(&ok);
    // The track bar keeps its position inside its range.
    FZoomTrack->setValue(ok ? percent : 100);
    c->ImagingView1->SetZoom(FZoomTrack->value());
    // A text that is neither a number nor the start of "Fit" gives way to
    // the zoom it fell back to, selected, so that the next key replaces it.
    if (!ok && !text.isEmpty() && !QString("Fit").startsWith(text, Qt::CaseInsensitive)) {
        FZoomCombo->setCurrentText(QString::number(std::lround(c->Zoom())));
        FZoomCombo->lineEdit()->selectAll();
    }
}

void TMainForm::TrackBar1Change(int position) {
    TMDIChild* c = ActiveChild();
    if (!c) return;
    c->ImagingView1->SetZoom(position);
    FZoomCombo->setCurrentText(QString::number(std::lround(c->Zoom())));
}

void TMainForm::BindViewCommands() {
    // The items check themselves (radio), show their picture on their button
    // and press it, which releases the other button, then set the mode.
    auto items = [this](QMenu* menu, QToolButton* button, const TModeItem* first, const TModeItem* last,
                        const char* state) {
        auto* group = new QActionGroup(menu);
        for (const TModeItem* m = first; m != last; ++m) {
            QAction* a = menu->addAction(Picture(m->Name), m->Caption);
            a->setObjectName(m->Name);
            a->setCheckable(true);
            group->addAction(a);
            connect(a, &QAction::triggered, this, [this, a, button, state] {
                a->setChecked(true);
                button->setIcon(a->icon());
                button->setChecked(true);
                RunHandler(state);
            });
        }
        button->setIcon(menu->actions().front()->icon());
    };
    items(FPopup1, FTBSelect, std::begin(kShapes), std::end(kShapes), "SelectState1");
    items(FPopup2, FTBZoom, std::begin(kMoves), std::end(kMoves), "SelectState2");
    FPopup1->actions().front()->setChecked(true);  // Rectangle
    FTBSelect->setToolTip("Selection");
    FTBZoom->setToolTip("Pan & Zoom");

    SetHandler("SelectState1", [this] { SelectState1(ActiveChild()); });
    SetHandler("SelectState2", [this] { SelectState2(ActiveChild()); });
    SetHandler("ZoomSelection1", [this] {
        TMDIChild* c = ActiveChild();
        if (c && c->ImagingView1->GetSelected()) c->ImagingView1->ZoomSelection();
    });

    // The combo box answers the user's edits and picks, not the program's
    // own writes of its text; the track bar answers every change of position.
    FZoomCombo->setInsertPolicy(QComboBox::NoInsert);
    // A typed "20" is 20: Qt's completion would make it the listed "200".
    FZoomCombo->setCompleter(nullptr);
    connect(FZoomCombo->lineEdit(), &QLineEdit::textEdited, this, &TMainForm::ComboBox1Change);
    connect(FZoomCombo, &QComboBox::textActivated, this, &TMainForm::ComboBox1Change);
    connect(FZoomTrack, &QSlider::valueChanged, this, &TMainForm::TrackBar1Change);
}

} // namespace sx
