#pragma once
// The platform bitmap over QImage. 24-bit rows are QImage::Format_BGR888,
// whose byte order is that of TRGBTriple; 1-bit rows are Format_Mono (MSB
// leftmost), 8-bit Format_Indexed8, 15/16-bit RGB555/RGB16 and 32-bit RGB32.
// QImage has no 4-bit format: pf4bit rows live in a plain buffer and have no
// canvas.
#include "core/tbitmap.h"

#include <QImage>

#include <memory>
#include <vector>

namespace sx {

class TQtBitmap final : public TBitmap {
public:
    TQtBitmap();
    ~TQtBitmap() override;

    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    TPixelFormat PixelFormat() const override { return FFormat; }
    void SetPixelFormat(TPixelFormat format) override;
    void SetSize(int width, int height) override;
    uint8_t* ScanLine(int y) override;
    long long RowStride() const override;
    int PaletteSize() const override;
    void SetPaletteEntries(int first, int count, const TRGBTriple* entries) override;
    int GetPaletteEntries(int first, int count, TRGBTriple* entries) const override;
    // A canvas on the image; nullptr for the paletted formats, which QPainter
    // cannot draw on.
    TCanvas* Canvas() override;

    // The image itself, for drawing it on screen. Row pointers handed out
    // (and the row cache of a TPxBitmap on this bitmap) point into its
    // buffer: keep copies of it only for immediate use, so that writing
    // never detaches the buffer from under them.
    QImage& Image();

    static QImage::Format QtFormat(TPixelFormat format);

private:
    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FFormat = pfDevice;
    QImage FImage;
    std::vector<uint8_t> FRaw4;           // pf4bit rows
    std::vector<TRGBTriple> FPalette4;    // pf4bit palette
    std::unique_ptr<TCanvas> FCanvas;
};

// Makes new platform bitmaps QImage-backed and resolves system colours from
// the application palette. Called once at start-up.
void InstallQtBitmapFactory();

} // namespace sx
