/*
 * Edits one chart series at a time on a set of tabs, with an extra form for the series' own type.
 * Choosing an entry in CBSeries leads to SeriesChosen, which rebuilds the type's forms and then
 * has RefreshTab fill the visible tab; the controls' handlers write straight to EditedSeries.
 * FUpdating and FPageChanging are raised while controls are filled, and many handlers ask Muted()
 * before writing. The page listens to the chart, and PlotEvent and Notification drop its series
 * pointers when a series or the chart goes away.
 */
#include "chartedit/pages/seriespage.h"
#include "chartedit/pages/typeformtag.h"

#include "chart/base/plotutils.h"
#include "chart/functions/function.h"
#include "chart/series/registry.h"
#include "chartedit/dialogs/basesourceeditor.h"
#include "chartedit/dialogs/editorutils.h"
#include "chartedit/dialogs/shapeeditor.h"
#include "chartedit/grid/chartgrid.h"
#include "chartedit/grid/navigator.h"
#include "chartedit/pages/pointereditor.h"
#include "chartedit/serieslistbox.h"
#include "platform/messages.h"

#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

namespace sx {

namespace {
// The chart data grid on the series, for "Manual".
TChartGrid* CreateSeriesDataGrid(QWidget* parent, TCustomAxisPanel* chart, TChartSeries& series) {
    auto* grid = new TChartGrid(parent);
    grid->setObjectName("DataGrid");
    grid->SetChart(chart);
    grid->SetSeries(&series);
    return grid;
}

// The values are the entry indexes of CBDataSourceStyle, so the order must match the form. Where a
// style is switched on, dsFunction is what the default branch handles.
enum TDataStyle { dsManual, dsRandom, dsFunction };

// The mark styles whose texts may take two lines.
bool MultiLineStyle(TSeriesMarksStyle s) {
    return s == smsLabelPercent || s == smsLabelValue || s == smsPercentTotal || s == smsLabelPercentTotal ||
           s == smsXY;
}
} // namespace

TFormPlotSeries::TFormPlotSeries(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    // With a parent the dialog becomes an ordinary child widget, so it can be embedded instead of
    // opening as a window.
    if (parent) setWindowFlags(Qt::Widget);
    CBDataSourceStyle->setMaxVisibleItems(12);
    PageSeries->setCurrentWidget(TheTabSheet);
    PageMarks->setCurrentWidget(TabStyle);
    BNew->hide();
    BEdit->hide();
    BDelete->hide();
    PanelSamples->hide();
    ConnectHandlers();
}

TFormPlotSeries::~TFormPlotSeries() {
    // Raised first: it makes FreeSourceEditor skip the CanClose question, FreeEditorForms leave
    // the tabs alone, and PlotEvent ignore what still arrives.
    FDestroying = true;
    FreeSourceEditor();
    FreeEditorForms();
    // Ends the listening while the page still exists; a chart that outlives it must not call it.
    SetChartListened(nullptr);
    BColor->Series = nullptr;
}

void TFormPlotSeries::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FUpdating = false;
}

void TFormPlotSeries::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == FChart) {
        // The chart is going away, so the field is cleared directly: SetChartListened would call
        // RemoveListener on it. The pointers to its series are dropped too, before the forms are
        // freed and SeriesChosen runs on the emptied list.
        FChart = nullptr;
        EditedSeries = nullptr;
        FPrevious = nullptr;
        BColor->Series = nullptr;
        if (FMarksEditor) FMarksEditor->RefreshControls(nullptr);
        FreeEditorForms();
        {
            const QSignalBlocker quiet(CBSeries);
            CBSeries->clear();
        }
        SeriesChosen();
    }
}

void TFormPlotSeries::SetChartListened(TCustomAxisPanel* chart) {
    // The early return keeps one listener and one free notification per chart; a repeated call
    // adds no second one.
    if (chart == FChart) return;
    if (FChart) {
        FChart->RemoveListener(this);
        RemoveFreeNotification(FChart);
    }
    FChart = chart;
    if (FChart) {
        FChart->AddListener(this);
        FreeNotification(FChart);
    }
}

QString TFormPlotSeries::ActiveCaption() const {
    const int i = PageSeries->currentIndex();
    return i < 0 ? QString() : PageSeries->tabText(i);
}

bool TFormPlotSeries::TabShown(QWidget* tab) const {
    const int i = PageSeries->indexOf(tab);
    return i >= 0 && PageSeries->isTabVisible(i);
}

// Lists the chart of the edited series, or the listened chart when none is edited. The item data
// is a TChartSeries* held as void*, so it must be cast back to exactly that type. After filling,
// Qt has the first entry current, so the callers select the right one themselves.
void TFormPlotSeries::FillSeriesCombo() {
    const QSignalBlocker quiet(CBSeries);
    CBSeries->clear();
    TCustomAxisPanel* chart = EditedSeries ? EditedSeries->ParentChart() : FChart;
    if (!chart) return;
    std::vector<std::pair<std::string, TChartSeries*>> titles;
    AddSeriesTitles(titles, *chart);
    for (const auto& [title, series] : titles)
        CBSeries->addItem(QString::fromStdString(title), QVariant::fromValue(static_cast<void*>(series)));
}

void TFormPlotSeries::SelectEditedSeries() {
    if (EditedSeries && EditedSeries->ParentChart()) SetChartListened(EditedSeries->ParentChart());
    FillSeriesCombo();
    int at = -1;
    for (int i = 0; i < CBSeries->count(); ++i)
        if (CBSeries->itemData(i).value<void*>() == EditedSeries) at = i;
    {
        // Blocked so that SeriesChosen runs once, from the call below, even when the index does
        // not change.
        const QSignalBlocker quiet(CBSeries);
        CBSeries->setCurrentIndex(at);
    }
    if (!EditedSeries) PageSeries->hide();
    SeriesChosen();
}

// Takes the series from the combo's item data, not from EditedSeries, which it sets. The page is
// rebuilt when the series differs from FPrevious; choosing the same one again leaves the type's
// forms and the open tab as they are. The old FUpdating is put back because the call can come from
// inside another update.
void TFormPlotSeries::SeriesChosen() {
    const bool wasUpdating = FUpdating;
    FUpdating = true;
    // Read before the forms are freed, as their tabs may go with them. Tabs are matched by caption
    // because inserted pages shift the indexes.
    QString caption = ActiveCaption();
    const int at = CBSeries->currentIndex();
    auto* series = at < 0 ? nullptr : static_cast<TChartSeries*>(CBSeries->itemData(at).value<void*>());
    if (!series) {
        SeriesIcon->hide();
        LabelSeriesClass->clear();
        PageSeries->hide();
        BColor->Series = nullptr;
        BColor->update();
        EditedSeries = nullptr;
        FPrevious = nullptr;
        FUpdating = wasUpdating;
        return;
    }
    EditedSeries = series;
    if (SeriesListBox) {
        SeriesListBox->clearSelection();
        SeriesListBox->SelectSeries(series);
    }
    if (series != FPrevious) {
        SetChartListened(series->ParentChart());
        QImage icon;
        if (LoadClassBitmap(series->ClassType(), icon)) SeriesIcon->setPixmap(QPixmap::fromImage(icon));
        else SeriesIcon->clear();
        BColor->setVisible(series->SeriesColorInUse);
        BColor->Series = series;
        LabelSeriesClass->setText(QString::fromStdString(GetSeriesTypeName(*series) + ": " + GetSeriesTitle(*series)));
        SeriesIcon->show();
        PageSeries->show();
        const TChartSeriesStyle style = series->SeriesStyle();
        const bool dataTab = ShowDataSourceTab && !style.Contains(tssHideSourceAndPersistent) &&
                             !style.Contains(tssHideSource);
        PageSeries->setTabVisible(PageSeries->indexOf(TabGeneral), ShowGeneralTab);
        PageSeries->setTabVisible(PageSeries->indexOf(TabMarks), ShowMarksTab);
        PageSeries->setTabVisible(PageSeries->indexOf(TabDataSource), dataTab);
        const QString dataCaption = PageSeries->tabText(PageSeries->indexOf(TabDataSource));
        if (caption.isEmpty() || (caption == dataCaption && !dataTab))
            caption = PageSeries->tabText(PageSeries->indexOf(TheTabSheet));
        GBHorizAxis->setVisible(series->UsesAxes());
        GBVertAxis->setVisible(series->UsesAxes());
        CBPersistent->setVisible(ShowPersistentBox && !style.Contains(tssHideSourceAndPersistent));
        CBPersistent->setChecked(style.Contains(tssPersistent));
        FreeEditorForms();
        // The type's own editor, when one is registered under its name.
        const std::string editorName = series->EditorClassName();
        const TClassInfo* editor = editorName.empty() ? nullptr : GetClass(editorName);
        // A class may lack Create, and what Create returns may not be a widget; in those cases the
        // object, if there is one, is deleted and the type's sheet is hidden.
        TObject* made = editor && editor->Create ? editor->Create() : nullptr;
        if (auto* form = dynamic_cast<QWidget*>(made)) {
            PageSeries->setTabVisible(PageSeries->indexOf(TheTabSheet), true);
            AddEditorForm(form, TheTabSheet, series);
        } else {
            delete made;
            PageSeries->setTabVisible(PageSeries->indexOf(TheTabSheet), false);
        }
        // Keeps the tab the user had open if the new series shows one with the same caption.
        // Otherwise the type's sheet is tried, then TabGeneral: a series without an editor of its
        // own has its sheet hidden, so it lands there.
        int tab = -1;
        for (int i = 0; i < PageSeries->count(); ++i)
            if (PageSeries->tabText(i) == caption && PageSeries->isTabVisible(i)) tab = i;
        if (tab < 0) tab = PageSeries->indexOf(TheTabSheet);
        if (!PageSeries->isTabVisible(tab)) tab = PageSeries->indexOf(TabGeneral);
        {
            // currentChanged would call RefreshTab while FDataStyle still belongs to the previous
            // series.
            const QSignalBlocker quiet(PageSeries);
            PageSeries->setCurrentIndex(tab);
        }
        // -1 equals none of the data styles, so RefreshTab rebuilds the data area for the new
        // series even if it has the same style as the last one.
        FDataStyle = -1;
        FPrevious = series;
        RefreshTab();
        BColor->update();
    }
    FUpdating = wasUpdating;
}

QWidget* TFormPlotSeries::AddEditorForm(QWidget* form, QWidget* tab, TObject* tag) {
    // The tag comes before the embedding, since a form such as the pointer editor loads from it as
    // soon as it is shown.
    typeform::SetTag(form, tag);
    FEditorForms.push_back(form);
    ApplyControlHook(form);
    EmbedEditorForm(form, tab, tag);
    return form;
}

QWidget* TFormPlotSeries::AddEditorPage(QWidget* form, int pageIndex, const QString& caption, TObject* tag) {
    auto* tab = new QWidget;
    PageSeries->insertTab(pageIndex, tab, caption);
    return AddEditorForm(form, tab, tag);
}

void TFormPlotSeries::FreeEditorForms() {
    std::vector<QWidget*> forms;
    // The list is emptied before anything is deleted, so a call that comes in during the deletion
    // finds no form twice.
    forms.swap(FEditorForms);
    for (QWidget* form : forms) {
        QWidget* tab = form->parentWidget();
        delete form;
        // Tabs a series editor added go with their form.
        if (!FDestroying && tab && tab != TheTabSheet && PageSeries->indexOf(tab) >= 0) delete tab;
    }
}

void TFormPlotSeries::RefreshTab() {
    if (!EditedSeries) return;
    QWidget* tab = PageSeries->currentWidget();
    if (tab == TabGeneral) FillGeneral();
    else if (tab == TabMarks) FillMarks();
    else if (tab == TabDataSource) {
        // A function or another series as source means dsFunction. Without a source, points not
        // marked as manual mean dsRandom: a series with 6 points and ManualData false gives 1, an
        // empty one gives 0. Any other kind of source stays at dsManual.
        int style = dsManual;
        if (EditedSeries->Function() || dynamic_cast<TChartSeries*>(EditedSeries->DataSource())) style = dsFunction;
        else if (!EditedSeries->DataSource())
            style = EditedSeries->ValuesCount() > 0 && !EditedSeries->ManualData() ? dsRandom : dsManual;
        if (style != FDataStyle) {
            const QSignalBlocker quiet(CBDataSourceStyle);
            CBDataSourceStyle->setCurrentIndex(style);
            RebuildDataArea();
        }
    }
}

void TFormPlotSeries::FillAxisCombo(QComboBox& combo, bool horizontal) {
    combo.clear();
    if (horizontal) combo.addItems({"Top", "Bottom", "Top and Bottom"});
    else combo.addItems({"Left", "Right", "Left and Right"});
    TCustomAxisPanel* chart = EditedSeries->ParentChart();
    if (!chart) return;
    const auto& axes = chart->Axes();
    // The first five axes are passed over, and the rest are numbered from 0 across both
    // directions. With axes[5] horizontal and axes[6] vertical, the vertical combo gets axes[6] as
    // its entry 3, with the number 1.
    for (int i = 5; i < int(axes.size()); ++i)
        if (axes[size_t(i)]->Horizontal() == horizontal)
            combo.addItem(QString::fromStdString(ChartMessages[msgCustomPrefix] + " " + std::to_string(i - 5)),
                          QVariant::fromValue(static_cast<void*>(axes[size_t(i)])));
}

void TFormPlotSeries::FillGeneral() {
    TChartSeries& s = *EditedSeries;
    const bool was = FPageChanging;
    FPageChanging = true;
    CBShowInLegend->setChecked(s.ShowInLegend());
    // A depth of -1 means automatic; the spin box then shows 0.
    CBAutoDepth->setChecked(s.Depth() == -1);
    SEDepth->setValue(s.Depth() == -1 ? 0 : s.Depth());
    AddValueFormats(CBFormat);
    const QString value = QString::fromStdString(LocalizeNumberFormat(s.ValueFormat()));
    if (CBFormat->findText(value) < 0) CBFormat->addItem(value);
    CBFormat->setEditText(value);
    CBPercentFormat->setEditText(QString::fromStdString(LocalizeNumberFormat(s.PercentFormat())));
    FillAxisCombo(*CBHorizAxis, true);
    FillAxisCombo(*CBVertAxis, false);
    // Entries 0 to 2 are the fixed axes, in the order of the enum values, so the search for a
    // custom axis starts at 3. A custom axis that is not listed leaves the index at -1, with
    // nothing chosen.
    const auto choose = [](QComboBox& combo, int index, const TChartAxis* custom) {
        for (int i = 3; custom && i < combo.count(); ++i)
            if (combo.itemData(i).value<void*>() == custom) index = i;
        combo.setCurrentIndex(index);
    };
    choose(*CBHorizAxis, s.HorizAxis() < aCustomHorizAxis ? int(s.HorizAxis()) : -1,
           s.HorizAxis() == aCustomHorizAxis ? s.CustomHorizAxis() : nullptr);
    choose(*CBVertAxis, s.VertAxis() < aCustomVertAxis ? int(s.VertAxis()) : -1,
           s.VertAxis() == aCustomVertAxis ? s.CustomVertAxis() : nullptr);
    CBXDateTime->setChecked(s.XValues().DateTime());
    CBYDateTime->setChecked(s.YValues().DateTime());
    const TChartListOrder order = s.MandatoryValueList().Order();
    CBSort->setCurrentIndex(order == loAscending ? 0 : order == loDescending ? 1 : 2);
    // Sorting and depth are offered for series with fewer than three value lists; one with a third
    // list beside X and Y does not get them.
    const bool few = s.ValuesList().Count() < 3;
    for (QWidget* w : std::initializer_list<QWidget*>{LSort, CBSort, LDepth, SEDepth, CBAutoDepth}) w->setVisible(few);
    FillCursorCombo(CBCursor, s.Cursor());
    FPageChanging = was;
}

void TFormPlotSeries::MultiLineRule() {
    CBMultiLine->setEnabled(MultiLineStyle(TSeriesMarksStyle(std::max(0, RGMarkStyle->currentIndex()))));
}

void TFormPlotSeries::FillMarks() {
    TSeriesMarks& m = EditedSeries->Marks();
    const bool was = FPageChanging;
    FPageChanging = true;
    // The framed-shape editor's tabs join "Style" and "Arrows" on first use.
    if (!FMarksEditor) FMarksEditor = EmbedShapeEditor(PageMarks, &m);
    else FMarksEditor->RefreshControls(&m);
    RGMarkStyle->setCurrentIndex(int(m.Style()));
    SEArrowLength->setValue(m.Callout().Length());
    SEArrowDistance->setValue(m.Callout().Distance());
    SEMarksAngle->setValue(m.Angle());
    CBClipped->setChecked(m.Clip());
    SEDrawEvery->setValue(m.DrawEvery());
    CBMultiLine->setChecked(m.MultiLine());
    CBMarksVisible->setChecked(m.Visible());
    CBArrowHead->setCurrentIndex(int(m.Callout().ArrowHead()));
    SEHeadSize->setValue(m.Callout().ArrowHeadSize());
    bool all = true;
    if (TCustomAxisPanel* chart = EditedSeries->ParentChart())
        for (TChartSeries* s : chart->SeriesList()) all = all && s->Marks().Visible();
    CBAllSeriesVisible->setChecked(all);
    MultiLineRule();
    // The callout's dialog is the pointer page, once that is registered.
    BPointer->setEnabled(GetClass("TSeriesPointerEditor") != nullptr);
    FPageChanging = was;
}

int TFormPlotSeries::ChosenDataStyle() const { return CBDataSourceStyle->currentIndex(); }

void TFormPlotSeries::RebuildDataArea() {
    // The function editor may refuse to close; then nothing is torn down and FDataStyle keeps the
    // old style.
    if (!FreeSourceEditor()) return;
    BNew->hide();
    BEdit->hide();
    BDelete->hide();
    delete FDataNavigator;
    FDataNavigator = nullptr;
    delete FDataGrid;
    FDataGrid = nullptr;
    PanelSamples->hide();
    FDataStyle = ChosenDataStyle();
    if (!EditedSeries) return;
    switch (FDataStyle) {
    case dsManual:
        FDataGrid = CreateSeriesDataGrid(PanelData, EditedSeries->ParentChart(), *EditedSeries);
        PanelData->layout()->addWidget(FDataGrid);
        FDataNavigator = new TChartGridNavigator(PanelData);
        FDataNavigator->setObjectName("DataNavigator");
        FDataNavigator->SetGrid(FDataGrid);
        PanelData->layout()->addWidget(FDataNavigator);
        FDataGrid->show();
        FDataNavigator->show();
        break;
    case dsRandom: {
        PanelSamples->show();
        // A setting of 0 means the series' default count. If the default were 25, a setting of 0
        // would show 25 with CBDefault ticked; a setting of 40 would show 40 with the box free to
        // be ticked. The box is disabled while ticked, as it is unticked by typing another count,
        // not by a click.
        const int setting = EditedSeries->SampleCount();
        const int shown = setting == 0 ? EditedSeries->DefaultSampleCount() : setting;
        const bool wasMuted = FPageChanging;
        FPageChanging = true;
        ESamples->setText(QString::number(shown));
        CBDefault->setChecked(setting == 0 || setting == EditedSeries->DefaultSampleCount());
        CBDefault->setEnabled(!CBDefault->isChecked());
        FPageChanging = wasMuted;
        break;
    }
    default:
        // The function editor, registered by its class name.
        FSourceEditor = dynamic_cast<TBaseSourceEditor*>(CreateObjectOfClass("TPlotFuncEditor"));
        if (FSourceEditor) {
            FSourceEditor->Tag = EditedSeries;
            ApplyControlHook(FSourceEditor);
            EmbedForm(FSourceEditor, PanelData, QMargins());
        }
        break;
    }
}

bool TFormPlotSeries::FreeSourceEditor() {
    if (!FSourceEditor) return true;
    if (!FDestroying && !FSourceEditor->CanClose()) return false;
    delete FSourceEditor;
    FSourceEditor = nullptr;
    return true;
}

void TFormPlotSeries::RemoveSourceAndFunction() {
    TChartSeries& s = *EditedSeries;
    // A source the series owns is detached before it is deleted, so the series is not left
    // pointing to a dead object. A source owned elsewhere is not touched by this block.
    if (TComponent* source = s.DataSource(); source && source->Owner() == &s) {
        s.SetDataSource(nullptr);
        delete source;
        s.ClearPoints();
    }
    s.AssignFunction(nullptr);
}

void TFormPlotSeries::DataSourceChosen() {
    if (!EditedSeries) return;
    // Dropped without asking: the user chose another kind of data.
    if (FSourceEditor) FSourceEditor->BApply->setEnabled(false);
    switch (ChosenDataStyle()) {
    case dsManual:
        RemoveSourceAndFunction();
        // The manual mark matters to RefreshTab: without it, a series that still has points would
        // be read back as dsRandom.
        EditedSeries->SetManualData(true);
        break;
    case dsRandom:
        RemoveSourceAndFunction();
        break;
    default:
        break;
    }
    RebuildDataArea();
}

void TFormPlotSeries::ApplySamples() {
    if (!EditedSeries) return;
    bool ok = false;
    int n = ESamples->text().trimmed().toInt(&ok);
    if (!ok) n = 0;
    try {
        EditedSeries->FillWithSamples(n);
    } catch (const ChartException& e) {
        ShowError(e.what());
        return;
    }
    // Marks the points as samples, so that RefreshTab finds dsRandom.
    EditedSeries->SetManualData(false);
    BApply->setEnabled(false);
}

// clicked, activated and textEdited are not emitted for values set by code; toggled, valueChanged,
// editTextChanged and the index signals are. That is why controls of the second kind have handlers
// that ask Muted(), or are silenced with a QSignalBlocker while they are filled.
void TFormPlotSeries::ConnectHandlers() {
    connect(CBSeries, &QComboBox::currentIndexChanged, this, [this] { SeriesChosen(); });
    connect(PageSeries, &QTabWidget::currentChanged, this, [this] {
        // Filling the newly opened tab fires change signals too, and these must not be written
        // back to the series.
        FPageChanging = true;
        RefreshTab();
        FPageChanging = false;
    });
    connect(CBShowInLegend, &QCheckBox::toggled, this, [this](bool on) {
        if (!Muted() && EditedSeries) EditedSeries->SetShowInLegend(on);
    });
    connect(SEDepth, &QSpinBox::valueChanged, this, [this](int v) {
        if (Muted() || !EditedSeries) return;
        EditedSeries->SetDepth(v);
        // A typed depth ends automatic depth. Without the blocker, unticking would run the handler
        // below and set the depth again.
        const QSignalBlocker quiet(CBAutoDepth);
        CBAutoDepth->setChecked(false);
    });
    connect(CBAutoDepth, &QCheckBox::toggled, this, [this](bool on) {
        // Unticking writes what the spin box shows; after an automatic depth was loaded that is 0.
        if (!Muted() && EditedSeries) EditedSeries->SetDepth(on ? -1 : SEDepth->value());
    });
    connect(CBFormat, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (!Muted() && EditedSeries) EditedSeries->SetValueFormat(DelocalizeNumberFormat(t.toStdString()));
    });
    connect(CBPercentFormat, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (!Muted() && EditedSeries) EditedSeries->SetPercentFormat(DelocalizeNumberFormat(t.toStdString()));
    });
    connect(CBHorizAxis, &QComboBox::activated, this, [this](int i) {
        if (!EditedSeries) return;
        if (i < 3) EditedSeries->SetHorizAxis(THorizAxis(i));
        else EditedSeries->SetCustomHorizAxis(static_cast<TChartAxis*>(CBHorizAxis->itemData(i).value<void*>()));
    });
    connect(CBVertAxis, &QComboBox::activated, this, [this](int i) {
        if (!EditedSeries) return;
        if (i < 3) EditedSeries->SetVertAxis(TVertAxis(i));
        else EditedSeries->SetCustomVertAxis(static_cast<TChartAxis*>(CBVertAxis->itemData(i).value<void*>()));
    });
    connect(CBXDateTime, &QCheckBox::clicked, this, [this](bool on) {
        if (EditedSeries) EditedSeries->XValues().SetDateTime(on);
    });
    connect(CBYDateTime, &QCheckBox::clicked, this, [this](bool on) {
        if (EditedSeries) EditedSeries->YValues().SetDateTime(on);
    });
    connect(CBSort, &QComboBox::activated, this, [this](int i) {
        if (!EditedSeries) return;
        // The other list gives up its order first, so that at most one of the two decides the
        // sort. Choosing loNone leaves the points where they stand, as nothing is sorted then.
        EditedSeries->NotMandatoryValueList().SetOrder(loNone);
        const TChartListOrder order = i == 0 ? loAscending : i == 1 ? loDescending : loNone;
        EditedSeries->MandatoryValueList().SetOrder(order);
        if (order != loNone) {
            EditedSeries->SortByOrder();
            EditedSeries->Repaint();
        }
    });
    connect(CBCursor, &QComboBox::activated, this, [this](int i) {
        if (EditedSeries && i >= 0)
            EditedSeries->SetCursor(CursorFromName(EditedSeries->Cursor(), CBCursor->itemText(i).toStdString()));
    });
    connect(BArrowPen, &QPushButton::clicked, this, [this] {
        if (EditedSeries) ShowPenEditor(this, EditedSeries->Marks().Callout().Arrow());
    });
    connect(BPointer, &QPushButton::clicked, this, [this] {
        if (EditedSeries) ShowPointerDialog(this, EditedSeries->Marks().Callout());
    });
    connect(CBPersistent, &QCheckBox::clicked, this, [this](bool on) {
        if (!EditedSeries) return;
        TChartSeriesStyle style = EditedSeries->SeriesStyle();
        if (on) style.Include(tssPersistent);
        else style.Exclude(tssPersistent);
        EditedSeries->SetSeriesStyle(style);
    });
    // Marks.
    connect(RGMarkStyle, &QComboBox::activated, this, [this](int i) {
        if (!EditedSeries) return;
        EditedSeries->Marks().SetStyle(TSeriesMarksStyle(i));
        MultiLineRule();
    });
    connect(CBMarksVisible, &QCheckBox::clicked, this, [this](bool on) {
        if (!EditedSeries) return;
        EditedSeries->Marks().SetVisible(on);
        const QSignalBlocker quiet(CBAllSeriesVisible);
        CBAllSeriesVisible->setChecked(on);
    });
    connect(CBAllSeriesVisible, &QCheckBox::clicked, this, [this](bool on) {
        if (Muted() || !EditedSeries || !EditedSeries->ParentChart()) return;
        for (TChartSeries* s : EditedSeries->ParentChart()->SeriesList()) s->Marks().SetVisible(on);
        CBMarksVisible->setChecked(on);
    });
    connect(CBClipped, &QCheckBox::clicked, this, [this](bool on) {
        if (EditedSeries) EditedSeries->Marks().SetClip(on);
    });
    connect(CBMultiLine, &QCheckBox::clicked, this, [this](bool on) {
        if (EditedSeries) EditedSeries->Marks().SetMultiLine(on);
    });
    // write is copied into the handler, because the local one is gone by the time the signal
    // comes. The mute test is needed here since valueChanged also fires when FillMarks sets the
    // boxes.
    const auto spinTo = [this](QSpinBox* box, auto write) {
        connect(box, &QSpinBox::valueChanged, this, [this, write](int v) {
            if (!Muted() && EditedSeries) write(EditedSeries->Marks(), v);
        });
    };
    spinTo(SEMarksAngle, [](TSeriesMarks& m, int v) { m.SetAngle(v); });
    spinTo(SEDrawEvery, [](TSeriesMarks& m, int v) { m.SetDrawEvery(v); });
    spinTo(SEArrowLength, [](TSeriesMarks& m, int v) { m.Callout().SetLength(v); });
    spinTo(SEArrowDistance, [](TSeriesMarks& m, int v) { m.Callout().SetDistance(v); });
    spinTo(SEHeadSize, [](TSeriesMarks& m, int v) { m.Callout().SetArrowHeadSize(v); });
    connect(CBArrowHead, &QComboBox::activated, this, [this](int i) {
        if (!Muted() && EditedSeries) EditedSeries->Marks().Callout().SetArrowHead(TArrowHeadStyle(i));
    });
    // Data source.
    connect(CBDataSourceStyle, &QComboBox::activated, this, [this] { DataSourceChosen(); });
    connect(ESamples, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (!EditedSeries) return;
        // Typing 12 stores 12 at once; letters give 0, which stands for the default count and
        // ticks CBDefault. The points themselves change when BApply is clicked.
        bool ok = false;
        int n = t.trimmed().toInt(&ok);
        if (!ok) n = 0;
        // A negative count is refused when applied; it is never kept.
        if (n >= 0) EditedSeries->SetSampleCount(n);
        const int def = EditedSeries->DefaultSampleCount();
        CBDefault->setChecked(n == 0 || n == def);
        CBDefault->setEnabled(!CBDefault->isChecked());
        BApply->setEnabled(true);
    });
    connect(CBDefault, &QCheckBox::clicked, this, [this](bool on) {
        if (!on || !EditedSeries) return;
        ESamples->setText(QString::number(EditedSeries->DefaultSampleCount()));
        CBDefault->setEnabled(false);
    });
    connect(BApply, &QPushButton::clicked, this, [this] { ApplySamples(); });
}

void TFormPlotSeries::PlotEvent(TPlotEvent& event) {
    if (FDestroying) return;
    auto* e = dynamic_cast<TPlotSeriesEvent*>(&event);
    if (!e) return;
    if (e->Event == seRemoved) {
        // The series is on its way out: only its address is compared.
        const void* gone = e->Series;
        for (int i = 0; i < CBSeries->count(); ++i)
            if (CBSeries->itemData(i).value<void*>() == gone) {
                // Removing the current entry would run SeriesChosen while the chart is still
                // taking the series out.
                const QSignalBlocker quiet(CBSeries);
                CBSeries->removeItem(i);
                break;
            }
        if (gone == EditedSeries) {
            FreeEditorForms();
            EditedSeries = nullptr;
            FPrevious = nullptr;
            BColor->Series = nullptr;
            delete FDataGrid;
            FDataGrid = nullptr;
            if (FMarksEditor) FMarksEditor->RefreshControls(nullptr);
            // The chart still lists the dying series while it tells: the
            // next one is taken once it is gone.
            QTimer::singleShot(0, this, [this] {
                // Something else may have chosen a series by now. If not, the entry that became
                // current after the removal is taken. With this as the timer's context, a page
                // deleted in the meantime is not called.
                if (!EditedSeries) SeriesChosen();
            });
        }
    } else if (e->Event == seColorChanged) {
        BColor->update();
    } else if (e->Event == seAdded || e->Event == seTitleChanged || e->Event == seOrderChanged) {
        // The titles or their order changed, not the choice: the list is rebuilt and the same
        // series selected silently, so the open tab and forms stay as they are. A second blocker
        // is needed, as the one in FillSeriesCombo ended with it.
        TChartSeries* keep = EditedSeries;
        FillSeriesCombo();
        const QSignalBlocker quiet(CBSeries);
        for (int i = 0; i < CBSeries->count(); ++i)
            if (CBSeries->itemData(i).value<void*>() == keep) CBSeries->setCurrentIndex(i);
    }
}

} // namespace sx
