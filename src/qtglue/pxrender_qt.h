#pragma once
// The Qt side of rendering: QImage render targets, drawing a TPxBitmap on a
// canvas in bands (printing), the DIB drawing calls over QPainter, and a
// painter on a DIB bitmap.
#include "core/pxdibbitmap.h"
#include "core/pxrender.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

namespace sx {

class TCanvas;
class TPxBitmap;

// The row table of a Format_BGR888 image as a render target; rows receives
// the pointers and must outlive the target. An image of another format gives
// an empty target.
TPxRenderTarget RenderTargetOf(QImage& image, std::vector<uint8_t*>& rows);

// RenderToTBitmap into a Format_BGR888 image (other formats: nothing).
void RenderToQImage(TPxBitmap& bitmap, QImage& dest, const int* columnMap, const int* rowMap,
                    const TPxClipRect* clip, int xDst, int yDst, int dxDst, int dyDst,
                    int xSrc, int ySrc, int dxSrc, int dySrc,
                    bool useAlpha, bool reuseEqualRows, int opacity, TResampleFilter filter);

// A copy of a Pixel1Bit (Format_Mono, black and white) or Pixel24RGB
// (Format_BGR888) bitmap; a null image for other formats.
QImage PxBitmapToQImage(TPxBitmap& bitmap);

// A band sink drawing each band with the painter at its position.
TPxBandSink PainterBandSink(QPainter& painter);

// Draws the bitmap resized to width x height with its top-left corner at
// (x, y), in bands of rows (see RenderBitmapInBands), through the gamma table
// when gamma > 0 and gamma != 1.
void RenderBitmapToCanvas(TPxBitmap& bitmap, TCanvas& canvas, int x, int y, int width, int height,
                          TResampleFilter filter, double gamma);

// Drawing of device-independent bitmaps (header followed by its colour
// table, rows bottom-up for a positive height; 1, 4, 8, 24 and 32 bits).
using TDrawDibHandle = intptr_t;
TDrawDibHandle CallDrawDibOpen();
bool CallDrawDibClose(TDrawDibHandle handle);
// Palettes are not realised on this platform: always 0 entries changed.
int CallDrawDibRealize(TDrawDibHandle handle, QPainter* dc, bool background);
// Draws the source rectangle of the DIB stretched into the destination
// rectangle; -1 for dxDst / dyDst means the source size, -1 for dxSrc / dySrc
// the DIB's size. False for a bad handle, header or format.
bool CallDrawDibDraw(TDrawDibHandle handle, QPainter* dc, int xDst, int yDst, int dxDst, int dyDst,
                     const TPxDibHeader* header, const void* bits, int xSrc, int ySrc, int dxSrc, int dySrc,
                     unsigned flags);

// A canvas on a TPxDibbitmap: the pixels are drawn on a working image and
// stored back into the DIB when the painter ends (1-bit DIBs by the gray
// level: 128 and above is white).
class TPxDibPainter {
public:
    explicit TPxDibPainter(TPxDibbitmap& dib);
    ~TPxDibPainter();
    TPxDibPainter(const TPxDibPainter&) = delete;
    TPxDibPainter& operator=(const TPxDibPainter&) = delete;
    TCanvas& Canvas() { return *FCanvas; }

private:
    TPxDibbitmap& FDib;
    QImage FImage;
    std::unique_ptr<TCanvas> FCanvas;
};

} // namespace sx
