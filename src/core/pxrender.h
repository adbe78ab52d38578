#pragma once
// Drawing a TPxBitmap into a 24-bit raster (the view's back buffer) with zoom,
// clipping, opacity and alpha, and the banded renderer used for printing.
// Plain C++: the Qt side (QImage targets, canvases) is qtglue/pxrender_qt.h.
#include "core/resample/filters.h"

#include <cstdint>
#include <functional>

namespace sx {

class TPxBitmap;

// Inclusive rectangle (left, top, right, bottom), as the renderer's clip takes it.
struct TPxClipRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// A 24-bit destination raster: blue, green, red bytes per pixel, one pointer
// per row, row 0 at the top (rows may be bottom-up in memory).
struct TPxRenderTarget {
    int Width = 0;
    int Height = 0;
    uint8_t* const* Rows = nullptr;
};

// Draws the source rectangle (xSrc, ySrc, dxSrc x dySrc) of the bitmap into the
// destination rectangle (xDst, yDst, dxDst x dyDst) of dest, scaled by nearest
// neighbour (14-bit fixed-point steps).
// - columnMap / rowMap (may be null): precomputed source column / row of each
//   destination column / row, indexed from xDst / yDst (entry 0 = column xDst).
// - clip (may be null): inclusive rectangle limiting the drawn destination pixels.
// - useAlpha: blend by the bitmap's alpha channel unless that channel is full.
// - reuseEqualRows: a destination row whose source row equals the previous
//   one is copied from the previous destination row (zooming in).
// - opacity: 0..255; below 255 the source is blended over the destination.
// - filter: rfNone draws nearest neighbour; with another filter and a change
//   of size the source rectangle is resampled to the destination size first
//   (a shrunk 1-bit image without alpha by area averages) and drawn 1:1.
// Only Pixel1Bit and Pixel24RGB bitmaps draw; other formats leave dest as is.
// Source coordinates are clamped to the bitmap and destination ones to dest.
void RenderToTBitmap(TPxBitmap& bitmap, const TPxRenderTarget& dest,
                     const int* columnMap, const int* rowMap, const TPxClipRect* clip,
                     int xDst, int yDst, int dxDst, int dyDst,
                     int xSrc, int ySrc, int dxSrc, int dySrc,
                     bool useAlpha, bool reuseEqualRows, int opacity, TResampleFilter filter);

// The printing renderer's core: the bitmap resized to width x height (resampled
// with filter for 1-bit and 24-bit images, else stretched) is handed, band by
// band (top to bottom), to draw(band, x, bandTop). A band is a Pixel1Bit bitmap
// for a 1-bit image stretched without a filter and Pixel24RGB otherwise, with the gamma table applied
// to 24-bit bands when gamma > 0 and gamma != 1. Band height: min(height,
// memory threshold div the 24-bit row length of width), at least one row.
using TPxBandSink = std::function<void(const TPxBitmap& band, int x, int y)>;
void RenderBitmapInBands(TPxBitmap& bitmap, int x, int y, int width, int height,
                         TResampleFilter filter, double gamma, const TPxBandSink& draw);
// The same for the part of the rectangle inside clipLeft <= x < clipRight,
// clipTop <= y < clipBottom (the coordinates of x and y): a picture far
// larger than its page costs only what shows.
struct TPxDotClip {
    int Left, Top, Right, Bottom;
};
void RenderBitmapInBands(TPxBitmap& bitmap, int x, int y, int width, int height, const TPxDotClip& clip,
                         TResampleFilter filter, double gamma, const TPxBandSink& draw);

// A device the banded renderer prints on: its resolution, its printable page
// in dots and the sink that draws one band at a device position (top-left of
// the page at 0, 0). Zero values mean there is no device behind it.
struct TPxPrintSurface {
    int DpiX = 0, DpiY = 0;
    int PageWidth = 0, PageHeight = 0;
    TPxBandSink Draw;
};

// Band height of RenderBitmapInBands for a destination width and a memory threshold.
int RenderBandHeight(int width, int height, uint64_t memoryThreshold);

// The 256-entry gamma table t[i] = ClampByte(round((i / 255) ^ (1 / gamma) x 255)).
void BuildGammaTable(double gamma, uint8_t table[256]);

} // namespace sx
