// The data grid: layout, cell texts, edits, rows, selection and the 3D mode.
#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chart/series/series.h"
#include "chart/series/valuelist.h"
#include "chart/types/line.h"
#include "chartedit/chartedittest.h"
#include "chartedit/grid/chartgrid.h"
#include "core/pxhelpers.h"
#include "qtglue/canvas.h"

#include "deadline.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sx::chartgrid_test {

// Runs the data grid against live charts: a helper fills line series, a grid is set on the chart,
// and whole grid rows are read back as text to compare. Rows 0 and 1 are headers, so point i sits
// in row i + 2, and the row count follows the longest series shown. Edits, keys and row commands
// go in through the grid and are checked on the series' points. Changes made directly on the
// series are checked the other way, in the view's rows. Tests about the view's rows attach a model
// checker before the chart or series is set, so that every later row change is watched.
TChartSeries* AddLine(TChart& chart, const std::vector<double>& xs, const std::vector<double>& ys,
                      const std::string& title) {
    TChartSeries* s = CreateNewSeries(&chart, &chart, TLineSeries::StaticClass());
    s->SetTitle(title);
    // With no xs, each X is the point's index. Otherwise xs must be at least as long as ys, since
    // it is indexed without a check.
    for (size_t i = 0; i < ys.size(); ++i) s->AddXYPoint(xs.empty() ? double(i) : xs[i], ys[i]);
    return s;
}

// Row r of the grid as "a|b|c".
std::string RowText(const TChartGrid& g, int row) {
    std::string text;
    // The bar goes before every column but the first, so a blank cell still leaves its bars and
    // the columns can be counted: "3||||40" is index 3, three blank cells and 40.
    for (int c = 0; c < g.ColCount(); ++c) text += (c ? "|" : "") + g.CellText(c, row);
    return text;
}

// In automatic mode the X column depends on the values: 0, 1, 2 equal the point indexes and get no
// column, while 5, 10, 15 do. cgsYes and cgsNo override this in both directions.
TEST(ChartGrid, XColumnOnlyForOwnXValues) {
    struct Case {
        std::vector<double> xs;
        TChartGridShow show;
        std::string header;
    };
    const std::vector<Case> cases = {
        {{0, 1, 2}, cgsAuto, "#|Text|Y"},
        {{5, 10, 15}, cgsAuto, "#|Text|X|Y"},
        {{0, 1, 2}, cgsYes, "#|Text|X|Y"},
        {{5, 10, 15}, cgsNo, "#|Text|Y"},
    };
    for (const Case& c : cases) {
        TChart chart;
        AddLine(chart, c.xs, {1, 2, 3}, "A");
        TChartGrid grid;
        grid.SetShowXValues(c.show);
        grid.SetChart(&chart);
        EXPECT_EQ(RowText(grid, 1), c.header) << c.xs[1];
    }
}

// Two series of unequal length share the index, colour and text columns, and each adds its own
// value column under its title. The longer one sets the row count.
TEST(ChartGrid, TwoSeriesSideBySideWithBlanksAndHeaders) {
    TChart chart;
    TChartSeries* a = AddLine(chart, {}, {1, 2, 3}, "Small");
    AddLine(chart, {}, {10, 20, 30, 40, 50}, "Large");
    a->Labels().SetLabel(1, "one");
    TChartGrid grid;
    grid.SetShowColors(true);
    grid.SetChart(&chart);
    EXPECT_EQ(grid.RowCount(), 2 + 5);
    EXPECT_EQ(RowText(grid, 0), "|||Small|Large");
    EXPECT_EQ(RowText(grid, 1), "#|Colors|Text|Y|Y");
    EXPECT_EQ(RowText(grid, 2), "0|||1|10");
    // Only A has a label, at point 1, and it shows in the shared text column of row 3.
    EXPECT_EQ(RowText(grid, 3), "1||one|2|20");
    // Row 5 is point 3. A ends at point 2, so its cell is blank while B still shows 40.
    EXPECT_EQ(RowText(grid, 5), "3||||40");
    EXPECT_EQ(RowText(grid, 6), "4||||50");
    // The current column starts at 1, past the index column 0.
    EXPECT_EQ(grid.Col(), 1);
    grid.resize(400, 300);
    grid.show();
    QApplication::processEvents();
    ASSERT_TRUE(grid.grab().toImage().save(QString::fromStdString(test::OutputPath("grid.png"))));
    // The colour column shows the first series' point colours.
    EXPECT_EQ(grid.CellColor(2), QColorOf(ColorToRGB(a->PointColor(0))));
    // Row 6 is point 4, which A does not have, so the cell falls back to the palette's base
    // colour.
    EXPECT_EQ(grid.CellColor(6), grid.palette().base().color());
}

// The grid keeps one data row even with nothing to show, so there are two headers plus one row. A
// series added after SetChart brings its column without another call on the grid.
TEST(ChartGrid, EmptyChartHasOneDataRow) {
    TChart chart;
    TChartGrid grid;
    grid.SetChart(&chart);
    EXPECT_EQ(grid.RowCount(), 3);
    AddLine(chart, {}, {}, "A");
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(RowText(grid, 1), "#|Text|Y");
}

// One series goes through a chain of edits, each relying on the points left by the one before.
// Column 1 is the text and column 2 the value, as neither colours nor X values are shown.
TEST(ChartGrid, EditsPadNullPointsClearToNullAndRestoreTheColour) {
    TChart chart;
    TChartSeries* s = AddLine(chart, {}, {1, 2}, "A");
    TChartGrid grid;
    grid.SetChart(&chart);
    std::vector<std::string> told;
    // Records the column, row and text of each edit, so that the order and the exact text can be
    // compared at the end.
    grid.OnSetEditText = [&](int col, int row, const std::string& text) {
        told.push_back(std::to_string(col) + "," + std::to_string(row) + "," + text);
    };
    // Typed two rows below the last point: null points up to there.
    grid.SetEditText(2, 2 + 4, "7.5");
    ASSERT_EQ(s->GetPointCount(), 5);
    EXPECT_TRUE(s->IsNullPoint(2));
    EXPECT_TRUE(s->IsNullPoint(3));
    EXPECT_FALSE(s->IsNullPoint(4));
    EXPECT_EQ(s->YValues().Value(4), 7.5);
    EXPECT_EQ(grid.RowCount(), 7);
    EXPECT_TRUE(s->ManualData());
    // Cleared: the point becomes null; typed again: the default colour.
    grid.SetEditText(2, 3, "  ");
    EXPECT_TRUE(s->IsNullPoint(1));
    EXPECT_EQ(grid.CellText(2, 3), "");
    grid.SetEditText(2, 3, "9");
    EXPECT_FALSE(s->IsNullPoint(1));
    EXPECT_EQ(s->StoredColor(1), clPlotColor);
    EXPECT_EQ(grid.CellText(2, 3), "9");
    // Not a number: the value stays and nothing is shown.
    grid.SetEditText(2, 3, "abc");
    EXPECT_EQ(s->YValues().Value(1), 9);
    // A label below the points pads too.
    grid.SetEditText(1, 2 + 6, "far");
    EXPECT_EQ(s->GetPointCount(), 7);
    EXPECT_EQ(s->Labels().GetLabel(6), "far");
    // The callback gets the text as typed, with its spaces, and is also called for "abc", which
    // changes no value.
    EXPECT_EQ(told, (std::vector<std::string>{"2,6,7.5", "2,3,  ", "2,3,9", "2,3,abc", "1,8,far"}));
}

// StopEditing(true) drops the typed text and StopEditing(false) writes it. Both rounds edit row 3,
// which is point 1 with value 2.
TEST(ChartGrid, TypingIntoTheEditorAndCancelling) {
    TChart chart;
    TChartSeries* s = AddLine(chart, {}, {1, 2, 3}, "A");
    TChartGrid grid;
    grid.SetChart(&chart);
    grid.show();
    grid.SetRow(3);
    grid.SetCol(2);
    QTest::keyClick(&grid, Qt::Key_F2);
    ASSERT_TRUE(grid.Editing());
    QTest::keyClicks(grid.Editor(), "5");
    grid.StopEditing(true);
    EXPECT_FALSE(grid.Editing());
    EXPECT_EQ(s->YValues().Value(1), 2);
    grid.StartEditing();
    ASSERT_TRUE(grid.Editing());
    QTest::keyClicks(grid.Editor(), "5");
    grid.StopEditing(false);
    // The editor opens with its text selected: typing replaces it.
    EXPECT_EQ(s->YValues().Value(1), 5);
}

// InsertRow appends a null point at the end, wherever the current row is, and moves to it.
// DeleteRow removes the current row's point and closes the gap in X, so that X stays equal to the
// index.
TEST(ChartGrid, InsertAndDeleteRowsRenumberX) {
    TChart chart;
    TChartSeries* s = AddLine(chart, {}, {1, 2, 3}, "A");
    TChartGrid grid;
    grid.SetChart(&chart);
    grid.InsertRow();
    ASSERT_EQ(s->GetPointCount(), 4);
    EXPECT_EQ(s->XValues().Value(3), 3);
    EXPECT_TRUE(s->IsNullPoint(3));
    EXPECT_EQ(grid.RowCount(), 6);
    // The new point 3 is in row 5.
    EXPECT_EQ(grid.Row(), 5);
    // Row 3 is point 1, with value 2. Once it is gone the old point 2 takes its place: value 3,
    // with X going from 2 to 1.
    grid.SetRow(3);
    grid.DeleteRow();
    ASSERT_EQ(s->GetPointCount(), 3);
    EXPECT_EQ(s->YValues().Value(1), 3);
    EXPECT_EQ(s->XValues().Value(1), 1);
    EXPECT_EQ(s->XValues().Value(2), 2);
    EXPECT_EQ(grid.RowCount(), 5);
    // The last point: the point goes, the one data row stays.
    TChart one;
    TChartSeries* t = AddLine(one, {}, {4}, "B");
    TChartGrid small;
    small.SetChart(&one);
    small.DeleteRow();
    EXPECT_EQ(t->GetPointCount(), 0);
    EXPECT_EQ(small.RowCount(), 3);
}

// Down on the last row adds a null point and moves to it, and Up from that still null point takes
// it away again. Passing through the end of the data therefore leaves no empty points behind.
TEST(ChartGrid, UpAndDownOnTheLastRow) {
    TChart chart;
    TChartSeries* s = AddLine(chart, {}, {1, 2}, "A");
    TChartGrid grid;
    grid.SetChart(&chart);
    grid.show();
    grid.setFocus();
    grid.SetCol(2);
    grid.SetRow(3);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(s->GetPointCount(), 3);
    EXPECT_EQ(grid.Row(), 4);
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(s->GetPointCount(), 2);
    EXPECT_EQ(grid.Row(), 3);
    // A point with a value stays.
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(s->GetPointCount(), 2);
    EXPECT_EQ(grid.Row(), 2);
    // The current row is 2 here, so Insert adds a point without being on the last row.
    QTest::keyClick(&grid, Qt::Key_Insert);
    EXPECT_EQ(s->GetPointCount(), 3);
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(s->GetPointCount(), 2);
}

// A model checker on the grid's model: its complaints (each change of rows
// announced to the view as it happens, every index and role sound), kept
// while it lives.
class TModelCheck {
public:
    explicit TModelCheck(QAbstractItemModel* model) {
        // The list is shared by all checkers, so it is emptied for each new one. Two checkers
        // alive at once would mix their complaints.
        Complaints().clear();
        // Installed before the tester is made, because the tester already examines the model in
        // its constructor.
        FOld = qInstallMessageHandler(&TModelCheck::Handler);
        FTester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~TModelCheck() {
        // The tester goes first, so that it can report nothing more once the earlier handler is
        // back.
        FTester.reset();
        qInstallMessageHandler(FOld);
    }
    // Static, because Qt takes the message handler as a plain function pointer, which has no
    // object to store into.
    static std::vector<std::string>& Complaints() {
        static std::vector<std::string> said;
        return said;
    }

private:
    // Keeps only the messages of the tester's category. The others are dropped while the checker
    // lives, not passed on to FOld. The category may be null, so it is tested before a string is
    // made from it.
    static void Handler(QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (context.category && std::string(context.category) == "qt.modeltest")
            Complaints().push_back(text.toStdString());
    }
    QtMessageHandler FOld = nullptr;
    std::unique_ptr<QAbstractItemModelTester> FTester;
};

// The rows the view has, as it draws them, against the model's.
void ExpectViewRows(const TChartGrid& grid, int rows, const std::string& what) {
    // rows includes the two header rows. The model and the vertical header are counted separately,
    // since the view can only follow row changes that the model announces.
    EXPECT_EQ(grid.model()->rowCount(), rows) << what;
    EXPECT_EQ(grid.verticalHeader()->count(), rows) << what;
    // Complaints pile up over a test, so one shows in every later call too. The text after << is
    // evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(TModelCheck::Complaints().empty()) << what << ": " << TModelCheck::Complaints().front();
}

// Down and Insert must each add a row that the view knows of, whether the grid is bound to one
// series or to the whole chart.
TEST(ChartGrid, RowsAddedByKeysShowInTheView) {
    struct Case {
        bool bySeries;
        Qt::Key key;
    };
    for (const Case& c : {Case{true, Qt::Key_Down}, Case{true, Qt::Key_Insert}, Case{false, Qt::Key_Down},
                          Case{false, Qt::Key_Insert}}) {
        const std::string what =
            std::string(c.bySeries ? "series" : "chart") + (c.key == Qt::Key_Down ? ", Down" : ", Insert");
        TChart chart;
        TChartSeries* a = AddLine(chart, {}, {1, 2}, "A");
        TChartSeries* b = AddLine(chart, {}, {3, 4}, "B");
        TChartGrid grid;
        // Declared after the grid so that it is destroyed first, while the model still exists.
        const TModelCheck check(grid.model());
        if (c.bySeries) grid.SetSeries(a);
        else grid.SetChart(&chart);
        grid.resize(300, 200);
        grid.show();
        grid.setFocus();
        // A's values: "#|Text|Y" (|Y of B).
        grid.SetCol(2);
        for (int press = 1; press <= 2; ++press) {
            // Down adds a point only from the last row, so each press starts there.
            grid.SetRow(grid.RowCount() - 1);
            QTest::keyClick(&grid, c.key);
            // A chart's grid is as long as its longest series, a series' grid as long as that
            // series.
            const int points = c.bySeries ? a->GetPointCount() : std::max(a->GetPointCount(), b->GetPointCount());
            ASSERT_EQ(a->GetPointCount(), 2 + press) << what;
            ExpectViewRows(grid, kGridFirstDataRow + points, what);
            EXPECT_EQ(grid.currentIndex().row(), kGridFirstDataRow + points - 1) << what;
            EXPECT_GT(grid.visualRect(grid.currentIndex()).height(), 0) << what << ": the new row is drawn";
        }
        // Typed into the new row: the point the row shows takes it.
        QTest::keyClick(&grid, Qt::Key_7);
        ASSERT_NE(grid.Editor(), nullptr) << what;
        QTest::keyClick(grid.Editor(), Qt::Key_Return);
        // Lets queued events run before the value is read.
        QApplication::processEvents();
        // Two points and two presses make four, so the last row is point 3.
        EXPECT_EQ(a->YValues().Value(3), 7) << what;
        EXPECT_EQ(grid.CellText(2, grid.RowCount() - 1), "7") << what;
    }
}

// The current row is B's last point, row 4, and the current column is A's. Down makes row 5, which
// is point 3, and A goes from one point to four.
TEST(ChartGrid, DownBelowAShorterSeriesGivesItTheNewRow) {
    TChart chart;
    TChartSeries* a = AddLine(chart, {}, {1}, "A");
    AddLine(chart, {}, {3, 4, 5}, "B");
    TChartGrid grid;
    const TModelCheck check(grid.model());
    grid.SetChart(&chart);
    grid.show();
    grid.setFocus();
    grid.SetCol(2);
    grid.SetRow(kGridFirstDataRow + 2);
    QTest::keyClick(&grid, Qt::Key_Down);
    // Null points down to the new row, as typing there would add.
    ASSERT_EQ(a->GetPointCount(), 4);
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(a->IsNullPoint(i)) << i;
    ExpectViewRows(grid, kGridFirstDataRow + 4, "below B's last point");
    EXPECT_EQ(grid.Row(), kGridFirstDataRow + 3);
}

// Every way the points change reaches the view's rows, announced to it.
TEST(ChartGrid, RowsFollowThePointsWhereverTheyChange) {
    TChart chart;
    TChartSeries* a = AddLine(chart, {}, {1, 2, 3}, "A");
    TChartSeries* b = AddLine(chart, {}, {4, 5}, "B");
    TChartGrid grid;
    const TModelCheck check(grid.model());
    grid.SetChart(&chart);
    grid.resize(300, 200);
    grid.show();
    grid.setFocus();
    ExpectViewRows(grid, 2 + 3, "at first");
    // Once the grid paints.
    const auto shown = [&](int rows, const std::string& what) {
        grid.viewport()->update();
        deadline::PumpUntil([&] { return grid.verticalHeader()->count() == rows; }, "the rows after " + what);
        ExpectViewRows(grid, rows, what);
    };

    grid.SetRow(kGridFirstDataRow + 1);
    grid.DeleteRow();
    ExpectViewRows(grid, 2 + 2, "a row deleted");
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    ExpectViewRows(grid, 2 + 1, "Ctrl+Delete");

    // Filled in an update: the series tells the chart when it ends.
    b->BeginUpdate();
    // The deletions above took a point from B as well, so its one point left and the six new ones
    // make 7 rows.
    for (int i = 0; i < 6; ++i) b->AddXYPoint(b->GetPointCount(), i);
    b->EndUpdate();
    ExpectViewRows(grid, 2 + 7, "points added in an update");

    // Changed with no event: the rows follow once the grid shows them.
    b->ClearPoints();
    a->ClearPoints();
    shown(2 + 1, "points cleared");
    for (int i = 0; i < 4; ++i) a->AddXYPoint(i, i);
    shown(2 + 4, "points added");

    // A source set and taken away again.
    TChartSeries* c = AddLine(chart, {}, {}, "C");
    ExpectViewRows(grid, 2 + 4, "a series added");
    // From here B takes its points from C. C has nine of its own, which set the row count once it
    // reports the change.
    b->SetDataSource(c);
    for (int i = 0; i < 9; ++i) c->AddXYPoint(i, i);
    c->NotifyDataChanged();
    ExpectViewRows(grid, 2 + 9, "a source filled");
    // B is detached before C is deleted, so it does not keep a source that is gone. A's four
    // points are the longest again.
    b->SetDataSource(nullptr);
    delete c;
    shown(2 + 4, "the source gone");

    // A series deleted: its columns and rows go with it.
    const int columns = grid.ColCount();
    delete a;
    shown(2 + 1, "a series deleted");
    EXPECT_LT(grid.ColCount(), columns);
    EXPECT_EQ(RowText(grid, 1), "#|Text|Y");
    ASSERT_FALSE(grid.grab().isNull());
}

// A click on a column's header cell selects its data cells, for value columns only. X values of 5,
// 10, 15 make column 2 the X column and column 3 the Y column; column 1 is the text.
TEST(ChartGrid, HeaderClickSelectsAColumnFromColumnTwoOn) {
    TChart chart;
    AddLine(chart, {5, 10, 15}, {1, 2, 3}, "A");
    TChartGrid grid;
    grid.SetChart(&chart);
    grid.resize(400, 300);
    grid.show();
    QApplication::processEvents();
    struct Case {
        int col;
        int selected; // cells
    };
    for (const Case& c : {Case{2, 3}, Case{3, 3}, Case{1, 0}}) {
        // Clears the previous case's cells, which would otherwise hide that column 1 selects
        // nothing.
        grid.clearSelection();
        const QRect cell = grid.visualRect(grid.model()->index(1, c.col));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        const auto selected = grid.selectionModel()->selectedIndexes();
        EXPECT_EQ(selected.size(), c.selected) << c.col;
        for (const QModelIndex& i : selected) {
            EXPECT_EQ(i.column(), c.col);
            EXPECT_GE(i.row(), kGridFirstDataRow);
        }
    }
    // The index column and the header rows take no selection.
    EXPECT_FALSE(grid.model()->flags(grid.model()->index(3, 0)) & Qt::ItemIsSelectable);
    EXPECT_FALSE(grid.model()->flags(grid.model()->index(1, 2)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(grid.model()->flags(grid.model()->index(3, 1)) & Qt::ItemIsSelectable);
}

// A line series with a "Z" list, as a 3D series type has.
class ZSeries : public TLineSeries {
public:
    explicit ZSeries(TComponent* owner) : TLineSeries(owner) { FZ = new TChartValueList(this, "Z"); }
    int AddXYZ(double x, double y, double z) {
        // Must be set before AddXYPoint, which is passed only x and y; the new point's Z is taken
        // from here.
        FZ->TempValue = z;
        return AddXYPoint(x, y);
    }
    TChartValueList* FZ;
};

// In 3D mode each whole X from lowest to highest gets a column and each whole Z a row, with the
// point's Y in the cell where they meet.
TEST(ChartGrid, Grid3DHasXAcrossAndZDown) {
    TChart chart;
    auto* s = new ZSeries(&chart);
    s->SetParentChart(&chart);
    // X 3..4, Z 10..12.
    s->AddXYZ(3, 1.5, 10);
    s->AddXYZ(4, 2.5, 10);
    s->AddXYZ(3, 7, 12);
    TChartGrid grid;
    grid.SetShowColors(true);
    grid.SetChart(&chart);
    grid.SetGrid3D(true);
    EXPECT_EQ(grid.ColCount(), 1 + 2);
    // Z runs over 10, 11 and 12. No point has Z 11, but its row is there, blank.
    EXPECT_EQ(grid.RowCount(), 2 + 3);
    EXPECT_EQ(RowText(grid, 1), "#|3|4");
    EXPECT_EQ(RowText(grid, 2), "10|1.5|2.5");
    EXPECT_EQ(RowText(grid, 3), "11||");
    EXPECT_EQ(RowText(grid, 4), "12|7|");
    // Column 2 of row 2 is X 4 and Z 10, where a point exists, so its value is replaced and the
    // count stays 3.
    grid.SetEditText(2, 2, "9");
    EXPECT_EQ(RowText(grid, 2), "10|1.5|9");
    EXPECT_EQ(s->GetPointCount(), 3);
    grid.SetGrid3D(false);
    // Back in the flat layout the colour column returns, and the extra list gets a column of its
    // own after Y.
    EXPECT_EQ(RowText(grid, 1), "#|Colors|Text|X|Y|Z");
}

} // namespace sx::chartgrid_test
