/*
 * Runs a modal gallery in which the user picks a series or function type, and turns that pick into
 * a series on a chart. A change of type tab rebuilds the page tabs, and a change of page refills
 * the chart panel, so data flows from the registry to the tabs to the panel. ShowGallery wraps one
 * run of the dialog and hands the choice back through its reference parameters; the functions
 * after it create or replace the series. Two global hooks expose them and stay empty until
 * InitGallery has run.
 */
#include "chartedit/gallery/gallerydialog.h"

#include "chart/base/plotutils.h"
#include "chart/control/axispanel.h"
#include "chart/series/registry.h"
#include "qtglue/dialoghooks.h"

#include <QEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace sx {

TNewSeriesHook NewSeriesHook;
TChangeSeriesTypeHook ChangeSeriesTypeHook;

// Both type tabs are added before the signals are connected, so building the dialog fills nothing;
// the first fill comes from showEvent.
TPlotGallery::TPlotGallery(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    TabTypes->addTab(QString::fromStdString(ChartMessages[msgSeriesWord]));
    TabTypes->addTab(QString::fromStdString(ChartMessages[msgGalleryFunctions]));
    connect(TabTypes, &QTabBar::currentChanged, this, [this] { TypesChanged(); });
    connect(TabPages, &QTabBar::currentChanged, this, [this] { PageChanged(); });
    // clicked fires for the user but not for setChecked, so code that sets the box must also call
    // SetView3D, as ShowGallery does.
    connect(CB3D, &QCheckBox::clicked, this, [this] { ChartGalleryPanel1->SetView3D(CB3D->isChecked()); });
    connect(BOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    ChartGalleryPanel1->OnSelectedChart = [this](TChartGalleryPanel*) { accept(); };
}

void TPlotGallery::HideFunctions() {
    if (TabTypes->count() > 1) {
        const QSignalBlocker quiet(TabTypes);
        TabTypes->removeTab(1);
    }
}

void TPlotGallery::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    {
        const QSignalBlocker quiet(TabTypes);
        TabTypes->setCurrentIndex(0);
    }
    // Called directly because the signal is blocked, and would not come anyway when tab 0 is
    // already current.
    TypesChanged();
    ApplyControlHook(this);
}

void TPlotGallery::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) ChartGalleryPanel1->WindowStateChanged();
}

void TPlotGallery::TypesChanged() {
    const bool functions = TabTypes->currentIndex() == 1;
    std::vector<std::string> pages;
    if (SeriesTypeRegistry)
        for (int i = 0; i < SeriesTypeRegistry->Count(); ++i) {
            const TPlotSeriesType* t = SeriesTypeRegistry->GetSeriesType(i);
            if (t->NumGallerySeries <= 0 || (t->FunctionClass != nullptr) != functions) continue;
            if (std::find(pages.begin(), pages.end(), *t->GalleryPage) == pages.end()) pages.push_back(*t->GalleryPage);
        }
    // "Standard" first, whatever registered first.
    const auto standard = std::find(pages.begin(), pages.end(), ChartMessages[msgGalleryStandard]);
    // A swap, not a shift: A, B, Standard becomes Standard, B, A.
    if (standard != pages.end()) std::iter_swap(pages.begin(), standard);
    {
        // Removing and adding tabs can change the current index; with signals blocked the panel is
        // filled once, by the PageChanged call below.
        const QSignalBlocker quiet(TabPages);
        while (TabPages->count() > 0) TabPages->removeTab(0);
        for (const std::string& p : pages) TabPages->addTab(QString::fromStdString(p));
        TabPages->setCurrentIndex(pages.empty() ? -1 : 0);
    }
    PageChanged();
}

void TPlotGallery::PageChanged() {
    TChartGalleryPanel& panel = *ChartGalleryPanel1;
    // FillPage filters on FunctionsVisible and new charts take the panel's 3D state, so both are
    // set before it runs. The tab's text is the page name it looks up.
    panel.FunctionsVisible = TabTypes->currentIndex() == 1 && TabTypes->count() > 1;
    panel.SetView3D(CB3D->isChecked());
    if (TabPages->currentIndex() < 0) panel.ClearCharts();
    else panel.FillPage(TabPages->tabText(TabPages->currentIndex()).toStdString());
}

bool ShowGallery(QWidget* owner, TChartSeries* changing, bool allowFunctions, bool checkSeries, bool& view3D,
                 const TClassInfo*& seriesClass, const TClassInfo*& functionClass, int& variant) {
    TPlotGallery gallery(owner ? owner->window() : nullptr);
    if (!allowFunctions) gallery.HideFunctions();
    // Set before the dialog runs, since showEvent creates the charts and they depend on these
    // values. When the result is false, the reference parameters keep what the caller put in.
    gallery.ChartGalleryPanel1->ChangingSeries = changing;
    gallery.ChartGalleryPanel1->CheckSeries = checkSeries;
    gallery.CB3D->setChecked(view3D);
    gallery.ChartGalleryPanel1->SetView3D(view3D);
    if (RunModalDialog(&gallery) != QDialog::Accepted) return false;
    if (!gallery.ChartGalleryPanel1->GetSelected(seriesClass, functionClass, variant)) return false;
    const TGalleryChart* chosen = gallery.ChartGalleryPanel1->SelectedChart();
    // The ticked box alone is not enough: the chosen chart must itself be in 3D.
    view3D = gallery.CB3D->isChecked() && chosen->View3D();
    return true;
}

TChartSeries* CreateSeriesFromGallery(TComponent* owner, TChartSeries* series, TCustomAxisPanel& chart, int& variant,
                                      bool checkSeries, bool allowFunctions, bool* chosen) {
    bool view3D = chart.View3D();
    const TClassInfo* seriesClass = nullptr;
    const TClassInfo* functionClass = nullptr;
    variant = 0;
    if (chosen) *chosen = false;
    if (!ShowGallery(&chart, series, allowFunctions, checkSeries, view3D, seriesClass, functionClass, variant))
        return nullptr;
    if (chosen) *chosen = true;
    chart.SetView3D(view3D);
    // chosen is already true here, so the caller can tell a kept type from a cancelled gallery.
    // The chart has taken the 3D setting either way.
    if (series && !allowFunctions && seriesClass == &series->ClassType() && variant == 0) return nullptr;
    TComponent* seriesOwner = series ? series->Owner() : chart.Owner();
    (void)owner;
    TChartSeries* made = CreateNewSeries(seriesOwner, &chart, *seriesClass, functionClass);
    if (made && variant > 0) made->ApplySubGalleryVariant(variant);
    return made;
}

namespace {
TChartSeries* NewSeriesFromGallery(TComponent* owner, TCustomAxisPanel* chart, TChartSeries*) {
    if (!chart) return nullptr;
    int variant = 0;
    return CreateSeriesFromGallery(owner, nullptr, *chart, variant, false, true);
}

TChartSeries* ChangeTypeFromGallery(TComponent* owner, TChartSeries* series) {
    if (!series || !series->ParentChart()) return nullptr;
    int variant = 0;
    bool chosen = false;
    TChartSeries* made = CreateSeriesFromGallery(owner, series, *series->ParentChart(), variant, true, false, &chosen);
    // Cancelled: nothing at all changes; the same type chosen: it stays.
    if (!made) return chosen ? series : nullptr;
    TChartSeries* old = series;
    ReplaceSeries(old, made);
    // The copied settings covered the variant: apply it again.
    if (variant > 0) made->ApplySubGalleryVariant(variant);
    return made;
}
} // namespace

void InitGallery() {
    RegisterStandardSeries();
    NewSeriesHook = NewSeriesFromGallery;
    ChangeSeriesTypeHook = ChangeTypeFromGallery;
}

void DoneGallery() {
    // Calling an empty std::function throws, so users of the hooks must test them first.
    NewSeriesHook = nullptr;
    ChangeSeriesTypeHook = nullptr;
}

} // namespace sx
