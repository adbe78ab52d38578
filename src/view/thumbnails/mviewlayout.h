#pragma once
// The arithmetic of the thumbnail view: where each cell lies, how far the
// view can scroll, which image a point hits, how visible a cell is, where
// the key steps lead and how a picture fits a cell. Plain code over the
// cells and a few metrics, so tests drive it without a window.
#include <functional>

namespace sx {

enum TPxMDisplayMode : int { mdGrid, mdSingle };

// A cell's top-left corner in the virtual area and its grid position.
struct TMViewCell {
    int X = 0, Y = 0;
    int Row = 0, Col = 0;
};

// The metrics the layout reads; the view keeps one and fills in the sizes.
struct TMViewGrid {
    int ThumbWidth = 100, ThumbHeight = 100;
    int HorizBorder = 4, VertBorder = 4;
    int GridWidth = 0; // 0 one row, -1 as many as fit, N columns
    TPxMDisplayMode DisplayMode = mdGrid;
    int ClientWidth = 0, ClientHeight = 0;   // the drawing area
    int ControlWidth = 0, ControlHeight = 0; // the whole control
    int ViewX = 0, ViewY = 0;
    int ExtentWidth = 0, ExtentHeight = 0; // the virtual area, from UpdateCoords

    // Columns of the grid; 0 never ends a row.
    int Columns() const;
    int PitchX() const { return ThumbWidth + HorizBorder; }
    int PitchY() const { return ThumbHeight + VertBorder; }
    void GetMaxViewXY(int& maxX, int& maxY) const;
    int ImageAtGridPos(int row, int col) const { return col + row * Columns(); }
};

// Places count cells in order (cellAt gives each) and sets the extent.
void UpdateCoords(TMViewGrid& grid, int count, const std::function<TMViewCell&(int)>& cellAt);
// The grid index under a client point (may be negative or past the last
// image); CellHits then says whether the point lies on that cell: its
// columns and one row more than its rows.
int GridIndexAtPos(const TMViewGrid& grid, int x, int y);
bool CellHits(const TMViewGrid& grid, const TMViewCell& cell, int x, int y);
// 0 outside the client area, 1 partly inside, 2 fully inside.
int CellVisibility(const TMViewGrid& grid, const TMViewCell& cell);
// The cell meets the control's rectangle.
bool IsCellVisible(const TMViewGrid& grid, const TMViewCell& cell);

// One key step of the selection: the index to select, or false when the
// step needs a selection that is not there.
enum TMViewStep : int { msPrevious, msNext, msRowUp, msRowDown, msFirst, msLast, msPageDown, msPageUp };
bool StepTarget(const TMViewGrid& grid, int step, int selected, int count, int& target);

// w x h of a W x H picture scaled to fit boxW x boxH keeping its aspect
// (each side at least 1); w and h are left alone when W or H is 0.
void FitThumbSize(int W, int H, int boxW, int boxH, int& w, int& h);

} // namespace sx
