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

#include <QItemSelectionModel>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sx::chartgrid_test {

TChartSeries* AddLine(TChart& chart, const std::vector<double>& xs, const std::vector<double>& ys,
                      const std::string& title) {
    TChartSeries* s = CreateNewSeries(&chart, &chart, TLineSeries::StaticClass());
    s->SetTitle(title);
    for (size_t i = 0; i < ys.size(); ++i) s->AddXYPoint(xs.empty() ? double(i) : xs[i], ys[i]);
    return s;
}

// Row r of the grid as "a|b|c".
std::string RowText(const TChartGrid& g, int row) {
    std::string text;
    for (int c = 0; c < g.ColCount(); ++c) text += (c ? "|" : "") + g.CellText(c, row);
    return text;
}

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
    EXPECT_EQ(RowText(grid, 3), "1||one|2|20");
    EXPECT_EQ(RowText(grid, 5), "3||||40");
    EXPECT_EQ(RowText(grid, 6), "4||||50");
    EXPECT_EQ(grid.Col(), 1);
    grid.resize(400, 300);
    grid.show();
    QApplication::processEvents();
    ASSERT_TRUE(grid.grab().toImage().save(QString::fromStdString(test::OutputPath("grid.png"))));
    // The colour column shows the first series' point colours.
    EXPECT_EQ(grid.CellColor(2), QColorOf(ColorToRGB(a->PointColor(0))));
    EXPECT_EQ(grid.CellColor(6), grid.palette().base().color());
}

TEST(ChartGrid, EmptyChartHasOneDataRow) {
    TChart chart;
    TChartGrid grid;
    grid.SetChart(&chart);
    EXPECT_EQ(grid.RowCount(), 3);
    AddLine(chart, {}, {}, "A");
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(RowText(grid, 1), "#|Text|Y");
}

TEST(ChartGrid, EditsPadNullPointsClearToNullAndRestoreTheColour) {
    TChart chart;
    TChartSeries* s = AddLine(chart, {}, {1, 2}, "A");
    TChartGrid grid;
    grid.SetChart(&chart);
    std::vector<std::string> told;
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
    EXPECT_EQ(told, (std::vector<std::string>{"2,6,7.5", "2,3,  ", "2,3,9", "2,3,abc", "1,8,far"}));
}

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
    EXPECT_EQ(grid.Row(), 5);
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
    QTest::keyClick(&grid, Qt::Key_Insert);
    EXPECT_EQ(s->GetPointCount(), 3);
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(s->GetPointCount(), 2);
}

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
        FZ->TempValue = z;
        return AddXYPoint(x, y);
    }
    TChartValueList* FZ;
};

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
    EXPECT_EQ(grid.RowCount(), 2 + 3);
    EXPECT_EQ(RowText(grid, 1), "#|3|4");
    EXPECT_EQ(RowText(grid, 2), "10|1.5|2.5");
    EXPECT_EQ(RowText(grid, 3), "11||");
    EXPECT_EQ(RowText(grid, 4), "12|7|");
    grid.SetEditText(2, 2, "9");
    EXPECT_EQ(RowText(grid, 2), "10|1.5|9");
    EXPECT_EQ(s->GetPointCount(), 3);
    grid.SetGrid3D(false);
    EXPECT_EQ(RowText(grid, 1), "#|Colors|Text|X|Y|Z");
}

} // namespace sx::chartgrid_test
