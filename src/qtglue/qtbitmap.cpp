/*
 * Implements a platform bitmap whose pixels live in a QImage, except for 4-bit pixels, which sit
 * in a plain zeroed buffer with a palette of their own. Format and size changes allocate the new
 * rows first, then drop the canvas, and only then swap the rows in, so a refused allocation leaves
 * the old picture intact. Palette calls go to the QImage colour table or to the 4-bit palette,
 * depending on the format. The install function at the end makes this class the one that new
 * bitmaps use and answers system colour lookups from the Qt palette.
 */
#include "qtglue/qtbitmap.h"

#include "core/pxhelpers.h"
#include "platform/exceptions.h"
#include "qtglue/canvas.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

namespace sx {

namespace {

QRgb ToRgb(const TRGBTriple& t) { return qRgb(t.rgbtRed, t.rgbtGreen, t.rgbtBlue); }
TRGBTriple FromRgb(QRgb c) { return CreateRGB(static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)), static_cast<uint8_t>(qBlue(c))); }

// Colours an indexed image starts with: black and white for 1 bit, a gray ramp for 8 bits where
// index and level agree. Other formats get an empty table.
QVector<QRgb> DefaultColorTable(TPixelFormat format) {
    QVector<QRgb> table;
    if (format == pf1bit) table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    if (format == pf8bit)
        for (int i = 0; i < 256; ++i) table.push_back(qRgb(i, i, i));
    return table;
}

// Resolves a system colour index through the application palette. Indices without a counterpart
// here, and calls made before a QGuiApplication exists, fall back to DefaultSysColor.
TColor QtSysColor(int index) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return DefaultSysColor(index);
    const QPalette pal = QGuiApplication::palette();
    QColor c;
    switch (index) {
    case 4: c = pal.color(QPalette::Window); break;            // menu
    case 5: c = pal.color(QPalette::Base); break;              // window
    case 7: c = pal.color(QPalette::WindowText); break;        // menu text
    case 8: c = pal.color(QPalette::Text); break;              // window text
    case 13: c = pal.color(QPalette::Highlight); break;
    case 14: c = pal.color(QPalette::HighlightedText); break;
    case 15: c = pal.color(QPalette::Button); break;           // button face
    case 16: c = pal.color(QPalette::Dark); break;             // button shadow
    case 17: c = pal.color(QPalette::Disabled, QPalette::Text); break;
    case 18: c = pal.color(QPalette::ButtonText); break;
    case 20: c = pal.color(QPalette::Light); break;            // button highlight
    case 23: c = pal.color(QPalette::ToolTipText); break;
    case 24: c = pal.color(QPalette::ToolTipBase); break;
    default: return DefaultSysColor(index);
    }
    // Red goes in the low byte, the reverse of QRgb: red 255, green 128, blue 0 gives 0x0080FF.
    return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

} // namespace

TQtBitmap::TQtBitmap() = default;
TQtBitmap::~TQtBitmap() = default;

// There is no QImage format for pf4bit, so callers must branch to the raw buffer before they ask
// for an image of this format.
QImage::Format TQtBitmap::QtFormat(TPixelFormat format) {
    switch (format) {
    case pf1bit: return QImage::Format_Mono;
    case pf4bit: return QImage::Format_Invalid;
    case pf8bit: return QImage::Format_Indexed8;
    case pf15bit: return QImage::Format_RGB555;
    case pf16bit: return QImage::Format_RGB16;
    case pf24bit: return QImage::Format_BGR888;
    default: return QImage::Format_RGB32; // device and custom formats: 32 bits
    }
}

namespace {

// A picture Qt cannot allocate comes back null: the size is then refused,
// never kept without rows to paint from.
QImage NewImage(int width, int height, QImage::Format format) {
    // Sizes no allocator should be asked for (one may end the process instead
    // of failing, or hand out more than the machine holds, to be paged to
    // death when the rows are written) are refused before Qt tries.
    const uint64_t bytes = (uint64_t(width) * uint64_t(QImage::toPixelFormat(format).bitsPerPixel()) + 31) / 32 * 4 *
                           uint64_t(height);
    // The byte count above rounds each row up to 32 bits: 10 pixels of 24 bits are 240 bits, hence
    // 32 bytes. Even the largest int sizes at 32 bits per pixel stay below 2^64, so the product
    // cannot wrap. If the system does not report its memory, 2^40 bytes is the limit.
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    const uint64_t machine = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : uint64_t{1} << 40;
    if (bytes > std::min(machine, uint64_t{1} << 40)) throw EOutOfMemory("Image too large");
    QImage image(width, height, format);
    if (image.isNull()) throw EOutOfMemory("Not enough memory for an image of " + std::to_string(width) + " x " +
                                           std::to_string(height) + " pixels");
    return image;
}

// Zeroed rows for the 4-bit format. A failed allocation is turned into EOutOfMemory, the same
// exception NewImage raises, so callers see one kind of failure.
std::vector<uint8_t> NewRaw4(int width, int height) {
    try {
        return std::vector<uint8_t>(static_cast<size_t>(RowLen(static_cast<uint32_t>(width), 4)) * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

} // namespace

// Pixels are not converted: a real change of format clears the bitmap to zeros and resets its
// palette, while setting the current format again keeps everything.
void TQtBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == FFormat) return;
    // The new rows first: a failure leaves the bitmap as it was.
    QImage image;
    std::vector<uint8_t> raw;
    if (format == pf4bit) {
        raw = NewRaw4(FWidth, FHeight);
    } else if (FWidth > 0 && FHeight > 0) {
        image = NewImage(FWidth, FHeight, QtFormat(format));
        image.fill(0);
    }
    // The canvas was made on FImage, so it must go before the image is replaced.
    FCanvas.reset();
    FFormat = format;
    FImage = std::move(image);
    FRaw4 = std::move(raw);
    FPalette4.clear();
    if (format == pf4bit) {
        // The palette always has 16 entries while the format is pf4bit; the palette methods index
        // it relying on that.
        FPalette4.assign(16, TRGBTriple{0, 0, 0});
        return;
    }
    if (!FImage.isNull() && (format == pf1bit || format == pf8bit)) FImage.setColorTable(DefaultColorTable(format));
}

// Keeps the overlapping top-left part of the picture and zeroes the rows and bytes that are added.
// Negative sizes count as 0.
void TQtBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == FWidth && height == FHeight) return;
    if (FFormat == pf4bit) {
        // Rows are copied one by one because the stride changes with the width; the shorter of the
        // two strides bounds each copy. FPalette4 is not touched, so the colours survive.
        const size_t oldStride = RowLen(static_cast<uint32_t>(FWidth), 4);
        const size_t stride = RowLen(static_cast<uint32_t>(width), 4);
        std::vector<uint8_t> raw = NewRaw4(width, height);
        FCanvas.reset();
        for (int y = 0; y < std::min(height, FHeight); ++y)
            std::memcpy(raw.data() + stride * static_cast<size_t>(y), FRaw4.data() + oldStride * static_cast<size_t>(y),
                        std::min(stride, oldStride));
        FRaw4 = std::move(raw);
        FWidth = width;
        FHeight = height;
        return;
    }
    // The colour table is taken from the old image, since a new one starts without it. An empty
    // bitmap has no image to hold a table, so shrinking a 1-bit or 8-bit bitmap to nothing and
    // growing it again brings back the default colours.
    QVector<QRgb> table = FImage.isNull() ? DefaultColorTable(FFormat) : FImage.colorTable();
    QImage next;
    if (width > 0 && height > 0) {
        next = NewImage(width, height, QtFormat(FFormat));
        next.fill(0);
        if (FFormat == pf1bit || FFormat == pf8bit) next.setColorTable(table);
        if (!FImage.isNull()) {
            const size_t bytes = static_cast<size_t>(std::min(next.bytesPerLine(), FImage.bytesPerLine()));
            const QImage& old = FImage;
            for (int y = 0; y < std::min(height, FHeight); ++y) std::memcpy(next.scanLine(y), old.constScanLine(y), bytes);
        }
    }
    FCanvas.reset();
    FImage = std::move(next);
    FWidth = width;
    FHeight = height;
}

// The row number is not checked here and must lie within the height. An empty bitmap in a QImage
// format gives nullptr.
uint8_t* TQtBitmap::ScanLine(int y) {
    if (FFormat == pf4bit)
        return FRaw4.data() + static_cast<size_t>(RowLen(static_cast<uint32_t>(FWidth), 4)) * static_cast<size_t>(y);
    return FImage.isNull() ? nullptr : FImage.scanLine(y);
}

long long TQtBitmap::RowStride() const {
    if (FFormat == pf4bit) return RowLen(static_cast<uint32_t>(FWidth), 4);
    return FImage.isNull() ? 0 : FImage.bytesPerLine();
}

int TQtBitmap::PaletteSize() const {
    switch (FFormat) {
    case pf1bit: return 2;
    case pf4bit: return 16;
    case pf8bit: return 256;
    default: return 0;
    }
}

// Entry i goes to palette position first + i, and positions outside the palette are skipped: first
// 14 with count 4 on a 4-bit bitmap sets only 14 and 15. For 1 and 8 bits the table belongs to the
// image, so the call does nothing while the bitmap is empty.
void TQtBitmap::SetPaletteEntries(int first, int count, const TRGBTriple* entries) {
    const int size = PaletteSize();
    if (FFormat == pf4bit) {
        for (int i = 0; i < count; ++i)
            if (first + i >= 0 && first + i < size) FPalette4[static_cast<size_t>(first + i)] = entries[i];
        return;
    }
    if (FImage.isNull() || size == 0) return;
    // colorTable returns a copy, so the changed table has to be set back as a whole.
    QVector<QRgb> table = FImage.colorTable();
    table.resize(size);
    for (int i = 0; i < count; ++i)
        if (first + i >= 0 && first + i < size) table[first + i] = ToRgb(entries[i]);
    FImage.setColorTable(table);
}

// Stops at the end of the palette and returns how far it got: first 254 with count 4 on an 8-bit
// bitmap fills two entries and returns 2. A negative position leaves its slot in entries unwritten
// but still counts. An empty 1-bit or 8-bit bitmap reports the default colours.
int TQtBitmap::GetPaletteEntries(int first, int count, TRGBTriple* entries) const {
    const int size = PaletteSize();
    QVector<QRgb> table = FFormat == pf4bit || FImage.isNull() ? DefaultColorTable(FFormat) : FImage.colorTable();
    int n = 0;
    for (int i = 0; i < count && first + i < size; ++i, ++n) {
        if (first + i < 0) continue;
        if (FFormat == pf4bit) entries[i] = FPalette4[static_cast<size_t>(first + i)];
        else entries[i] = first + i < table.size() ? FromRgb(table[first + i]) : TRGBTriple{0, 0, 0};
    }
    return n;
}

// Made on first use and owned by the bitmap. The pointer is good only until the next change of
// size or format, which destroys the canvas.
TCanvas* TQtBitmap::Canvas() {
    if (FImage.isNull() || FFormat == pf1bit || FFormat == pf8bit || FFormat == pf4bit) return nullptr;
    if (!FCanvas) FCanvas = std::make_unique<TCanvas>(&FImage);
    return FCanvas.get();
}

QImage& TQtBitmap::Image() { return FImage; }

void InstallQtBitmapFactory() {
    SetTBitmapFactory([]() -> std::unique_ptr<TBitmap> { return std::make_unique<TQtBitmap>(); });
    SetSysColorResolver(QtSysColor);
}

} // namespace sx
