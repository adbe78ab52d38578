#pragma once
// The gallery dialog, the calls that pick a series type through it, and
// the two process-wide hooks the series list uses to add a series and to
// change a series' type.
#include "chartedit/gallery/gallerypanel.h"
#include "ui_gallerydialog.h"

#include <QDialog>

#include <functional>

namespace sx {

class TCustomAxisPanel;

class TPlotGallery : public QDialog, public Ui::PlotGallery {
    Q_OBJECT
public:
    explicit TPlotGallery(QWidget* parent = nullptr);
    // Drops the "Functions" tab.
    void HideFunctions();
    // Refills the page tabs for the type tab (0 series, 1 functions).
    void TypesChanged();
    void PageChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
};

// Runs the gallery; false when cancelled or nothing is selected. view3D
// goes in as the 3D box's state and comes back as the chosen one.
bool ShowGallery(QWidget* owner, TChartSeries* changing, bool allowFunctions, bool checkSeries, bool& view3D,
                 const TClassInfo*& seriesClass, const TClassInfo*& functionClass, int& variant);
// A new series of the type chosen in the gallery on chart (owned by the
// series' owner, else the chart's owner); nothing when cancelled, or when
// series is given and the same type with no variant was chosen. chosen,
// when given, tells whether the gallery was closed with a choice.
TChartSeries* CreateSeriesFromGallery(TComponent* owner, TChartSeries* series, TCustomAxisPanel& chart, int& variant,
                                      bool checkSeries, bool allowFunctions, bool* chosen = nullptr);

// Installed by InitGallery, cleared by DoneGallery.
// (owner, chart, current series) -> the new series, or nothing.
using TNewSeriesHook = std::function<TChartSeries*(TComponent* owner, TCustomAxisPanel* chart, TChartSeries* current)>;
// (owner, series) -> its replacement (the series itself when the type
// stayed), or nothing when cancelled.
using TChangeSeriesTypeHook = std::function<TChartSeries*(TComponent* owner, TChartSeries* series)>;
extern TNewSeriesHook NewSeriesHook;
extern TChangeSeriesTypeHook ChangeSeriesTypeHook;

// Registers the standard series types and installs the hooks.
void InitGallery();
void DoneGallery();

} // namespace sx
