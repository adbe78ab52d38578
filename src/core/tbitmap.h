#pragma once
// The platform bitmap: an external raster with row access, a pixel format, a
// palette and a size. Core only sees this interface; the Qt half of the
// platform layer provides the QImage-backed implementation and installs its
// factory at start-up. Without one, a plain in-memory raster is used (no canvas).
#include "core/pxtypes.h"

#include <memory>

namespace sx {

class TCanvas;

class TBitmap {
public:
    virtual ~TBitmap() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual TPixelFormat PixelFormat() const = 0;
    // Pixels are undefined after a change of format.
    virtual void SetPixelFormat(TPixelFormat format) = 0;
    // Keeps the pixels that stay inside; new area is zero.
    virtual void SetSize(int width, int height) = 0;
    void SetWidth(int width) { SetSize(width, Height()); }
    void SetHeight(int height) { SetSize(Width(), height); }

    // Row y (0 = top); rows are padded to 4 bytes, 24-bit rows hold
    // TRGBTriple, 1-bit rows have the leftmost pixel in the MSB. Valid until
    // the next SetSize / SetPixelFormat.
    virtual uint8_t* ScanLine(int y) = 0;
    // Bytes from one row's start to the next row's start (may be negative
    // for bottom-up rasters); rows themselves hold RowLen(width, bits) bytes.
    virtual long long RowStride() const = 0;

    // The palette of pf1bit/pf4bit/pf8bit bitmaps.
    virtual int PaletteSize() const = 0;
    virtual void SetPaletteEntries(int first, int count, const TRGBTriple* entries) = 0;
    // Returns how many entries were read.
    virtual int GetPaletteEntries(int first, int count, TRGBTriple* entries) const = 0;

    // A drawing canvas on the pixels, or nullptr when the implementation has
    // none. Valid until the next SetSize / SetPixelFormat.
    virtual TCanvas* Canvas() = 0;
};

// Bits a pixel takes in a row of a platform format (16 for pf15bit; 0 for
// pfDevice and pfCustom).
int TPixelFormatBits(TPixelFormat format);

// Creates platform bitmaps (0 x 0, pfDevice) for the storage location of
// TPxBitmap and the copy routines. nullptr restores the plain raster.
using TBitmapFactory = std::unique_ptr<TBitmap> (*)();
void SetTBitmapFactory(TBitmapFactory factory);
std::unique_ptr<TBitmap> NewTBitmap();

// A plain in-memory raster (rows top-down), used when no platform factory
// is installed.
std::unique_ptr<TBitmap> NewMemoryTBitmap();

} // namespace sx
