/*
 * Computes cell positions, scroll limits, hit tests, visibility and selection steps for a view
 * that shows equal cells in a grid or one at a time. UpdateCoords writes each cell's position and
 * the grid's extents, so it has to run before the scroll limits or the cell tests mean anything.
 * Cells keep content coordinates; the tests subtract ViewX and ViewY to reach window coordinates,
 * so scrolling needs no new layout.
 */
#include "view/thumbnails/mviewlayout.h"

#include <algorithm>

namespace sx {

int TMViewGrid::Columns() const {
    if (GridWidth != -1) return GridWidth;
    // With a client width of 500, a border of 10 and thumbnails 100 wide, 490 / 110 gives 4
    // columns.
    return (ClientWidth - HorizBorder) / (HorizBorder + ThumbWidth);
}

void TMViewGrid::GetMaxViewXY(int& maxX, int& maxY) const {
    maxX = std::max(ExtentWidth - ClientWidth, 0);
    maxY = std::max(ExtentHeight - ClientHeight, 0);
}

void UpdateCoords(TMViewGrid& grid, int count, const std::function<TMViewCell&(int)>& cellAt) {
    const int columns = grid.Columns();
    const bool single = grid.DisplayMode == mdSingle;
    int c = 0, r = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < count; ++i) {
        TMViewCell& cell = cellAt(i);
        cell.X = c * grid.PitchX();
        cell.Y = r * grid.PitchY();
        if (!single) {
            cell.X += grid.HorizBorder;
            cell.Y += grid.VertBorder;
        }
        cell.Row = r;
        cell.Col = c;
        maxX = std::max(maxX, cell.X);
        maxY = std::max(maxY, cell.Y);
        ++c;
        // Single mode leaves every cell at row 0, column 0. A GridWidth of 0 never equals c, which
        // is at least 1 here, so all images stay in one row.
        if (single || c == columns) {
            c = 0;
            if (!single) ++r;
        }
    }
    grid.ExtentWidth = maxX + grid.PitchX();
    grid.ExtentHeight = maxY + grid.PitchY();
}

int GridIndexAtPos(const TMViewGrid& grid, int x, int y) {
    // Guards the divisions below against a zero pitch.
    if (grid.PitchX() <= 0 || grid.PitchY() <= 0) return -1;
    return grid.ImageAtGridPos((y + grid.ViewY) / grid.PitchY(), (x + grid.ViewX) / grid.PitchX());
}

bool CellHits(const TMViewGrid& grid, const TMViewCell& cell, int x, int y) {
    const int left = cell.X - grid.ViewX, top = cell.Y - grid.ViewY;
    return x >= left && x <= left + grid.ThumbWidth - 1 && y >= top && y <= top + grid.ThumbHeight;
}

int CellVisibility(const TMViewGrid& grid, const TMViewCell& cell) {
    const int l = cell.X - grid.ViewX, t = cell.Y - grid.ViewY;
    const int r = l + grid.ThumbWidth - 1, b = t + grid.ThumbHeight - 1;
    const int cr = grid.ClientWidth - 1, cb = grid.ClientHeight - 1;
    if (r < 0 || b < 0 || l > cr || t > cb) return 0;
    // 2 means wholly inside the client area, 1 partly; edges are inclusive pixels.
    return l >= 0 && t >= 0 && r <= cr && b <= cb ? 2 : 1;
}

bool IsCellVisible(const TMViewGrid& grid, const TMViewCell& cell) {
    const int l = cell.X - grid.ViewX, t = cell.Y - grid.ViewY;
    return l + grid.ThumbWidth - 1 >= 0 && t + grid.ThumbHeight - 1 >= 0 && l <= grid.ControlWidth - 1 &&
           t <= grid.ControlHeight - 1;
}

// The result says whether the step may start from this selection, where -1 is none; target is not
// always clamped, so msNext on the last image yields count.
bool StepTarget(const TMViewGrid& grid, int step, int selected, int count, int& target) {
    const int columns = grid.Columns();
    const int page = columns * ((grid.ClientHeight - grid.VertBorder) / grid.PitchY());
    switch (step) {
    case msPrevious: target = selected - 1; return selected >= 0;
    case msNext: target = selected + 1; return selected >= -1;
    case msRowUp:
        target = grid.GridWidth != 0 ? std::max(selected - columns, 0) : selected - 1;
        return selected >= 0;
    case msRowDown:
        target = grid.GridWidth != 0 ? std::min(selected + columns, count - 1) : selected + 1;
        return selected >= -1;
    case msFirst: target = 0; return true;
    case msLast: target = count - 1; return true;
    case msPageDown: target = selected + page; return selected >= -1;
    case msPageUp: target = selected - page; return selected >= 0;
    default: return false;
    }
}

void FitThumbSize(int W, int H, int boxW, int boxH, int& w, int& h) {
    // An empty picture leaves w and h untouched.
    if (W == 0 || H == 0) return;
    const double s = std::min(static_cast<double>(boxH) / H, static_cast<double>(boxW) / W);
    // A 1000x2 picture in a 100x100 box scales by 0.1 to 100x1, as the height would otherwise
    // truncate to 0.
    w = std::max(static_cast<int>(W * s), 1);
    h = std::max(static_cast<int>(H * s), 1);
}

} // namespace sx
