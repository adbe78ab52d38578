#pragma once
// Selection and alpha masks: a rectangle of 1-bit (selection) or 8-bit (alpha)
// values with the inclusive bounding box of its non-zero pixels. The mask also
// draws the selection on screen (inverting overlay, animated outline, veil);
// the drawing goes through TPxMaskCanvas so that this file stays free of the
// widget toolkit.
#include <climits>
#include <cstdint>
#include <vector>

#include "core/pxbitmap.h"
#include "core/pxrender.h"

namespace sx {

// A point of a polygon list; a point whose X is PxPolygonSeparator ends one
// polygon and starts the next.
struct TPxPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPxPoint&) const = default;
};
constexpr int32_t PxPolygonSeparator = 0xFFFFF;

// What the mask's screen drawing needs of a canvas.
class TPxMaskCanvas {
public:
    virtual ~TPxMaskCanvas() = default;
    // Sets one pixel to a resolved RGB colour (red in the low byte).
    virtual void SetPixelRGB(int x, int y, uint32_t rgb) = 0;
    // Inverts the destination rectangle where the stretched source bit is 1
    // (source XOR destination, palette black then white). bits holds height
    // rows of rowLen bytes, bottom-up, most significant bit first; ySrc counts
    // from the bottom row.
    virtual void StretchXorBits(const uint8_t* bits, int rowLen, int width, int height,
                                int xDest, int yDest, int destWidth, int destHeight,
                                int xSrc, int ySrc, int srcWidth, int srcHeight) = 0;
};

// A mask canvas on a 24-bit raster (blue, green, red rows, as the view's back
// buffer); pixels outside the raster are ignored.
class TPxRasterMaskCanvas : public TPxMaskCanvas {
public:
    explicit TPxRasterMaskCanvas(const TPxRenderTarget& target) : FTarget(target) {}
    void SetPixelRGB(int x, int y, uint32_t rgb) override;
    // Nearest neighbour; a set source bit inverts the pixel.
    void StretchXorBits(const uint8_t* bits, int rowLen, int width, int height, int xDest, int yDest,
                        int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth, int srcHeight) override;

private:
    TPxRenderTarget FTarget;
};

class TPxMask {
public:
    TPxMask() = default;
    TPxMask(const TPxMask&) = delete;
    TPxMask& operator=(const TPxMask&) = delete;

    // New zero-filled bits (bitsPerPixel 1 or 8), an empty box, not full.
    void Allocate(int width, int height, int bitsPerPixel);
    void FreeBits();
    void Assign(const TPxMask* mask);

    // Row y (0 = top); no check.
    uint8_t* GetScanline(int y) { return FBits.data() + static_cast<size_t>(FHeight - y - 1) * FRowLen; }
    const uint8_t* GetScanline(int y) const { return FBits.data() + static_cast<size_t>(FHeight - y - 1) * FRowLen; }

    // Ignored outside the mask. A non-zero value widens the box.
    void SetPixel(int x, int y, int value);
    // 0 outside the mask.
    int GetPixel(int x, int y) const;
    bool IsPointInside(int x, int y) const { return GetPixel(x, y) != 0; }

    // Every byte (padding too) := value; the box is not changed.
    void Fill(uint8_t value);
    // Fill(0) and an empty box.
    void Clear();
    bool IsEmpty() const { return X1 == INT_MAX; }
    void SetEmptyBox() { X1 = Y1 = INT_MAX; X2 = Y2 = 0; }

    // Writes x1..x2 of row y (x clipped, rows outside ignored); on a 1-bit mask
    // a non-zero value sets the bits and 0 clears them. The box is not changed.
    // Returns the number of pixels written.
    int DrawHorizLine(int value, int x1, int x2, int y);
    // Scan-line fill of one polygon; right and bottom vertex coordinates are exclusive.
    void FillPolygon(int value, const TPxPoint* points, int count);
    // Several polygons split at separator points.
    void FillPolygons(int value, const TPxPoint* points, int count);

    // Moves the selected pixels by dx, dy. cutBorders: pixels moved outside are
    // lost; otherwise dx, dy are reduced so that the box stays inside. dx, dy
    // receive the values used.
    void Offset(int& dx, int& dy, bool cutBorders);

    // Copies the pixels of source to dest where the mask is set (an 8-bit mask
    // blends 24-bit pixels; other formats are copied where it is non-zero).
    // atBox: that bitmap is addressed from the box origin. Both bitmaps must
    // have the same format.
    void CopyPxBitmapMasked(TPxBitmap& dest, TPxBitmap& source, bool destAtBox, bool sourceAtBox) const;
    // The same on platform bitmaps (pf24bit as Pixel24RGB, pf1bit as Pixel1Bit).
    void CopyBitmapMasked(TBitmap& dest, TBitmap& source, bool destAtBox, bool sourceAtBox) const;

    // The inverting overlay of a 1-bit mask, stretched from the mask's source
    // rectangle onto the canvas rectangle.
    void DrawXor(TPxMaskCanvas& canvas, int xDest, int yDest, int destWidth, int destHeight,
                 int xSrc, int ySrc, int srcWidth, int srcHeight) const;
    // The selection's outline in dashes of four pixels; phase moves them.
    void DrawOutline(TPxMaskCanvas& canvas, int xDest, int yDest, int destWidth, int destHeight,
                     int xSrc, int ySrc, int srcWidth, int srcHeight,
                     int phase, TColor colour1, TColor colour2);
    // Whitens one pixel in four of the unselected area of a Pixel24RGB bitmap.
    void VeilOuterToBitmap(TPxBitmap& bitmap, int xDest, int yDest, int destWidth, int destHeight,
                           int xSrc, int ySrc, int srcWidth, int srcHeight);
    // The same on a 24-bit raster (the view's back buffer).
    void VeilOuterToTarget(const TPxRenderTarget& target, int xDest, int yDest, int destWidth, int destHeight,
                           int xSrc, int ySrc, int srcWidth, int srcHeight);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int BitsPerPixel() const { return FBitsPerPixel; }
    int RowLen() const { return FRowLen; }
    const uint8_t* Bits() const { return FBits.data(); }
    bool Full() const { return FFull; }
    // Used when a mask is filled from an alpha channel that knows it is full.
    void SetFull(bool full) { FFull = full; }

    // Inclusive box of the non-zero pixels; empty: X1 = Y1 = INT_MAX, X2 = Y2 = 0.
    int X1 = INT_MAX;
    int Y1 = INT_MAX;
    int X2 = 0;
    int Y2 = 0;

private:
    void ClipBox();
    template <typename RowOf>
    void VeilOuter(int width, int height, RowOf rowOf, int xDest, int yDest, int destWidth, int destHeight,
                   int xSrc, int ySrc, int srcWidth, int srcHeight);
    void UpdateFull(int value);
    // Stretches the mask into the outline cache; false when there is nothing to draw.
    bool StretchMaskBits(int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth, int srcHeight,
                         int& row0, int& row1, int& col0, int& col1);
    bool CacheBit(int row, int col) const {
        return (FCache[static_cast<size_t>(row) * FCacheRowLen + (col >> 3)] >> (7 - (col & 7))) & 1;
    }

    int FWidth = 0;
    int FHeight = 0;
    int FBitsPerPixel = 0;
    int FRowLen = 0;
    std::vector<uint8_t> FBits;
    bool FFull = false;

    // The mask stretched to the last display size (1-bit rows, top-down).
    std::vector<uint8_t> FCache;
    int FCacheRowLen = 0;
    int FCacheWidth = 0;
    int FCacheHeight = 0;
};

} // namespace sx
