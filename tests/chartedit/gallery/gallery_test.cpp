// The gallery: its dialog's controls and page tabs, the grid of live sample
// charts, the charts a changed series may not take, the variants pop-up,
// the series it creates, and the selection list form.
#include "chart/base/chartinit.h"
#include "chart/control/chart.h"
#include "chart/functions/basicfunctions.h"
#include "chart/series/registry.h"
#include "chart/types/arrow.h"
#include "chart/types/bar.h"
#include "chart/types/area.h"
#include "chart/types/bubble.h"
#include "chart/types/fastline.h"
#include "chart/types/gantt.h"
#include "chart/types/line.h"
#include "chart/types/pie.h"
#include "chart/types/point.h"
#include "chart/types/shape.h"
#include "chartedit/chartedittest.h"
#include "chartedit/gallery/gallerydialog.h"
#include "chartedit/gallery/selectlistform.h"
#include "formcheck.h"
#include "qtglue/dialoghooks.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <gtest/gtest.h>

#include <functional>

namespace sx::gallery_test {

// Runs every modal dialog through answer, shown first so that it lays out.
DialogHooks Answering(std::function<int(QDialog*)> answer) {
    // Captured by value, so the returned hooks keep their own copy of the answer after this
    // function has returned. The answer's result is what the modal call reports, Accepted or
    // Rejected.
    DialogHooks hooks;
    hooks.execDialog = [answer](QDialog* d) {
        d->show();
        // Pending events are handled before the answer runs, so it sees a dialog with its final
        // geometry and filled controls.
        QApplication::processEvents();
        const int result = answer(d);
        d->hide();
        return result;
    };
    return hooks;
}

// A chart's title lines joined by the line separator.
std::string TitleOf(const TGalleryChart& chart) {
    std::string text;
    // The separator goes in only once some text is there, so a title of one line stays as it is,
    // while the lines Horizontal and Bar become one string with a carriage return between them.
    for (const std::string& line : chart.TitleIfAny()->Text().Lines()) text += (text.empty() ? "" : "\r") + line;
    return text;
}

// The titles keep the panel's chart order, so comparing the whole vector checks the order on the
// page as well as the entries.
std::vector<std::string> Titles(const TChartGalleryPanel& panel) {
    std::vector<std::string> titles;
    for (const TGalleryChart* c : panel.Charts()) titles.push_back(TitleOf(*c));
    return titles;
}

// Gives the first chart with exactly this title, or null when the panel has none. Most dialog
// answers below turn a null into Rejected, so a missing chart shows up as a failed expectation and
// not as a crash.
TGalleryChart* ChartTitled(const TChartGalleryPanel& panel, const std::string& title) {
    for (TGalleryChart* c : panel.Charts())
        if (TitleOf(*c) == title) return c;
    return nullptr;
}

// A fresh registry holding what the gallery's start registers.
void FreshRegistry() {
    // The shutdown has to come first: it drops the entries that a test added to the registry,
    // which all tests of this process share. The gallery's own entries go in last, on top of a
    // library that is up again.
    ShutdownChartLibrary();
    InitChartLibrary();
    InitGallery();
}

TEST(GalleryDialog, EveryControlWithItsCaptionAndStartState) {
    InitGallery();
    TPlotGallery d;
    EXPECT_EQ(d.windowTitle(), "PlotChart Gallery");
    formcheck::ExpectWidgets(d, {
                                    {"TabTypes", "QTabBar", ""},
                                    {"TabPages", "QTabBar", ""},
                                    {"ChartGalleryPanel1", "sx::TChartGalleryPanel", ""},
                                    {"CB3D", "QCheckBox", "&3D"},
                                    {"BOk", "QPushButton", "OK"},
                                    {"BCancel", "QPushButton", "Cancel"},
                                });
    EXPECT_TRUE(d.CB3D->isChecked());
    ASSERT_EQ(d.TabTypes->count(), 2);
    EXPECT_EQ(d.TabTypes->tabText(0), "Series");
    EXPECT_EQ(d.TabTypes->tabText(1), "Functions");
    // With the functions hidden, one of the two type tabs is left.
    d.HideFunctions();
    EXPECT_EQ(d.TabTypes->count(), 1);
}

TEST(GalleryDialog, StandardComesFirstWhateverRegisteredFirst) {
    // The library is restarted without the gallery, so the arrow can be registered ahead of the
    // gallery's own types. With those already in place the order under test could not arise.
    ShutdownChartLibrary();
    InitChartLibrary();
    // The arrow's page registers before anything of "Standard".
    RegisterSeriesType(TArrowSeries::StaticClass(), msgGalleryArrow, msgGalleryExtended, 2);
    InitGallery();
    TPlotGallery d;
    d.TypesChanged();
    ASSERT_EQ(d.TabPages->count(), 2);
    EXPECT_EQ(d.TabPages->tabText(0), "Standard");
    EXPECT_EQ(d.TabPages->tabText(1), "Extended");
    EXPECT_EQ(d.TabPages->currentIndex(), 0);
    // Standard holds nine standard types, bubble, Gantt and shape.
    EXPECT_EQ(Titles(*d.ChartGalleryPanel1),
              (std::vector<std::string>{"Line", "Bar", "Horizontal\rBar", "Area", "Point", "Pie", "Fast Line",
                                        "Horizontal\rLine", "Horizontal\rArea", "Bubble", "Gantt", "Shape"}));
    // Functions: one page of eight.
    d.TabTypes->setCurrentIndex(1);
    // Changing the type tab refills the page tabs and the panel at once; nothing has to be called
    // in between.
    ASSERT_EQ(d.TabPages->count(), 1);
    EXPECT_EQ(d.ChartGalleryPanel1->Charts().size(), 8u);
    EXPECT_TRUE(d.ChartGalleryPanel1->FunctionsVisible);
    for (const TGalleryChart* c : d.ChartGalleryPanel1->Charts()) EXPECT_NE(c->GetSeries(0)->Function(), nullptr);
    // The arrow's extra page would otherwise stay registered for the tests that follow.
    FreshRegistry();
}

TEST(GalleryPanel, RowsGrowWithTheEntriesAndCellsFollowTheSize) {
    FreshRegistry();
    // Fourteen entries on a page of their own: thirteen series types with a
    // function, and one more.
    const TClassInfo* types[] = {&TLineSeries::StaticClass(),      &TBarSeries::StaticClass(),
                                 &THorizBarSeries::StaticClass(),  &TAreaSeries::StaticClass(),
                                 &TPointSeries::StaticClass(),     &TPieSeries::StaticClass(),
                                 &TFastLineSeries::StaticClass(),  &THorizLineSeries::StaticClass(),
                                 &THorizAreaSeries::StaticClass(), &TBubbleSeries::StaticClass(),
                                 &TArrowSeries::StaticClass(),     &TGanttSeries::StaticClass(),
                                 &TChartShape::StaticClass()};
    // Type and function together make an entry. Thirteen types with one function give thirteen
    // entries, and the first type with a second function gives the fourteenth.
    for (const TClassInfo* t : types)
        RegisterSeriesOrFunction(t, &TAddPlotFunction::StaticClass(), msgGalleryLine, msgGalleryArrow, 1);
    RegisterSeriesOrFunction(types[0], &THighPlotFunction::StaticClass(), msgGalleryLine, msgGalleryArrow, 1);
    // Five entries on a second page, to see the row count go down and up again.
    for (int i = 0; i < 5; ++i)
        RegisterSeriesOrFunction(types[i], &TLowPlotFunction::StaticClass(), msgGalleryLine, msgGalleryGantt, 1);

    TChartGalleryPanel panel;
    panel.resize(401, 301);
    panel.FunctionsVisible = true;
    const struct {
        TChartMessage page;
        size_t charts;
        int rows;
    } rows[] = {{msgGalleryArrow, 14, 4}, {msgGalleryGantt, 5, 3}, {msgGalleryArrow, 14, 4}};
    // Fourteen charts in four columns need four rows. Five would fit in two, yet three are
    // expected, so the count does not drop as far as the entries alone would allow. The first page
    // comes round again to show that a smaller page in between leaves nothing behind.
    for (const auto& r : rows) {
        panel.FillPage(ChartMessages[r.page]);
        EXPECT_EQ(panel.Charts().size(), r.charts);
        EXPECT_EQ(panel.NumRows(), r.rows);
        EXPECT_EQ(panel.CellWidth(), (401 - 1) / 4);
        // One pixel is taken off before the division: 300 / 4 = 75 with four rows and 300 / 3 =
        // 100 with three.
        EXPECT_EQ(panel.CellHeight(), (301 - 1) / r.rows);
    }
    // Column i mod 4, row i div 4, one pixel short of the cell.
    const QRect sixth = panel.Charts()[5]->geometry();
    // Index 5 is column 1, row 1. The last fill had four rows, so its cell is 100 by 75 and the
    // chart starts at 101, 76 with a size of 99 by 74.
    EXPECT_EQ(sixth, QRect(1 + 100, 1 + 75, 99, 74));
    // Named by the lowest free number, the function's series made.
    EXPECT_EQ(panel.Charts()[0]->Name(), "PlotGalleryChart1");
    // This is the third fill of the same panel. Numbers 1 to 14 are free again only because the
    // charts of the earlier fills have given up their names.
    EXPECT_EQ(panel.Charts()[13]->Name(), "PlotGalleryChart14");
    panel.SetNumCols(0);
    // No columns must give a width of zero, not a division by zero.
    EXPECT_EQ(panel.CellWidth(), 0);
    // Takes the two pages made up for this test out of the shared registry.
    FreshRegistry();
}

TEST(GalleryPanel, ChangingALineGreysTheTypesThatCannotTakeItsPlace) {
    InitGallery();
    TChart chart;
    TChartSeries* line = CreateNewSeries(&chart, &chart, TLineSeries::StaticClass());
    // The answer runs inside the modal call and fills these by reference. They are checked after
    // the call, when the dialog itself may be gone; for that reason seen is only compared with
    // null and not followed.
    std::vector<std::string> greyed;
    std::string selected;
    TPlotGallery* seen = nullptr;
    const ScopedDialogHooks hooks(Answering([&](QDialog* d) {
        auto* g = dynamic_cast<TPlotGallery*>(d);
        // Each return is cast to int so that the lambda has a single return type.
        if (!g) return int(QDialog::Rejected);
        seen = g;
        for (const TGalleryChart* c : g->ChartGalleryPanel1->Charts())
            if (c->Disabled()) greyed.push_back(TitleOf(*c));
        const TGalleryChart* sel = g->ChartGalleryPanel1->SelectedChart();
        if (sel) {
            selected = TitleOf(*sel);
            // The selected look.
            EXPECT_TRUE(sel->GradientIfAny() && sel->GradientIfAny()->Visible());
            EXPECT_EQ(sel->GradientIfAny()->StartColor(), TColor(0xC0C0C0));
            EXPECT_EQ(sel->GradientIfAny()->EndColor(), clWhite);
            // The title is reached here through a member that is not const, hence the cast on a
            // chart that is only read.
            EXPECT_TRUE(const_cast<TGalleryChart*>(sel)->Title().Font().Style().Contains(fsBold));
            EXPECT_EQ(const_cast<TGalleryChart*>(sel)->Title().Font().Size(), 9);
            EXPECT_EQ(sel->BevelOuter(), bvRaised);
        }
        g->resize(460, 380);
        // Lets the layout follow the new size before the picture is taken.
        QApplication::processEvents();
        g->grab().save(QString::fromStdString(test::OutputPath("gallery.png")));
        return int(QDialog::Rejected);
    }));
    int variant = -1;
    // The answer rejects the dialog, so no series may come back and the chart must still hold just
    // the line.
    EXPECT_EQ(CreateSeriesFromGallery(&chart, line, chart, variant, true, false), nullptr);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(greyed, (std::vector<std::string>{"Bubble", "Gantt", "Shape"}));
    // The chart of the changed series' own type is selected when the dialog opens.
    EXPECT_EQ(selected, "Line");
    EXPECT_EQ(chart.SeriesCount(), 1);
    // The picture: twelve cells on white-walled 3D charts, the Line cell first.
    QImage shot(QString::fromStdString(test::OutputPath("gallery.png")));
    // The image is null if the answer never got as far as saving it.
    ASSERT_FALSE(shot.isNull());
}

TEST(GalleryPanel, TheSameTypeWithNoVariantCreatesNothing) {
    InitGallery();
    TChart chart;
    // An owner apart from the chart, so that the owner checks below can tell the two from each
    // other. Declared after the chart, it is destroyed before it.
    TComponent form;
    TChartSeries* line = CreateNewSeries(&form, &chart, TLineSeries::StaticClass());
    // Each row picks a chart and maybe a variant, then OK.
    const struct {
        const char* pick;
        // Variant 0 on the line's own type changes nothing and creates nothing. Variant 2 of the
        // same type does create a series, and so does another type with variant 0.
        int variant;
        const char* made; // class of the new series; nothing
        bool viaHook;
    } rows[] = {
        {"Line", 0, nullptr, false},
        {"Line", 2, "TLineSeries", false},
        {"Bar", 0, "TBarSeries", false},
        {"Area", 0, "TAreaSeries", true},
    };
    for (const auto& r : rows) {
        const ScopedDialogHooks hooks(Answering([&](QDialog* d) {
            auto* g = dynamic_cast<TPlotGallery*>(d);
            if (!g) return int(QDialog::Rejected);
            TGalleryChart* c = ChartTitled(*g->ChartGalleryPanel1, r.pick);
            if (!c) return int(QDialog::Rejected);
            g->ChartGalleryPanel1->SelectChart(c);
            // The tag carries the variant out of the dialog: a tag of 2 on Line comes back as
            // variant 2.
            c->SetTag(r.variant);
            return int(QDialog::Accepted);
        }));
        // Series pile up over the rows, so each row is measured against the count just before it.
        const int before = chart.SeriesCount();
        if (r.viaHook) {
            ASSERT_TRUE(NewSeriesHook);
            TChartSeries* made = NewSeriesHook(&form, &chart, line);
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->ClassName(), r.made);
            // No series given: the chart's owner, here none, so the chart.
            EXPECT_EQ(made->Owner(), &chart);
            // The hook hands back only the series, so there is no variant to compare.
            continue;
        }
        // Starts at a value that no row expects, so a variant that was never written fails the
        // check. It is written even when no series is made, as the first row shows.
        int variant = -1;
        TChartSeries* made = CreateSeriesFromGallery(&form, line, chart, variant, true, false);
        EXPECT_EQ(variant, r.variant) << r.pick;
        if (!r.made) {
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(chart.SeriesCount(), before);
        } else {
            ASSERT_NE(made, nullptr) << r.pick;
            EXPECT_EQ(made->ClassName(), r.made);
            EXPECT_EQ(made->Owner(), &form);
            EXPECT_EQ(chart.SeriesCount(), before + 1);
        }
    }
    // Without a chart the new-series hook makes nothing.
    EXPECT_EQ(NewSeriesHook(&form, nullptr, nullptr), nullptr);
    // The change-type hook replaces the series in its place and name.
    const ScopedDialogHooks hooks(Answering([&](QDialog* d) {
        auto* g = dynamic_cast<TPlotGallery*>(d);
        if (!g) return int(QDialog::Rejected);
        g->ChartGalleryPanel1->SelectChart(ChartTitled(*g->ChartGalleryPanel1, "Point"));
        return int(QDialog::Accepted);
    }));
    // The old series has lost its place and name to the new one after this call, so line is not
    // used again.
    TChartSeries* replaced = ChangeSeriesTypeHook(&form, line);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->ClassName(), "TPointSeries");
    EXPECT_EQ(replaced->Name(), "Series1");
    EXPECT_EQ(chart.GetSeries(0), replaced);
}

TEST(GalleryPanel, TheShapeVariantsPopUpListsItsVariantsAndHollowToggles) {
    InitGallery();
    TChartGalleryPanel panel;
    panel.resize(400, 300);
    panel.FillPage("Standard");
    TGalleryChart* shape = ChartTitled(panel, "Shape");
    ASSERT_NE(shape, nullptr);
    panel.SelectChart(shape);
    // Kept from before the pop-up, because the checks look for a change from the sample's state
    // and not for a fixed value.
    const bool wasTransparent = static_cast<TChartShape*>(shape->GetSeries(0))->Transparent();
    std::vector<std::string> offered;
    QRect popUp;
    const ScopedDialogHooks hooks(Answering([&](QDialog* d) {
        // The inner panel can be reached only while the pop-up is running, so its titles and
        // position are copied out here.
        TChartGalleryPanel* inner = panel.SubGalleryPanel();
        if (!inner) return int(QDialog::Rejected);
        offered = Titles(*inner);
        popUp = d->frameGeometry();
        TGalleryChart* hollow = ChartTitled(*inner, "Hollow");
        if (!hollow) return int(QDialog::Rejected);
        inner->SelectChart(hollow);
        return int(QDialog::Accepted);
    }));
    bool subSelected = false;
    panel.OnSubSelected = [&](TChartGalleryPanel*) { subSelected = true; };
    EXPECT_TRUE(panel.ShowSubGallery());
    ASSERT_EQ(offered.size(), 15u);
    EXPECT_EQ(offered.front(), "Normal");
    EXPECT_EQ(offered.back(), "Hollow");
    EXPECT_TRUE(subSelected);
    // The tag is the variant's index: Hollow is the last of fifteen, so 14. The variant is applied
    // to every series of the sample.
    EXPECT_EQ(shape->Tag(), 14);
    for (TChartSeries* s : shape->SeriesList())
        EXPECT_NE(static_cast<TChartShape*>(s)->Transparent(), wasTransparent);
    // Inside the screen's work area.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(work.contains(popUp.topLeft())) << popUp.x() << "," << popUp.y();
    EXPECT_EQ(panel.SubGalleryForm(), nullptr);

    // "Normal" brings fresh series of the type back.
    const ScopedDialogHooks normal(Answering([&](QDialog*) {
        // These hooks go on top of the earlier ones, which are still in scope, so the second
        // pop-up gets this answer.
        TChartGalleryPanel* inner = panel.SubGalleryPanel();
        inner->SelectChart(inner->Charts().front());
        return int(QDialog::Accepted);
    }));
    EXPECT_TRUE(panel.ShowSubGallery());
    // Index 0 resets the sample: the tag returns to 0, and the new series have the transparency
    // they had before Hollow was chosen.
    EXPECT_EQ(shape->Tag(), 0);
    EXPECT_EQ(shape->SeriesCount(), 2);
    EXPECT_EQ(static_cast<TChartShape*>(shape->GetSeries(0))->Transparent(), wasTransparent);
}

TEST(GalleryPanel, KeysMoveOverEnabledChartsAndEnterChooses) {
    InitGallery();
    TChart chart;
    TChartSeries* line = CreateNewSeries(&chart, &chart, TLineSeries::StaticClass());
    TChartGalleryPanel panel;
    panel.resize(400, 300);
    // The series' type decides which charts are greyed and where the selection starts, so both
    // fields are set before the page is filled.
    panel.ChangingSeries = line;
    panel.CheckSeries = true;
    panel.DisplaySub = false;
    panel.FillPage("Standard");
    int chosen = 0;
    panel.OnSelectedChart = [&](TChartGalleryPanel*) { ++chosen; };
    const auto press = [&](int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        // The key goes straight to the panel, so the test needs neither focus nor a visible
        // window. A chart must be selected, as the selection is read right after.
        panel.HandleKey(&e);
        return TitleOf(*panel.SelectedChart());
    };
    // Line sits at 0; Bubble (9), Gantt (10) and Shape (11) are greyed.
    const struct {
        int key;
        const char* selected;
    } rows[] = {
        {Qt::Key_Left, "Line"},  {Qt::Key_Up, "Line"},   {Qt::Key_Right, "Bar"},
        {Qt::Key_Down, "Pie"},   {Qt::Key_Down, "Pie"},  {Qt::Key_Left, "Point"},
        {Qt::Key_Down, "Horizontal\rArea"},  {Qt::Key_Right, "Horizontal\rArea"}, {Qt::Key_Up, "Point"},
    };
    // With four columns, Right goes from 0 to 1 and Down to 5. The next Down would land on 9,
    // which is greyed, so the selection stays. Left gives 4, Down 8, Right is again stopped by 9,
    // and Up returns to 4. At the grid's edges a key does nothing.
    for (const auto& r : rows) EXPECT_EQ(press(r.key), r.selected) << r.key;
    press(Qt::Key_Return);
    // Nine arrow keys came before, so a count of one shows that only Return reports a choice.
    EXPECT_EQ(chosen, 1);
}

TEST(SelectListForm, ItemsMoveWithTheirObjectsAndButtonsFollow) {
    TSelectListForm f;
    formcheck::ExpectWidgets(f, {
                                    {"L1", "QLabel", "A&vailable:"},
                                    {"L2", "QLabel", "&Selected: "},
                                    {"FromList", "QListWidget", ""},
                                    {"ToList", "QListWidget", ""},
                                    {"BRightOne", "QPushButton", ">", "", false},
                                    {"BRightAll", "QPushButton", ">>", "", false},
                                    {"BLeftOne", "QPushButton", "<", "", false},
                                    {"BLeftAll", "QPushButton", "<<", "", false},
                                    {"BMoveUP", "QToolButton", "", "", false},
                                    {"BMoveDown", "QToolButton", "", "", false},
                                });
    for (const char* n : {"A", "B", "C"}) {
        // Constructing the item with the list as parent appends it, and the list then owns it. The
        // lower-case letter stands in for the item's object, so a move that lost or mixed up the
        // data would show.
        auto* it = new QListWidgetItem(n, f.FromList);
        it->setData(Qt::UserRole, QString(n).toLower());
    }
    int changes = 0;
    f.OnChange = [&] { ++changes; };
    // Puts the form into one string: each list's texts with their data, closed by a bar, then one
    // digit for each button in the order right one, right all, left one, left all, up, down.
    const auto state = [&] {
        std::string s;
        for (QListWidget* l : {f.FromList, f.ToList}) {
            for (int i = 0; i < l->count(); ++i)
                s += l->item(i)->text().toStdString() + l->item(i)->data(Qt::UserRole).toString().toStdString();
            s += "|";
        }
        for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{f.BRightOne, f.BRightAll, f.BLeftOne,
                                                                          f.BLeftAll, f.BMoveUP, f.BMoveDown})
            s += b->isEnabled() ? "1" : "0";
        return s;
    };
    // The items were added behind the form's back, so the buttons have to be updated by hand this
    // once. Nothing is selected, yet both right buttons are on: a filled list is enough.
    f.EnableButtons();
    EXPECT_EQ(state(), "AaBbCc||110000");
    const struct {
        // Each step starts from the state the last one left, so their order matters. In a list of
        // three, row 1 allows both up and down, row 0 only down and row 2 only up. Up and down
        // follow the current row without a call to update the buttons.
        std::function<void()> act;
        const char* after;
    } rows[] = {
        {[&] { f.FromList->item(1)->setSelected(true); f.MoveRightOne(); }, "AaCc|Bb|111100"},
        {[&] { f.MoveRightAll(); }, "|BbAaCc|001100"},
        {[&] { f.ToList->setCurrentRow(1); }, "|BbAaCc|001111"},
        {[&] { f.MoveUp(); }, "|AaBbCc|001101"},
        {[&] { f.MoveDown(); }, "|BbAaCc|001111"},
        {[&] { f.ToList->setCurrentRow(2); }, "|BbAaCc|001110"},
        {[&] {
             // The step before made the last row current. Clearing first leaves only the first
             // item selected, so only B moves back.
             f.ToList->clearSelection();
             f.ToList->item(0)->setSelected(true);
             f.MoveLeftOne();
             // With no current row, up and down are off again.
             f.ToList->setCurrentRow(-1);
         },
         "Bb|AaCc|111100"},
        {[&] { f.MoveLeftAll(); }, "BbAaCc||110000"},
    };
    int step = 0;
    for (const auto& r : rows) {
        r.act();
        EXPECT_EQ(state(), r.after) << step++;
    }
    // Six of the eight steps move items and each counts once, even where two items move together.
    // The two that only set the current row do not count.
    EXPECT_EQ(changes, 6);
}

} // namespace sx::gallery_test
