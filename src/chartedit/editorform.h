#pragma once
// The chart editor dialog: the "Chart" tab with its sub-pages (the series
// list and the chart's own pages), the series page, the data grid, tools,
// export and print. Each embedded page is made the first time its tab
// shows. The tabs are the rows of EditorPages().
#include "chart/base/component.h"
#include "chartedit/components.h"
#include "ui_editorform.h"

#include <QDialog>

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace sx {

class TChartAxis;
class TChartTitle;
class TChartWall;
class TCustomChart;
class TChartEditForm;
class TFormPlotSeries;
class TPlotExportForm;

// One tab of the editor.
struct TEditorPage {
    const char* Name;    // the tab's object name
    const char* Caption; // its tab text
    bool Sub;            // on the "Chart" tab's sub-page control
    int Tab;             // the TChartEditorTab that hides and opens it; -1 for none
    // Makes the page inside tab the first time it shows; null when the tab
    // holds its controls itself.
    QWidget* (*Create)(TChartEditForm& form, QWidget* tab);
    // Each time the tab shows (after Create); may be null.
    void (*Shown)(TChartEditForm& form, QWidget* page);
};

// Main tabs first, then the sub-pages, each level in tab order.
std::span<const TEditorPage> EditorPages();

// Puts the form in the class registry (at the library's start).
void RegisterEditorForm();

class TChartEditForm : public QDialog, public Ui::ChartEditForm, public TComponent {
    Q_OBJECT
    SX_CLASS_INFO()
public:
    explicit TChartEditForm(QWidget* parent = nullptr);
    ~TChartEditForm() override;

    TCustomChart* Chart() const { return FChart; }
    // Enables both page controls exactly with a chart.
    void SetChart(TCustomChart* chart);

    TChartEditorOptions Options = DefaultChartEditorOptions;
    TChartEditorHiddenTabs HideTabs;
    // The TChartEditorTab opened first; -1 for none.
    int DefaultTab = -1;
    bool HighLightTabs = false;
    bool RememberPosition = false;
    // The series opened at once (cleared when freed).
    TChartSeries* EditSeries() const { return FEditSeries; }
    void SetEditSeries(TChartSeries* series);
    // Empty on this platform: no help files are installed.
    std::string HelpFile;
    // What the Axis, Titles and Walls pages edit.
    TChartAxis* TheAxis = nullptr;
    TChartTitle* TheTitle = nullptr;
    TChartWall* TheWall = nullptr;

    // Help as the options say.
    void SetupHelp();

    // ---- Pages
    // The tab widget of a row.
    QWidget* TabOf(const TEditorPage& page) const;
    // The row of a TChartEditorTab; null for none.
    static const TEditorPage* PageOf(TChartEditorTab tab);
    // The page made in a row's tab, or null while it is not made.
    QWidget* PageIn(const TEditorPage& page) const;
    bool TabShown(const TEditorPage& page) const;
    // Makes the row's tab current (its main tab too).
    void ShowPage(const TEditorPage& page);
    TFormPlotSeries* SeriesPage() const { return FSeriesPage; }

    // ---- Handlers (public for the tests and the tool)
    void FormShow();
    // False keeps the form open.
    bool FormCloseQuery();
    void MainPageChange();
    void SubPageChange();
    void RefreshButtons();
    // Makes the series page (once) and gives it the list's selected series.
    void OpenSeriesPage();
    void PrepareData();
    void BAddSeriesClick();
    void BDeleteSeriesClick();
    void BRenameSeriesClick();
    void BCloneSeriesClick();
    void BChangeTypeSeriesClick();
    // Whether the data page's "XYZ series" may be on.
    bool Data3DAllowed() const;

    // Made by the page rows.
    TFormPlotSeries* FSeriesPage = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void PageShows(QTabWidget* control);
    void GrowToFit(QWidget* page, QWidget* tab);
    void HighLight(QTabWidget* control, int leaving);
    // Whether the series page lets the user leave it.
    bool SeriesPageMayLeave();
    void HideTabsNow();
    void OpenDefaultTab();

    TCustomChart* FChart = nullptr;
    TChartSeries* FEditSeries = nullptr;
    std::vector<std::pair<const TEditorPage*, QWidget*>> FPages;
    std::vector<std::pair<std::string, TChartSeries*>> FOtherItems;
    int FMainIndex = 0;
    bool FShown = false;
};

} // namespace sx
