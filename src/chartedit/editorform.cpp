/*
 * Runs the chart editor: a window of main tabs and chart sub-tabs whose pages are built only when
 * first opened. The kPages table drives this, naming for each tab how to create its page and what
 * to run whenever it shows; a tab change goes through PageShows, which looks up the row. The
 * series list is shared by the form's buttons and the embedded series page, so actions on the list
 * are followed by a refresh of both where needed. Chart and edited series are watched through free
 * notifications, so their removal clears the form's pointers.
 */
#include "chartedit/editorform.h"

#include "chart/base/chartmessages.h"
#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chartedit/dialogs/basesourceeditor.h"
#include "chartedit/dialogs/editorutils.h"
#include "chartedit/export/exportdialog.h"
#include "chartedit/pages/axispage.h"
#include "chartedit/pages/generalpage.h"
#include "chartedit/pages/legendpage.h"
#include "chartedit/pages/pagingpage.h"
#include "chartedit/pages/panelpage.h"
#include "chartedit/pages/seriespage.h"
#include "chartedit/pages/threedpage.h"
#include "chartedit/pages/titlepage.h"
#include "chartedit/pages/toolspage.h"
#include "chartedit/pages/wallpage.h"
#include "chartedit/preview/chartpreview.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace sx {

namespace {

// "Left" and "Top" of a form that remembers its place; kept for the run
// only, as nothing of the editor is stored between runs.
std::optional<QPoint>& RememberedPosition() {
    // Empty until a form that remembers its place is asked to close; all forms of the run share
    // it.
    static std::optional<QPoint> at;
    return at;
}

// Reads a number kept as message text. Text that does not start with a number, or one too large
// for an int, makes stoi throw, and the fallback is used.
int MessageNumber(TChartMessage msg, int fallback) {
    try {
        return std::stoi(ChartMessages[msg]);
    } catch (const std::exception&) {
        return fallback;
    }
}

// Puts page into tab, borderless and filling it.
QWidget* Embed(QWidget* tab, QWidget* page) {
    EmbedForm(page, tab, QMargins());
    return page;
}

QWidget* MakeGeneralPage(TChartEditForm& form, QWidget* tab) {
    return Embed(tab, new TFormPlotGeneral(tab, form.Chart()));
}
QWidget* MakePagingPage(TChartEditForm& form, QWidget* tab) { return Embed(tab, new TFormPlotPage(tab, form.Chart())); }
QWidget* Make3DPage(TChartEditForm& form, QWidget* tab) { return Embed(tab, new TFormPlot3D(tab, form.Chart())); }
// Told each time whether rotation applies, then it re-enables its controls.
void ThreeDShown(TChartEditForm& form, QWidget* page) {
    // The cast holds because the table pairs this function with Make3DPage; the other functions
    // run on showing rely on their rows in the same way.
    auto* threeD = static_cast<TFormPlot3D*>(page);
    threeD->AllowRotation = TFormPlot3D::RotationAllowed(*form.Chart());
    threeD->CheckRotation();
}

QWidget* MakeToolsPage(TChartEditForm& form, QWidget* tab) {
    auto* page = new TFormPlotTools(tab);
    page->Tag = form.Chart();
    return Embed(tab, page);
}
void ToolsShown(TChartEditForm&, QWidget* page) { static_cast<TFormPlotTools*>(page)->Resync(); }

QWidget* MakeSeriesPage(TChartEditForm& form, QWidget* tab) {
    auto* page = new TFormPlotSeries(tab);
    page->setObjectName("SeriesPage");
    page->SeriesListBox = form.LBSeries;
    page->ShowDataSourceTab = form.Options.Contains(ceDataSource);
    page->ShowGeneralTab = !form.HideTabs.Contains(cetSeriesGeneral);
    page->ShowMarksTab = !form.HideTabs.Contains(cetSeriesMarks);
    // OpenSeriesPage uses FSeriesPage right after calling this function, so it must be set here.
    form.FSeriesPage = page;
    return Embed(tab, page);
}

QWidget* MakeExportPage(TChartEditForm& form, QWidget* tab) {
    auto* page = new TPlotExportForm(tab);
    page->setObjectName("ExportPage");
    page->Tag = form.Chart();
    page->BClose->hide();
    return Embed(tab, page);
}

void ExportShown(TChartEditForm&, QWidget* page) {
    auto* form = static_cast<TPlotExportForm*>(page);
    // Runs each time the tab shows, so the box starts unchecked even if it was checked on the last
    // visit.
    form->CBFileSize->setChecked(false);
    form->EnableButtons();
}

QWidget* MakePrintPage(TChartEditForm& form, QWidget* tab) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor gives the cursor back on every way out, including an exception while the
    // preview is built.
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    auto* page = new TChartPreview(tab);
    page->setObjectName("PrintPage");
    page->GBMargins->hide();
    page->PanelMargins->hide();
    page->BClose->hide();
    page->TagChart = form.Chart();
    return Embed(tab, page);
}

void PrintShown(TChartEditForm&, QWidget* page) { static_cast<TChartPreview*>(page)->PlotPreviewPanel1->update(); }

QWidget* MakeAxisPage(TChartEditForm& form, QWidget* tab) { return Embed(tab, new TFormPlotAxis(tab, form.TheAxis)); }
QWidget* MakeTitlePage(TChartEditForm& form, QWidget* tab) {
    return Embed(tab, new TFormPlotTitle(tab, form.TheTitle, form.Chart()));
}
QWidget* MakeLegendPage(TChartEditForm& form, QWidget* tab) {
    return Embed(tab, new TFormPlotLegend(tab, &form.Chart()->Legend()));
}
QWidget* MakePanelPage(TChartEditForm& form, QWidget* tab) { return Embed(tab, new TFormPlotPanel(tab, form.Chart())); }
QWidget* MakeWallPage(TChartEditForm& form, QWidget* tab) { return Embed(tab, new TFormPlotWall(tab, form.TheWall)); }

// One row per tab: object name of the tab widget, a text, whether it is a sub-tab, its tab number,
// the page maker and the function run at each show. A number of -1 keeps the tab out of reach of
// HideTabs and PageOf. The "TabSeries" row must stay second, since OpenSeriesPage takes it by
// index. A null maker means the tab has no page to embed.
const TEditorPage kPages[] = {
    {"TabChart", "Chart", false, -1, nullptr, nullptr},
    {"TabSeries", "Series", false, -1, MakeSeriesPage, [](TChartEditForm& f, QWidget*) { f.OpenSeriesPage(); }},
    {"TabData", "Data", false, cetSeriesData, nullptr, [](TChartEditForm& f, QWidget*) { f.PrepareData(); }},
    {"TabTools", "Tools", false, cetTools, MakeToolsPage, ToolsShown},
    {"TabExport", "Export", false, cetExport, MakeExportPage, ExportShown},
    {"TabPrint", "Print", false, cetPrintPreview, MakePrintPage, PrintShown},
    {"TabSeriesList", "Series", true, cetMain, nullptr, nullptr},
    {"TabGeneral", "General", true, cetGeneral, MakeGeneralPage, nullptr},
    {"TabAxis", "Axis", true, cetAxis, MakeAxisPage, nullptr},
    {"TabTitles", "Titles", true, cetTitles, MakeTitlePage, nullptr},
    {"TabLegend", "Legend", true, cetLegend, MakeLegendPage, nullptr},
    {"TabPanel", "Panel", true, cetPanel, MakePanelPage, nullptr},
    {"TabPaging", "Paging", true, cetPaging, MakePagingPage, nullptr},
    {"TabWalls", "Walls", true, cetWalls, MakeWallPage, nullptr},
    {"Tab3D", "3D", true, cet3D, Make3DPage, ThreeDShown},
};

// Tells whether the X values merely count the points: 0, 1, 2 gives true, while 0, 1, 3 fails at
// the third value. A series without points gives true.
bool XValuesAreIndexes(const TChartSeries& s) {
    const TChartValueList& x = s.XValues();
    for (int i = 0; i < x.Count(); ++i)
        if (x.Value(i) != i) return false;
    return true;
}

} // namespace

std::span<const TEditorPage> EditorPages() { return kPages; }

SX_DEFINE_CLASS(TChartEditForm, TComponent)

void RegisterEditorForm() { RegisterClass(TChartEditForm::StaticClass()); }

TChartEditForm::TChartEditForm(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const double scale = (screen() ? screen()->logicalDotsPerInch() : 96.0) / 96.0;
    // Sizes are meant for 96 dots per inch and scaled from there: at 144 the scale is 1.5, so the
    // fallback 414 by 347 becomes 621 by 520.
    resize(int(MessageNumber(msgEditorWidth, 414) * scale), int(MessageNumber(msgEditorHeight, 347) * scale));
    // Centring uses the size just set, so it has to follow the resize.
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    MainPage->setCurrentWidget(TabChart);
    SubPage->setCurrentWidget(TabSeriesList);
    // Both tab controls stay disabled until SetChart supplies a chart.
    MainPage->setEnabled(false);
    SubPage->setEnabled(false);

    LBSeries->OtherItems = &FOtherItems;
    LBSeries->OnRefresh = [this](TChartListBox*) { RefreshButtons(); };
    LBSeries->OnDblClickSeries = [this](TChartListBox*, int) {
        if (!LBSeries->SelectedSeries()) return;
        MainPage->setCurrentWidget(TabSeries);
        OpenSeriesPage();
    };
    LBSeries->OnOtherItemsChange = [this](TChartListBox*) {
        if (!FSeriesPage) return;
        // The box is only following the list here; blocking its signals keeps this from being
        // taken as a choice made in the box. List row and box index are treated as the same
        // number.
        const QSignalBlocker quiet(FSeriesPage->CBSeries);
        FSeriesPage->CBSeries->setCurrentIndex(LBSeries->currentRow());
    };
    connect(BMoveUp, &QToolButton::clicked, this, [this] {
        LBSeries->MoveUp();
        RefreshButtons();
    });
    connect(BMoveDown, &QToolButton::clicked, this, [this] {
        LBSeries->MoveDown();
        RefreshButtons();
    });
    connect(BAddSeries, &QPushButton::clicked, this, [this] { BAddSeriesClick(); });
    connect(BDeleteSeries, &QPushButton::clicked, this, [this] { BDeleteSeriesClick(); });
    connect(BRenameSeries, &QPushButton::clicked, this, [this] { BRenameSeriesClick(); });
    connect(BCloneSeries, &QPushButton::clicked, this, [this] { BCloneSeriesClick(); });
    connect(BChangeTypeSeries, &QPushButton::clicked, this, [this] { BChangeTypeSeriesClick(); });
    connect(BClose, &QPushButton::clicked, this, &QDialog::reject);

    ChartGridNavigator1->SetGrid(ChartGrid1);
    auto* deleteRow = new QAction("&Delete row", ChartGrid1);
    deleteRow->setObjectName("DeleteRow1");
    ChartGrid1->addAction(deleteRow);
    connect(deleteRow, &QAction::triggered, this, [this] { ChartGrid1->DeleteRow(); });
    // Mouse presses in a scrolling view arrive at its viewport, so the filter for the 3D shortcut
    // has to sit there and not on the grid.
    ChartGrid1->viewport()->installEventFilter(this);
    // The grid buttons use clicked, which setChecked does not send, so PrepareData can set their
    // state without writing to the grid.
    connect(SBLabels, &QToolButton::clicked, this, [this](bool on) { ChartGrid1->SetShowLabels(on); });
    connect(SBColors, &QToolButton::clicked, this, [this](bool on) { ChartGrid1->SetShowColors(on); });
    connect(SB3D, &QToolButton::clicked, this, [this](bool on) { ChartGrid1->SetGrid3D(on); });
    connect(SBShowX, &QToolButton::clicked, this,
            [this](bool on) { ChartGrid1->SetShowXValues(on ? cgsYes : cgsNo); });

    // Connected only after the starting tabs are chosen, so the constructor itself opens no page.
    connect(MainPage, &QTabWidget::currentChanged, this, [this] { MainPageChange(); });
    connect(SubPage, &QTabWidget::currentChanged, this, [this] { SubPageChange(); });
    SetupHelp();
}

TChartEditForm::~TChartEditForm() {
    // The embedded pages refer to the list and the grid: they go first.
    for (auto it = FPages.rbegin(); it != FPages.rend(); ++it) delete it->second;
    FPages.clear();
    FSeriesPage = nullptr;
    // The list is still used by SetChart below, so its callbacks go first and cannot reach a form
    // that is half torn down.
    LBSeries->OnRefresh = nullptr;
    LBSeries->OnOtherItemsChange = nullptr;
    // FOtherItems is a member and ends before the base class deletes the child widgets, so the
    // list must let go of its address here.
    LBSeries->OtherItems = nullptr;
    SetChart(nullptr);
    SetEditSeries(nullptr);
}

// Moves the free notification from the old chart to the new one and enables the tabs only while
// there is a chart. Setting the same chart again does nothing.
void TChartEditForm::SetChart(TCustomChart* chart) {
    if (chart == FChart) return;
    if (FChart) RemoveFreeNotification(FChart);
    FChart = chart;
    if (FChart) FreeNotification(FChart);
    LBSeries->SetChart(FChart);
    // Only the loss of the chart is passed to the grid at once; a new chart reaches it through
    // PrepareData when the data tab shows.
    if (!FChart) ChartGrid1->SetChart(nullptr);
    MainPage->setEnabled(FChart != nullptr);
    SubPage->setEnabled(FChart != nullptr);
    if (!FChart) return;
    if (FChart->Designing()) RememberPosition = true;
    if (!TheAxis) TheAxis = &FChart->LeftAxis();
    if (!TheTitle) TheTitle = &FChart->Title();
    if (!TheWall) TheWall = &FChart->LeftWall();
    // Negative coordinates are raised to 0, so a saved place of -20, 35 is restored as 0, 35.
    if (RememberPosition && RememberedPosition())
        move(std::max(0, RememberedPosition()->x()), std::max(0, RememberedPosition()->y()));
}

// The form does not own the series; the notification is what clears FEditSeries when the series is
// removed elsewhere.
void TChartEditForm::SetEditSeries(TChartSeries* series) {
    if (series == FEditSeries) return;
    if (FEditSeries) RemoveFreeNotification(FEditSeries);
    FEditSeries = series;
    if (FEditSeries) FreeNotification(FEditSeries);
}

void TChartEditForm::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == FEditSeries) FEditSeries = nullptr;
    if (component == FChart) {
        // The pointer is cleared directly, because SetChart would call RemoveFreeNotification on a
        // chart that is just being removed. The axis, title and wall may be parts of that chart,
        // so they are dropped with it.
        FChart = nullptr;
        TheAxis = nullptr;
        TheTitle = nullptr;
        TheWall = nullptr;
        ChartGrid1->SetChart(nullptr);
        MainPage->setEnabled(false);
        SubPage->setEnabled(false);
    }
}

void TChartEditForm::SetupHelp() {
    // No help files are installed with this system, so there is never a
    // help file nor a title-bar help button; the button stays visible with
    // ceHelp but has nothing to open.
    HelpFile.clear();
    BHelp->setVisible(Options.Contains(ceHelp));
    BHelp->setEnabled(!HelpFile.empty());
}

// ---- Pages

QWidget* TChartEditForm::TabOf(const TEditorPage& page) const {
    // The tab is found by object name, so renaming a tab widget in the form means changing its
    // table row too. No match gives null.
    QTabWidget* control = page.Sub ? SubPage : MainPage;
    for (int i = 0; i < control->count(); ++i)
        if (control->widget(i)->objectName() == QLatin1String(page.Name)) return control->widget(i);
    return nullptr;
}

// Gives null for tabs without a row of their own, such as cetSeriesGeneral and cetSeriesMarks, so
// a caller must know its tab has one before using the result.
const TEditorPage* TChartEditForm::PageOf(TChartEditorTab tab) {
    for (const TEditorPage& p : kPages)
        if (p.Tab == int(tab)) return &p;
    return nullptr;
}

QWidget* TChartEditForm::PageIn(const TEditorPage& page) const {
    // Rows are compared by address: the argument must be an element of kPages itself, as a copy
    // would never match.
    for (const auto& [row, made] : FPages)
        if (row == &page) return made;
    return nullptr;
}

bool TChartEditForm::TabShown(const TEditorPage& page) const {
    QTabWidget* control = page.Sub ? SubPage : MainPage;
    // Asks whether the main tabs would be visible once the form is, so the answer holds before the
    // form is shown and turns false after HideTabsNow hides them.
    if (!page.Sub && !MainPage->isVisibleTo(this)) return false;
    const int i = control->indexOf(TabOf(page));
    return i >= 0 && control->isTabVisible(i);
}

void TChartEditForm::ShowPage(const TEditorPage& page) {
    // While the sub-tabs sit inside the chart tab, that tab must come to the front first. Once
    // HideTabsNow has moved them into the form's own layout, there is no outer tab to open.
    if (page.Sub && SubPage->parentWidget() != this) MainPage->setCurrentWidget(TabChart);
    (page.Sub ? SubPage : MainPage)->setCurrentWidget(TabOf(page));
}

// Finds the row of the current tab, makes its page on the first visit, and runs the row's show
// function on every visit.
void TChartEditForm::PageShows(QTabWidget* control) {
    QWidget* tab = control->currentWidget();
    for (const TEditorPage& row : kPages) {
        if (row.Sub != (control == SubPage) || TabOf(row) != tab) continue;
        QWidget* page = PageIn(row);
        if (!page && row.Create) {
            // Page makers need a chart. Nothing is recorded here, so the page is made on a later
            // visit once a chart is set.
            if (!FChart) return;
            page = row.Create(*this, tab);
            // Recorded before the show function runs, so PageIn finds the page from now on and it
            // is not made twice.
            FPages.emplace_back(&row, page);
            GrowToFit(page, tab);
        }
        // The page is null for a row with a show function but no maker, as with the data tab,
        // whose function ignores it.
        if (row.Shown) row.Shown(*this, page);
        return;
    }
}

// Our pages can need more room than the form's classic size: the form grows
// (never shrinks, and stays on the screen) so a page opened is not cut off.
void TChartEditForm::GrowToFit(QWidget* page, QWidget* tab) {
    if (!page) return;
    // The page's least size reaches the form now, not one layout pass per
    // level later.
    for (QWidget* w = page; w && w != this; w = w->parentWidget()) w->updateGeometry();
    // Applies the pending layout now, so that the tab's size measured below is up to date.
    if (layout()) layout()->activate();
    // The hints can miss children placed without a layout, so their outline counts as well.
    // QRect's right edge is the last pixel inside, hence the + 1: children reaching pixel 399 need
    // a width of 400.
    const QRect drawn = page->childrenRect();
    const QSize need = page->minimumSizeHint()
                           .expandedTo(page->minimumSize())
                           .expandedTo(QSize(drawn.right() + 1, drawn.bottom() + 1));
    // Each direction is handled alone: a page needing 430 by 300 in a tab of 400 by 320 lacks 30
    // by 0, so the form gets 30 wider and no taller.
    const QSize lack = (need - tab->size()).expandedTo(QSize(0, 0));
    if (lack.width() == 0 && lack.height() == 0) return;
    QSize want = size() + lack;
    if (QScreen* s = screen()) want = want.boundedTo(s->availableGeometry().size());
    // The screen limit could come out below the present size when the form is already larger than
    // the screen; taking the greater of both keeps it from shrinking.
    resize(want.expandedTo(size()));
}

void TChartEditForm::HighLight(QTabWidget* control, int leaving) {
    if (!HighLightTabs) return;
    QTabBar* bar = control->tabBar();
    if (leaving >= 0 && leaving < bar->count()) bar->setTabTextColor(leaving, QColor());
    // An invalid QColor returns a tab to the bar's normal text colour, so only the current tab
    // stands out.
    for (int i = 0; i < bar->count(); ++i)
        bar->setTabTextColor(i, i == control->currentIndex() ? palette().color(QPalette::Highlight) : QColor());
}

// Asks the source editors inside the series page whether they can close, stopping at the first
// refusal. Used both for leaving the series tab and for closing the form.
bool TChartEditForm::SeriesPageMayLeave() {
    if (!FSeriesPage) return true;
    for (TBaseSourceEditor* editor : FSeriesPage->findChildren<TBaseSourceEditor*>())
        if (!editor->CanClose()) return false;
    return true;
}

void TChartEditForm::MainPageChange() {
    const int now = MainPage->currentIndex();
    // The signal comes after the tab has changed, but FMainIndex still holds the tab being left,
    // which is how a departure from the series tab is noticed.
    if (FMainIndex == MainPage->indexOf(TabSeries) && now != FMainIndex && !SeriesPageMayLeave()) {
        // Going back must not send currentChanged, or this handler would run again for a tab that
        // was never really left.
        const QSignalBlocker quiet(MainPage);
        MainPage->setCurrentIndex(FMainIndex);
        return;
    }
    HighLight(MainPage, FMainIndex);
    FMainIndex = now;
    PageShows(MainPage);
}

void TChartEditForm::SubPageChange() {
    HighLight(SubPage, -1);
    if (FChart) PageShows(SubPage);
}

// ---- Showing and closing

void TChartEditForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; they must not count as the first show.
    if (!FShown && !event->spontaneous()) {
        FShown = true;
        FormShow();
    }
}

void TChartEditForm::FormShow() {
    QImage up, down;
    if (LoadArrowBitmaps(up, down)) {
        BMoveUp->setIcon(QPixmap::fromImage(up));
        BMoveDown->setIcon(QPixmap::fromImage(down));
    }
    // No tool type exists, so the tools tab has nothing to offer.
    if (!ToolTypeRegistry || ToolTypeRegistry->Count() == 0)
        MainPage->setTabVisible(MainPage->indexOf(TabTools), false);
    LBSeries->SetChart(FChart);
    // A title given by the caller stays; otherwise the chart's name takes the place of %s in the
    // message.
    if (windowTitle().isEmpty() && FChart) {
        QString caption = QString::fromStdString(ChartMessages[msgEditingChart]);
        setWindowTitle(caption.replace("%s", QString::fromStdString(FChart->Name())));
    }
    // Hiding comes before the default tab is opened, since that choice steps over hidden tabs.
    HideTabsNow();
    OpenDefaultTab();

    // A series to edit takes precedence over the default tab opened just above.
    if (FEditSeries) {
        LBSeries->clearSelection();
        LBSeries->SelectSeries(FEditSeries);
        MainPage->setCurrentWidget(TabSeries);
        // Changing the tab opens the page only if the tab really changes and there is a chart;
        // this direct call covers the other cases and does no harm after the first.
        OpenSeriesPage();
    } else if (LBSeries->count() > 0) {
        if (LBSeries->isEnabled() && LBSeries->focusPolicy() != Qt::NoFocus) LBSeries->setFocus();
        LBSeries->setCurrentRow(0);
        LBSeries->item(0)->setSelected(true);
    }
    RefreshButtons();
    if (DefaultTab == cetSeriesGeneral || DefaultTab == cetSeriesMarks) {
        MainPage->setCurrentWidget(TabSeries);
        OpenSeriesPage();
        // These two defaults are tabs inside the series page, so OpenSeriesPage has to create that
        // page before one of them can be selected.
        FSeriesPage->PageSeries->setCurrentWidget(DefaultTab == cetSeriesGeneral ? FSeriesPage->TabGeneral
                                                                                 : FSeriesPage->TabMarks);
    }
    HighLight(MainPage, -1);
    HighLight(SubPage, -1);
}

void TChartEditForm::HideTabsNow() {
    for (const TEditorPage& row : kPages)
        if (row.Tab >= 0 && HideTabs.Contains(TChartEditorTab(row.Tab))) {
            QTabWidget* control = row.Sub ? SubPage : MainPage;
            control->setTabVisible(control->indexOf(TabOf(row)), false);
        }
    if (HideTabs.Contains(cetAllSeries)) {
        // Inserting the sub-tabs into the form's layout gives them a new parent, so they stay
        // visible when the main tabs, which held them, are hidden.
        formColumn->insertWidget(0, SubPage);
        MainPage->hide();
        resize(width() - 10, height() - 26);
    }
}

void TChartEditForm::OpenDefaultTab() {
    // A negative value asks for no particular tab.
    if (DefaultTab < 0) return;
    const auto tab = TChartEditorTab(DefaultTab);
    if (tab == cetSeriesData || tab == cetExport || tab == cetTools || tab == cetPrintPreview) {
        // PageOf cannot return null here, as each of the four tabs tested above has a row. If the
        // tab is hidden, the current one stays.
        const int i = MainPage->indexOf(TabOf(*PageOf(tab)));
        if (MainPage->isTabVisible(i)) MainPage->setCurrentIndex(i);
        return;
    }
    if (tab > cet3D) return;
    // That sub-page, else the next shown one after it, else the nearest before.
    int at = -1;
    // Tab numbers up to cet3D serve directly as indexes into SubPage, so its tabs must keep the
    // enum's order. If 2 is asked for while 2 and 3 are hidden, 4 opens; if everything from 2 on
    // is hidden, 1 is tried and then 0.
    for (int i = int(tab); i <= int(cet3D) && at < 0; ++i)
        if (SubPage->isTabVisible(i)) at = i;
    for (int i = int(tab) - 1; i >= 0 && at < 0; --i)
        if (SubPage->isTabVisible(i)) at = i;
    if (at >= 0) SubPage->setCurrentIndex(at);
}

bool TChartEditForm::FormCloseQuery() {
    // The place is saved even if the series page then refuses and the form stays open.
    if (FChart && RememberPosition) RememberedPosition() = pos();
    return SeriesPageMayLeave();
}

// The Close button, the Escape key and the window's own close button all end up here, so none of
// them bypasses the source editors.
void TChartEditForm::reject() {
    if (FormCloseQuery()) QDialog::reject();
}

// ---- The series list and its buttons

void TChartEditForm::RefreshButtons() {
    const int selected = int(LBSeries->selectedItems().size());
    // Without a chart, a series or a selection this is null, which disables every series button
    // but Add.
    TChartSeries* s = FChart && FChart->SeriesCount() > 0 && selected > 0 ? LBSeries->SelectedSeries() : nullptr;
    const TChartSeriesStyle style = s ? s->SeriesStyle() : TChartSeriesStyle{};
    BAddSeries->setEnabled(Options.Contains(ceAdd));
    BDeleteSeries->setEnabled(s && Options.Contains(ceDelete) && !style.Contains(tssHideSourceAndPersistent) &&
                              !style.Contains(tssNoDelete));
    // Renaming and cloning work on one series only, while deleting and changing the type are also
    // offered for a multiple selection.
    BRenameSeries->setEnabled(s && selected <= 1 && Options.Contains(ceTitle));
    BChangeTypeSeries->setEnabled(s && Options.Contains(ceChange) && !style.Contains(tssNoTypeChange));
    BCloneSeries->setEnabled(s && selected <= 1 && Options.Contains(ceClone) &&
                             !style.Contains(tssHideSourceAndPersistent) && !style.Contains(tssNoClone));
    const int row = LBSeries->currentRow();
    // Moving needs exactly one selected row with a neighbour on that side: of four rows, row 0
    // cannot go up and row 3 cannot go down.
    const bool one = selected == 1 && row >= 0;
    BMoveUp->setEnabled(one && row > 0);
    BMoveDown->setEnabled(one && row < LBSeries->count() - 1);
}

void TChartEditForm::OpenSeriesPage() {
    const TEditorPage& row = kPages[1];
    // The row's maker sets FSeriesPage itself, so the pointer can be used from the next line on.
    // When PageShows has already made the page, this is skipped and only the selection is updated.
    if (!FSeriesPage) FPages.emplace_back(&row, row.Create(*this, TabSeries));
    FSeriesPage->EditedSeries = LBSeries->SelectedSeries();
    FSeriesPage->SelectEditedSeries();
}

void TChartEditForm::BAddSeriesClick() {
    // If no series was added, the current tab stays.
    if (!LBSeries->AddNewSeries()) return;
    MainPage->setCurrentWidget(TabSeries);
    OpenSeriesPage();
    FSeriesPage->PageSeries->setCurrentWidget(FSeriesPage->TabDataSource);
}

void TChartEditForm::BDeleteSeriesClick() {
    if (LBSeries->DeleteSelected() && FSeriesPage) {
        // The editor forms are freed before the page takes the series now selected, so none of
        // them lives on for a series that was deleted.
        FSeriesPage->FreeEditorForms();
        FSeriesPage->EditedSeries = LBSeries->SelectedSeries();
        FSeriesPage->SelectEditedSeries();
    }
    RefreshButtons();
}

void TChartEditForm::BRenameSeriesClick() {
    LBSeries->RenameSelected();
    if (isWindow()) LBSeries->setFocus();
}

void TChartEditForm::BCloneSeriesClick() {
    LBSeries->CloneSelected();
    RefreshButtons();
}

void TChartEditForm::BChangeTypeSeriesClick() {
    LBSeries->ChangeTypeOfSelected();
    // The page is reloaded whatever the list did, as the editor forms that suit a series depend on
    // its type.
    if (FSeriesPage) {
        FSeriesPage->FreeEditorForms();
        FSeriesPage->EditedSeries = LBSeries->SelectedSeries();
        FSeriesPage->SelectEditedSeries();
    }
    RefreshButtons();
}

// ---- The data page

bool TChartEditForm::Data3DAllowed() const {
    if (!FChart || FChart->SeriesCount() == 0) return false;
    // Only the first series decides: one with a value list named "Z" allows the 3D grid, while a Z
    // list in a later series does not.
    const TChartValueLists& lists = FChart->GetSeries(0)->ValuesList();
    for (int i = 0; i < lists.Count(); ++i)
        if (lists[i].Name() == "Z") return true;
    return false;
}

void TChartEditForm::PrepareData() {
    ChartGrid1->SetChart(FChart);
    // With no series this is null, and both the colour column and the X button are switched off
    // below.
    TChartSeries* first = FChart && FChart->SeriesCount() > 0 ? FChart->GetSeries(0) : nullptr;
    ChartGrid1->SetShowColors(first && first->HasColorList());
    ChartGrid1->Relayout();
    // The buttons are read back from the grid after its relayout, so they show the state the grid
    // really has.
    SBLabels->setChecked(ChartGrid1->ShowLabels());
    SBColors->setChecked(ChartGrid1->ShowColors());
    SB3D->setChecked(ChartGrid1->Grid3D());
    SBShowX->setChecked(first && !XValuesAreIndexes(*first));
    SB3D->setEnabled(Data3DAllowed());
    ChartGrid1->setFocus();
}

bool TChartEditForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ChartGrid1->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(event);
        // Alt with a right click switches the 3D grid, under the same condition that enables its
        // button, and the button is then set to match.
        if (m->button() == Qt::RightButton && (m->modifiers() & Qt::AltModifier) && Data3DAllowed()) {
            ChartGrid1->SetGrid3D(!ChartGrid1->Grid3D());
            SB3D->setChecked(ChartGrid1->Grid3D());
        }
    }
    // The press is not swallowed, so unless the base class stops it the grid still handles it as
    // usual.
    return QDialog::eventFilter(watched, event);
}

} // namespace sx
