/*
 * Joins the renderer's bitmaps and DIBs to Qt's QImage and QPainter. Rendering goes either
 * straight into the rows of a 24-bit QImage or through a band sink that turns each band into an
 * image and draws it. The DrawDib calls keep a locked set of open handles, and drawing converts
 * the DIB to a QImage on each call. The DIB painter works on a 32-bit copy: the constructor fills
 * it, a canvas draws on it, and the destructor writes the pixels back.
 */
#include "qtglue/pxrender_qt.h"

#include "core/pxbitmap.h"
#include "qtglue/canvas.h"

#include <QPainter>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>

namespace sx {

// The target borrows both the image's pixels and the rows vector, so both must outlive it, and the
// image must not be reassigned or resized meanwhile.
TPxRenderTarget RenderTargetOf(QImage& image, std::vector<uint8_t*>& rows) {
    rows.clear();
    if (image.format() != QImage::Format_BGR888 || image.isNull()) return {};
    rows.reserve(static_cast<size_t>(image.height()));
    // The non-const scanLine detaches a shared image on the first call, so the pointers all lie in
    // the image's own buffer.
    for (int y = 0; y < image.height(); ++y) rows.push_back(image.scanLine(y));
    return TPxRenderTarget{image.width(), image.height(), rows.data()};
}

void RenderToQImage(TPxBitmap& bitmap, QImage& dest, const int* columnMap, const int* rowMap,
                    const TPxClipRect* clip, int xDst, int yDst, int dxDst, int dyDst,
                    int xSrc, int ySrc, int dxSrc, int dySrc,
                    bool useAlpha, bool reuseEqualRows, int opacity, TResampleFilter filter) {
    std::vector<uint8_t*> rows;
    const TPxRenderTarget target = RenderTargetOf(dest, rows);
    // An image of another format, or a null one, is left untouched and no error is raised.
    if (!target.Rows) return;
    RenderToTBitmap(bitmap, target, columnMap, rowMap, clip, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc,
                    useAlpha, reuseEqualRows, opacity, filter);
}

QImage PxBitmapToQImage(TPxBitmap& bitmap) {
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (w <= 0 || h <= 0) return {};
    QImage image;
    size_t bytes = 0;
    if (bitmap.GetPixelFormat() == Pixel1Bit) {
        image = QImage(w, h, QImage::Format_Mono);
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        // Only the bytes that hold pixels, without the row padding: 10 pixels of one bit take (10
        // + 7) / 8 = 2 bytes.
        bytes = static_cast<size_t>((w + 7) / 8);
    } else if (bitmap.GetPixelFormat() == Pixel24RGB) {
        image = QImage(w, h, QImage::Format_BGR888);
        bytes = static_cast<size_t>(w) * 3;
    } else {
        return {};
    }
    // Copied row by row, as the two sides may pad their rows differently; the result owns its
    // pixels.
    for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), bitmap.GetScanline(y), bytes);
    return image;
}

// The sink holds the painter by reference: it must be alive and active whenever a band arrives.
TPxBandSink PainterBandSink(QPainter& painter) {
    return [&painter](const TPxBitmap& band, int x, int y) {
        if (band.GetPixelFormat() != Pixel24RGB) {
            painter.drawImage(QPoint(x, y), PxBitmapToQImage(const_cast<TPxBitmap&>(band)));
            return;
        }
        // 32-bit rows are what the paint engines take as they are; the PDF
        // engine converts a 24-bit image first, at twice the cost of the band.
        const int w = band.GetWidth();
        QImage image(w, band.GetHeight(), QImage::Format_RGB32);
        for (int r = 0; r < band.GetHeight(); ++r) {
            const uint8_t* in = band.Scanline<uint8_t>(r);
            uint32_t* out = reinterpret_cast<uint32_t*>(image.scanLine(r));
            // Blue, green, red and the next pixel's byte as one word (x86 order),
            // the fourth byte made opaque; the last pixel reads no further.
            int i = 0;
            // Bytes 10 20 30 and a following 40 (hex) load as 0x40302010; the OR gives 0xFF302010,
            // which is RGB32's order of alpha, red, green, blue. A four-byte read at the last
            // pixel would pass the end of its data, hence w - 1.
            for (; i < w - 1; ++i) {
                uint32_t v;
                std::memcpy(&v, in + 3 * i, 4);
                out[i] = v | 0xFF000000u;
            }
            for (; i < w; ++i) out[i] = qRgb(in[3 * i + 2], in[3 * i + 1], in[3 * i]);
        }
        painter.drawImage(QPoint(x, y), image);
    };
}

void RenderBitmapToCanvas(TPxBitmap& bitmap, TCanvas& canvas, int x, int y, int width, int height,
                          TResampleFilter filter, double gamma) {
    RenderBitmapInBands(bitmap, x, y, width, height, filter, gamma, PainterBandSink(canvas.Painter()));
}

namespace {

// Guards openHandles; the counter is atomic and needs no lock.
std::mutex handlesLock;
std::set<TDrawDibHandle> openHandles;
std::atomic<TDrawDibHandle> nextHandle{1};

bool IsOpen(TDrawDibHandle handle) {
    std::lock_guard<std::mutex> lock(handlesLock);
    return openHandles.count(handle) != 0;
}

// The DIB as a top-down image, or a null image for what cannot be read.
QImage DibImage(const TPxDibHeader& h, const void* bits) {
    const int w = h.biWidth;
    const int hh = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const int bpp = h.biBitCount;
    // Headers from 40 (plain) to 124 bytes (version 5); the colour table follows.
    if (h.biSize < 40 || h.biSize > 124) return {};
    if (w <= 0 || hh <= 0 || !bits || (h.biCompression != 0 && h.biCompression != 3)) return {};
    QImage::Format format;
    switch (bpp) {
    case 1: format = QImage::Format_Mono; break;
    // Qt has no 4-bit format, so these pixels are widened to a byte each below.
    case 4:
    case 8: format = QImage::Format_Indexed8; break;
    case 24: format = QImage::Format_BGR888; break;
    case 32: format = QImage::Format_RGB32; break;
    default: return {};
    }
    QImage image(w, hh, format);
    if (image.isNull()) return {};
    if (bpp <= 8) {
        // Zero colours used means a full table. With 8 bits and 20 colours, 20 entries are read
        // and 236 black ones added, so each possible pixel value has an entry.
        const int colours = h.biClrUsed ? std::min<int>(int(h.biClrUsed), 1 << bpp) : 1 << bpp;
        // The table is read from the memory right behind the header, so h must be the header in
        // place, not a copy of the structure alone.
        const auto* quads = reinterpret_cast<const TPxDibQuad*>(reinterpret_cast<const uint8_t*>(&h) + h.biSize);
        QList<QRgb> table;
        for (int i = 0; i < colours; ++i) table.push_back(qRgb(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue));
        while (table.size() < (1 << bpp)) table.push_back(qRgb(0, 0, 0));
        image.setColorTable(table);
    }
    // DIB rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 * 4 =
    // 32 bytes.
    const size_t stride = (static_cast<size_t>(w) * bpp + 31) / 32 * 4;
    const auto* data = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < hh; ++y) {
        // A positive height means the bottom row is stored first: with 4 rows, y = 0 reads row 3.
        const uint8_t* row = data + stride * static_cast<size_t>(h.biHeight > 0 ? hh - 1 - y : y);
        uint8_t* out = image.scanLine(y);
        if (bpp == 4) {
            // The left pixel of a pair is the high half: the byte 0xA3 gives 10, then 3.
            for (int x = 0; x < w; ++x) out[x] = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
        } else {
            std::memcpy(out, row, std::min<size_t>(stride, static_cast<size_t>(image.bytesPerLine())));
        }
    }
    return image;
}

} // namespace

// Numbers start at 1 and count up, so a closed handle's number is not handed out again by the next
// open.
TDrawDibHandle CallDrawDibOpen() {
    const TDrawDibHandle h = nextHandle++;
    std::lock_guard<std::mutex> lock(handlesLock);
    openHandles.insert(h);
    return h;
}

bool CallDrawDibClose(TDrawDibHandle handle) {
    std::lock_guard<std::mutex> lock(handlesLock);
    // False for a handle that was not open, so a second close is harmless and reported.
    return openHandles.erase(handle) != 0;
}

int CallDrawDibRealize(TDrawDibHandle, QPainter*, bool) { return 0; }

bool CallDrawDibDraw(TDrawDibHandle handle, QPainter* dc, int xDst, int yDst, int dxDst, int dyDst,
                     const TPxDibHeader* header, const void* bits, int xSrc, int ySrc, int dxSrc, int dySrc,
                     unsigned flags) {
    (void)flags;
    if (!IsOpen(handle) || !dc || !header) return false;
    const QImage image = DibImage(*header, bits);
    if (image.isNull()) return false;
    // Source sizes are settled first because the destination falls back on them: for a 100 x 50
    // image with all four sizes -1 it is drawn at 100 x 50; with dxSrc 20 and dxDst -1 it is 20
    // wide.
    if (dxSrc < 0) dxSrc = image.width();
    if (dySrc < 0) dySrc = image.height();
    if (dxDst < 0) dxDst = dxSrc;
    if (dyDst < 0) dyDst = dySrc;
    dc->drawImage(QRect(xDst, yDst, dxDst, dyDst), image, QRect(xSrc, ySrc, dxSrc, dySrc));
    return true;
}

// The DIB is held by reference and must outlive this object with its size and bit depth unchanged.
// Pixels written to it directly in the meantime are overwritten by the destructor.
TPxDibPainter::TPxDibPainter(TPxDibbitmap& dib) : FDib(dib) {
    const int w = dib.GetWidth(), h = dib.GetHeight();
    // At least 1 x 1, since a painter cannot begin on a null image; an empty DIB still gets a
    // canvas.
    FImage = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    FImage.fill(Qt::black);
    for (int y = 0; y < h; ++y) {
        const auto* row = static_cast<const uint8_t*>(dib.GetScanline(y));
        auto* out = reinterpret_cast<QRgb*>(FImage.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (dib.GetBitCount() == 1)
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            else
                out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        }
    }
    FCanvas = std::make_unique<TCanvas>(&FImage);
}

TPxDibPainter::~TPxDibPainter() {
    FCanvas.reset(); // ends the painter before the pixels are read
    const int w = FDib.GetWidth(), h = FDib.GetHeight();
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<uint8_t*>(FDib.GetScanline(y));
        const auto* in = reinterpret_cast<const QRgb*>(FImage.constScanLine(y));
        if (FDib.GetBitCount() == 1) {
            // Bits are only ever set below, so the old ones must be cleared first.
            std::memset(row, 0, static_cast<size_t>(FDib.GetRowLen()));
            // Drawn colours become white or black by brightness, with no dithering: qGray weighs
            // red, green, blue as 11, 16, 5 of 32, so pure red (87) turns black and yellow (215)
            // white.
            for (int x = 0; x < w; ++x)
                if (qGray(in[x]) >= 128) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        } else {
            for (int x = 0; x < w; ++x) {
                row[3 * x] = static_cast<uint8_t>(qBlue(in[x]));
                row[3 * x + 1] = static_cast<uint8_t>(qGreen(in[x]));
                row[3 * x + 2] = static_cast<uint8_t>(qRed(in[x]));
            }
        }
    }
}

} // namespace sx
