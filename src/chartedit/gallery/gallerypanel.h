#pragma once
// The gallery's grid of small live charts, one per registered series type
// (or calculated function) of one gallery page, with the selected one
// highlighted and a pop-up of the selected type's variants.
#include "chart/control/chart.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QDialog;

namespace sx {

class TChartGalleryPanel;
class TPlotSeriesType;

// A small sample chart of one type. Its Tag holds the chosen variant
// (0: the type itself).
class TGalleryChart : public TCustomChart {
    SX_CLASS_INFO()
public:
    explicit TGalleryChart(TComponent* owner = nullptr, QWidget* parent = nullptr);

    // Greyed and deaf to the mouse when it cannot replace the changed series.
    bool Disabled() const { return FDisabled; }
    void SetDisabled(bool v);
    // Margins and the first series' 3D look.
    void SetGalleryView3D(bool view3D);
    // The panel that lays it out (nothing outside a panel).
    TChartGalleryPanel* Gallery = nullptr;
    // The white and grey frame the mouse draws over an enabled chart.
    bool MouseInside() const { return FMouseInside; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool FDisabled = false;
    bool FMouseInside = false;
};

class TChartGalleryPanel : public QWidget, public TComponent {
    Q_OBJECT
public:
    explicit TChartGalleryPanel(QWidget* parent = nullptr, TComponent* owner = nullptr);
    ~TChartGalleryPanel() override;

    bool DisplaySub = true;
    int NumRows() const { return FNumRows; }
    void SetNumRows(int v);
    int NumCols() const { return FNumCols; }
    void SetNumCols(int v);
    bool View3D() const { return FView3D; }
    void SetView3D(bool v);
    // The frame round the cells: bevel and border widths.
    int BevelWidth = 1;
    int BorderWidth = 0;

    std::function<void(TChartGalleryPanel*)> OnSelectedChart, OnChangeChart, OnSubSelected;

    // The page shows function types.
    bool FunctionsVisible = false;
    // The series whose type is being changed (not owned); nothing when adding.
    TChartSeries* ChangingSeries = nullptr;
    // Charts that cannot replace the changed series are disabled.
    bool CheckSeries = false;
    // The panel inside a variants pop-up.
    bool IsSubGallery = false;

    const std::vector<TGalleryChart*>& Charts() const { return FCharts; }
    TGalleryChart* SelectedChart() const { return FSelected; }
    int CellWidth() const { return FCellWidth; }
    int CellHeight() const { return FCellHeight; }

    // The registry's entries of the page, in registry order.
    void FillPage(const std::string& page);
    // Frees every chart.
    void ClearCharts();
    // A gallery chart of the class (line for none) with count series.
    TGalleryChart* CreateChart(const TClassInfo* seriesClass, const TClassInfo* functionClass,
                               const std::string& title, int count);
    // Selects chart; with DisplaySub and the mouse in its bottom-left
    // corner the variants pop up.
    virtual void SelectChart(TGalleryChart* chart);
    // Selects chart without the variants.
    void Highlight(TGalleryChart* chart);
    // Series class, function class and variant of the selected chart.
    bool GetSelected(const TClassInfo*& seriesClass, const TClassInfo*& functionClass, int& variant) const;
    // Places every chart in its cell.
    void PlaceCharts();
    // Highlights the selected chart (the last enabled one when none is).
    void RefreshLooks();
    // The variants of the selected chart's type; true when one was chosen.
    bool ShowSubGallery();
    // The open pop-up, while it shows (tests answer it).
    QDialog* SubGalleryForm() const { return FSubForm; }
    TChartGalleryPanel* SubGalleryPanel() const { return FSubPanel; }
    // Keys of the panel and of its charts.
    void HandleKey(QKeyEvent* event);

    // Axis labels follow whether the gallery's window is maximized.
    void WindowStateChanged();
    // Rows needed for count entries in NumCols columns.
    int RowsFor(int count) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TGalleryChart;
    void CalcCellSize();
    void ShowAxisLabels(TGalleryChart& chart);
    void ApplyLook(TGalleryChart& chart, bool selected);
    void ChartClicked(TGalleryChart* chart);
    void ChartDoubleClicked(TGalleryChart* chart);
    void SubChosen();

    int FNumRows = 3, FNumCols = 4;
    bool FView3D = true;
    int FCellWidth = 0, FCellHeight = 0;
    std::vector<TGalleryChart*> FCharts;
    TGalleryChart* FSelected = nullptr;
    QDialog* FSubForm = nullptr;
    TChartGalleryPanel* FSubPanel = nullptr;
};

} // namespace sx
