// The chart editor form: its controls and size, which tab opens first and
// what hiding does, the series buttons' rules, adding through the gallery,
// the data page's buttons, highlighting, and pages made once each.
#include "app/windows/histogramchart.h"
#include "chart/base/chartmessages.h"
#include "chart/control/chart.h"
#include "chart/functions/basicfunctions.h"
#include "chart/series/registry.h"
#include "chart/types/bar.h"
#include "chart/types/line.h"
#include "chart/types/pie.h"
#include "chartedit/chartedittest.h"
#include "chartedit/dialogs/dialogscript.h"
#include "chartedit/export/exporttest.h"
#include "chartedit/editorform.h"
#include "chartedit/export/exportdialog.h"
#include "chartedit/gallery/gallerydialog.h"
#include "chartedit/gallery/gallerypanel.h"
#include "chartedit/grid/chartgrid.h"
#include "chartedit/grid/navigator.h"
#include "chartedit/pages/seriespage.h"
#include "chartedit/pages/threedpage.h"
#include "chartedit/preview/chartpreview.h"
#include "chartedit/serieslistbox.h"
#include "formcheck.h"
#include "printcheck.h"
#include "qtglue/dialoghooks.h"
#include "qtglue/printsurface.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrinter>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sx::editorform_test {

// A chart named Chart1 with n line series and a form on it, not shown yet.
struct Editor {
    // The library and the gallery are set up before the chart gets its series. They are titled S0,
    // S1 and so on with four sample points each. The form is not shown, so that a test can first
    // set DefaultTab, HideTabs or Options, which take effect at show time.
    explicit Editor(int n = 2) {
        test::EnsureChartLibrary();
        InitGallery();
        chart.SetName("Chart1");
        chart.resize(400, 300);
        for (int i = 0; i < n; ++i) {
            TChartSeries* s = CreateNewSeries(&owner, &chart, TLineSeries::StaticClass());
            s->SetTitle("S" + std::to_string(i));
            s->FillWithSamples(4);
        }
        form = std::make_unique<TChartEditForm>();
        form->SetChart(&chart);
    }
    // Handles the pending events as well, so that the work posted while showing is done before a
    // test looks at the form.
    void Show() {
        form->show();
        QApplication::processEvents();
    }
    QString SubCaption() const { return form->SubPage->tabText(form->SubPage->currentIndex()); }
    QString MainCaption() const { return form->MainPage->tabText(form->MainPage->currentIndex()); }
    TChartSeries* Series(int i) const { return chart.GetSeries(i); }

    // Members are destroyed in reverse order: first the form, then the owner with the series it
    // holds, and last the chart. The form is therefore gone before the chart it edits.
    TChart chart;
    TComponent owner;
    std::unique_ptr<TChartEditForm> form;
};

// Opens the editor on a left double click, as the histogram window does.
struct TOpenOnDoubleClick : QObject {
    TOpenOnDoubleClick(TChartEditor& editor, QObject* parent) : QObject(parent), Editor(editor) {}
    // Returning true stops the double click here, so the chart does not handle it too. Other
    // events return false and go on to the chart as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonDblClick) return false;
        Editor.Execute();
        return true;
    }
    TChartEditor& Editor;
};

// Checks the form without a chart first, then with one, and finally with the chart taken away
// again. The page table EditorPages() is held against the real tabs: each entry must have its tab,
// on the control it names, with its caption.
TEST(EditorForm, ControlsSizeAndChart) {
    test::EnsureChartLibrary();
    TChartEditForm form;
    // Without a chart both page controls, and so all they hold, are disabled.
    formcheck::ExpectWidgets(form, {
                                       {"MainPage", "QTabWidget", "", "", false},
                                       {"SubPage", "QTabWidget", "", "", false},
                                       {"LBSeries", "sx::TChartListBox", "", "", false},
                                       {"BAddSeries", "QPushButton", "&Add...", "", false},
                                       {"BDeleteSeries", "QPushButton", "&Delete", "", false},
                                       {"BRenameSeries", "QPushButton", "&Title...", "", false},
                                       {"BCloneSeries", "QPushButton", "C&lone", "", false},
                                       {"BChangeTypeSeries", "QPushButton", "&Change...", "", false},
                                       {"ChartGrid1", "sx::TChartGrid", "", "", false},
                                       {"ChartGridNavigator1", "sx::TChartGridNavigator", "", "", false},
                                       {"SBLabels", "QToolButton", "Abc", "Show labels", false},
                                       {"SBColors", "QToolButton", "Col", "Show colors", false},
                                       {"SB3D", "QToolButton", "XYZ", "XYZ series", false},
                                       {"SBShowX", "QToolButton", "X", "Show X values", false},
                                       {"BHelp", "QPushButton", "&Help...", "", false},
                                       {"BClose", "QPushButton", "Close"},
                                   });
    EXPECT_TRUE(form.BClose->isDefault());
    EXPECT_EQ(GetClass("TChartEditForm"), &TChartEditForm::StaticClass());
    std::vector<std::string> captions;
    for (const TEditorPage& p : EditorPages()) {
        ASSERT_NE(form.TabOf(p), nullptr) << p.Name;
        QTabWidget* control = p.Sub ? form.SubPage : form.MainPage;
        EXPECT_EQ(control->tabText(control->indexOf(form.TabOf(p))), p.Caption) << p.Name;
        // Sub-pages stand in the order of their TChartEditorTab.
        if (p.Sub) {
            EXPECT_EQ(form.SubPage->indexOf(form.TabOf(p)), p.Tab) << p.Name;
        }
    }
    // Together with the loop above this shows that the form has no tab missing from the page
    // table.
    EXPECT_EQ(form.MainPage->count() + form.SubPage->count(), int(EditorPages().size()));
    // -1 means that no tab was asked for. The form then opens on the Chart tab with the series
    // list in front.
    EXPECT_EQ(form.DefaultTab, -1);
    EXPECT_EQ(form.Options, DefaultChartEditorOptions);
    EXPECT_FALSE(form.RememberPosition);
    EXPECT_EQ(form.windowTitle(), "");
    // The size is 414 by 347 at 96 dots per inch and grows with the screen's resolution, cut to
    // whole pixels. At 120 dots the scale is 1.25, which gives 517 by 433.
    const double scale = form.screen()->logicalDotsPerInch() / 96.0;
    EXPECT_EQ(form.width(), int(414 * scale));
    EXPECT_EQ(form.height(), int(347 * scale));
    EXPECT_EQ(form.MainPage->currentWidget(), form.TabChart);
    EXPECT_EQ(form.SubPage->currentWidget(), form.TabSeriesList);
    // The form is not on screen yet, so isVisible() would be false in either case. isVisibleTo()
    // asks whether the button would show once the form does.
    EXPECT_TRUE(form.BHelp->isVisibleTo(&form)) << "with ceHelp, though no help file exists";
    form.Options = {ceAdd};
    form.SetupHelp();
    EXPECT_FALSE(form.BHelp->isVisibleTo(&form));

    TChart chart;
    // Setting a chart also chooses what the axis, title and wall pages start on: the left axis,
    // the main title and the left wall.
    form.SetChart(&chart);
    EXPECT_TRUE(form.MainPage->isEnabled() && form.SubPage->isEnabled());
    EXPECT_EQ(form.TheAxis, &chart.LeftAxis());
    EXPECT_EQ(form.TheTitle, &chart.Title());
    EXPECT_EQ(form.TheWall, &chart.LeftWall());
    form.SetChart(nullptr);
    EXPECT_FALSE(form.MainPage->isEnabled() || form.SubPage->isEnabled());
}

// The tab asked for may be hidden, and the form must then open on one that shows. A hidden Axis
// page gives way to the next one, Titles. With the pages after it hidden as well, the choice goes
// back to General.
TEST(EditorForm, DefaultTabFallsBackToAShownPage) {
    // Hides the Axis page and the sub-pages after it, so that the fallback finds nothing further
    // on and has to turn back.
    const TChartEditorHiddenTabs fromAxis{cetAxis, cetTitles, cetLegend, cetPanel, cetPaging, cetWalls, cet3D};
    const struct {
        int tab;
        TChartEditorHiddenTabs hidden;
        const char* main;
        const char* sub;
    } rows[] = {
        {-1, {}, "Chart", "Series"},
        {cetAxis, {}, "Chart", "Axis"},
        {cetAxis, {cetAxis}, "Chart", "Titles"},
        {cetAxis, fromAxis, "Chart", "General"},
        {cet3D, {cet3D, cetWalls}, "Chart", "Paging"},
        {cetSeriesData, {}, "Data", "Series"},
        {cetExport, {}, "Export", "Series"},
        {cetPrintPreview, {}, "Print", "Series"},
        {cetExport, {cetExport}, "Chart", "Series"},
        // No tool type exists: the tools tab never shows.
        {cetTools, {}, "Chart", "Series"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.tab));
        Editor e;
        // Both settings are made before Show(), because showing the form applies them.
        e.form->DefaultTab = r.tab;
        e.form->HideTabs = r.hidden;
        e.Show();
        EXPECT_EQ(e.MainCaption(), r.main);
        EXPECT_EQ(e.SubCaption(), r.sub);
        EXPECT_FALSE(e.form->MainPage->isTabVisible(e.form->MainPage->indexOf(e.form->TabTools)));
        // Hiding must take away exactly the tabs named in the row. Pages without a tab number and
        // the tools tab stay out of the comparison.
        for (const TEditorPage& p : EditorPages())
            if (p.Tab >= 0 && p.Tab != cetTools) {
                EXPECT_EQ(e.form->TabShown(p), !r.hidden.Contains(TChartEditorTab(p.Tab))) << p.Name;
            }
    }
}

// With cetAllSeries hidden, the outer tab control goes away and the sub-pages move from it
// directly onto the form. Nine of them show, and the pages of the outer control count as hidden.
TEST(EditorForm, AllSeriesPutsTheSubPagesOnTheForm) {
    Editor e;
    const QSize before = e.form->size();
    e.form->HideTabs = {cetAllSeries};
    e.Show();
    EXPECT_EQ(e.form->SubPage->parentWidget(), e.form.get());
    EXPECT_FALSE(e.form->MainPage->isVisible());
    EXPECT_TRUE(e.form->SubPage->isVisible());
    int shown = 0;
    for (int i = 0; i < e.form->SubPage->count(); ++i) shown += e.form->SubPage->isTabVisible(i);
    EXPECT_EQ(shown, 9);
    // Without the outer control the form needs less room: it loses 10 in width and 26 in height,
    // so a form of 414 by 347 becomes 404 by 321.
    EXPECT_EQ(e.form->size(), before - QSize(10, 26));
    for (const TEditorPage& p : EditorPages()) EXPECT_EQ(e.form->TabShown(p), p.Sub) << p.Name;
}

// A caption given by the caller wins, and otherwise the form makes one from the chart's name. The
// name is changed after SetChart(), so the last row shows that the caption is made when the form
// is shown.
TEST(EditorForm, CaptionNamesTheChartUnlessGiven) {
    const struct {
        const char* given;
        const char* name;
        const char* shown;
    } rows[] = {
        {"", "Chart1", "Editing Chart1"},
        {"Histogram", "Chart1", "Histogram"},
        {"", "Other", "Editing Other"},
    };
    for (const auto& r : rows) {
        Editor e(0);
        e.chart.SetName(r.name);
        e.form->setWindowTitle(r.given);
        e.Show();
        EXPECT_EQ(e.form->windowTitle(), r.shown);
    }
}

// Gives the expected state of the seven buttons for a mix of selection, form options and series
// style. The options can switch off adding, deleting, title, change and clone, but with no options
// at all moving up and down still works.
TEST(EditorForm, SeriesButtonsFollowTheSelectionOptionsAndStyle) {
    const TChartEditorOptions all = DefaultChartEditorOptions;
    struct Row {
        const char* what;
        int series;
        std::vector<int> selected;
        TChartEditorOptions options;
        TChartSeriesStyle style;
        // add, delete, title, change, clone, up, down
        bool b[7];
    };
    // With two series selected, Delete and Change stay enabled, while title, clone and moving need
    // a single one. Moving also stops at the ends of the list. tssHideSourceAndPersistent blocks
    // delete and clone, which tssPersistent and tssHideSource do not do, even together.
    const Row rows[] = {
        {"no series", 0, {}, all, {}, {true, false, false, false, false, false, false}},
        {"no series, no add", 0, {}, {ceDelete}, {}, {false, false, false, false, false, false, false}},
        {"the first of three", 3, {0}, all, {}, {true, true, true, true, true, false, true}},
        {"the middle one", 3, {1}, all, {}, {true, true, true, true, true, true, true}},
        {"the last one", 3, {2}, all, {}, {true, true, true, true, true, true, false}},
        {"two selected", 3, {0, 1}, all, {}, {true, true, false, true, false, false, false}},
        {"no options", 3, {1}, {}, {}, {false, false, false, false, false, true, true}},
        {"hidden source and persistent", 3, {1}, all, {tssHideSourceAndPersistent},
         {true, false, true, true, false, true, true}},
        {"no type change", 3, {1}, all, {tssNoTypeChange}, {true, true, true, false, true, true, true}},
        {"no delete", 3, {1}, all, {tssNoDelete}, {true, false, true, true, true, true, true}},
        {"no clone", 3, {1}, all, {tssNoClone}, {true, true, true, true, false, true, true}},
        {"persistent and hidden source only", 3, {1}, all, {tssPersistent, tssHideSource},
         {true, true, true, true, true, true, true}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Editor e(r.series);
        for (int i = 0; i < r.series; ++i) e.Series(i)->SetSeriesStyle(r.style);
        e.form->Options = r.options;
        e.Show();
        // Showing the form selects the first series, so the selection is cleared before the row's
        // own is made. The current row is set first, because setting it can change the selection
        // as well.
        if (!r.selected.empty()) {
            e.form->LBSeries->clearSelection();
            e.form->LBSeries->setCurrentRow(r.selected.back());
            for (int i : r.selected) e.form->LBSeries->item(i)->setSelected(true);
        }
        e.form->RefreshButtons();
        QWidget* buttons[] = {e.form->BAddSeries,   e.form->BDeleteSeries, e.form->BRenameSeries,
                              e.form->BChangeTypeSeries, e.form->BCloneSeries, e.form->BMoveUp,
                              e.form->BMoveDown};
        for (int i = 0; i < 7; ++i) EXPECT_EQ(buttons[i]->isEnabled(), r.b[i]) << buttons[i]->objectName().toStdString();
    }
}

// Covers three ways to open: with nothing set, with a given series, and with a default tab that
// lies inside the series page. The last two go straight to the series page.
TEST(EditorForm, ShowSelectsTheFirstOrTheGivenSeries) {
    Editor e(3);
    e.Show();
    EXPECT_EQ(e.form->LBSeries->SelectedSeries(), e.Series(0));
    EXPECT_EQ(e.form->MainPage->currentWidget(), e.form->TabChart);
    // The series page does not exist until it is needed, so a form that opened on the Chart tab
    // has none yet.
    EXPECT_EQ(e.form->SeriesPage(), nullptr);

    Editor g(3);
    g.form->SetEditSeries(g.Series(2));
    g.Show();
    EXPECT_EQ(g.form->MainPage->currentWidget(), g.form->TabSeries);
    ASSERT_NE(g.form->SeriesPage(), nullptr);
    EXPECT_EQ(g.form->SeriesPage()->EditedSeries, g.Series(2));

    // These two tabs belong to the series page's own tab control. The form has to open that page,
    // choose the tab inside it and, with no series given, take the first one.
    for (TChartEditorTab tab : {cetSeriesGeneral, cetSeriesMarks}) {
        Editor m(2);
        m.form->DefaultTab = tab;
        m.Show();
        ASSERT_NE(m.form->SeriesPage(), nullptr);
        TFormPlotSeries& page = *m.form->SeriesPage();
        EXPECT_EQ(page.PageSeries->currentWidget(), tab == cetSeriesGeneral ? page.TabGeneral : page.TabMarks);
        EXPECT_EQ(page.EditedSeries, m.Series(0));
    }
}

// The series page keeps a pointer to the series it edits. Once that series is deleted from the
// list, the page must have moved on to the newly selected one, even though it is not in front at
// that moment.
TEST(EditorForm, TheSeriesPageLetsGoOfADeletedSeries) {
    Editor e(3);
    // Turns off the question before deleting, so that the click below deletes at once.
    e.form->LBSeries->AskDelete = false;
    e.Show();
    e.form->LBSeries->setCurrentRow(1);
    e.form->LBSeries->item(1)->setSelected(true);
    // A double click on the list opens the series page on that series.
    e.form->LBSeries->OnDblClickSeries(e.form->LBSeries, 1);
    ASSERT_NE(e.form->SeriesPage(), nullptr);
    EXPECT_EQ(e.form->MainPage->currentWidget(), e.form->TabSeries);
    EXPECT_EQ(e.form->SeriesPage()->EditedSeries, e.Series(1));
    // The Delete button sits on the Chart tab, so the form goes back there while the series page
    // stays in existence.
    e.form->MainPage->setCurrentWidget(e.form->TabChart);
    e.form->BDeleteSeries->click();
    ASSERT_EQ(e.chart.SeriesCount(), 2);
    TChartSeries* now = e.form->LBSeries->SelectedSeries();
    EXPECT_EQ(e.form->SeriesPage()->EditedSeries, now);
    e.form->MainPage->setCurrentWidget(e.form->TabSeries);
    EXPECT_EQ(e.form->SeriesPage()->CBSeries->count(), 2);
}

// The gallery is run by a script: it shows the dialog, selects the chart titled Bar and accepts.
// The form must then add a bar series and open its page on the data source tab.
TEST(EditorForm, AddThroughTheGalleryOpensTheNewSeriesDataSource) {
    Editor e(1);
    DialogHooks hooks;
    int galleries = 0;
    hooks.execDialog = [&](QDialog* d) {
        auto* g = dynamic_cast<TPlotGallery*>(d);
        if (!g) return int(QDialog::Rejected);
        ++galleries;
        // The gallery is shown and its events are handled before the search, so that its sample
        // charts are there to be found.
        d->show();
        QApplication::processEvents();
        for (TGalleryChart* c : g->ChartGalleryPanel1->Charts())
            if (c->TitleIfAny()->Text().Lines() == std::vector<std::string>{"Bar"}) g->ChartGalleryPanel1->SelectChart(c);
        return int(QDialog::Accepted);
    };
    const ScopedDialogHooks scripted(hooks);
    e.Show();
    e.form->BAddSeries->click();
    EXPECT_EQ(galleries, 1);
    // The chart had one series, so a count of two means that one was added. It stands last, at
    // index 1, and that is the one the series page must open on.
    ASSERT_EQ(e.chart.SeriesCount(), 2);
    EXPECT_EQ(e.Series(1)->ClassName(), "TBarSeries");
    EXPECT_EQ(e.form->MainPage->currentWidget(), e.form->TabSeries);
    ASSERT_NE(e.form->SeriesPage(), nullptr);
    EXPECT_EQ(e.form->SeriesPage()->EditedSeries, e.Series(1));
    EXPECT_EQ(e.form->SeriesPage()->PageSeries->currentWidget(), e.form->SeriesPage()->TabDataSource);
}

// The buttons start from what the series holds: a point with a colour of its own turns the colour
// column on, and X values that are not a plain count turn the X column on. A list besides X and Y
// makes the 3D button available.
TEST(EditorForm, DataButtonsShowTheGridAndToggleIt) {
    const struct {
        const char* what;
        bool colours, xValues, zList;
    } rows[] = {
        {"plain values", false, false, false},
        {"own colours and x values", true, true, false},
        {"a Z list", false, false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        Editor e(0);
        TChartSeries* s = CreateNewSeries(&e.owner, &e.chart, TLineSeries::StaticClass());
        if (r.zList) new TChartValueList(s, "Z"); // the series keeps it; each point adds a value
        // With r.xValues the X values are 0, 2 and 4, and without it 0, 1 and 2, the same as the
        // point numbers. clPlotColor leaves a point without a colour of its own.
        for (int i = 0; i < 3; ++i) s->AddXYPoint(r.xValues ? i * 2 : i, i, "", r.colours ? TColor(0xFF) : clPlotColor);
        e.form->DefaultTab = cetSeriesData;
        e.Show();
        TChartGrid& grid = *e.form->ChartGrid1;
        EXPECT_EQ(grid.Chart(), &e.chart);
        EXPECT_EQ(grid.ShowColors(), r.colours);
        EXPECT_EQ(e.form->SBColors->isChecked(), r.colours);
        // Whether labels start on is not fixed here. The button and the grid just have to agree,
        // both now and after the click below.
        EXPECT_EQ(e.form->SBLabels->isChecked(), grid.ShowLabels());
        EXPECT_EQ(e.form->SBShowX->isChecked(), r.xValues);
        EXPECT_FALSE(e.form->SB3D->isChecked());
        EXPECT_EQ(e.form->SB3D->isEnabled(), r.zList);

        e.form->SBLabels->click();
        EXPECT_EQ(grid.ShowLabels(), e.form->SBLabels->isChecked());
        e.form->SBColors->click();
        EXPECT_EQ(grid.ShowColors(), !r.colours);
        // setChecked() does not send clicked(), so it gives a known start without running the
        // handler. The first click must then turn the column on and the second one off, whatever
        // the row began with.
        e.form->SBShowX->setChecked(false);
        e.form->SBShowX->click();
        EXPECT_EQ(grid.ShowXValues(), cgsYes);
        e.form->SBShowX->click();
        EXPECT_EQ(grid.ShowXValues(), cgsNo);

        // Alt + right click toggles 3D only where the button may.
        QTest::mousePress(grid.viewport(), Qt::RightButton, Qt::AltModifier, QPoint(5, 5));
        // The grid is a scrolling view, so the mouse events go to its viewport and not to the grid
        // itself. Without a Z list the same press must leave both the grid and the button alone.
        QTest::mouseRelease(grid.viewport(), Qt::RightButton, Qt::AltModifier, QPoint(5, 5));
        EXPECT_EQ(grid.Grid3D(), r.zList);
        EXPECT_EQ(e.form->SB3D->isChecked(), r.zList);
        QTest::mousePress(grid.viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QTest::mouseRelease(grid.viewport(), Qt::RightButton, {}, QPoint(5, 5));
        EXPECT_EQ(grid.Grid3D(), r.zList) << "without Alt nothing changes";
    }
}

// The series starts with four sample points, and deleting the row of the first one leaves three.
// The action is found by its object name, and it works on the grid's current row.
TEST(EditorForm, DeleteRowDropsTheGridsPoint) {
    Editor e(1);
    e.form->DefaultTab = cetSeriesData;
    e.Show();
    QAction* del = e.form->ChartGrid1->findChild<QAction*>("DeleteRow1");
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->text(), "&Delete row");
    // The rows above kGridFirstDataRow hold no points, so the first point is at that index and not
    // at row 0.
    e.form->ChartGrid1->SetRow(kGridFirstDataRow);
    del->trigger();
    EXPECT_EQ(e.Series(0)->GetPointCount(), 3);
}

// Both tab controls are moved away from the tabs they opened on, so the colour has to follow the
// change. With the option off, no tab may have the highlight colour, not even the active one.
TEST(EditorForm, HighLightTabsColoursOnlyTheActiveTab) {
    for (bool on : {false, true}) {
        Editor e;
        e.form->HighLightTabs = on;
        e.Show();
        e.form->SubPage->setCurrentWidget(e.form->TabLegend);
        e.form->MainPage->setCurrentWidget(e.form->TabData);
        const QColor light = e.form->palette().color(QPalette::Highlight);
        for (QTabWidget* control : {e.form->MainPage, e.form->SubPage})
            for (int i = 0; i < control->count(); ++i)
                EXPECT_EQ(control->tabBar()->tabTextColor(i) == light, on && i == control->currentIndex())
                    << control->tabText(i).toStdString() << " " << on;
    }
}

// A page is built when its tab first comes to the front and is kept after that. The second round
// goes through the tabs again and must find the same widgets.
TEST(EditorForm, EachPageIsMadeOnceWhenItsTabFirstShows) {
    Editor e;
    e.Show();
    // An entry with a Create function is a page built on demand. None of these may exist directly
    // after the form was shown.
    for (const TEditorPage& p : EditorPages())
        if (p.Create) {
            EXPECT_EQ(e.form->PageIn(p), nullptr) << p.Name;
        }
    std::vector<QWidget*> first;
    for (int round = 0; round < 2; ++round) {
        // Counts the shown pages alone, because hidden ones are skipped before it moves on. That
        // keeps it in step with the list filled in the first round.
        size_t k = 0;
        for (const TEditorPage& p : EditorPages()) {
            if (!e.form->TabShown(p)) continue;
            e.form->ShowPage(p);
            QApplication::processEvents();
            // May be null for a page whose controls belong to the form itself. In that case the
            // checks for a made page are left out, but the null is still compared between the
            // rounds.
            QWidget* made = e.form->PageIn(p);
            if (round == 0) first.push_back(made);
            else EXPECT_EQ(made, first[k]) << p.Name;
            ++k;
            QWidget* tab = e.form->TabOf(p);
            if (made) {
                // The page has to sit inside its tab as a plain child, neither a window of its own
                // nor one of several children. A second child would mean that a page was built
                // twice or an old one was left behind.
                EXPECT_EQ(made->parentWidget(), tab) << p.Name;
                EXPECT_TRUE(made->isVisible()) << p.Name;
                EXPECT_FALSE(made->isWindow()) << p.Name;
                EXPECT_EQ(tab->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1) << p.Name;
                // The form grew for the page: nothing of it is cut off.
                const QRect drawn = made->childrenRect();
                // QRect::right() is the last column inside the rectangle, so the width needed is
                // one more. The same holds for bottom() and the height.
                EXPECT_GE(tab->width(), drawn.right() + 1) << p.Name;
                EXPECT_GE(tab->height(), drawn.bottom() + 1) << p.Name;
            }
        }
    }
}

// An active pie series rules rotation out, and an inactive one does not. The same page object
// serves the three rows, so the last row shows that the answer is worked out again at each show
// and not just when the page is made.
TEST(EditorForm, The3DPageIsToldEachTimeWhetherItMayRotate) {
    Editor e(0);
    TChartSeries* pie = CreateNewSeries(&e.owner, &e.chart, TPieSeries::StaticClass());
    CreateNewSeries(&e.owner, &e.chart, TLineSeries::StaticClass());
    e.Show();
    const TEditorPage& threeD = *TChartEditForm::PageOf(cet3D);
    const struct {
        bool pieActive, rotates;
    } rows[] = {{true, false}, {false, true}, {true, false}};
    for (const auto& r : rows) {
        pie->SetActive(r.pieActive);
        // Leaves the 3D page first, so that ShowPage() really brings it to the front again in the
        // second and third row.
        e.form->SubPage->setCurrentWidget(e.form->TabAxis);
        e.form->ShowPage(threeD);
        auto* page = dynamic_cast<TFormPlot3D*>(e.form->PageIn(threeD));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->AllowRotation, r.rotates) << r.pieActive;
    }
}

// The export and print dialogs are used here as pages of the form. They work on the form's chart
// and hide their own Close button, because the form has one.
TEST(EditorForm, ExportAndPrintTabsEmbedTheirDialogsWithoutClose) {
    Editor e;
    e.form->DefaultTab = cetExport;
    e.Show();
    auto* exportPage = dynamic_cast<TPlotExportForm*>(e.form->PageIn(*TChartEditForm::PageOf(cetExport)));
    ASSERT_NE(exportPage, nullptr);
    EXPECT_EQ(exportPage->ExportPanel, &e.chart);
    EXPECT_FALSE(exportPage->BClose->isVisible());
    // The box is ticked, the tab is left and then opened again. The dialog object stays the same,
    // so the tick has to be cleared by the showing itself.
    exportPage->CBFileSize->setChecked(true);
    e.form->MainPage->setCurrentWidget(e.form->TabChart);
    e.form->MainPage->setCurrentWidget(e.form->TabExport);
    EXPECT_FALSE(exportPage->CBFileSize->isChecked()) << "unticked at each show";

    e.form->MainPage->setCurrentWidget(e.form->TabPrint);
    auto* print = dynamic_cast<TChartPreview*>(e.form->PageIn(*TChartEditForm::PageOf(cetPrintPreview)));
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->Chart(), &e.chart);
    // The margin controls are hidden in the embedded preview, while Print stays in reach.
    EXPECT_FALSE(print->GBMargins->isVisible());
    EXPECT_FALSE(print->PanelMargins->isVisible());
    EXPECT_FALSE(print->BClose->isVisible());
    EXPECT_TRUE(print->BPrint->isVisible());
    // With no printer installed the PDF file is the printer here too.
    if (NeedsPdfFileName(CurrentPrinter())) {
        EXPECT_TRUE(print->BPrint->isEnabled());
        EXPECT_EQ(print->CBPrinters->currentText(), "Print to File (PDF)");
    }
}

// The form points at a chart and a series that it does not own. Deleting either one must clear the
// form's pointer to it, and losing the chart must also disable the pages, as SetChart(nullptr)
// does.
TEST(EditorForm, FreedChartAndSeriesAreForgotten) {
    test::EnsureChartLibrary();
    TChartEditForm form;
    auto chart = std::make_unique<TChart>();
    TComponent owner;
    TChartSeries* s = CreateNewSeries(&owner, chart.get(), TBarSeries::StaticClass());
    form.SetChart(chart.get());
    form.SetEditSeries(s);
    delete s;
    EXPECT_EQ(form.EditSeries(), nullptr);
    chart.reset();
    EXPECT_EQ(form.Chart(), nullptr);
    EXPECT_FALSE(form.MainPage->isEnabled());
}

// The workbench's histogram chart in the editor, as a user meets it: the
// double click opens it, the list shows the eight series, a new colour
// shows at once, every export format saves and Print writes one PDF page.
TEST(EditorForm, OnTheHistogramChart) {
    test::EnsureChartLibrary();
    InitGallery();
    TChart chart;
    chart.SetName("Chart1");
    const THistogramSeries series = SetupHistogramChart(chart);
    chart.resize(600, 400);
    TPxHistogram table{};
    // Fills the four channels with different small patterns, so that their lines do not coincide
    // throughout. Entry 10, for example, gets 10, 10, 30 and 41.
    for (int i = 0; i < 256; ++i) table[size_t(i)] = {i % 50, (i * 7) % 60, 30, 40 + i % 9};
    RedrawHist(chart, series, table, THistogramStyle::Lines, {});
    TChartEditor editor;
    editor.SetChart(&chart);
    // The filter is a child of the chart, which deletes it, so the plain new needs no matching
    // delete.
    chart.installEventFilter(new TOpenOnDoubleClick(editor, &chart));
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));

    QPrinter& printer = CurrentPrinter();
    const bool toPdf = printer.outputFormat() == QPrinter::PdfFormat;
    const std::string pdf = test::OutputPath("editor_hist_print.pdf");
    // Removes the file of an earlier run, so that finding one at the end proves that this run
    // printed it.
    std::filesystem::remove(pdf);
    // The printer is shared with other code. Its file name is kept here and put back after the
    // dialog has closed.
    const QString oldName = printer.outputFileName();
    if (toPdf) printer.setOutputFileName(QString::fromStdString(pdf));

    int opened = 0, formats = 0;
    std::vector<std::string> saved;
    DialogHooks hooks;
    hooks.colorDialog = [](QWidget*, QColor& c, TCustomColors&) {
        c = QColor(255, 0, 255);
        return true;
    };
    // The file name takes the extension the exporter asks for, and the list of names later shows
    // how often saving was asked for.
    hooks.saveFileDialog = [&](QWidget*, TFileDialogRequest& r) {
        r.FileName = QString::fromStdString(test::OutputPath("editor_hist_export." + r.DefaultExt.toStdString()));
        saved.push_back(r.FileName.toStdString());
        return true;
    };
    // The double click runs the editor modally, so everything a user does in the form has to
    // happen inside this function, before it returns. Dialogs other than the editor form are
    // turned down.
    hooks.execDialog = [&](QDialog* d) {
        auto* form = dynamic_cast<TChartEditForm*>(d);
        if (!form) return int(QDialog::Rejected);
        ++opened;
        form->show();
        QApplication::processEvents();
        EXPECT_EQ(form->windowTitle(), "Editing Chart1");
        std::vector<std::string> rows, kinds;
        for (int i = 0; i < form->LBSeries->count(); ++i) {
            rows.push_back(form->LBSeries->item(i)->text().toStdString());
            kinds.push_back(form->LBSeries->SeriesAt(i)->ClassName());
        }
        // The four channel names appear twice in the list: first for the fast line series at 0 to
        // 3, then for the bar series at 4 to 7.
        const std::vector<std::string> four{"Red", "Green", "Blue", "Gray"};
        std::vector<std::string> eight = four;
        eight.insert(eight.end(), four.begin(), four.end());
        EXPECT_EQ(rows, eight);
        for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(kinds[i], i < 4 ? "TFastLineSeries" : "TBarSeries");
        EXPECT_TRUE(form->grab().save(QString::fromStdString(test::OutputPath("editor_hist.png"))));

        // The red line's colour, from its series page.
        form->LBSeries->OnDblClickSeries(form->LBSeries, 0);
        TFormPlotSeries* page = form->SeriesPage();
        EXPECT_EQ(page->EditedSeries, series.Lines[0]);
        // The click opens the colour dialog, which the hook above answers with magenta. The series
        // takes the colour directly, without an OK, and the chart is then grabbed to see whether
        // it was drawn again.
        QTest::mouseClick(page->BColor, Qt::LeftButton);
        EXPECT_EQ(series.Lines[0]->SeriesColor(), TColor(0xFF00FF));
        const QImage drawn = chart.grab().toImage();
        int magenta = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) magenta += drawn.pixel(x, y) == qRgb(255, 0, 255);
        EXPECT_GT(magenta, 100) << "the chart shows the new colour";

        form->MainPage->setCurrentWidget(form->TabExport);
        auto* exporter = static_cast<TPlotExportForm*>(form->PageIn(*TChartEditForm::PageOf(cetExport)));
        formats = exporter->LBFormat->count();
        // Goes through the formats one by one and saves with each, so the number of files asked
        // for must equal the number of formats.
        for (int i = 0; i < formats; ++i) {
            exporter->LBFormat->setCurrentRow(i);
            exporter->BSave->click();
        }
        form->MainPage->setCurrentWidget(form->TabPrint);
        auto* print = static_cast<TChartPreview*>(form->PageIn(*TChartEditForm::PageOf(cetPrintPreview)));
        EXPECT_EQ(print->Chart(), &chart);
        // Prints when the printer writes to a file, so that a test run on a machine with a real
        // printer uses no paper.
        if (toPdf) print->BPrint->click();
        return int(QDialog::Rejected);
    };
    {
        // The hooks are in force for the double click alone, and they refer to locals of this
        // test.
        const ScopedDialogHooks scripted(hooks);
        const QPoint at(chart.ChartXCenter, chart.ChartYCenter);
        QTest::mouseDClick(&chart, Qt::LeftButton, {}, at);
    }
    printer.setOutputFileName(oldName);
    EXPECT_EQ(opened, 1);
    // The mouse presses of the double click also reach the chart. They must not have zoomed it or
    // left a zoom half begun.
    EXPECT_FALSE(chart.Zoomed);
    EXPECT_FALSE(chart.Zoom().InProgress);
    EXPECT_GE(formats, 2);
    ASSERT_EQ(saved.size(), size_t(formats));
    for (const std::string& file : saved) {
        // The file tool describes a zero-length file as empty. The size check after it also
        // catches files that hold next to nothing.
        const std::string said = test::RunTool("file", {"-b", QString::fromStdString(file)}).Output;
        EXPECT_EQ(said.find("empty"), std::string::npos) << file << ": " << said;
        EXPECT_GT(std::filesystem::file_size(file), 100u) << file;
    }
    // Stands after the editor and export checks, so these still count on a machine with a system
    // printer, and just the PDF checks are skipped.
    if (!toPdf) GTEST_SKIP() << "a system printer is installed";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(test::PdfPageCount(pdf, test::OutputPath("editor_hist_print.log")), 1);
}

// The editor's two data grids: the Data tab's, and the series page's in its
// "Manual" area, shown with its navigator.
const struct {
    const char* where;
    // Brings one of the grids to the front and returns it, so that a test can run the same steps
    // on both. The form must already be shown, and null means that the grid could not be reached.
    TChartGrid* (*open)(Editor& e, TChartSeries* series);
} GridHosts[] = {
    {"data tab",
     [](Editor& e, TChartSeries*) {
         e.form->MainPage->setCurrentWidget(e.form->TabData);
         return e.form->ChartGrid1;
     }},
    {"series page",
     [](Editor& e, TChartSeries* series) -> TChartGrid* {
         // Makes the given series the single selected one, because the series page opens on the
         // selection of the list.
         e.form->LBSeries->clearSelection();
         e.form->LBSeries->SelectSeries(series);
         e.form->MainPage->setCurrentWidget(e.form->TabSeries);
         e.form->OpenSeriesPage();
         TFormPlotSeries* page = e.form->SeriesPage();
         page->PageSeries->setCurrentWidget(page->TabDataSource);
         // The grid belongs to the part of the page for typed-in data. The tests call
         // SetManualData(true) on the series beforehand so that this part comes up.
         EXPECT_EQ(page->CBDataSourceStyle->currentText(), "Manual");
         EXPECT_NE(page->DataNavigator(), nullptr);
         // A failed EXPECT does not leave the function, so this return keeps the lines below from
         // using a null navigator. The calling tests stop at the null grid.
         if (!page->DataNavigator()) return nullptr;
         EXPECT_TRUE(page->DataNavigator()->isVisibleTo(page));
         EXPECT_EQ(page->DataNavigator()->Grid(), page->DataGrid());
         return page->DataGrid();
     }},
};

// The grid column of a series' Y values; -1 for none.
int YColumn(const TChartGrid& grid, TChartSeries* series) {
    // A column knows its series and the number of a value list within that series. Comparing the
    // list's address with YValues() finds the Y column without relying on a fixed position, which
    // differs with the columns shown.
    for (int c = 0; c < grid.ColCount(); ++c)
        if (grid.Column(c).Series == series && &series->ValuesList()[grid.Column(c).List] == &series->YValues())
            return c;
    return -1;
}

// Down on the last row shows a new row, and a value typed there lands in
// the point the row shows.
TEST(EditorForm, DownOnTheLastRowShowsTheNewRow) {
    for (const auto& r : GridHosts) {
        SCOPED_TRACE(r.where);
        Editor e(0);
        TChartSeries* s = CreateNewSeries(&e.owner, &e.chart, TLineSeries::StaticClass());
        // The X value is the number of points before the new one is added, so the points stand at
        // 0, 1 and 2.
        for (double v : {10.0, 20.0, 30.0}) s->AddXYPoint(s->GetPointCount(), v);
        s->SetManualData(true);
        e.Show();
        TChartGrid* grid = r.open(e, s);
        ASSERT_NE(grid, nullptr);
        const int column = YColumn(*grid, s);
        ASSERT_GE(column, 0);
        grid->setFocus();
        // Three points fill the rows from kGridFirstDataRow to kGridFirstDataRow + 2, so this is
        // the last row, where Down has to add one instead of moving on.
        grid->setCurrentIndex(grid->model()->index(kGridFirstDataRow + 2, column));
        QTest::keyClick(grid, Qt::Key_Down);
        ASSERT_EQ(s->GetPointCount(), 4);
        // Both the model and the view's header are asked, because a row known to the model but not
        // to the view could not be shown or made current.
        EXPECT_EQ(grid->model()->rowCount(), kGridFirstDataRow + 4);
        EXPECT_EQ(grid->verticalHeader()->count(), kGridFirstDataRow + 4) << "the view has the row";
        EXPECT_EQ(grid->currentIndex().row(), kGridFirstDataRow + 3);
        EXPECT_GT(grid->visualRect(grid->currentIndex()).height(), 0);
        // The first key opens the editor and goes into it.
        QTest::keyClick(grid, Qt::Key_4);
        ASSERT_NE(grid->Editor(), nullptr);
        // The 4 typed into the grid has already gone into the cell editor, so adding 0 makes 40.
        // Return then commits it.
        QTest::keyClicks(grid->Editor(), "0");
        QTest::keyClick(grid->Editor(), Qt::Key_Return);
        QApplication::processEvents(); // the view posts the commit
        EXPECT_EQ(s->YValues().Value(3), 40);
        // The point now has a value, so it must no longer count as null. The cell is read back
        // too, to see that the grid shows what the series holds.
        EXPECT_FALSE(s->IsNullPoint(3));
        EXPECT_EQ(grid->model()->index(kGridFirstDataRow + 3, column).data().toString(), "40");
    }
}

// A value typed into a cell of Series1 reaches a High calculated from it at
// once, in either data grid.
TEST(EditorForm, AnEditedCellReachesTheSeriesCalculatedFromIt) {
    for (const auto& r : GridHosts) {
        SCOPED_TRACE(r.where);
        Editor e(0);
        TChartSeries* source = CreateNewSeries(&e.owner, &e.chart, TLineSeries::StaticClass());
        // 519 stands out as the highest value. The edit below raises the second point from 20 to
        // 900, which gives the calculated series a new highest value.
        for (double v : {10.0, 20.0, 519.0, 30.0}) source->AddXYPoint(source->GetPointCount(), v);
        source->SetManualData(true);
        TChartSeries* high =
            CreateNewSeries(&e.owner, &e.chart, TLineSeries::StaticClass(), &THighPlotFunction::StaticClass());
        high->SetDataSource(source);
        // Reads the largest Y value of the calculated series. Starting from 0 is enough here,
        // because the values in this test are positive.
        const auto highest = [high] {
            double most = 0;
            for (int i = 0; i < high->GetPointCount(); ++i) most = std::max(most, high->YValues().Value(i));
            return most;
        };
        // Stops here if the calculation does not work before the edit, since a wrong result
        // afterwards would then say nothing about the grid.
        ASSERT_EQ(highest(), 519);
        e.Show();
        TChartGrid* grid = r.open(e, source);
        ASSERT_NE(grid, nullptr);
        const int column = YColumn(*grid, source);
        ASSERT_GE(column, 0);
        // Typed and posted with Enter, as a user edits a cell.
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(kGridFirstDataRow + 1, column));
        grid->StartEditing();
        auto* line = qobject_cast<QLineEdit*>(grid->Editor());
        ASSERT_NE(line, nullptr);
        // Selects the old text so that the typing replaces it. Otherwise 900 could end up joined
        // to the 20 already in the cell.
        line->selectAll();
        QTest::keyClicks(line, "900");
        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents(); // the view posts the commit
        EXPECT_EQ(source->YValues().Value(1), 900);
        EXPECT_EQ(highest(), 900) << "the High follows at once";
        EXPECT_FALSE(grid->Editing());
        EXPECT_EQ(grid->currentIndex().row(), kGridFirstDataRow + 1) << "the place stays";
    }
}

// Series added from the gallery to the histogram chart, whose own eight
// have no owner, take names no series of the chart bears.
TEST(EditorForm, SeriesAddedToTheHistogramTakeNamesNoSeriesHas) {
    test::EnsureChartLibrary();
    InitGallery();
    TChart chart;
    chart.SetName("Chart1");
    // Gives the chart its eight series, so the first added one is the ninth.
    SetupHistogramChart(chart);
    TChartEditForm form;
    form.SetChart(&chart);
    form.show();
    // Picks the sample whose title is split over the two lines Horizontal and Bar, then leaves the
    // dialog with OK. The script serves both clicks on Add below.
    const ScopedDialogHooks hooks(test::DeadlineDialogs([](QDialog* d) {
        if (auto* g = dynamic_cast<TPlotGallery*>(d))
            for (TGalleryChart* c : g->ChartGalleryPanel1->Charts())
                if (c->TitleIfAny()->Text().Lines() == std::vector<std::string>{"Horizontal", "Bar"})
                    g->ChartGalleryPanel1->SelectChart(c);
        test::Leave(d, test::TWayOut::OK);
    }));
    form.BAddSeries->click();
    // Adding a series brings the series page to the front, so the form returns to the Chart tab
    // before Add is clicked again.
    form.MainPage->setCurrentWidget(form.TabChart);
    form.BAddSeries->click();
    std::vector<std::string> names;
    for (TChartSeries* s : chart.SeriesList()) names.push_back(s->Name());
    ASSERT_EQ(names.size(), 10u);
    // The new names continue the count of the chart's series: eight are there, so Series9 and
    // Series10 follow.
    EXPECT_EQ(names[8], "Series9");
    EXPECT_EQ(names[9], "Series10");
    EXPECT_EQ(chart.GetSeries(9)->ClassName(), "THorizBarSeries");
    // Sorting puts equal names next to each other, so adjacent_find would meet a name used twice.
    // This covers the eight original names as well as the new ones.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "no name twice";
}

} // namespace sx::editorform_test
