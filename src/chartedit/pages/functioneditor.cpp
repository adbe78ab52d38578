/*
 * Lets the user choose how a series is calculated: its function, the series it reads from and the
 * function's options. TPlotFuncEditor hosts the choice; selecting a class gives the series a
 * function of that class and embeds the options form that the function names. An options form
 * loads from its Tag, reports edits to its Host by enabling Apply, and stores in CloseQuery.
 * ApplyChanges checks the sources first, then stores the options, the sources and the function
 * class, and reloads the series last. The host listens to the chart, so its lists follow added,
 * removed and reordered series.
 */
#include "chartedit/pages/functioneditor.h"

#include "chart/base/plotutils.h"
#include "chart/control/axispanel.h"
#include "chart/functions/basicfunctions.h"
#include "chart/functions/function.h"
#include "chart/series/registry.h"
#include "chartedit/dialogs/editorutils.h"
#include "chartedit/gallery/selectlistform.h"
#include "chartedit/pages/axisdialogs.h"
#include "chartedit/pages/pagetext.h"
#include "platform/formatfloat.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "qtglue/dialoghooks.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace sx {

SX_DEFINE_CLASS(TBaseFunctionEditor, TObject)
SX_DEFINE_CLASS(TPlotFunctionEditor, TBaseFunctionEditor)
SX_DEFINE_CLASS(TAverageFuncEditor, TPlotFunctionEditor)
SX_DEFINE_CLASS(TCustomFunctionEditor, TBaseFunctionEditor)
SX_DEFINE_CLASS(TPlotFuncEditor, TObject)

namespace {
std::string S(const QString& s) { return s.toStdString(); }

// These values are the row numbers of the style combo, which is compared with them directly.
enum TCalcStyle { csAllPoints, csNumPoints, csRange };
} // namespace

// FunctionChanged creates an options form from nothing but its class name, so the form classes are
// registered here beforehand.
void RegisterFunctionEditors() {
    RegisterClass(TBaseFunctionEditor::StaticClass());
    RegisterClass(TPlotFunctionEditor::StaticClass());
    RegisterClass(TAverageFuncEditor::StaticClass());
    RegisterClass(TCustomFunctionEditor::StaticClass());
    RegisterClass(TPlotFuncEditor::StaticClass());
}

// Each row carries its class pointer as data, and the copy row carries null. The rows are sorted
// at the end, so a row's position says nothing about its function.
void FillFunctionCombo(QComboBox* combo) {
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItem(Q(ChartMessages[msgFunctionCopy]), QVariant::fromValue(static_cast<void*>(nullptr)));
    std::vector<const TClassInfo*> listed;
    if (SeriesTypeRegistry)
        for (int i = 0; i < SeriesTypeRegistry->Count(); ++i) {
            const TPlotSeriesType* t = SeriesTypeRegistry->GetSeriesType(i);
            // Types with a series class are left out, so only entries that stand for a function
            // alone are listed.
            if (!t->FunctionClass || t->SeriesClass) continue;
            // Several registered types may share one function class; the first one found supplies
            // the text.
            if (std::find(listed.begin(), listed.end(), t->FunctionClass) != listed.end()) continue;
            listed.push_back(t->FunctionClass);
            std::string text = t->Description ? *t->Description : std::string(t->FunctionClass->Name);
            // A description may span lines, but a combo row is a single line.
            std::replace(text.begin(), text.end(), '\r', ' ');
            std::replace(text.begin(), text.end(), '\n', ' ');
            combo->addItem(Q(text),
                           QVariant::fromValue(const_cast<void*>(static_cast<const void*>(t->FunctionClass))));
        }
    // The combo is a sorted one.
    combo->model()->sort(0);
}

// Null has two sources: no selected row, and the copy row, which means no function.
const TClassInfo* SelectedFunctionClass(const QComboBox* combo) {
    if (combo->currentIndex() < 0) return nullptr;
    return static_cast<const TClassInfo*>(combo->currentData().value<void*>());
}

// ---------------------------------------------------------------- options base

TBaseFunctionEditor::TBaseFunctionEditor(QWidget* parent) : QWidget(parent) {}

void TBaseFunctionEditor::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    LoadFromTag();
}

// Runs at each show and also directly from the host. Without a function it returns early and the
// controls keep their contents. FFilling keeps the filling from counting as an edit.
void TBaseFunctionEditor::LoadFromTag() {
    EditedFunction = Tag;
    if (!EditedFunction) return;
    FFilling = true;
    LoadControls();
    FFilling = false;
}

void TBaseFunctionEditor::EnableApply() {
    if (!FFilling && Host) Host->BApply->setEnabled(true);
}

namespace {

// Stores in one update, so the function recalculates once (also after a
// refused value), then gives a series without a function this one.
template <class Store>
bool StoreAndAssign(TPlotFunction& f, TChartSeries* series, const Store& store) {
    f.BeginUpdate();
    try {
        store();
    } catch (...) {
        // The update is closed before the error travels on, as the function would otherwise stay
        // suspended. The series is not given the function in this case.
        f.EndUpdate();
        throw;
    }
    f.EndUpdate();
    if (series && !series->Function()) series->AssignFunction(&f);
    return true;
}

} // namespace

// Stores the controls, first making a function of the host's selected class if there is none. It
// returns true also when there is nothing to store; a refused value leaves as an exception, which
// ApplyChanges catches.
bool TBaseFunctionEditor::CloseQuery() {
    TPlotFunction* f = EditedFunction;
    TChartSeries* series = Host ? Host->EditedSeries : nullptr;
    if (!f) {
        const TClassInfo* functionClass = Host ? Host->SelectedClass() : nullptr;
        if (!series || !functionClass) return true;
        f = CreateSeriesFunction(*series, *functionClass);
        if (!f) return true;
        // Must be set before the store below, because StoreControls dereferences EditedFunction
        // without a check.
        EditedFunction = f;
    }
    return StoreAndAssign(*f, series, [this] { StoreControls(); });
}

// ---------------------------------------------------------------- period options

TPlotFunctionEditor::TPlotFunctionEditor(QWidget* parent) : TBaseFunctionEditor(parent) {
    setupUi(this);
    connect(CBStyle, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling) StyleChanged();
    });
    connect(CBAlign, &QComboBox::currentIndexChanged, this, [this] { EnableApply(); });
    connect(ENum, &QLineEdit::textChanged, this, [this] { EnableApply(); });
    connect(BChange, &QPushButton::clicked, this, [this] { ChangeRange(); });
}

// All points needs no number, a number of points needs the box alone, and a range needs the box
// and the button for its dialog.
void TPlotFunctionEditor::EnableControls() {
    const int style = CBStyle->currentIndex();
    ENum->setEnabled(style != csAllPoints);
    LNum->setEnabled(style != csAllPoints);
    BChange->setEnabled(style == csRange);
}

void TPlotFunctionEditor::LoadControls() {
    const TPlotFunction& f = *EditedFunction;
    int style = csAllPoints;
    // A range is taken as such whatever its period. Otherwise the rounded period decides: 3 means
    // groups of three points, while 0 or 0.3 rounds to 0 and means all points.
    if (f.PeriodStyle() == psRange) style = csRange;
    else if (Round(f.Period()) != 0) style = csNumPoints;
    CBStyle->setCurrentIndex(style);
    CBAlign->setCurrentIndex(int(f.PeriodAlign()));
    EnableControls();
    // The combo's handler is silent while FFilling is set, so the number box has to be filled by
    // this direct call.
    StyleChanged();
}

// Refills the box from the function's stored period, not from the text typed before. With a period
// of 2.6 the points style shows 3 and the range style shows 2.6; a negative period shows 0 as
// points.
void TPlotFunctionEditor::StyleChanged() {
    EnableControls();
    const double period = EditedFunction ? EditedFunction->Period() : 0;
    switch (CBStyle->currentIndex()) {
    case csAllPoints:
        ENum->clear();
        break;
    case csNumPoints:
        ENum->setText(Q(IntToStr(Round(std::max(period, 0.0)))));
        break;
    default:
        ENum->setText(Q(FloatToStr(period)));
        break;
    }
    // During the first load the form may not be visible yet, and then the focus stays where it is.
    if (ENum->isEnabled() && ENum->isVisible()) ENum->setFocus();
    EnableApply();
}

// Lets the user pick the range in a dialog and puts the result in the number box only. That change
// enables Apply; the function keeps its period until the controls are stored.
void TPlotFunctionEditor::ChangeRange() {
    TAxisIncrement d(this);
    d.setWindowTitle(Q(ChartMessages[msgPeriodRange]));
    // A function not yet given to a series has no parent, so the host's series stands in.
    TChartSeries* series = EditedFunction ? EditedFunction->ParentSeries() : nullptr;
    if (!series && Host) series = Host->EditedSeries;
    const auto* source = series ? dynamic_cast<TChartSeries*>(series->DataSource()) : nullptr;
    // The dialog offers date and time steps only if the series' source is itself a series with
    // date X values.
    d.DateTimeMode = source && source->XValues().DateTime();
    d.ExactMode = true;
    d.StepValue = EditedFunction ? EditedFunction->Period() : 0;
    d.Step = static_cast<uint8_t>(FindDateTimeStep(d.StepValue));
    if (RunModalDialog(&d) != QDialog::Accepted) return;
    ENum->setText(Q(FloatToStr(d.StepValue)));
}

// Empty or unreadable text and negative numbers all become 0. Both point styles are stored as
// psNumPoints, with a period of 0 meaning all points, which is how LoadControls tells them apart
// again.
void TPlotFunctionEditor::StoreControls() {
    TPlotFunction& f = *EditedFunction;
    double period = 0;
    if (!TryStrToFloat(S(ENum->text().trimmed()), period) || period < 0) period = 0;
    const TFunctionPeriodStyle style = CBStyle->currentIndex() == csRange ? psRange : psNumPoints;
    // Refused before anything is stored, so the function keeps its settings.
    f.CheckPeriod(period, style);
    // A combo without a selection gives -1, which is raised to the first alignment.
    f.SetPeriodAlign(TFunctionPeriodAlign(std::max(0, CBAlign->currentIndex())));
    f.SetPeriodStyle(style);
    f.SetPeriod(period);
}

// ---------------------------------------------------------------- average options

TAverageFuncEditor::TAverageFuncEditor(QWidget* parent) : TPlotFunctionEditor(parent) {
    // The box belongs to the shared period form and is switched on for averages here.
    CBNulls->setVisible(true);
    connect(CBNulls, &QCheckBox::clicked, this, [this] { EnableApply(); });
}

void TAverageFuncEditor::LoadControls() {
    TPlotFunctionEditor::LoadControls();
    if (const auto* f = dynamic_cast<const TAveragePlotFunction*>(EditedFunction)) CBNulls->setChecked(f->IncludeNulls());
}

void TAverageFuncEditor::StoreControls() {
    // The base goes first: if it refuses the period it throws, and the null setting stays
    // unchanged too.
    TPlotFunctionEditor::StoreControls();
    if (auto* f = dynamic_cast<TAveragePlotFunction*>(EditedFunction)) f->SetIncludeNulls(CBNulls->isChecked());
}

// ---------------------------------------------------------------- y = f(x) options

TCustomFunctionEditor::TCustomFunctionEditor(QWidget* parent) : TBaseFunctionEditor(parent) {
    setupUi(this);
    for (QLineEdit* e : {EStart, EStep, ENumPoints})
        connect(e, &QLineEdit::textChanged, this, [this] { EnableApply(); });
}

// With no function of this class to read, the boxes keep the texts they have.
void TCustomFunctionEditor::LoadControls() {
    const auto* f = dynamic_cast<const TCustomPlotFunction*>(EditedFunction);
    if (!f) return;
    EStart->setText(Q(FloatToStr(f->StartX())));
    EStep->setText(Q(FloatToStr(f->Period())));
    ENumPoints->setText(Q(IntToStr(f->NumPoints())));
}

// Replaces the base version entirely, since the three numbers must be read before a function is
// created. A text that is no number throws here, with nothing made or changed.
bool TCustomFunctionEditor::CloseQuery() {
    // Every text is read before anything is written: a bad one changes nothing.
    const double start = StrToFloat(S(EStart->text()));
    const double step = StrToFloat(S(EStep->text()));
    const int count = StrToInt(S(ENumPoints->text()));
    TChartSeries* series = Host ? Host->EditedSeries : nullptr;
    auto* f = dynamic_cast<TCustomPlotFunction*>(EditedFunction);
    if (!f) {
        // With neither a function nor a series there is nowhere to store the numbers, so closing
        // is simply allowed.
        if (!series) return true;
        // The new function gets the same owner as the series, so the two share a lifetime.
        f = new TCustomPlotFunction(series->Owner());
        EditedFunction = f;
    }
    return StoreAndAssign(*f, series, [&] {
        f->SetStartX(start);
        f->SetPeriod(step);
        f->SetNumPoints(count);
    });
}

// ---------------------------------------------------------------- function editor

TPlotFuncEditor::TPlotFuncEditor(QWidget* parent) : TBaseSourceEditor(parent) {
    LLabel->setText("&Functions:");
    auto* body = new QWidget(this);
    Ui::PlotFuncEditor::setupUi(body);
    if (auto* column = qobject_cast<QVBoxLayout*>(layout())) column->insertWidget(1, body, 1);
    PanSingle->hide();
    FillFunctionCombo(CBSources);
    connect(CBSources, &QComboBox::currentIndexChanged, this, [this] { FunctionChanged(); });
}

TPlotFuncEditor::~TPlotFuncEditor() {
    // Set before the listener is removed, so an event arriving during the teardown is ignored.
    // Removing it keeps the chart from calling a form that is gone.
    FDestroying = true;
    SetListened(nullptr);
}

// Keeps the form registered with one chart at most. The same chart again is no change, so it is
// not registered twice.
void TPlotFuncEditor::SetListened(TCustomPlotPanel* chart) {
    if (chart == FChart) return;
    if (FChart) FChart->RemoveListener(this);
    FChart = chart;
    if (FChart) FChart->AddListener(this);
}

// Only the first show prepares the form. Later ones put the Apply button back as it was before the
// base handler ran, so edits still waiting stay marked.
void TPlotFuncEditor::showEvent(QShowEvent* e) {
    const bool apply = BApply->isEnabled();
    TBaseSourceEditor::showEvent(e);
    if (FPrepared) BApply->setEnabled(apply);
    else Prepare();
}

void TPlotFuncEditor::Prepare() {
    FPrepared = true;
    TheSeries = Tag;
    PageControl1->setCurrentWidget(TabSource);
    EditedSeries = Tag;
    SetListened(EditedSeries ? EditedSeries->ParentChart() : nullptr);
    if (!FSelector) {
        FSelector = new TSelectListForm(TabSource);
        FSelector->OnChange = [this] { BApply->setEnabled(true); };
        EmbedForm(FSelector, TabSource, QMargins());
    }
    if (EditedSeries) {
        FillSources();
        {
            // The loop selects every row in turn, because SelectedClass reads the current row
            // only. Unblocked, each step would run FunctionChanged and replace the series'
            // function.
            const QSignalBlocker quiet(CBSources);
            const TPlotFunction* f = EditedSeries->Function();
            // Row 0 remains the choice if the function's class is not in the list.
            int index = 0;
            for (int i = 0; i < CBSources->count(); ++i) {
                CBSources->setCurrentIndex(i);
                if (SelectedClass() == (f ? &f->ClassType() : nullptr)) index = i;
            }
            CBSources->setCurrentIndex(index);
        }
        // The signals were blocked above, so the options form is built by this direct call. It
        // also touches the Apply button, which is why the button's state is set after it.
        FunctionChanged();
        // Apply starts enabled only for a series that has neither a function nor a data source.
        BApply->setEnabled(!EditedSeries->Function() && !EditedSeries->DataSource());
    }
    FSelector->EnableButtons();
}

// Splits the candidates in two: the right list shows the series' present sources in their stored
// order, the left one the remaining series it could read from.
void TPlotFuncEditor::FillSources() {
    if (!FSelector) return;
    FSelector->FromList->clear();
    FSelector->ToList->clear();
    if (!EditedSeries) return;
    const auto add = [](QListWidget* list, TChartSeries* s) {
        auto* item = new QListWidgetItem(Q(GetSeriesTitle(*s)), list);
        // The row keeps the series pointer itself, which ApplyChanges reads back; the title serves
        // for display only.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(s)));
    };
    const std::vector<TComponent*>& sources = EditedSeries->DataSources();
    if (TCustomAxisPanel* chart = EditedSeries->ParentChart())
        for (TChartSeries* s : chart->SeriesList()) {
            // A candidate must have the same owner as the edited series and be accepted by the
            // chart as a source for it.
            if (s->Owner() != EditedSeries->Owner() || !chart->IsValidDataSource(EditedSeries, s)) continue;
            if (std::find(sources.begin(), sources.end(), s) != sources.end()) continue;
            add(FSelector->FromList, s);
        }
    for (TComponent* c : sources)
        if (auto* s = dynamic_cast<TChartSeries*>(c)) add(FSelector->ToList, s);
    FSelector->EnableButtons();
}

// Null removes the function. A function of exactly the wanted class is left alone and so keeps its
// settings; another class is detached before the new function is created.
void TPlotFuncEditor::SetFunctionClass(const TClassInfo* functionClass) {
    TChartSeries& s = *EditedSeries;
    TPlotFunction* f = s.Function();
    if (!functionClass) {
        if (f) s.AssignFunction(nullptr);
        return;
    }
    if (f && &f->ClassType() == functionClass) return;
    if (f) s.AssignFunction(nullptr);
    CreateSeriesFunction(s, *functionClass);
}

void TPlotFuncEditor::FunctionChanged() {
    BApply->setEnabled(true);
    const TClassInfo* functionClass = SelectedClass();
    const int options = PageControl1->indexOf(TabOptions);
    const int source = PageControl1->indexOf(TabSource);
    PageControl1->setTabVisible(options, functionClass != nullptr);
    // The old options form was built for the former choice. Deleting it and clearing the pointer
    // comes before the early return, so ApplyChanges cannot meet a stale form.
    delete FOptions;
    FOptions = nullptr;
    if (!functionClass || !EditedSeries) {
        PageControl1->setTabVisible(source, true);
        FSelector->setVisible(PanSingle->isHidden());
        return;
    }
    TPlotFunction* f = EditedSeries->Function();
    if (!f || &f->ClassType() != functionClass) {
        // The series gets its new function at once, not at Apply, because the options form needs
        // an existing function to load from. Apply is then disabled, as this change is already
        // made.
        SetFunctionClass(functionClass);
        f = EditedSeries->Function();
        BApply->setEnabled(false);
    }
    // A function of the class tells the name of its options form.
    std::string formName;
    bool noSource = false;
    // A temporary function is created just to ask for its options form and whether it needs a
    // source, and is deleted right after.
    if (TObject* made = functionClass->Create ? functionClass->Create() : nullptr) {
        if (auto* probe = dynamic_cast<TPlotFunction*>(made)) {
            formName = probe->EditorClassName();
            noSource = probe->NoSourceRequired();
        }
        delete made;
    }
    TObject* form = formName.empty() ? nullptr : CreateObjectOfClass(formName);
    FOptions = dynamic_cast<TBaseFunctionEditor*>(form);
    // A created object that is not an options form is of no use here and is freed.
    if (!FOptions) delete form;
    if (FOptions) {
        // Host and Tag must be set before LoadFromTag, which takes the function from the Tag.
        FOptions->Host = this;
        FOptions->Tag = f;
        FOptions->setParent(TabOptions);
        TabOptions->layout()->addWidget(FOptions);
        ApplyControlHook(FOptions);
        FOptions->LoadFromTag();
        FOptions->show();
    } else {
        PageControl1->setTabVisible(options, false);
    }
    if (noSource) {
        PageControl1->setTabVisible(options, true);
        // The options page is brought to the front before the source tab disappears, so the
        // current page is not the one being hidden.
        PageControl1->setCurrentWidget(TabOptions);
        PageControl1->setTabVisible(source, false);
    } else {
        PageControl1->setTabVisible(source, true);
    }
    FSelector->setVisible(PanSingle->isHidden());
}

// Reports a refusal by throwing, with the text meant for the user. Each source must be valid for
// the chart, and a series must not lead back to the edited one through its own sources.
void TPlotFuncEditor::CheckSources(const std::vector<TComponent*>& sources) const {
    TCustomAxisPanel* chart = EditedSeries->ParentChart();
    if (!chart) throw ChartException(ChartMessages[msgNoParentChart]);
    for (TComponent* c : sources) {
        if (!chart->IsValidDataSource(EditedSeries, c))
            throw ChartException(ChartMessage(msgInvalidDataSource, {c ? c->Name() : std::string()}));
        if (auto* s = dynamic_cast<TChartSeries*>(c)) TCustomAxisPanel::CheckCircularSource(EditedSeries, s);
    }
}

// Works in stages, each with its own error message. A failure at any stage returns before the last
// line, so Apply stays as it was and the user can correct the input and try again.
void TPlotFuncEditor::ApplyChanges() {
    if (!EditedSeries) return;
    TChartSeries& s = *EditedSeries;
    std::vector<TComponent*> sources;
    for (int i = 0; i < FSelector->ToList->count(); ++i)
        sources.push_back(static_cast<TChartSeries*>(FSelector->ToList->item(i)->data(Qt::UserRole).value<void*>()));
    try {
        // Refusals come before anything is stored, so nothing is half applied.
        if (!sources.empty()) CheckSources(sources);
        // May throw for a refused value, and may create the function if the series has none yet.
        if (FOptions) FOptions->CloseQuery();
    } catch (const std::exception& e) {
        ShowError(e.what());
        return;
    }
    // The series' updates resume on every path, else it would never reload.
    s.BeginUpdate();
    try {
        if (sources.empty()) s.SetDataSource(nullptr);
        else s.SetDataSources(sources);
        // Often does nothing, as the function was exchanged when its row was selected; it then
        // only confirms the class.
        SetFunctionClass(SelectedClass());
    } catch (const std::exception& e) {
        // Updates resume before the message box opens, so the series is not suspended while the
        // user reads it.
        s.EndUpdate();
        ShowError(e.what());
        return;
    }
    s.EndUpdate();
    try {
        // New sources may give the period too many points: the series keeps
        // its old ones.
        s.ReloadData();
    } catch (const std::exception& e) {
        ShowError(e.what());
        return;
    }
    BApply->setEnabled(false);
}

void TPlotFuncEditor::PlotEvent(TPlotEvent& event) {
    if (FDestroying) return;
    auto* e = dynamic_cast<TPlotSeriesEvent*>(&event);
    // Only a change in the set or order of the chart's series matters to the lists; other events
    // are dropped early.
    if (!e || (e->Event != seAdded && e->Event != seRemoved && e->Event != seOrderChanged)) return;
    if (e->Series && e->Series == EditedSeries) {
        BApply->setEnabled(false);
        // A series that left its chart may be freed next: let go of it.
        if (e->Event == seRemoved) EditedSeries = nullptr;
    } else {
        FillSources();
    }
}

} // namespace sx
