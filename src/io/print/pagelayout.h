#pragma once
// Where a picture goes on a printed page: sizes and margins in inches turned
// into a rectangle of device dots. Pure arithmetic, shared by printing and
// the page preview.
#include "core/resample/filters.h"

#include <cstdint>

namespace sx {

// Size modes of a printed picture.
enum : uint8_t {
    psmNatural = 0, // pixels divided by the image's resolution
    psmFit = 1,     // the largest size inside the margins keeping the aspect ratio
    psmStretch = 2, // the whole area inside the margins
    psmGiven = 3,   // the given width and height
};
// Positions: 0 at the left / top margin, 1 centred, 2 at the right / bottom
// margin; any other code puts the edge at 0.

// What the caller chooses: margins and sizes in inches.
struct TPxPageOptions {
    double LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
    uint8_t VerticalPosition = 0, HorizontalPosition = 0, SizeMode = 0;
    double Width = 0, Height = 0; // psmGiven only
};

// The device and the image being placed.
struct TPxPageDevice {
    double DpiX = 0, DpiY = 0;             // device dots per inch
    double PageWidth = 0, PageHeight = 0;  // inches
};

struct TPxPagePlacement {
    double X = 0, Y = 0, Width = 0, Height = 0; // inches
    // Device dots, each Trunc of dpi x inches.
    int Left = 0, Top = 0, DotsWidth = 0, DotsHeight = 0;
    // rfFastLinear for a reduction, else a plain stretch.
    TResampleFilter Filter = rfNone;
    // False when nothing is drawn: margins that leave no area, an empty
    // image or a picture of no dots.
    bool Draws = false;
};

// imageDpiX / imageDpiY: the image's resolution, 0 already replaced by the
// screen's.
TPxPagePlacement PageLayout(const TPxPageDevice& device, const TPxPageOptions& options, int imageWidth,
                            int imageHeight, double imageDpiX, double imageDpiY);

// The page preview's scale: a page of pageWidth x pageHeight dots at dpiX x
// dpiY shrunk to fit maxWidth x maxHeight pixels less 5.
struct TPxPreviewScale {
    double Zoom = 0;           // per cent
    int Width = 0, Height = 0; // the preview in pixels
    int DpiX = 0, DpiY = 0;    // the device's resolution scaled with it
};
TPxPreviewScale PreviewScale(int pageWidth, int pageHeight, int dpiX, int dpiY, int maxWidth, int maxHeight);

// Trunc toward zero, saturated to the int range (NaN gives 0).
int TruncDots(double value);

} // namespace sx
