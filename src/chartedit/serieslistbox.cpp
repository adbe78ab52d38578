/*
 * Shows a chart's series as list rows, lets the user edit them with mouse, keyboard and drag, and
 * mirrors the rows into an optional outside vector. Each row stores its title and a bare series
 * pointer; the delegate reads icon, colour and active state from the live series at paint time, so
 * those changes need a repaint and no new data. Edits go to the series or the chart, and the
 * chart's events come back through PlotEvent, which refills, removes or retitles rows. Rows can
 * therefore be rebuilt in the middle of an edit, so the methods remember series pointers across
 * such calls and look the row up again afterwards.
 */
#include "chartedit/serieslistbox.h"

#include "chart/base/plotutils.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/canvas/qpdevice.h"
#include "chart/series/registry.h"
#include "chart/widgets/plotbutton.h"
#include "chartedit/dialogs/editorutils.h"
#include "chartedit/gallery/gallerydialog.h"
#include "platform/messages.h"

#include <QDragEnterEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace sx {

namespace {
// Item data role that holds the TChartSeries pointer as void*. The item does not own the series.
constexpr int SeriesRole = Qt::UserRole + 1;

// Paints one row straight from the series and the list's column settings. It is parented to the
// list, so FList outlives every paint.
class TSeriesItemDelegate : public QStyledItemDelegate {
public:
    explicit TSeriesItemDelegate(TChartListBox* list) : QStyledItemDelegate(list), FList(list) {}

    // The title's width is counted even when that column is hidden. With all columns shown the row
    // is 68 + 216 = 284 wide and 24 high.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {FList->ColumnLeft(TChartListBox::colTitle) + TChartListBox::Widths[3], TChartListBox::ItemHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        TChartSeries* series = FList->SeriesAt(index.row());
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = FList->palette();
        p->fillRect(r, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
        const int titleLeft = FList->ColumnLeft(TChartListBox::colTitle);
        // Paints the base colour over the highlight left of the title, so that a selected row is
        // highlighted only from two pixels before its title. With all columns shown the first 66
        // pixels stay unhighlighted.
        p->fillRect(QRect(r.left(), r.top(), titleLeft - 2, r.height()), pal.color(QPalette::Base));
        if (!series) return;
        if (FList->ShowSeriesIcon()) {
            QImage icon;
            if (LoadClassBitmap(series->ClassType(), icon))
                p->drawImage(QPoint(r.left() + FList->ColumnLeft(TChartListBox::colIcon), r.top()), icon);
        }
        if (FList->ShowSeriesColor() && series->SeriesColorInUse) {
            const int left = FList->ColumnLeft(TChartListBox::colColor) - 2;
            const int right = left + TChartListBox::Widths[2];
            // QRect built from two points includes both, hence the -1 on the right. With all
            // columns shown, left is 40 and right 66, so the cell is 26 x 24 and the symbol gets
            // 18 x 16 after the 4 pixel inset.
            const QRect box = QRect(QPoint(r.left() + left, r.top()), QPoint(r.left() + right - 1, r.bottom()))
                                  .adjusted(4, 4, -4, -4);
            if (box.width() > 0 && box.height() > 0) {
                // The symbol is drawn by the chart's own canvas into an off-screen device and then
                // copied. The canvas is detached before either goes out of scope, so it never
                // points at a dead device.
                TQtDevice device(box.width(), box.height());
                TPlotCanvas3D canvas;
                canvas.AttachDevice(&device);
                PaintSeriesSymbol(*series, canvas, TRect{0, 0, box.width(), box.height()});
                canvas.AttachDevice(nullptr);
                if (device.Image()) p->drawImage(box.topLeft(), *device.Image());
            }
        }
        if (FList->ShowActiveCheck())
            DrawCheckBoxGlyph(r.left() + FList->ColumnLeft(TChartListBox::colActive) + 2, r.top() + 6, *p,
                              series->Active());
        if (FList->ShowSeriesTitle()) {
            p->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
            const QFontMetrics fm(FList->font());
            // Centres the text line in the row; drawText takes the baseline, so the ascent is
            // added to the top.
            const int y = r.top() + (r.height() - fm.height()) / 2;
            p->drawText(QPoint(r.left() + titleLeft + 1, y + fm.ascent()), index.data().toString());
        }
    }

private:
    TChartListBox* FList;
};
} // namespace

// Shared by all lists. The value passed in starts as the current title and is replaced by the
// answer; returning false cancels.
std::function<bool(const std::string&, const std::string&, std::string&)> TChartListBox::InputText;

TChartListBox::TChartListBox(QWidget* parent, TComponent* owner) : QListWidget(parent), TComponent(owner) {
    setItemDelegate(new TSeriesItemDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    setUniformItemSizes(true);
    // Move events must arrive with no button pressed, since mouseMoveEvent picks the cursor from
    // them.
    setMouseTracking(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Off by default: mousePressEvent decides at each press whether a drag may start from there.
    setDragEnabled(false);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
}

// The chart may outlive the list, so both links back to it are cut here; otherwise it would call a
// destroyed listener.
TChartListBox::~TChartListBox() {
    if (FChart) {
        FChart->RemoveListener(this);
        RemoveFreeNotification(FChart);
    }
}

void TChartListBox::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // The chart is being freed, so the pointer is dropped without calling it. Rows go too, as
    // their series pointers would be left behind.
    if (operation == opRemove && component == FChart) {
        FChart = nullptr;
        clear();
        CopyToOtherItems();
    }
}

// Leaves the old chart before joining the new one, so setting the same chart again does not
// register twice. A null chart empties the list and OtherItems, but OnRefresh and
// OnOtherItemsChange are not called then.
void TChartListBox::SetChart(TCustomAxisPanel* chart) {
    if (FChart) {
        FChart->RemoveListener(this);
        RemoveFreeNotification(FChart);
    }
    FChart = chart;
    if (FChart) {
        FChart->AddListener(this);
        FreeNotification(FChart);
        FillSeries(nullptr);
    } else {
        clear();
        CopyToOtherItems();
    }
}

void TChartListBox::SetShowColumn(TColumn c, bool v) {
    FShown[size_t(c)] = v;
    viewport()->update();
}

// Sums the shown columns before c; c itself need not be shown. With the icon hidden, the title
// starts at 16 + 26 = 42 instead of 68.
int TChartListBox::ColumnLeft(TColumn c) const {
    int left = 0;
    for (int i = 0; i < int(c); ++i)
        if (FShown[size_t(i)]) left += Widths[size_t(i)];
    return left;
}

// Hidden columns take no room. With all shown, x = 45 falls in the colour column (42 to 67) and
// gives 2; x = 284 gives -1, as does a negative x.
int TChartListBox::ColumnAt(int x) const {
    for (int i = 0; i < 4; ++i) {
        if (!FShown[size_t(i)]) continue;
        const int left = ColumnLeft(TColumn(i));
        if (x >= left && x < left + Widths[size_t(i)]) return i;
    }
    return -1;
}

// Rebuilds the vector in row order, so that entry i always belongs to row i here; PlotEvent relies
// on this when it erases or renames by index. It does not call OnOtherItemsChange.
void TChartListBox::CopyToOtherItems() {
    if (!OtherItems) return;
    OtherItems->clear();
    for (int i = 0; i < count(); ++i) OtherItems->emplace_back(item(i)->text().toStdString(), SeriesAt(i));
}

// Rebuilds all rows from the chart and makes keepSelected the current row, or the first row when
// it is null or no longer listed. The pointer is only compared, never followed. Both callbacks
// fire even when the list ends up empty.
void TChartListBox::FillSeries(TChartSeries* keepSelected) {
    clear();
    if (FChart) {
        std::vector<std::pair<std::string, TChartSeries*>> titles;
        AddSeriesTitles(titles, *FChart);
        for (const auto& [title, series] : titles) {
            auto* it = new QListWidgetItem(QString::fromStdString(title), this);
            it->setData(SeriesRole, QVariant::fromValue(static_cast<void*>(series)));
            it->setSizeHint(QSize(Widths[0] + Widths[1] + Widths[2] + Widths[3], ItemHeight));
        }
    }
    CopyToOtherItems();
    // Row 0 is the fallback when nothing matches.
    int row = 0;
    for (int i = 0; i < count(); ++i)
        if (SeriesAt(i) == keepSelected) row = i;
    if (count() > 0) {
        clearSelection();
        setCurrentRow(row);
    }
    if (OnOtherItemsChange) OnOtherItemsChange(this);
    if (OnRefresh) OnRefresh(this);
}

// Returns null for a row out of range, which lets callers pass currentRow() or indexAt().row()
// unchecked when those are -1.
TChartSeries* TChartListBox::SeriesAt(int row) const {
    if (row < 0 || row >= count()) return nullptr;
    return static_cast<TChartSeries*>(item(row)->data(SeriesRole).value<void*>());
}

// Does nothing when the series has no row, so the chart's event must have added the row first.
void TChartListBox::SelectSeries(TChartSeries* series) {
    for (int i = 0; i < count(); ++i)
        if (SeriesAt(i) == series) {
            setCurrentRow(i);
            item(i)->setSelected(true);
            return;
        }
}

// Selected series in row order. With nothing selected it falls back to the current row's series,
// so it is empty only when there is no current row either.
std::vector<TChartSeries*> TChartListBox::SelectedList() const {
    std::vector<TChartSeries*> list;
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected()) list.push_back(SeriesAt(i));
    if (list.empty() && SelectedSeries()) list.push_back(SelectedSeries());
    return list;
}

// The hook creates the series; its row comes from the chart's seAdded event, not from here. Null
// means no hook is set or the hook returned nothing, and the selection is then left alone.
TChartSeries* TChartListBox::AddNewSeries() {
    if (!NewSeriesHook) return nullptr;
    TChartSeries* made = NewSeriesHook(Owner(), FChart, SelectedSeries());
    if (!made) return nullptr;
    clearSelection();
    SelectSeries(made);
    if (OnRefresh) OnRefresh(this);
    return made;
}

bool TChartListBox::DeleteSelected() {
    // Copied before anything is deleted, because every deletion removes a row and shifts the ones
    // below it.
    const std::vector<TChartSeries*> chosen = SelectedList();
    if (chosen.empty()) return false;
    if (AskDelete) {
        // One series is named by its title in the question; several share a general text.
        const std::string what = chosen.size() > 1 ? ChartMessages[msgSelectedSeries] : GetSeriesTitle(*chosen.front());
        if (!ConfirmDelete(what, this)) return false;
    }
    // Each removal takes its row away through the chart's event.
    for (TChartSeries* s : chosen) delete s;
    if (count() > 0) {
        clearSelection();
        setCurrentRow(0);
    }
    if (OnRefresh) OnRefresh(this);
    return true;
}

// Clones only the current row's series, even when several are selected. The copy gets its row
// through the chart's events.
TChartSeries* TChartListBox::CloneSelected() {
    TChartSeries* s = SelectedSeries();
    return s ? CloneSeries(*s) : nullptr;
}

// Returns true only if the title shown really changed: cancelling, entering nothing or confirming
// the old title all give false. The row's text is updated by PlotEvent's title case.
bool TChartListBox::RenameSelected() {
    TChartSeries* s = SelectedSeries();
    if (!s) return false;
    const int row = currentRow();
    const std::string before = GetSeriesTitle(*s);
    std::string text = before;
    bool ok = false;
    if (InputText) {
        ok = InputText(ChartMessages[msgChangeSeriesTitle], ChartMessages[msgNewSeriesTitle], text);
    } else {
        const QString got =
            QInputDialog::getText(this, QString::fromStdString(ChartMessages[msgChangeSeriesTitle]),
                                  QString::fromStdString(ChartMessages[msgNewSeriesTitle]), QLineEdit::Normal,
                                  QString::fromStdString(text), &ok);
        text = got.toStdString();
    }
    if (!ok || text.empty()) return false;
    // Entering the series' own Name stores an empty title rather than a copy of the name.
    s->SetTitle(text == s->Name() ? std::string() : text);
    setCurrentRow(row);
    return GetSeriesTitle(*s) != before;
}

// Swaps the rows first, then the series in the chart; without a chart only the rows change. Equal
// or out-of-range rows are ignored, which covers a drop with no current row. Example: with A, B, C
// and A current, ExchangeRows(0, 1) gives B, A, C while the current row is still 0, now B; the
// closing SelectSeries(sa) moves the selection to A in row 1.
void TChartListBox::ExchangeRows(int a, int b) {
    if (a == b || a < 0 || b < 0 || a >= count() || b >= count()) return;
    TChartSeries* sa = SeriesAt(a);
    TChartSeries* sb = SeriesAt(b);
    const QString ta = item(a)->text(), tb = item(b)->text();
    item(a)->setText(tb);
    item(a)->setData(SeriesRole, QVariant::fromValue(static_cast<void*>(sb)));
    item(b)->setText(ta);
    item(b)->setData(SeriesRole, QVariant::fromValue(static_cast<void*>(sa)));
    CopyToOtherItems();
    if (FChart) {
        // The chart's order event refills the list: keep the moved series selected.
        FChart->ExchangeSeries(sa, sb);
        if (OnChangeOrder) OnChangeOrder(this, sa, sb);
    }
    setFocus();
    clearSelection();
    SelectSeries(sa);
    if (OnRefresh) OnRefresh(this);
}

void TChartListBox::MoveUp() {
    const int row = currentRow();
    if (row > 0) ExchangeRows(row, row - 1);
}

void TChartListBox::MoveDown() {
    const int row = currentRow();
    if (row >= 0 && row < count() - 1) ExchangeRows(row, row + 1);
}

void TChartListBox::SelectAll() {
    for (int i = 0; i < count(); ++i) item(i)->setSelected(true);
}

// Asks the hook for the first selected series only, then gives the others the class of the result.
// If the hook returns null, the others are not touched.
void TChartListBox::ChangeTypeOfSelected() {
    if (currentRow() < 0 || !FChart || !ChangeSeriesTypeHook) return;
    const std::vector<TChartSeries*> chosen = SelectedList();
    if (chosen.empty()) return;
    TChartSeries* first = ChangeSeriesTypeHook(Owner(), chosen.front());
    if (!first) return;
    std::vector<TChartSeries*> made{first};
    for (size_t i = 1; i < chosen.size(); ++i) {
        TChartSeries* s = chosen[i];
        ChangeSeriesClass(s, first->ClassType());
        // Pushed after the class change, so the pointer s holds by then is the one selected below.
        made.push_back(s);
    }
    clearSelection();
    for (TChartSeries* s : made) SelectSeries(s);
    if (OnRefresh) OnRefresh(this);
}

// Exchanges the current row with the one under the point; rows between them stay put. A drop below
// the last row does nothing.
void TChartListBox::DropAt(const QPoint& at) {
    QListWidgetItem* target = itemAt(at);
    if (!target) return;
    ExchangeRows(currentRow(), row(target));
}

void TChartListBox::mousePressEvent(QMouseEvent* event) {
    // The base class goes first, so that currentRow() already reflects this click.
    QListWidget::mousePressEvent(event);
    if (currentRow() < 0) return;
    const QPoint at = event->position().toPoint();
    const int row = indexAt(at).row();
    TChartSeries* s = SeriesAt(row);
    const int column = ColumnAt(at.x());
    if (s && column == colActive) {
        // Toggles just the clicked row's series, not the whole selection.
        s->SetActive(!s->Active());
        viewport()->update();
    }
    // A drag may start only from the title, with the plain left button; Shift and Ctrl are left to
    // extending the selection. The first press after a double click leaves dragging off, and the
    // flag is then cleared.
    setDragEnabled(s && column == colTitle && EnableDragSeries && !FInDoubleClick &&
                   !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) &&
                   event->button() == Qt::LeftButton);
    FInDoubleClick = false;
    if (OnOtherItemsChange) OnOtherItemsChange(this);
}

void TChartListBox::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int column = ColumnAt(at.x());
    // The hand marks the cells where a double click opens something: the icon and the colour, each
    // only while its editing is enabled.
    const bool hand = itemAt(at) && ((column == colIcon && EnableChangeType) || (column == colColor && EnableChangeColor));
    if (!Designing()) viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListWidget::mouseMoveEvent(event);
}

void TChartListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    FInDoubleClick = true;
    const QPoint at = event->position().toPoint();
    const int row = indexAt(at).row();
    TChartSeries* s = SeriesAt(row);
    // Ignores empty space and a row that is not current, since ChangeTypeOfSelected works on the
    // selection and not on the clicked row.
    if (!s || row != currentRow()) return;
    switch (ColumnAt(at.x())) {
    case colIcon:
        if (EnableChangeType) ChangeTypeOfSelected();
        break;
    case colColor:
        if (EnableChangeColor && s->SeriesColorInUse) {
            TColor colour = s->SeriesColor();
            // Works on a copy of the colour, so cancelling the dialog leaves the series unchanged.
            if (EditColorDialog(this, colour)) {
                s->SetSeriesColor(colour);
                s->SetColorEachPoint(false);
                if (OnChangeColor) OnChangeColor(this, s);
            }
        }
        break;
    case colTitle:
        if (OnDblClickSeries) OnDblClickSeries(this, row);
        break;
    default:
        break;
    }
}

// The Allow flags guard only the keys; AddNewSeries and DeleteSelected called from code do not
// check them. A key that is not allowed goes on to the base class.
void TChartListBox::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Insert && AllowAddSeries) AddNewSeries();
    else if (event->key() == Qt::Key_Delete && AllowDeleteSeries) DeleteSelected();
    else QListWidget::keyReleaseEvent(event);
}

// Only drags that began in this same list are taken, since a drop exchanges two of its rows.
void TChartListBox::dragEnterEvent(QDragEnterEvent* event) {
    if (EnableDragSeries && event->source() == this) event->acceptProposedAction();
    else event->ignore();
}

void TChartListBox::dragMoveEvent(QDragMoveEvent* event) {
    if (EnableDragSeries && event->source() == this) event->acceptProposedAction();
    else event->ignore();
}

// Reporting the ignore action matters because Qt's item view removes the dragged rows from the
// source after a move.
void TChartListBox::dropEvent(QDropEvent* event) {
    if (!EnableDragSeries || event->source() != this) {
        event->ignore();
        return;
    }
    // The list rearranges nothing itself: the drop only exchanges two series.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    DropAt(event->position().toPoint());
}

// Keeps the rows in step with the chart. Other kinds of event are left alone.
void TChartListBox::PlotEvent(TPlotEvent& event) {
    auto* e = dynamic_cast<TPlotSeriesEvent*>(&event);
    if (!e) return;
    switch (e->Event) {
    case seAdded:
    case seOrderChanged:
        // The argument is read before FillSeries clears the rows, so the current series is kept
        // across the refill.
        FillSeries(SelectedSeries());
        break;
    case seRemoved:
        for (int i = 0; i < count(); ++i)
            if (SeriesAt(i) == e->Series) {
                // takeItem hands the item over to the caller, so it must be deleted here.
                delete takeItem(i);
                // The vector belongs to someone else and may have another length, hence the check
                // before erasing.
                if (OtherItems && i < int(OtherItems->size())) OtherItems->erase(OtherItems->begin() + i);
                // This can run while DeleteSelected is deleting the series, so handlers should use
                // the pointer to identify it and not call into it.
                if (OnRemovedSeries) OnRemovedSeries(this, static_cast<TChartSeries*>(e->Series));
                break;
            }
        break;
    case seTitleChanged:
        for (int i = 0; i < count(); ++i)
            if (SeriesAt(i) == e->Series) {
                const std::string title = GetSeriesTitle(*SeriesAt(i));
                // Changes the text in place instead of refilling, which keeps selection and scroll
                // position.
                item(i)->setText(QString::fromStdString(title));
                if (OtherItems && i < int(OtherItems->size())) (*OtherItems)[size_t(i)].first = title;
            }
        break;
    case seColorChanged:
    case seActiveChanged:
        // The delegate reads colour and active state when painting, so a repaint is enough.
        viewport()->update();
        break;
    default:
        break;
    }
}

} // namespace sx
