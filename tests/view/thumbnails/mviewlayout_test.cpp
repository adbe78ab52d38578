/*
 * Checks the layout arithmetic of the thumbnail grid on plain structs, with no view or window
 * created. A laid-out grid comes first: its cells get their coordinates, and the hit, visibility,
 * scroll and key-step functions then read that result. Scroll offsets are written straight into
 * the grid between checks, so a case must set the offsets it depends on. The thumbnail fitting at
 * the end stands apart and needs no grid.
 */
#include "view/thumbnails/mviewlayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace sx {
namespace {

// Builds a grid that is ready to query. The cells must exist before UpdateCoords runs, because the
// callback hands out references into the vector and the coordinates are written there in place.
struct Laid {
    TMViewGrid grid;
    std::vector<TMViewCell> cells;
    Laid(int count, int gridWidth, int clientW, int clientH = 300, TPxMDisplayMode mode = mdGrid) : cells(count) {
        grid.GridWidth = gridWidth;
        grid.DisplayMode = mode;
        grid.ClientWidth = grid.ControlWidth = clientW;
        grid.ClientHeight = grid.ControlHeight = clientH;
        UpdateCoords(grid, count, [this](int i) -> TMViewCell& { return cells[static_cast<size_t>(i)]; });
    }
};

TEST(MViewLayout, CellsByGridWidthAndMode) {
    struct Case {
        int gridWidth, clientW;
        TPxMDisplayMode mode;
        int lastX, lastY, lastRow, lastCol, extentW, extentH;
    };
    // Five cells of 100 x 100 with borders of 4 (pitch 104).
    const Case cases[] = {
        {0, 1000, mdGrid, 4 + 4 * 104, 4, 0, 4, 4 + 4 * 104 + 104, 4 + 104},    // one row
        {-1, 107, mdGrid, 4 + 4 * 104, 4, 0, 4, 4 + 4 * 104 + 104, 4 + 104},    // narrower than a cell: one row
        {-1, 108 + 104, mdGrid, 4, 4 + 2 * 104, 2, 0, 4 + 104 + 104, 4 + 2 * 104 + 104}, // two fit
        {3, 50, mdGrid, 4 + 104, 4 + 104, 1, 1, 4 + 2 * 104 + 104, 4 + 104 + 104},
        {3, 1000, mdSingle, 0, 0, 0, 0, 104, 104}, // every cell at (0, 0), no border
    };
    for (const Case& c : cases) {
        Laid l(5, c.gridWidth, c.clientW, 300, c.mode);
        // The last cell exposes a wrong column count. With three columns, index 4 is row 1, column
        // 1, so X and Y are both 4 + 104 = 108. The extent still spans the full first row: 4 + 3 *
        // 104 = 316.
        const TMViewCell& last = l.cells.back();
        EXPECT_EQ(last.X, c.lastX) << c.gridWidth << " " << c.clientW;
        EXPECT_EQ(last.Y, c.lastY) << c.gridWidth << " " << c.clientW;
        EXPECT_EQ(last.Row, c.lastRow) << c.gridWidth;
        EXPECT_EQ(last.Col, c.lastCol) << c.gridWidth;
        EXPECT_EQ(l.grid.ExtentWidth, c.extentW) << c.gridWidth << " " << c.clientW;
        EXPECT_EQ(l.grid.ExtentHeight, c.extentH) << c.gridWidth << " " << c.clientW;
        for (const TMViewCell& cell : l.cells) {
            if (c.mode == mdSingle) {
                EXPECT_TRUE(cell.X == 0 && cell.Y == 0);
            }
        }
    }
}

TEST(MViewLayout, HitsVisibilityAndScrollLimits) {
    Laid l(6, 3, 320, 150); // cells at x 4, 108, 212 and y 4, 108
    int mx, my;
    // The extent is 4 + 3 * 104 = 316 wide, less than the client's 320, so the horizontal limit
    // stays at 0 instead of going to -4.
    l.grid.GetMaxViewXY(mx, my);
    EXPECT_EQ(mx, 0);
    EXPECT_EQ(my, 212 - 150);
    struct Hit {
        int x, y, viewY, cell; // -1: no cell
    };
    const Hit hits[] = {
        {4, 4, 0, 0},    {103, 103, 0, 0}, {104, 50, 0, -1}, // the column after the cell is gap
        {50, 105, 0, -1}, {2, 50, 0, -1},   {50, 108, 0, 3},  {110, 110, 0, 4}, {110, 10, 100, 4}, // scrolled
    };
    for (const Hit& h : hits) {
        l.grid.ViewY = h.viewY;
        const int index = GridIndexAtPos(l.grid, h.x, h.y);
        // The index is just a candidate from the pitch; CellHits then rules out the gaps. The
        // range test must come first, as it guards the vector access. With ViewY 100, the point
        // (110, 110 - 100) lies in row 1, column 1: 3 + 1 = 4.
        const bool hit = index >= 0 && index < 6 && CellHits(l.grid, l.cells[static_cast<size_t>(index)], h.x, h.y);
        EXPECT_EQ(hit ? index : -1, h.cell) << h.x << "," << h.y;
    }
    struct Vis {
        int viewX, viewY, cell, visibility;
        bool meetsControl;
    };
    // Visibility is 2 for a whole cell, 1 for a part and 0 for none. Cell 0 covers y 4 to 103, so
    // at ViewY 103 one line of it remains and at 104 nothing does.
    const Vis vis[] = {{0, 0, 0, 2, true}, {0, 0, 3, 1, true}, {0, 60, 0, 1, true}, {0, 103, 0, 1, true},
                       {0, 104, 0, 0, false}, {0, 0, 4, 1, true}};
    for (const Vis& v : vis) {
        l.grid.ViewX = v.viewX;
        l.grid.ViewY = v.viewY;
        const TMViewCell& cell = l.cells[static_cast<size_t>(v.cell)];
        EXPECT_EQ(CellVisibility(l.grid, cell), v.visibility) << v.cell << " " << v.viewY;
        EXPECT_EQ(IsCellVisible(l.grid, cell), v.meetsControl) << v.cell << " " << v.viewY;
    }
    // Hits reach one row below a cell: seen where no border lies below it.
    Laid single(3, 0, 320, 150, mdSingle);
    EXPECT_EQ(GridIndexAtPos(single.grid, 50, 100), 0);
    EXPECT_TRUE(CellHits(single.grid, single.cells[0], 50, 100));
    EXPECT_FALSE(CellHits(single.grid, single.cells[0], 50, 101));
    // The extra hit line exists below the cell but not to its right: x 100 is already past the
    // last column, 99.
    EXPECT_FALSE(CellHits(single.grid, single.cells[0], 100, 50));
}

TEST(MViewLayout, KeyStepTargets) {
    Laid l(20, 4, 420, 320); // four columns, page = 4 x ((320 - 4) div 104) = 12
    struct Case {
        int step, selected, target;
        bool moves;
    };
    // Steps past an end are clamped and still count as moves: 2 - 4 gives 0, and 18 + 4 gives 19.
    // With nothing selected (-1), backward steps refuse, while msNext starts at 0.
    const Case cases[] = {
        {msPrevious, 5, 4, true},  {msPrevious, -1, 0, false}, {msNext, -1, 0, true},   {msNext, 5, 6, true},
        {msRowUp, 5, 1, true},     {msRowUp, 2, 0, true},      {msRowUp, -1, 0, false}, {msRowDown, 5, 9, true},
        {msRowDown, 18, 19, true}, {msFirst, 7, 0, true},      {msLast, -1, 19, true},  {msPageDown, 2, 14, true},
        {msPageUp, 14, 2, true},   {msPageUp, -1, 0, false},
    };
    for (const Case& c : cases) {
        int target = -99;
        ASSERT_EQ(StepTarget(l.grid, c.step, c.selected, 20, target), c.moves) << c.step << " " << c.selected;
        // For a refused step the table's target is a filler and is not compared.
        if (c.moves) {
            EXPECT_EQ(target, c.target) << c.step << " " << c.selected;
        }
    }
    // A single row: up and down are the previous and the next image.
    Laid row(20, 0, 420, 320);
    int target;
    ASSERT_TRUE(StepTarget(row.grid, msRowDown, 5, 20, target));
    // A row step of 20 columns would be clamped to 19 here, so 6 proves the step is one image.
    EXPECT_EQ(target, 6);
    ASSERT_TRUE(StepTarget(row.grid, msRowUp, 5, 20, target));
    EXPECT_EQ(target, 4);
}

TEST(MViewLayout, FitThumbSize) {
    struct Case {
        int W, H, boxW, boxH, w, h;
    };
    // Small pictures are enlarged too: 10 x 5 grows to 100 x 50.
    const Case cases[] = {
        {10, 5, 100, 100, 100, 50},  {640, 480, 100, 100, 100, 75}, {480, 640, 100, 100, 75, 100},
        {1, 1000, 100, 100, 1, 100}, // the thin side comes out 0 and is raised to 1
        {300, 100, 100, 60, 100, 33}, // truncated, not rounded
        {0, 50, 100, 100, -7, -7},   {50, 0, 100, 100, -7, -7}, // a zero side leaves the outputs alone
    };
    for (const Case& c : cases) {
        // No fitted size can be negative, so -7 shows whether the outputs were written.
        int w = -7, h = -7;
        FitThumbSize(c.W, c.H, c.boxW, c.boxH, w, h);
        EXPECT_EQ(w, c.w) << c.W << "x" << c.H;
        EXPECT_EQ(h, c.h) << c.W << "x" << c.H;
    }
}

} // namespace
} // namespace sx
