/*
 * Shows the points of one series, or of a chart's series side by side, as an editable table.
 * Relayout() collects the shown series in FShown, describes the columns in FColumns and passes the
 * table's size to the model, which stores no cell data and asks the grid for texts and colours as
 * the view needs them. Typed text goes the other way, from the delegate's editor through the model
 * to SetEditText(), which writes to the series. Changes made elsewhere arrive through PlotEvent()
 * and lead to a new layout or a repaint. FColumns and FRowCount must agree with the model whenever
 * the view paints.
 */
#include "chartedit/grid/chartgrid.h"

#include "chart/base/chartmessages.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/canvas/qpdevice.h"
#include "chart/control/axispanel.h"
#include "chart/series/registry.h"
#include "chart/series/series.h"
#include "chart/series/seriesstream.h"
#include "chart/widgets/plotbutton.h"
#include "chartedit/grid/navigator.h"
#include "core/pxhelpers.h"
#include "platform/datetime.h"
#include "platform/formatfloat.h"
#include "platform/numtext.h"
#include "qtglue/canvas.h"

#include <QHeaderView>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <exception>

namespace sx {

namespace {

constexpr int kIndexWidth = 30;
constexpr int kColorWidth = 40;
constexpr int kRowHeight = 16;
constexpr int kTitleRowHeight = 20;

// Round half to even, as the chart rounds.
int RoundEven(double v) { return int(Round(v)); }

// The second search cannot fail once the first has found a character. For "  5 " both find index
// 2, so one character is kept.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A date-time value below 1, such as 0.5, has no whole days and takes the "tt" format; from 1 on
// it takes "c". Plain numbers use the series' own value format.
std::string ValueText(const TChartSeries& series, const TChartValueList& list, int point) {
    const double v = list.Value(point);
    if (list.DateTime()) return FormatDateTime(v >= 1 ? "c" : "tt", v);
    return FormatFloat(series.ValueFormat(), v);
}

QPixmap SeriesSymbol(TChartSeries& series) {
    QImage image(12, 12, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painting objects before the image is turned into a pixmap; an
        // image should not be read while a painter is still active on it.
        TCanvas painter(&image);
        TQtDevice device(painter);
        TPlotCanvas3D canvas;
        canvas.AttachDevice(&device);
        PaintSeriesSymbol(series, canvas, TRect{0, 0, 12, 12});
    }
    return QPixmap::fromImage(image);
}

// Opens a line editor and tells the grid while it is open.
class TGridDelegate : public QStyledItemDelegate {
public:
    // The grid is also the QObject parent, so it owns the delegate and outlives the pointer kept
    // here.
    TGridDelegate(TChartGrid* grid) : QStyledItemDelegate(grid), FGrid(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Qt creates the editor before it fills it, so EditorOpened() has already set the saved
        // text when setEditorData() asks for it.
        FGrid->EditorOpened(editor);
        return editor;
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // The grid lets go of its pointer before the base class disposes of the editor.
        FGrid->EditorClosed(editor);
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // Line editors are filled from the grid's saved text and not from the model, so a cell
        // without a value opens empty.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setText(FGrid->SavedText());
        else QStyledItemDelegate::setEditorData(editor, index);
    }

private:
    TChartGrid* FGrid;
};

} // namespace

// ---- Model

TChartGridModel::TChartGridModel(TChartGrid* grid) : QAbstractTableModel(grid), FGrid(grid) {}

int TChartGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows; }

int TChartGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FCols; }

// For a change of columns. A model reset makes the view drop its current cell, selection and open
// editors, so Relayout() sets the current cell again afterwards.
void TChartGridModel::Reset(int rows, int cols) {
    beginResetModel();
    FRows = rows;
    FCols = cols;
    endResetModel();
}

// Adds or removes rows at the end only, which keeps the indexes of the remaining rows valid, along
// with an editor open on one of them. Going from 5 to 8 rows announces rows 5 to 7 as inserted;
// going back announces the same rows as removed. An equal count does nothing.
void TChartGridModel::SetRows(int rows) {
    if (rows > FRows) {
        beginInsertRows({}, FRows, rows - 1);
        FRows = rows;
        endInsertRows();
    } else if (rows < FRows) {
        beginRemoveRows({}, rows, FRows - 1);
        FRows = rows;
        endRemoveRows();
    }
}

QVariant TChartGridModel::data(const QModelIndex& index, int role) const {
    const int col = index.column(), row = index.row();
    // The index column and the heading rows are drawn in the button colour, like a fixed header.
    const bool fixed = col == 0 || row < kGridFirstDataRow;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return QString::fromStdString(FGrid->CellText(col, row));
    case Qt::BackgroundRole:
        if (fixed) return FGrid->palette().button();
        if (!FGrid->Grid3D() && FGrid->Column(col).Kind == TGridColumnKind::Color) return QBrush(FGrid->CellColor(row));
        return {};
    case Qt::TextAlignmentRole:
        if (row < kGridFirstDataRow) return int(Qt::AlignLeft | Qt::AlignVCenter);
        // Numbers and the index align right, while headings, caught by the test before, and label
        // texts align left.
        if (FGrid->Grid3D() || FGrid->Column(col).Kind == TGridColumnKind::Value || col == 0)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::DecorationRole:
        // The series' symbol stands beside its title, so only in the title row and in the first
        // column of that series.
        if (row == 0 && !FGrid->Grid3D() && FGrid->Column(col).FirstOfSeries && FGrid->Column(col).Series)
            return SeriesSymbol(*FGrid->Column(col).Series);
        return {};
    default: return {};
    }
}

bool TChartGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole) return false;
    // No dataChanged is emitted here, as SetEditText() updates the viewport itself.
    FGrid->SetEditText(index.column(), index.row(), value.toString().toStdString());
    return true;
}

// The grid decides per cell what can be selected or edited. The view asks for these flags before
// it opens an editor, so the edit triggers set in the constructor cannot get round CellEditable().
Qt::ItemFlags TChartGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (FGrid->CellSelectable(index.column(), index.row())) f |= Qt::ItemIsSelectable;
    if (FGrid->CellEditable(index.column(), index.row())) f |= Qt::ItemIsEditable;
    return f;
}

// ---- Grid

TChartGrid::TChartGrid(QWidget* parent) : QTableView(parent), FModel(new TChartGridModel(this)) {
    // The model was made in the initializer list while the grid was still being built, so its
    // constructor only stores the grid pointer. It has to be installed before Relayout() below,
    // which reads the current index and resizes the model.
    setModel(FModel);
    setItemDelegate(new TGridDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setMinimumSectionSize(1);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setWordWrap(false);
    Relayout();
}

TChartGrid::~TChartGrid() {
    // The navigator and the chart both hold a pointer to this grid, so they are told to drop it
    // while the grid is still whole.
    if (FNavigator) FNavigator->SetGrid(nullptr);
    Unlisten();
    FSeries = nullptr;
    FChart = nullptr;
}

// Keeps the grid registered with at most one chart. Asking for the chart already listened to
// returns at once, which prevents a second registration.
void TChartGrid::Listen(TCustomAxisPanel* chart) {
    if (chart == FListened) return;
    Unlisten();
    FListened = chart;
    if (!chart) return;
    chart->AddListener(this);
    // QObject emits destroyed() from its own destructor, when the chart's derived parts are
    // already gone. The handler therefore only clears pointers and never calls the chart. They
    // must be null before Relayout(), which would otherwise walk the dead chart's series list.
    connect(chart, &QObject::destroyed, this, [this] {
        FListened = nullptr;
        FChart = nullptr;
        FSeries = nullptr;
        Relayout();
    });
}

void TChartGrid::Unlisten() {
    if (!FListened) return;
    // Without this disconnect, the later destruction of a chart the grid has left would blank
    // whatever it shows by then.
    disconnect(FListened, &QObject::destroyed, this, nullptr);
    // A chart that is already being destroyed is not called any more.
    if (!FListened->Destroying()) FListened->RemoveListener(this);
    FListened = nullptr;
}

void TChartGrid::SetChart(TCustomAxisPanel* chart) {
    // Showing a chart and showing a single series exclude each other, and FChart is null while a
    // series is shown. Without the test of FSeries, SetChart(nullptr) would return here and leave
    // that series in the grid.
    if (chart == FChart && !FSeries) return;
    FChart = chart;
    FSeries = nullptr;
    Listen(chart);
    Relayout();
}

void TChartGrid::SetSeries(TChartSeries* series) {
    // SetSeries(nullptr) while a chart is shown also returns here, as FSeries is null already, so
    // the chart stays.
    if (series == FSeries) return;
    FSeries = series;
    FChart = nullptr;
    // A single series is followed through the chart it belongs to at this moment; a series without
    // a chart is shown but not listened to.
    Listen(series ? series->ParentChart() : nullptr);
    Relayout();
}

void TChartGrid::SetShowColors(bool v) {
    if (v == FShowColors) return;
    FShowColors = v;
    Relayout();
}

void TChartGrid::SetShowLabels(bool v) {
    if (v == FShowLabels) return;
    FShowLabels = v;
    Relayout();
}

void TChartGrid::SetShowXValues(TChartGridShow v) {
    if (v == FShowXValues) return;
    FShowXValues = v;
    Relayout();
}

void TChartGrid::SetGrid3D(bool v) {
    if (v == FGrid3D) return;
    FGrid3D = v;
    Relayout();
}

bool TChartGrid::ShowsXColumn(const TChartSeries& series) const {
    switch (FShowXValues) {
    case cgsYes: return true;
    case cgsNo: return false;
    // Neither forced on nor off: the column shows when the series has X values of its own.
    default: return SeriesHasXValues(series);
    }
}

bool TChartGrid::AnySeriesHasPoints() const {
    return std::any_of(FShown.begin(), FShown.end(), [](TChartSeries* s) { return s->GetPointCount() > 0; });
}

// Finds the series for the 3D layout: the first active one with a value list named "Z" at index 2
// or later. It needs a chart, so a grid set to a single series gets null and is laid out in 2D.
// The series being removed is passed over.
TChartSeries* TChartGrid::Series3D() const {
    if (!FChart) return nullptr;
    for (TChartSeries* s : FChart->SeriesList()) {
        if (!s->Active() || s == FGoing) continue;
        for (int i = 2; i < s->ValuesList().Count(); ++i)
            if (s->ValuesList()[i].Name() == "Z") return s;
    }
    return nullptr;
}

// Rebuilds the layout from the current series and settings. If the columns come out the same, the
// model only gains or loses rows at its end, so an open editor, the current cell and the column
// widths survive. Otherwise the model is reset, the widths are set anew and the current cell is
// put back as near as possible to its old place.
void TChartGrid::Relayout() {
    const int oldCol = currentIndex().isValid() ? currentIndex().column() : 1;
    const int oldRow = currentIndex().isValid() ? currentIndex().row() : kGridFirstDataRow;
    const std::vector<TGridColumn> oldColumns = FColumns;
    const int oldLowX = FLowX, oldLowZ = FLowZ;
    FShown.clear();
    if (FSeries) FShown.push_back(FSeries);
    else if (FChart)
        for (TChartSeries* s : FChart->SeriesList())
            if (s != FGoing) FShown.push_back(s);
    // Grid3D alone is not enough: without a series that has Z values the 2D layout is used.
    if (FGrid3D && Series3D()) Layout3D();
    else Layout2D();
    // Compares the series by address only, because the old columns may name one that no longer
    // exists.
    const auto same = [](const TGridColumn& a, const TGridColumn& b) {
        return a.Kind == b.Kind && a.Series == b.Series && a.List == b.List && a.FirstOfSeries == b.FirstOfSeries;
    };
    // This layout also settles one queued by paintEvent(), which then finds nothing left to do.
    FRelayoutDue = false;
    // The 3D headings are counted from FLowX and FLowZ, so a shifted origin needs the full path
    // even when the number of columns is unchanged.
    if (FLowX == oldLowX && FLowZ == oldLowZ && FModel->columnCount() == ColCount() &&
        std::equal(FColumns.begin(), FColumns.end(), oldColumns.begin(), oldColumns.end(), same)) {
        // Only values and the number of rows changed: the cell being edited,
        // the place and the column widths stay.
        FModel->SetRows(FRowCount);
        emit FModel->dataChanged(FModel->index(0, 0), FModel->index(RowCount() - 1, ColCount() - 1));
        viewport()->update();
        if (FNavigator) FNavigator->EnableButtons();
        return;
    }
    FModel->Reset(FRowCount, ColCount());
    setColumnWidth(0, kIndexWidth);
    for (int c = 1; c < ColCount(); ++c)
        setColumnWidth(c, !FGrid3D && FColumns[size_t(c)].Kind == TGridColumnKind::Color ? kColorWidth : 64);
    SetRowHeights();
    const int col = std::clamp(oldCol < 1 ? 1 : oldCol, 0, std::max(0, ColCount() - 1));
    // The bounds stay in order because both layouts give at least one data row. With the cursor on
    // row 9 and only 5 rows left, it lands on row 4.
    const int row = std::clamp(oldRow, kGridFirstDataRow, RowCount() - 1);
    // With only the index column there is no cell to make current.
    if (ColCount() > 1) setCurrentIndex(FModel->index(row, col));
    if (FNavigator) FNavigator->EnableButtons();
}

void TChartGrid::SetRowHeights() {
    verticalHeader()->resizeSection(0, kTitleRowHeight);
}

// The longest series sets the height: series of 3 and 5 points give five data rows. Without points
// one empty row remains to type into.
int TChartGrid::Rows2D() const {
    int points = 0;
    for (TChartSeries* s : FShown) points = std::max(points, s->GetPointCount());
    return kGridFirstDataRow + std::max(1, points);
}

// Builds the columns in the order index, colour, label and then the value lists of the shown
// series. Take two series with an X and a Y list, where only the second shows its X: with colours
// and labels on, the columns are index, colour, label, Y, X, Y.
void TChartGrid::Layout2D() {
    FColumns.assign(1, TGridColumn{});
    if (FShowColors) FColumns.push_back({TGridColumnKind::Color});
    if (FShowLabels) FColumns.push_back({TGridColumnKind::Label});
    for (TChartSeries* s : FShown) {
        const bool xShown = ShowsXColumn(*s);
        bool first = true;
        for (int i = 0; i < s->ValuesList().Count(); ++i) {
            TChartValueList* list = &s->ValuesList()[i];
            if (!xShown && list == &s->NotMandatoryValueList()) continue;
            // The flag goes to the first list that is really shown, so a series with a hidden X
            // column still has its title and symbol over the next one.
            FColumns.push_back({TGridColumnKind::Value, s, i, first});
            first = false;
        }
    }
    FRowCount = Rows2D();
}

// Lays out one column per whole step of X and one row per whole step of Z. The caller must have
// checked that Series3D() finds a series, as the result is used untested.
void TChartGrid::Layout3D() {
    TChartSeries* s = Series3D();
    const TChartValueList& x = s->XValues();
    const TChartValueList& z = s->ValueListByName("Z");
    FLowX = RoundEven(x.LowestValue());
    FLowZ = RoundEven(z.LowestValue());
    // Both ends count: X from 2 to 5 gives 5 - 2 + 1 = 4 columns. An empty series gets one column
    // and one row.
    const int columns = s->GetPointCount() ? RoundEven(x.HighestValue() - x.LowestValue() + 1) : 1;
    const int rows = s->GetPointCount() ? RoundEven(z.HighestValue() - z.LowestValue() + 1) : 1;
    FColumns.assign(1, TGridColumn{});
    // The list index -1 marks a column that stands for an X position and not for a value list.
    for (int c = 0; c < std::max(1, columns); ++c) FColumns.push_back({TGridColumnKind::Value, s, -1, c == 0});
    FRowCount = kGridFirstDataRow + std::max(1, rows);
}

// Searches the points one by one for an exact match of X and Z. The first of several points at the
// same place wins, and -1 means that the cell has no point.
int TChartGrid::PointAt3D(double x, double z) const {
    TChartSeries* s = Series3D();
    if (!s) return -1;
    const TChartValueList& xs = s->XValues();
    const TChartValueList& zs = s->ValueListByName("Z");
    for (int i = 0; i < s->GetPointCount(); ++i)
        if (xs.Value(i) == x && zs.Value(i) == z) return i;
    return -1;
}

std::string TChartGrid::CellText(int col, int row) const {
    // An index outside the current layout gives an empty text, so FColumns is never read past its
    // end.
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return {};
    const int p = row - kGridFirstDataRow;
    if (FGrid3D && Series3D()) {
        if (row == 0) return {};
        // Column 0 holds the Z headings, so X positions start at column 1: with FLowX 2, column 1
        // reads "2" and column 3 reads "4".
        if (row == 1) return col == 0 ? "#" : std::to_string(FLowX + col - 1);
        if (col == 0) return std::to_string(FLowZ + p);
        TChartSeries* s = Series3D();
        const int i = PointAt3D(FLowX + col - 1, FLowZ + p);
        if (i < 0 || s->IsNullPoint(i)) return {};
        return ValueText(*s, s->MandatoryValueList(), i);
    }
    const TGridColumn& c = FColumns[size_t(col)];
    if (row == 0) return c.FirstOfSeries && c.Series ? GetSeriesTitle(*c.Series) : "";
    if (row == 1) {
        switch (c.Kind) {
        case TGridColumnKind::Index: return "#";
        case TGridColumnKind::Color: return ChartMessages[msgSubColors];
        case TGridColumnKind::Label: return ChartMessages[msgExportText];
        case TGridColumnKind::Value: return c.Series->ValuesList()[c.List].Name();
        }
    }
    switch (c.Kind) {
    case TGridColumnKind::Index: return std::to_string(p);
    case TGridColumnKind::Color: return {};
    case TGridColumnKind::Label:
        // The label column is shared by the shown series, and its text comes from the first one
        // whose label list reaches this row.
        for (TChartSeries* s : FShown)
            if (s->Labels().Count() > p) return s->Labels().GetLabel(p);
        return {};
    case TGridColumnKind::Value:
        // Shorter series leave the cells below their last point empty, as null points do.
        if (p >= c.Series->GetPointCount() || c.Series->IsNullPoint(p)) return {};
        return ValueText(*c.Series, c.Series->ValuesList()[c.List], p);
    }
    return {};
}

// Colours come from the first shown series. Heading rows, rows past its end and points without a
// colour fall back to the view's base colour.
QColor TChartGrid::CellColor(int row) const {
    const int p = row - kGridFirstDataRow;
    if (!FShown.empty() && p >= 0 && p < FShown.front()->GetPointCount()) {
        const TColor colour = FShown.front()->PointColor(p);
        if (colour != clNone) return QColorOf(ColorToRGB(colour));
    }
    return palette().base().color();
}

int TChartGrid::Row() const { return currentIndex().isValid() ? currentIndex().row() : kGridFirstDataRow; }

int TChartGrid::Col() const { return currentIndex().isValid() ? currentIndex().column() : 1; }

void TChartGrid::SetRow(int row) {
    row = std::clamp(row, kGridFirstDataRow, RowCount() - 1);
    // Column 0 is never made the current column here.
    setCurrentIndex(FModel->index(row, std::max(1, Col())));
}

void TChartGrid::SetCol(int col) { setCurrentIndex(FModel->index(Row(), std::clamp(col, 1, ColCount() - 1))); }

void TChartGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    Moved();
}

void TChartGrid::paintEvent(QPaintEvent* event) {
    // A series tells the chart's listeners of its points only when an update
    // ends or it is told to: points added or cleared without that reach the
    // rows once the grid shows them, after this paint (the model does not
    // change while the view paints).
    if (!FRelayoutDue && !(FGrid3D && Series3D()) && Rows2D() != FRowCount) {
        FRelayoutDue = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (FRelayoutDue) Relayout();
            },
            Qt::QueuedConnection);
    }
    QTableView::paintEvent(event);
}

void TChartGrid::Moved() {
    if (FNavigator) FNavigator->EnableButtons();
}

void TChartGrid::SetNavigator(TChartGridNavigator* navigator) {
    FNavigator = navigator;
    // The navigator is told only if it does not know this grid yet, which keeps the two setters
    // from calling each other endlessly.
    if (FNavigator && FNavigator->Grid() != this) FNavigator->SetGrid(this);
}

void TChartGrid::PlotEvent(TPlotEvent& event) {
    auto* e = dynamic_cast<TPlotSeriesEvent*>(&event);
    if (!e) return;
    // Titles and colours are read afresh at every paint, so a repaint is enough for them.
    if (e->Event == seTitleChanged || e->Event == seColorChanged || e->Event == seActiveChanged) {
        viewport()->update();
        return;
    }
    // When the only series shown is removed, the grid becomes empty but goes on listening to the
    // chart.
    if (e->Event == seRemoved && e->Series == FSeries) FSeries = nullptr;
    // A removed series is still in the chart's list while it goes, and
    // gone (perhaps freed) once it has: the layout leaves it out now.
    FGoing = e->Event == seRemoved ? e->Series : nullptr;
    Relayout();
    FGoing = nullptr;
}

// Index and label columns belong to no single series and give null, as does a column out of range,
// so callers test the result before using it.
TChartSeries* TChartGrid::SeriesOfColumn(int col) const {
    if (col < 0 || col >= ColCount()) return nullptr;
    if (FColumns[size_t(col)].Kind == TGridColumnKind::Color && col + 1 < ColCount())
        return FColumns[size_t(col + 1)].Series;
    return FColumns[size_t(col)].Series;
}

bool TChartGrid::CellEditable(int col, int row) const {
    if (!FAllowEditing || col <= 0 || row < kGridFirstDataRow || col >= ColCount()) return false;
    // Colours are chosen in a dialog and not typed, so their cells never open a line editor.
    if (!FGrid3D && FColumns[size_t(col)].Kind == TGridColumnKind::Color) return false;
    TChartSeries* s = FColumns[size_t(col)].Series;
    // Points a source feeds are not typed over.
    return !s || s->DataSources().empty();
}

// Makes sure that the point at index exists. With 3 points and index 5, null points 3, 4 and 5 are
// added; a series that is long enough is left alone.
void TChartGrid::PadPoints(TChartSeries& series, int index) {
    while (series.GetPointCount() <= index) series.AddNullPoint();
}

void TChartGrid::RepaintSeries() {
    if (FSeries) FSeries->Repaint();
    else if (FChart) FChart->Invalidate();
}

// Writes a cell's text to the series, then notifies the edited series, repaints and calls
// OnSetEditText. The handler is also called when the text was not a usable value and nothing was
// stored. Heading cells, the index column and an empty grid are refused at the start.
void TChartGrid::SetEditText(int col, int row, const std::string& text) {
    if (FShown.empty() || col <= 0 || col >= ColCount() || row < kGridFirstDataRow) return;
    const int p = row - kGridFirstDataRow;
    for (TChartSeries* s : FShown) s->SetManualData(true);
    // A copy, so the description stays valid if a layout replaces FColumns during the edit.
    const TGridColumn c = FColumns[size_t(col)];
    // The series whose points the edit touched.
    std::vector<TChartSeries*> edited;
    if (FGrid3D && Series3D()) {
        TChartSeries* s = Series3D();
        const int i = PointAt3D(FLowX + col - 1, FLowZ + p);
        double v = 0;
        // Only an existing point can be changed in 3D; typing into a cell without one adds
        // nothing.
        if (i >= 0 && TryStrToFloat(Trim(text), v)) s->MandatoryValueList().SetValue(i, v);
        edited.push_back(s);
    } else if (c.Kind == TGridColumnKind::Label) {
        // A label is written to every shown series, and shorter ones are padded first so that the
        // row exists in them.
        for (TChartSeries* s : FShown) {
            PadPoints(*s, p);
            s->Labels().SetLabel(p, text);
        }
        // Another copy, because the notifications further down can lead to a Relayout(), which
        // clears FShown.
        edited = FShown;
    } else if (c.Kind == TGridColumnKind::Value) {
        TChartSeries& s = *c.Series;
        edited.push_back(&s);
        PadPoints(s, p);
        TChartValueList& list = s.ValuesList()[c.List];
        // Edits arrive when the editor commits, so an empty text is final.
        if (Trim(text).empty()) {
            // Emptying a cell turns its point null by giving it the colour clNone; the number in
            // the list stays as it was.
            s.SetPointColor(p, clNone);
            viewport()->update();
        } else {
            try {
                // Parsing comes before any change to the value, so text that throws leaves the
                // list untouched.
                const double v = list.DateTime() ? StrToDateTime(Trim(text)) : StrToFloat(Trim(text));
                // Has to be read before the colour is set below, since that ends the point's null
                // state.
                const bool wasNull = s.IsNullPoint(p);
                list.SetValue(p, v);
                if (wasNull) {
                    // A null point that receives a value takes the series' default colour marker,
                    // or it would stay null and the cell would go on showing nothing.
                    s.SetPointColor(p, clPlotColor);
                    if (FShowColors) viewport()->update();
                }
            } catch (const std::exception&) {
                // Not a value: the cell keeps what it had.
            }
        }
    }
    if (row >= RowCount()) Relayout();
    // Series calculated from these, and the chart, follow at once.
    for (TChartSeries* s : edited) s->NotifyDataChanged();
    RepaintSeries();
    viewport()->update();
    if (OnSetEditText) OnSetEditText(col, row, text);
}

void TChartGrid::InsertRow() {
    // The rows follow the points: a row comes when a series had points (an
    // empty grid shows one row already).
    for (TChartSeries* s : FShown) s->AddNullXYPoint(s->GetPointCount(), 0);
    Relayout();
    SetRow(RowCount() - 1);
}

// Deletes the point of the current row from the shown series that reach that far and skips shorter
// ones.
void TChartGrid::DeleteRow() {
    const int p = Row() - kGridFirstDataRow;
    for (TChartSeries* s : FShown) {
        if (p < 0 || p >= s->GetPointCount()) continue;
        // As laid out before the point goes: its X may look like a sequence after.
        const bool xShown = std::any_of(FColumns.begin(), FColumns.end(), [s](const TGridColumn& c) {
            return c.Series == s && c.List >= 0 && &s->ValuesList()[c.List] == &s->NotMandatoryValueList();
        });
        s->DeletePoint(p);
        // Deleting point 1 from hidden X values 0, 1, 2, 3 leaves 0, 2, 3, which no longer looks
        // like a plain sequence and could make the X column appear. Refilling the list closes the
        // gap.
        if (!xShown) s->NotMandatoryValueList().FillSequence();
    }
    Relayout();
}

// Does nothing if editing is off, an editor is already open, or the current cell is missing or not
// editable.
void TChartGrid::StartEditing() {
    if (!FAllowEditing || Editing()) return;
    const QModelIndex index = currentIndex();
    if (!index.isValid() || !CellEditable(index.column(), index.row())) return;
    edit(index);
}

// Runs while the delegate creates the editor. A cell past the end of its series or on a null point
// counts as new and is saved as an empty text; other value cells save the text they show.
void TChartGrid::EditorOpened(QWidget* editor) {
    FEditor = editor;
    const QModelIndex index = currentIndex();
    TChartSeries* s = SeriesOfColumn(index.column());
    const int p = index.row() - kGridFirstDataRow;
    FNewCell = !s || p >= s->GetPointCount() || s->IsNullPoint(p);
    FSavedText = FNewCell ? QString() : QString::fromStdString(CellText(index.column(), index.row()));
    if (FNavigator) FNavigator->EnableButtons();
}

void TChartGrid::EditorClosed(QWidget* editor) {
    // StopEditing() may have let go of this editor already and another may be open by now, so only
    // the matching pointer is cleared.
    if (editor == FEditor) FEditor = nullptr;
    if (FNavigator) FNavigator->EnableButtons();
}

void TChartGrid::StopEditing(bool cancel) {
    QWidget* editor = FEditor;
    if (!editor) return;
    // Cleared before the commit, so code called during it no longer sees the grid as editing.
    FEditor = nullptr;
    // The commit must come before closeEditor(), which gives the editor up. It runs through the
    // model into SetEditText(); cancelling skips it, and the series is not touched.
    if (!cancel) commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (FNavigator) FNavigator->EnableButtons();
}

// Changes the colour of an existing point only. Cancelling the dialog leaves the series as it was,
// and OnChangeColor is not called.
void TChartGrid::EditPointColor() {
    const int p = Row() - kGridFirstDataRow;
    TChartSeries* s = SeriesOfColumn(Col());
    if (!s || p < 0 || p >= s->GetPointCount()) return;
    TColor colour = s->PointColor(p);
    if (!EditColorDialog(this, colour)) return;
    s->SetPointColor(p, colour);
    s->SetManualData(true);
    viewport()->update();
    if (OnChangeColor) OnChangeColor();
}

void TChartGrid::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const int key = event->key();
    // Keys typed during editing and Ctrl combinations other than Ctrl+Delete keep their usual
    // table behaviour.
    if (Editing() || (ctrl && key != Qt::Key_Delete)) return QTableView::keyPressEvent(event);
    const bool colourColumn =
        !FGrid3D && Col() > 0 && Col() < ColCount() && FColumns[size_t(Col())].Kind == TGridColumnKind::Color;
    const bool lastRow = Row() == RowCount() - 1;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (colourColumn) return EditPointColor();
        break;
    case Qt::Key_F2:
        if (colourColumn) return EditPointColor();
        return StartEditing();
    case Qt::Key_Up:
        if (lastRow && Row() > kGridFirstDataRow) {
            TChartSeries* s = SeriesOfColumn(Col());
            const int p = Row() - kGridFirstDataRow;
            // Leaving the last row upwards takes back a row that was added with Down and never
            // filled: its point goes if it is null and has no label. A point with a value or a
            // label stays, and the key then just moves the cursor.
            if (s && p < s->GetPointCount() && s->IsNullPoint(p) && s->Labels().GetLabel(p).empty()) {
                s->DeletePoint(p);
                Relayout();
                SetRow(RowCount() - 1);
                return;
            }
        }
        break;
    case Qt::Key_Down:
        if (lastRow && !FGrid3D) {
            if (TChartSeries* s = SeriesOfColumn(Col())) {
                // The rows follow the points: the row below gets a null
                // point of its own (after null points for rows this series
                // does not reach yet, as typing there would add).
                PadPoints(*s, Row() - kGridFirstDataRow + 1);
                Relayout();
                SetRow(RowCount() - 1);
                return;
            }
        }
        break;
    case Qt::Key_Insert: return InsertRow();
    case Qt::Key_Delete:
        if (ctrl) return DeleteRow();
        // Opening the editor sets FEditor at once, so the same key press can be passed on and acts
        // on the text inside. If the cell is not editable, FEditor stays null and the key has no
        // effect.
        StartEditing();
        if (FEditor) QCoreApplication::sendEvent(FEditor, event);
        return;
    default: break;
    }
    QTableView::keyPressEvent(event);
}

void TChartGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // A click in the header rows from column 2 on selects that column's data.
    if (index.isValid() && index.row() < kGridFirstDataRow) {
        if (index.column() > 1) {
            // Making the cell current also changes the selection, so the whole column is selected
            // afterwards.
            setCurrentIndex(FModel->index(kGridFirstDataRow, index.column()));
            selectionModel()->select(QItemSelection(FModel->index(kGridFirstDataRow, index.column()),
                                                    FModel->index(RowCount() - 1, index.column())),
                                     QItemSelectionModel::ClearAndSelect);
        }
        // The base class is not called for heading cells, nor for the index column below, so a
        // click there never makes them the current cell.
        Moved();
        return;
    }
    if (index.isValid() && index.column() == 0) {
        Moved();
        return;
    }
    QTableView::mousePressEvent(event);
    Moved();
}

void TChartGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Colour cells have no line editor, so a double click opens the colour dialog for them; other
    // cells follow the normal edit triggers.
    if (index.isValid() && !FGrid3D && index.column() < ColCount() &&
        FColumns[size_t(index.column())].Kind == TGridColumnKind::Color && FAllowEditing) {
        setCurrentIndex(index);
        EditPointColor();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

} // namespace sx
