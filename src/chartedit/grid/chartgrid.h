#pragma once
// The data grid: the points of one series, or of every series of a chart
// side by side, with an index column, optional colour and label columns
// and one column per value list. Two header rows (series symbol and title,
// then the column names) sit above the data rows. The model asks the
// series for the texts of the rows shown only, so a grid over a million
// points opens as fast as one over a thousand.
#include "chart/panel/plotpanel.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <string>
#include <vector>

namespace sx {

class TChartSeries;
class TCustomChartSeries;
class TChartValueList;
class TCustomAxisPanel;
class TChartGridNavigator;
class TChartGrid;

enum TChartGridShow : uint8_t { cgsAuto, cgsNo, cgsYes };

// The first row below the two header rows.
constexpr int kGridFirstDataRow = 2;

enum class TGridColumnKind : uint8_t { Index, Color, Label, Value };

struct TGridColumn {
    TGridColumnKind Kind = TGridColumnKind::Index;
    TChartSeries* Series = nullptr; // value columns
    int List = -1;                  // the value list of a value column
    bool FirstOfSeries = false;     // the header row shows the series here
};

class TChartGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TChartGridModel(TChartGrid* grid);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A new layout: every row and column again.
    void Reset(int rows, int cols);
    // The same columns with another row count: rows added or removed at the
    // end, so the view keeps its place, its editor and its column widths.
    void SetRows(int rows);

private:
    TChartGrid* FGrid;
    // The shape the view was told of; the grid's own may run ahead of it
    // until the grid tells the model.
    int FRows = 0, FCols = 0;
};

class TChartGrid : public QTableView, public TPlotEventListener {
    Q_OBJECT
public:
    explicit TChartGrid(QWidget* parent = nullptr);
    ~TChartGrid() override;

    // ---- What it shows
    TCustomAxisPanel* Chart() const { return FChart; }
    void SetChart(TCustomAxisPanel* chart);
    TChartSeries* Series() const { return FSeries; }
    // Clears Chart.
    void SetSeries(TChartSeries* series);
    bool ShowColors() const { return FShowColors; }
    void SetShowColors(bool v);
    bool ShowLabels() const { return FShowLabels; }
    void SetShowLabels(bool v);
    TChartGridShow ShowXValues() const { return FShowXValues; }
    void SetShowXValues(TChartGridShow v);
    // Points of the first active series with a "Z" list, X across and Z down.
    bool Grid3D() const { return FGrid3D; }
    void SetGrid3D(bool v);

    // ---- Layout and cells
    int RowCount() const { return FRowCount; }
    int ColCount() const { return int(FColumns.size()); }
    const TGridColumn& Column(int col) const { return FColumns.at(size_t(col)); }
    int Row() const;
    int Col() const;
    void SetRow(int row);
    void SetCol(int col);
    // The text a cell shows (none for the colour column).
    std::string CellText(int col, int row) const;
    // The colour a colour cell is filled with.
    QColor CellColor(int row) const;
    // The series shown, in column order.
    const std::vector<TChartSeries*>& ShownSeries() const { return FShown; }
    bool ShowsXColumn(const TChartSeries& series) const;
    bool AnySeriesHasPoints() const;
    // Lays the grid out again from its series.
    void Relayout();

    // ---- Editing
    bool AllowEditing() const { return FAllowEditing; }
    void SetAllowEditing(bool v) { FAllowEditing = v; }
    bool Editing() const { return FEditor != nullptr; }
    // The open editor, or none.
    QWidget* Editor() const { return FEditor; }
    // Stores text typed into a cell, as an edit of the grid does.
    void SetEditText(int col, int row, const std::string& text);
    void InsertRow();
    void DeleteRow();
    void StartEditing();
    // Cancel restores the text the cell had; post keeps the typed text.
    void StopEditing(bool cancel);
    // The colour dialog on the current row's point.
    void EditPointColor();

    std::function<void(int col, int row, const std::string& text)> OnSetEditText;
    std::function<void()> OnChangeColor;

    TChartGridNavigator* Navigator() const { return FNavigator; }
    void SetNavigator(TChartGridNavigator* navigator);

    void PlotEvent(TPlotEvent& event) override;

    // Used by the model and the delegate.
    bool CellSelectable(int col, int row) const { return col > 0 && row >= kGridFirstDataRow; }
    bool CellEditable(int col, int row) const;
    void EditorOpened(QWidget* editor);
    void EditorClosed(QWidget* editor);
    QString SavedText() const { return FSavedText; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Header rows and one row per point of the longest series shown (at
    // least one).
    int Rows2D() const;
    void Layout2D();
    void Layout3D();
    void SetRowHeights();
    void Listen(TCustomAxisPanel* chart);
    void Unlisten();
    void Moved();
    void RepaintSeries();
    // Null points until point index exists.
    static void PadPoints(TChartSeries& series, int index);
    // The series of a data column (the next column's for the colour column).
    TChartSeries* SeriesOfColumn(int col) const;
    TChartSeries* Series3D() const;
    // Index of the first point of the 3D series at exactly x and z; -1 for none.
    int PointAt3D(double x, double z) const;

    TChartGridModel* FModel;
    TCustomAxisPanel* FChart = nullptr;
    TChartSeries* FSeries = nullptr;
    // The series the chart is removing while the grid lays out.
    const TCustomChartSeries* FGoing = nullptr;
    TCustomAxisPanel* FListened = nullptr;
    bool FShowColors = false;
    bool FShowLabels = true;
    TChartGridShow FShowXValues = cgsAuto;
    bool FGrid3D = false;
    bool FAllowEditing = true;
    std::vector<TGridColumn> FColumns;
    std::vector<TChartSeries*> FShown;
    int FRowCount = kGridFirstDataRow + 1;
    // A relayout is queued for points that changed with no data event.
    bool FRelayoutDue = false;
    // 3D: lowest X and Z, rounded.
    int FLowX = 0, FLowZ = 0;
    QPointer<QWidget> FEditor;
    QString FSavedText;
    bool FNewCell = false;
    TChartGridNavigator* FNavigator = nullptr;
};

} // namespace sx
