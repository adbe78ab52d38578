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
    if (format == format_) return;
    canvas_.reset();
    format_ = format;
    image_ = QImage();
    raw4_.clear();
    palette4_.clear();
    if (format == pf4bit) {
        raw4_.assign(static_cast<size_t>(RowLen(static_cast<uint32_t>(width_), 4)) * static_cast<size_t>(height_), 0);
        palette4_.assign(16, TRGBTriple{0, 0, 0});
        return;
    }
    if (width_ > 0 && height_ > 0) {
        image_ = QImage(width_, height_, QtFormat(format));
        image_.fill(0);
    }
    if (!image_.isNull() && (format == pf1bit || format == pf8bit)) image_.setColorTable(DefaultColorTable(format));
}

void TQtBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_) return;
    canvas_.reset();
    if (format_ == pf4bit) {
        const size_t oldStride = RowLen(static_cast<uint32_t>(width_), 4);
        const size_t stride = RowLen(static_cast<uint32_t>(width), 4);
        std::vector<uint8_t> raw(stride * static_cast<size_t>(height), 0);
        for (int y = 0; y < std::min(height, height_); ++y)
            std::memcpy(raw.data() + stride * static_cast<size_t>(y), raw4_.data() + oldStride * static_cast<size_t>(y),
                        std::min(stride, oldStride));
        raw4_ = std::move(raw);
        width_ = width;
        height_ = height;
        return;
    }
    QVector<QRgb> table = image_.isNull() ? DefaultColorTable(format_) : image_.colorTable();
    QImage next;
    if (width > 0 && height > 0) {
        next = QImage(width, height, QtFormat(format_));
        next.fill(0);
        if (format_ == pf1bit || format_ == pf8bit) next.setColorTable(table);
        if (!image_.isNull()) {
            const size_t bytes = static_cast<size_t>(std::min(next.bytesPerLine(), image_.bytesPerLine()));
            const QImage& old = image_;
            for (int y = 0; y < std::min(height, height_); ++y) std::memcpy(next.scanLine(y), old.constScanLine(y), bytes);
        }
    }
    image_ = std::move(next);
    width_ = width;
    height_ = height;
}

uint8_t* TQtBitmap::ScanLine(int y) {
    if (format_ == pf4bit)
        return raw4_.data() + static_cast<size_t>(RowLen(static_cast<uint32_t>(width_), 4)) * static_cast<size_t>(y);
    return image_.isNull() ? nullptr : image_.scanLine(y);
}

long long TQtBitmap::RowStride() const {
    if (format_ == pf4bit) return RowLen(static_cast<uint32_t>(width_), 4);
    return image_.isNull() ? 0 : image_.bytesPerLine();
}

int TQtBitmap::PaletteSize() const {
    switch (format_) {
    case pf1bit: return 2;
    case pf4bit: return 16;
    case pf8bit: return 256;
    default: return 0;
    }
}

void TQtBitmap::SetPaletteEntries(int first, int count, const TRGBTriple* entries) {
    const int size = PaletteSize();
    if (format_ == pf4bit) {
        for (int i = 0; i < count; ++i)
            if (first + i >= 0 && first + i < size) palette4_[static_cast<size_t>(first + i)] = entries[i];
        return;
    }
    if (image_.isNull() || size == 0) return;
    QVector<QRgb> table = image_.colorTable();
    table.resize(size);
    for (int i = 0; i < count; ++i)
        if (first + i >= 0 && first + i < size) table[first + i] = ToRgb(entries[i]);
    image_.setColorTable(table);
}

int TQtBitmap::GetPaletteEntries(int first, int count, TRGBTriple* entries) const {
    const int size = PaletteSize();
    QVector<QRgb> table = format_ == pf4bit || image_.isNull() ? DefaultColorTable(format_) : image_.colorTable();
    int n = 0;
    for (int i = 0; i < count && first + i < size; ++i, ++n) {
        if (first + i < 0) continue;
        if (format_ == pf4bit) entries[i] = palette4_[static_cast<size_t>(first + i)];
        else entries[i] = first + i < table.size() ? FromRgb(table[first + i]) : TRGBTriple{0, 0, 0};
    }
    return n;
}

TCanvas* TQtBitmap::Canvas() {
    if (image_.isNull() || format_ == pf1bit || format_ == pf8bit || format_ == pf4bit) return nullptr;
    if (!canvas_) canvas_ = std::make_unique<TCanvas>(&image_);
    return canvas_.get();
}

QImage& TQtBitmap::Image() { return image_; }

void InstallQtBitmapFactory() {
    SetTBitmapFactory([]() -> std::unique_ptr<TBitmap> { return std::make_unique<TQtBitmap>(); });
    SetSysColorResolver(QtSysColor);
}

} // namespace sx
