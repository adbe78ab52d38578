#pragma once
// Geometry of the image view: zoom, scroll origin, the drawn area, the visible
// source rectangle and the screen/bitmap coordinate tables. Plain code with no
// toolkit in it, so that it can be driven without a window.
#include <cstdint>
#include <vector>

namespace sx {

enum TPxBackgroundStyle : int {
    pxbsSolid, pxbsHorizontal, pxbsVertical, pxbsFDiagonal, pxbsBDiagonal, pxbsCross, pxbsDiagCross,
    pxbsChessboard, pxbsDiagonals, pxbsCropped, pxbsCropShadow,
};

enum TScrollStyle : int { ssNone, ssHorizontal, ssVertical, ssBoth };

// Screen metrics, read once at start-up (ReadScreenMetrics in imagingview.h).
extern int ScreenEdgeWidth;
extern int ScreenEdgeHeight;

// Round half to even, and truncation toward zero, saturated to the int range.
int RoundEven(double v);
int TruncInt(double v);

// Zoom steps of the mouse zoom interaction.
double ZoomInStep(double zoom);
double ZoomOutStep(double zoom);

// Margins kept around the picture by automatic zooming, per background style.
void AutoZoomMargins(TPxBackgroundStyle style, int& mx, int& my);

struct TViewGeometry {
    // Inputs.
    int ViewImageWidth = 0;
    int ViewImageHeight = 0;
    int ClientWidth = 50;    // usable client size
    int ClientHeight = 50;
    int ControlWidth = 105;  // outer size of the control
    int ControlHeight = 105;
    bool Center = true;

    // State.
    double Zoom = 100;
    double ZoomFactor = 1;     // Zoom / 100
    double InvZoomFactor = 1;  // 100 / Zoom
    int ViewX = 0, ViewY = 0;
    int ImageOffsetX = 0, ImageOffsetY = 0;
    int ZoomedWidth = 0, ZoomedHeight = 0;
    int DrawWidth = 0, DrawHeight = 0;
    int SourceX = 0, SourceY = 0, SourceWidth = 0, SourceHeight = 0;
    int DestWidth = 0, DestHeight = 0;
    std::vector<int> ScreenToBitmapXTable, ScreenToBitmapYTable;
    std::vector<int> BitmapToScreenXTable, BitmapToScreenYTable;

    void SetZoomValue(double z);
    // Zoomed size, drawn area and centring offsets.
    void ComputeDrawArea(bool designing = false);
    // Visible source rectangle, destination size, then the coordinate tables.
    void ComputeVisibleArea();
    void BuildCoordinateTables();
    void GetMaxViewXY(int& maxX, int& maxY) const;
    // Auto zoom: 100 when nothing to compute, else the optimal zoom when the
    // needed direction (stretch or shrink) is allowed.
    double ComputeAutoZoom(int imageWidth, int imageHeight, int availWidth, int availHeight, bool stretchAllowed,
                           bool shrinkAllowed, int marginX, int marginY) const;
    double GetOptimalZoom(int marginX, int marginY) const;

    int ScreenToBitmapX(int x) const;
    int ScreenToBitmapY(int y) const;
    int BitmapToScreenX(int x) const;
    int BitmapToScreenY(int y) const;
};

} // namespace sx
