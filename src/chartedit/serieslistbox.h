#pragma once
// The list of a chart's series with four columns per row: the type's icon,
// an active check box, the colour symbol and the title. The user toggles,
// reorders, renames, recolours, adds, clones, deletes and changes the type
// of series here; the chart's series events keep it in step.
#include "chart/control/axispanel.h"

#include <QListWidget>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sx {

class TChartListBox : public QListWidget, public TComponent, public TPlotEventListener {
    Q_OBJECT
public:
    enum TColumn { colIcon, colActive, colColor, colTitle };

    explicit TChartListBox(QWidget* parent = nullptr, TComponent* owner = nullptr);
    ~TChartListBox() override;

    bool AllowAddSeries = true;
    bool AllowDeleteSeries = true;
    bool AskDelete = true;
    bool EnableChangeColor = true;
    bool EnableDragSeries = true;
    bool EnableChangeType = true;

    std::function<void(TChartListBox*, TChartSeries*)> OnChangeColor, OnRemovedSeries;
    std::function<void(TChartListBox*, TChartSeries*, TChartSeries*)> OnChangeOrder;
    std::function<void(TChartListBox*, int index)> OnDblClickSeries;
    std::function<void(TChartListBox*)> OnOtherItemsChange, OnRefresh;

    // Not owned: the chart's freeing clears it.
    TCustomAxisPanel* Chart() const { return FChart; }
    void SetChart(TCustomAxisPanel* chart);
    // Kept in step with the items (not owned).
    std::vector<std::pair<std::string, TChartSeries*>>* OtherItems = nullptr;

    bool ShowColumn(TColumn c) const { return FShown[size_t(c)]; }
    void SetShowColumn(TColumn c, bool v);
    bool ShowActiveCheck() const { return ShowColumn(colActive); }
    bool ShowSeriesColor() const { return ShowColumn(colColor); }
    bool ShowSeriesIcon() const { return ShowColumn(colIcon); }
    bool ShowSeriesTitle() const { return ShowColumn(colTitle); }
    // The left edge of a column: the widths of the shown ones before it.
    int ColumnLeft(TColumn c) const;
    int ColumnWidth(TColumn c) const { return Widths[size_t(c)]; }
    // The shown column at x; -1 past the last.
    int ColumnAt(int x) const;
    static constexpr std::array<int, 4> Widths{26, 16, 26, 216};
    static constexpr int ItemHeight = 24;

    void FillSeries(TChartSeries* keepSelected);
    TChartSeries* SeriesAt(int row) const;
    TChartSeries* SelectedSeries() const { return SeriesAt(currentRow()); }
    void SelectSeries(TChartSeries* series);
    TChartSeries* AddNewSeries();
    bool DeleteSelected();
    TChartSeries* CloneSelected();
    bool RenameSelected();
    void MoveUp();
    void MoveDown();
    void ChangeTypeOfSelected();
    void SelectAll();
    // A drop at the point: the selected item changes place with the one there.
    void DropAt(const QPoint& at);
    // Swaps two rows, and their series in the chart.
    void ExchangeRows(int a, int b);

    // The title asked of the user on renaming; Qt's input box unless set.
    static std::function<bool(const std::string& caption, const std::string& prompt, std::string& value)> InputText;

    void PlotEvent(TPlotEvent& event) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::vector<TChartSeries*> SelectedList() const;
    void CopyToOtherItems();

    TCustomAxisPanel* FChart = nullptr;
    std::array<bool, 4> FShown{true, true, true, true};
    bool FInDoubleClick = false;
};

} // namespace sx
