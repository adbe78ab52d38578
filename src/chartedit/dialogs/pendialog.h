#pragma once
// The pen dialog ("Border Editor"): visibility, style (with "Small Dots"),
// width, colour and end style of a pen, written at once so the chart
// repaints while the dialog is open. Any way out but OK gives back the pen
// as it was.
#include "chart/base/drawsettings.h"
#include "chartedit/dialogs/editordialog.h"

#include "ui_pendialog.h"

#include <QStyledItemDelegate>

#include <memory>

namespace sx {

// Draws each style entry as a line sample in the pen's colour, then its text.
class TPenStyleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TPenStyleDelegate(QObject* parent, const TPen* const* pen) : QStyledItemDelegate(parent), FPen(pen) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const TPen* const* FPen;
};

class TPenDialog : public TEditorDialog, public Ui::PenDialog {
    Q_OBJECT
public:
    TPenDialog(QWidget* parent, TPen* pen);
    ~TPenDialog() override;

    TPen* EditedPen = nullptr;
    // The copy a rejection gives back, made when the dialog is shown.
    std::unique_ptr<TChartPen> SavedPen;
    bool PenChanged = false;

    // The pen as a chart pen, or null for a plain pen.
    TChartPen* ChartPen() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void RestoreCopy() override;

private:
    void StyleChosen(int index);
    void WidthChanged(int width);
    void EnableWidth(bool on);

    const TPen* FDrawnPen = nullptr;
    bool FFilling = false;
};

} // namespace sx
