// The series list: its columns, filling from the chart and following its
// series events, renaming, reordering and dropping, deleting with one
// question, adding or changing types only with the gallery's hooks, and
// the class icons of every registered type.
#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chart/types/bar.h"
#include "chart/types/line.h"
#include "chart/types/pie.h"
#include "chartedit/chartedittest.h"
#include "chartedit/dialogs/dialogscript.h"
#include "chartedit/gallery/gallerydialog.h"
#include "chartedit/gallery/gallerypanel.h"
#include "chartedit/serieslistbox.h"
#include "platform/messages.h"

#include <QApplication>
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace sx::serieslistbox_test {

// Checks the series list in both directions: changes made in the chart arrive as series events
// that refill, relabel or repaint the list, and actions on the list rename, reorder, delete or
// replace series in the chart. ListFixture supplies three titled bar series owned by form.
// OtherItems points to a second list of titles and series kept in step with the rows, and Rows
// compares the two each time it is called. The input prompt and the gallery's hooks are shared by
// the whole program, so a test that replaces them puts them back or clears them.
struct ListFixture {
    ListFixture() {
        test::EnsureChartLibrary();
        InitGallery();
        for (const char* title : {"North", "South", "East"}) {
            TChartSeries* s = CreateNewSeries(&form, &chart, TBarSeries::StaticClass());
            s->SetTitle(title);
            s->FillWithSamples(5);
        }
        // The second list is attached before the chart, because SetChart fills the rows and both
        // have to be filled together.
        list.OtherItems = &other;
        list.SetChart(&chart);
        list.resize(300, 140);
    }
    std::string Rows() const {
        std::string s;
        for (int i = 0; i < list.count(); ++i) s += list.item(i)->text().toStdString() + ",";
        std::string o;
        for (const auto& [t, series] : other) o += t + ",";
        EXPECT_EQ(s, o);
        return s;
    }
    // The list is declared last and so destroyed first. It holds a pointer to other and refers to
    // form and chart, so all three have to outlive it.
    TChart chart;
    TComponent form;
    std::vector<std::pair<std::string, TChartSeries*>> other;
    TChartListBox list{nullptr, &form};
};

TEST(SeriesListBox, ColumnsStartWhereTheShownOnesBeforeThemEnd) {
    test::EnsureChartLibrary();
    TChartListBox list;
    using C = TChartListBox;
    // The icon column is 26 wide, the active one 16 and the colour one 26, so the title starts at
    // 26 + 16 + 26 = 68. A hidden column takes no width and reports the place where the next one
    // starts: without the active column, it and the colour column both give 26.
    const struct {
        int hidden; // -1: none
        int icon, active, colour, title;
    } rows[] = {
        {-1, 0, 26, 42, 68},
        {C::colIcon, 0, 0, 16, 42},
        {C::colActive, 0, 26, 26, 52},
        {C::colColor, 0, 26, 42, 42},
    };
    for (const auto& r : rows) {
        for (int c = 0; c < 4; ++c) list.SetShowColumn(C::TColumn(c), c != r.hidden);
        EXPECT_EQ(list.ColumnLeft(C::colIcon), r.icon);
        EXPECT_EQ(list.ColumnLeft(C::colActive), r.active);
        EXPECT_EQ(list.ColumnLeft(C::colColor), r.colour);
        EXPECT_EQ(list.ColumnLeft(C::colTitle), r.title);
    }
    // With the icon hidden, the active column covers 0 to 16 and the colour column 16 to 42, so 20
    // falls into the latter.
    for (int c = 0; c < 4; ++c) list.SetShowColumn(C::TColumn(c), c != C::colIcon);
    EXPECT_EQ(list.ColumnAt(0), C::colActive);
    EXPECT_EQ(list.ColumnAt(20), C::colColor);
    EXPECT_EQ(list.ColumnAt(300), -1);
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(list.AllowAddSeries && list.AllowDeleteSeries && list.AskDelete && list.EnableChangeColor &&
                list.EnableDragSeries && list.EnableChangeType);
}

TEST(SeriesListBox, SeriesEventsRefillRenameOrRepaint) {
    ListFixture f;
    int refreshes = 0;
    std::vector<TChartSeries*> removed;
    f.list.OnRefresh = [&](TChartListBox*) { ++refreshes; };
    f.list.OnRemovedSeries = [&](TChartListBox*, TChartSeries* s) { removed.push_back(s); };
    EXPECT_EQ(f.Rows(), "North,South,East,");
    // Filling the list selects the first series. The counter is attached after the fixture's own
    // fill, so it starts at 0 and counts only later refills.
    EXPECT_EQ(f.list.SelectedSeries(), f.chart.GetSeries(0));
    f.list.setCurrentRow(1);
    TChartSeries* south = f.chart.GetSeries(1);

    // 0 added: refilled, the selection kept.
    TChartSeries* west = CreateNewSeries(&f.form, &f.chart, TLineSeries::StaticClass());
    // The new series has no title yet, so its row shows its name instead.
    EXPECT_EQ(f.Rows(), "North,South,East,Series4,");
    EXPECT_EQ(f.list.SelectedSeries(), south);
    EXPECT_EQ(refreshes, 1);
    // 2 title changed: that row only.
    west->SetTitle("West");
    EXPECT_EQ(f.Rows(), "North,South,East,West,");
    EXPECT_EQ(refreshes, 1);
    // 4 order changed: refilled.
    f.chart.ExchangeSeries(f.chart.GetSeries(0), west);
    EXPECT_EQ(f.Rows(), "West,South,East,North,");
    EXPECT_EQ(f.list.SelectedSeries(), south);
    EXPECT_EQ(refreshes, 2);
    // 3 colour, 5 active: repaint only.
    south->SetSeriesColor(clRed);
    south->SetActive(false);
    EXPECT_EQ(refreshes, 2);
    // 1 removed: its row goes.
    delete south;
    EXPECT_EQ(f.Rows(), "West,East,North,");
    // The vector keeps only the address for this comparison; the series itself is already
    // destroyed. The row goes by itself, without a refill, so the count stays at 2.
    EXPECT_EQ(removed, (std::vector<TChartSeries*>{south}));
    EXPECT_EQ(refreshes, 2);
    // The chart going clears the list.
    {
        // This chart owns its own series, so both go together at the end of the block. The list
        // must drop its pointer then, as it outlives the chart.
        TChart other;
        CreateNewSeries(&other, &other, TBarSeries::StaticClass());
        f.list.SetChart(&other);
        EXPECT_EQ(f.Rows(), "Series1,");
    }
    EXPECT_EQ(f.list.Chart(), nullptr);
    EXPECT_EQ(f.list.count(), 0);
}

TEST(SeriesListBox, RenamingTakesTheAnswerAndTheNameClearsTheTitle) {
    ListFixture f;
    f.list.setCurrentRow(1);
    TChartSeries* south = f.chart.GetSeries(1);
    std::string asked;
    // The answers are given one after another to the same series, so each row starts from the
    // title the last one left. An empty answer, a cancelled prompt and an unchanged text all
    // report no change. "Series2" is the series' name: answering with it clears the title, and the
    // row then shows the name.
    const struct {
        bool ok;
        const char* answer;
        bool changed;
        const char* title;
        const char* row;
    } rows[] = {
        {true, "Sud", true, "Sud", "Sud"},
        {true, "", false, "Sud", "Sud"},
        {false, "Nord", false, "Sud", "Sud"},
        {true, "Series2", true, "", "Series2"},
        {true, "Series2", false, "", "Series2"},
    };
    for (const auto& r : rows) {
        TChartListBox::InputText = [&](const std::string& caption, const std::string& prompt, std::string& value) {
            asked = caption + "|" + prompt + "|" + value;
            value = r.answer;
            return r.ok;
        };
        EXPECT_EQ(f.list.RenameSelected(), r.changed) << r.answer;
        EXPECT_EQ(south->Title(), r.title);
        EXPECT_EQ(f.list.item(1)->text().toStdString(), r.row);
        EXPECT_EQ(f.list.currentRow(), 1);
    }
    // This is the prompt of the last pass. The title was empty by then, and the prompt still
    // offers the name as the text to edit.
    EXPECT_EQ(asked, "Change Series Title|New Series Title:|Series2");
    TChartListBox::InputText = nullptr;
}

TEST(SeriesListBox, MovesAndDropsExchangeSeriesInTheChart) {
    ListFixture f;
    // The rows need their real places on the screen before rowCentre can ask for them.
    f.list.show();
    QApplication::processEvents();
    int orders = 0;
    f.list.OnChangeOrder = [&](TChartListBox*, TChartSeries*, TChartSeries*) { ++orders; };
    const auto rowCentre = [&](int row) { return f.list.visualItemRect(f.list.item(row)).center(); };
    // Each step works on the order the last one left. The moves past either end, the drop on the
    // row's own place and the drop at y 130, below the three rows, change nothing. The last step
    // swaps rows 2 and 0, giving East, North, South; inserting the row instead would have given
    // East, South, North.
    const struct {
        std::function<void()> act;
        const char* rows;
        int selected;
    } rows[] = {
        {[&] { f.list.setCurrentRow(0); f.list.MoveUp(); }, "North,South,East,", 0},
        {[&] { f.list.MoveDown(); }, "South,North,East,", 1},
        {[&] { f.list.setCurrentRow(2); f.list.MoveDown(); }, "South,North,East,", 2},
        {[&] { f.list.DropAt(rowCentre(2)); }, "South,North,East,", 2},
        {[&] { f.list.DropAt(QPoint(10, 130)); }, "South,North,East,", 2},
        {[&] { f.list.DropAt(rowCentre(0)); }, "East,North,South,", 0},
    };
    int step = 0;
    for (const auto& r : rows) {
        r.act();
        EXPECT_EQ(f.Rows(), r.rows) << step;
        EXPECT_EQ(f.list.currentRow(), r.selected) << step;
        std::string chartOrder;
        for (TChartSeries* s : f.chart.SeriesList()) chartOrder += s->Title() + ",";
        EXPECT_EQ(chartOrder, r.rows) << step++;
    }
    // Only the one real move and the one real drop are reported; the four steps without effect
    // stay silent.
    EXPECT_EQ(orders, 2);
    // A grab: icon, check box, colour symbol and title per row.
    f.chart.GetSeries(1)->SetActive(false);
    f.list.item(2)->setSelected(true);
    QApplication::processEvents();
    const QImage shot = f.list.grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString(test::OutputPath("series_list.png"))));
    // The colour symbol of the first row is the series' colour.
    const QPoint symbol = QPoint(f.list.ColumnLeft(TChartListBox::colColor) + 11, rowCentre(0).y()) +
                          f.list.viewport()->geometry().topLeft();
    // A TColor holds red in its lowest byte, then green, then blue. The three bytes are taken out
    // in that order for QColor, so 0x0000FF would give (255, 0, 0).
    const TColor c = f.chart.GetSeries(0)->SeriesColor();
    EXPECT_EQ(shot.pixelColor(symbol), QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
}

TEST(SeriesListBox, DeletingAsksOnceAndHooksAddOrChangeTypes) {
    ListFixture f;
    std::vector<std::string> asked;
    int answer = mrNo;
    MessageHooks boxes;
    boxes.messageDlg = [&](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
        asked.push_back(text);
        return answer;
    };
    const ScopedMessageHooks hooks(boxes);
    f.list.setCurrentRow(0);
    // Rows 0 and 2 are now both selected. The question is put once for the whole selection, so the
    // two calls below leave two entries in asked and not four; with a single series selected it
    // names that series instead.
    f.list.item(2)->setSelected(true);
    EXPECT_FALSE(f.list.DeleteSelected());
    EXPECT_EQ(f.chart.SeriesCount(), 3);
    answer = mrYes;
    EXPECT_TRUE(f.list.DeleteSelected());
    EXPECT_EQ(asked, (std::vector<std::string>{"Delete (Selected Series) ?",
                                               "Delete (Selected Series) ?"}));
    EXPECT_EQ(f.Rows(), "South,");
    f.list.setCurrentRow(0);
    EXPECT_TRUE(f.list.DeleteSelected());
    EXPECT_EQ(asked.back(), "Delete South ?");
    EXPECT_EQ(f.list.count(), 0);
    EXPECT_FALSE(f.list.DeleteSelected());

    // Without the gallery's hooks nothing is added or changed.
    TChartSeries* s = CreateNewSeries(&f.form, &f.chart, TLineSeries::StaticClass());
    f.list.setCurrentRow(0);
    // This takes away the hooks that InitGallery installed, so the list has nobody to ask for a
    // type and leaves the chart alone.
    DoneGallery();
    EXPECT_EQ(f.list.AddNewSeries(), nullptr);
    f.list.ChangeTypeOfSelected();
    EXPECT_EQ(f.chart.SeriesCount(), 1);
    EXPECT_EQ(f.chart.GetSeries(0), s);
    // With hooks of its own: the first series goes through the hook, the
    // rest take the same class.
    NewSeriesHook = [](TComponent* owner, TCustomAxisPanel* chart, TChartSeries*) {
        return CreateNewSeries(owner, chart, TPieSeries::StaticClass());
    };
    ChangeSeriesTypeHook = [](TComponent*, TChartSeries* series) {
        ChangeSeriesClass(series, TBarSeries::StaticClass());
        return series;
    };
    // The hook creates the series with the owner it is given. The list passes its own owner, the
    // form, and selects the new row afterwards.
    TChartSeries* pie = f.list.AddNewSeries();
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(f.list.SelectedSeries(), pie);
    EXPECT_EQ(pie->Owner(), &f.form);
    f.list.SelectAll();
    ASSERT_EQ(f.list.selectedItems().size(), 2);
    f.list.ChangeTypeOfSelected();
    ASSERT_EQ(f.chart.SeriesCount(), 2);
    for (TChartSeries* t : f.chart.SeriesList()) EXPECT_EQ(t->ClassName(), "TBarSeries") << t->Name();
    EXPECT_EQ(f.list.selectedItems().size(), 2);
    // The names survive the change of class, and as neither series has a title they are what the
    // rows show.
    EXPECT_EQ(f.Rows(), "Series1,Series2,");
    TChartSeries* clone = f.list.CloneSelected();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(f.chart.SeriesCount(), 3);
    // The hooks set above are global, so the gallery's own are installed again for whatever runs
    // next.
    InitGallery();
}

TEST(SeriesListBox, EveryRegisteredClassHasItsOwnIconAndRowsDrawIt) {
    test::EnsureChartLibrary();
    InitGallery();
    ASSERT_NE(SeriesTypeRegistry, nullptr);
    // One picture per registered series and function class, no two alike.
    std::vector<const TClassInfo*> seriesClasses;
    std::map<std::string, QImage> icons;
    for (int i = 0; i < SeriesTypeRegistry->Count(); ++i) {
        const TPlotSeriesType* t = SeriesTypeRegistry->Item(i);
        // An entry with a function class is known by that class, even if it also names a series
        // class to draw with.
        const TClassInfo& c = t->FunctionClass ? *t->FunctionClass : *t->SeriesClass;
        QImage icon;
        ASSERT_TRUE(LoadClassBitmap(c, icon)) << c.Name;
        EXPECT_EQ(icon.size(), QSize(16, 16)) << c.Name;
        // Images of different formats do not compare equal in Qt, so all are brought to one format
        // before looking for two alike.
        icon = icon.convertToFormat(QImage::Format_ARGB32);
        EXPECT_TRUE(icon.pixelColor(0, 0).alpha() == 0 || icon.pixelColor(15, 0).alpha() == 0) << c.Name;
        for (const auto& [other, seen] : icons) EXPECT_NE(seen, icon) << c.Name << " looks like " << other;
        icons[c.Name] = icon;
        if (t->SeriesClass && !t->FunctionClass) seriesClasses.push_back(t->SeriesClass);
    }
    // A row per series type: its icon column holds the picture over the
    // list's background, pixel for pixel.
    TChart chart;
    TComponent form;
    for (const TClassInfo* c : seriesClasses) CreateNewSeries(&form, &chart, *c);
    TChartListBox list{nullptr, &form};
    list.SetChart(&chart);
    // The list is made high enough for all rows. A row scrolled out of view would be missing from
    // the grab and could not be compared.
    list.resize(300, int(seriesClasses.size()) * TChartListBox::ItemHeight + 8);
    QApplication::processEvents();
    const QImage shot = list.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(QString::fromStdString(test::OutputPath("series_list_icons.png"))));
    const QColor base = list.palette().color(QPalette::Base);
    for (int row = 0; row < list.count(); ++row) {
        const std::string name = list.SeriesAt(row)->ClassName();
        const QImage& icon = icons[name];
        const QPoint corner = list.visualItemRect(list.item(row)).topLeft() +
                              QPoint(list.ColumnLeft(TChartListBox::colIcon), 0) +
                              list.viewport()->geometry().topLeft();
        int differing = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Where the icon is fully transparent, the list's base colour has to show through.
                // That holds for row 0 as well, although filling the list selects it: the
                // highlight must not reach into the icon column.
                const QColor want = icon.pixelColor(x, y).alpha() ? icon.pixelColor(x, y) : base;
                differing += shot.pixelColor(corner + QPoint(x, y)).rgb() != want.rgb();
            }
        EXPECT_EQ(differing, 0) << name;
    }
}

// "Change..." with a bar and a line selected: the gallery's answer decides
// for both, and a gallery left without a choice changes neither.
TEST(SeriesListBox, ChangingTheTypeOfSeveralFollowsTheGalleryOrNothing) {
    const struct {
        test::TWayOut way;
        const char* pick; // the gallery chart chosen first; none
        std::vector<std::string> classes;
    } rows[] = {
        {test::TWayOut::Cancel, "Area", {"TBarSeries", "TLineSeries"}},
        {test::TWayOut::Esc, "Area", {"TBarSeries", "TLineSeries"}},
        {test::TWayOut::Close, "Area", {"TBarSeries", "TLineSeries"}},
        {test::TWayOut::OK, "Area", {"TAreaSeries", "TAreaSeries"}},
        // The first one's own type: it stays, the other follows.
        {test::TWayOut::OK, "Bar", {"TBarSeries", "TBarSeries"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(test::WayOutName(r.way)) + " after " + r.pick);
        test::EnsureChartLibrary();
        InitGallery();
        TChart chart;
        TComponent form;
        TChartSeries* bar = CreateNewSeries(&form, &chart, TBarSeries::StaticClass());
        TChartSeries* line = CreateNewSeries(&form, &chart, TLineSeries::StaticClass());
        for (TChartSeries* s : {bar, line}) s->FillWithSamples(5);
        TChartListBox list{nullptr, &form};
        list.SetChart(&chart);
        list.setCurrentRow(0);
        list.SelectAll();
        int galleries = 0;
        const ScopedDialogHooks hooks(test::DeadlineDialogs([&](QDialog* d) {
            auto* g = dynamic_cast<TPlotGallery*>(d);
            ASSERT_NE(g, nullptr);
            ++galleries;
            // The chart is found by its title, which has to be exactly the one line in pick.
            // Selecting it is not yet a choice: the first three rows select "Area" as well and
            // then leave without OK, which must change nothing.
            for (TGalleryChart* c : g->ChartGalleryPanel1->Charts())
                if (c->TitleIfAny() && c->TitleIfAny()->Text().Lines() == std::vector<std::string>{r.pick})
                    g->ChartGalleryPanel1->SelectChart(c);
            test::Leave(d, r.way);
        }));
        list.ChangeTypeOfSelected();
        // Two series are selected, but the gallery opens once and its answer serves both.
        EXPECT_EQ(galleries, 1);
        ASSERT_EQ(chart.SeriesCount(), 2);
        std::vector<std::string> classes;
        for (TChartSeries* s : chart.SeriesList()) classes.push_back(s->ClassName());
        EXPECT_EQ(classes, r.classes);
        // Left without a choice: the very same series, in their places.
        if (r.way != test::TWayOut::OK) {
            EXPECT_EQ(chart.GetSeries(0), bar);
            EXPECT_EQ(chart.GetSeries(1), line);
        }
        EXPECT_EQ(chart.GetSeries(0)->Name(), "Series1");
        EXPECT_EQ(chart.GetSeries(1)->Name(), "Series2");
    }
}

} // namespace sx::serieslistbox_test
