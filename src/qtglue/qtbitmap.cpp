#include "qtglue/qtbitmap.h"

#include "core/pxhelpers.h"
#include "qtglue/canvas.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cstring>

namespace sx {

namespace {

QRgb ToRgb(const TRGBTriple& t) { return qRgb(t.rgbtRed, t.rgbtGreen, t.rgbtBlue); }
TRGBTriple FromRgb(QRgb c) { return CreateRGB(static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)), static_cast<uint8_t>(qBlue(c))); }

QVector<QRgb> DefaultColorTable(TPixelFormat format) {
    QVector<QRgb> table;
    if (format == pf1bit) table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    if (format == pf8bit)
        for (int i = 0; i < 256; ++i) table.push_back(qRgb(i, i, i));
    return table;
}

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
    return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

} // namespace

TQtBitmap::TQtBitmap() = default;
TQtBitmap::~TQtBitmap() = default;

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

void TQtBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == FFormat) return;
    FCanvas.reset();
    FFormat = format;
    FImage = QImage();
    FRaw4.clear();
    FPalette4.clear();
    if (format == pf4bit) {
        FRaw4.assign(static_cast<size_t>(RowLen(static_cast<uint32_t>(FWidth), 4)) * static_cast<size_t>(FHeight), 0);
        FPalette4.assign(16, TRGBTriple{0, 0, 0});
        return;
    }
    if (FWidth > 0 && FHeight > 0) {
        FImage = QImage(FWidth, FHeight, QtFormat(format));
        FImage.fill(0);
    }
    if (!FImage.isNull() && (format == pf1bit || format == pf8bit)) FImage.setColorTable(DefaultColorTable(format));
}

void TQtBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == FWidth && height == FHeight) return;
    FCanvas.reset();
    if (FFormat == pf4bit) {
        const size_t oldStride = RowLen(static_cast<uint32_t>(FWidth), 4);
        const size_t stride = RowLen(static_cast<uint32_t>(width), 4);
        std::vector<uint8_t> raw(stride * static_cast<size_t>(height), 0);
        for (int y = 0; y < std::min(height, FHeight); ++y)
            std::memcpy(raw.data() + stride * static_cast<size_t>(y), FRaw4.data() + oldStride * static_cast<size_t>(y),
                        std::min(stride, oldStride));
        FRaw4 = std::move(raw);
        FWidth = width;
        FHeight = height;
        return;
    }
    QVector<QRgb> table = FImage.isNull() ? DefaultColorTable(FFormat) : FImage.colorTable();
    QImage next;
    if (width > 0 && height > 0) {
        next = QImage(width, height, QtFormat(FFormat));
        next.fill(0);
        if (FFormat == pf1bit || FFormat == pf8bit) next.setColorTable(table);
        if (!FImage.isNull()) {
            const size_t bytes = static_cast<size_t>(std::min(next.bytesPerLine(), FImage.bytesPerLine()));
            const QImage& old = FImage;
            for (int y = 0; y < std::min(height, FHeight); ++y) std::memcpy(next.scanLine(y), old.constScanLine(y), bytes);
        }
    }
    FImage = std::move(next);
    FWidth = width;
    FHeight = height;
}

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

void TQtBitmap::SetPaletteEntries(int first, int count, const TRGBTriple* entries) {
    const int size = PaletteSize();
    if (FFormat == pf4bit) {
        for (int i = 0; i < count; ++i)
            if (first + i >= 0 && first + i < size) FPalette4[static_cast<size_t>(first + i)] = entries[i];
        return;
    }
    if (FImage.isNull() || size == 0) return;
    QVector<QRgb> table = FImage.colorTable();
    table.resize(size);
    for (int i = 0; i < count; ++i)
        if (first + i >= 0 && first + i < size) table[first + i] = ToRgb(entries[i]);
    FImage.setColorTable(table);
}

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
