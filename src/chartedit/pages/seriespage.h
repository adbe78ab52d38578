#pragma once
// The chart editor's page for one series: a combo of the chart's series,
// the type's icon, name and colour, and the tabs "Format" (the type's own
// editor form, found by class name), "General", "Marks" and "Data Source".
// It listens to the chart so that it lets go of a series removed elsewhere.
#include "chart/control/axispanel.h"
#include "chartedit/pages/seriescolorbox.h"
#include "ui_seriespage.h"

#include <QDialog>

#include <vector>

namespace sx {

class TBaseSourceEditor;
class TChartGrid;
class TChartGridNavigator;
class TChartListBox;
class TFormPlotShape;

class TFormPlotSeries : public QDialog, public Ui::FormPlotSeries, public TComponent, public TPlotEventListener {
    Q_OBJECT
public:
    explicit TFormPlotSeries(QWidget* parent = nullptr);
    ~TFormPlotSeries() override;

    TChartSeries* EditedSeries = nullptr;
    bool ShowDataSourceTab = true;
    bool ShowGeneralTab = true;
    bool ShowMarksTab = true;
    bool ShowPersistentBox = false;
    // The editor's series list, kept selecting the edited series (not owned).
    TChartListBox* SeriesListBox = nullptr;

    // Shows EditedSeries (nothing hides the tabs).
    void SelectEditedSeries();
    // The combo's choice: builds the tabs for its series.
    void SeriesChosen();
    // Embeds form in tab with tag as the form's tag object.
    QWidget* AddEditorForm(QWidget* form, QWidget* tab, TObject* tag);
    QWidget* AddEditorPage(QWidget* form, int pageIndex, const QString& caption, TObject* tag);
    void FreeEditorForms();
    int EditorFormCount() const { return int(FEditorForms.size()); }
    // Refreshes the controls of the active tab.
    void RefreshTab();
    // The data-source choice by its combo entry.
    void DataSourceChosen();
    void RebuildDataArea();
    // What the sample panel's Apply does.
    void ApplySamples();
    // The chart the page listens to.
    TCustomAxisPanel* Chart() const { return FChart; }
    // The caption of the active tab; empty with none.
    QString ActiveCaption() const;
    bool TabShown(QWidget* tab) const;
    // The data grid shown for "Manual", with its navigator below it.
    TChartGrid* DataGrid() const { return FDataGrid; }
    TChartGridNavigator* DataNavigator() const { return FDataNavigator; }

    void PlotEvent(TPlotEvent& event) override;

protected:
    void showEvent(QShowEvent* event) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    bool Muted() const { return FUpdating || FPageChanging; }
    void FillSeriesCombo();
    void FillGeneral();
    void FillMarks();
    void FillAxisCombo(QComboBox& combo, bool horizontal);
    void MultiLineRule();
    void SetChartListened(TCustomAxisPanel* chart);
    void RemoveSourceAndFunction();
    void ConnectHandlers();
    int ChosenDataStyle() const;

    TChartSeries* FPrevious = nullptr;
    TCustomAxisPanel* FChart = nullptr;
    std::vector<QWidget*> FEditorForms;
    TChartGrid* FDataGrid = nullptr;
    TChartGridNavigator* FDataNavigator = nullptr;
    TFormPlotShape* FMarksEditor = nullptr;
    // The data-source area's editor (the function editor); false when it
    // would not close.
    bool FreeSourceEditor();
    TBaseSourceEditor* FSourceEditor = nullptr;
    int FDataStyle = -1;
    bool FUpdating = true;
    bool FPageChanging = false;
    bool FDestroying = false;
};

} // namespace sx
