/*
 * Moves pictures, text and metafiles between the program and the Qt clipboard. Copying gathers the
 * exact bytes and a rendered picture in one QMimeData, so a single call replaces the clipboard
 * with both. Pasting prefers the BMP bytes, which carry the DIB unchanged, and otherwise rebuilds
 * a packed DIB from whatever image is offered. Open should succeed before the other clipboard
 * methods are used, as they go straight to QGuiApplication.
 */
#include "qtglue/qtclipboard.h"

#include "core/dib/dibread.h"
#include "core/pxdibbitmap.h"
#include "core/pxprogress.h"
#include "io/metafile/metafile.h"
#include "qtglue/metafilepainter.h"
#include "qtglue/pxrender_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstring>

namespace sx {

namespace {

constexpr char kBmpMime[] = "image/bmp";
// Two bytes of "BM", four of file size, four reserved and four of row offset.
constexpr size_t kFileHeaderBytes = 14;

// Copied rather than cast, because the field need not be aligned.
uint32_t Le32(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A file holding the packed DIB: "BM", the file size, two reserved words and
// the offset of the rows (after the header and colour table).
QByteArray BmpFile(const std::vector<uint8_t>& dib) {
    // The caller must have checked that dib holds at least a whole header.
    TPxDibHeader h;
    std::memcpy(&h, dib.data(), sizeof h);
    // A biClrUsed of 0 means the full table: an 8-bit DIB then has 256 entries of 4 bytes, so with
    // a 40-byte header the rows start at 14 + 40 + 1024 = 1078.
    const uint32_t tableBytes = h.biBitCount <= 8 ? 4u * (h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount) : 0u;
    const uint32_t size = uint32_t(kFileHeaderBytes + dib.size());
    const uint32_t offset = uint32_t(kFileHeaderBytes) + h.biSize + tableBytes;
    QByteArray file("BM");
    file.append(reinterpret_cast<const char*>(&size), 4);
    file.append(4, '\0');
    file.append(reinterpret_cast<const char*>(&offset), 4);
    file.append(reinterpret_cast<const char*>(dib.data()), qsizetype(dib.size()));
    return file;
}

} // namespace

bool TQtClipboard::Open() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Data shorter than a header is ignored and the clipboard keeps its contents. The clipboard takes
// ownership of the QMimeData once it is set.
void TQtClipboard::PutDib(const std::vector<uint8_t>& dib) {
    if (dib.size() < sizeof(TPxDibHeader)) return;
    auto* data = new QMimeData;
    data->setData(kBmpMime, BmpFile(dib));
    TPxBitmap bitmap;
    ReadDIBToPxBitmap(dib.data(), dib.size(), bitmap);
    data->setImageData(PxBitmapToQImage(bitmap));
    QGuiApplication::clipboard()->setMimeData(data);
}

void TQtClipboard::PutText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

// Reads the size first, plays the records into a picture of that size, then paints it on a white
// 24-bit raster, a format PxBitmapToQImage can copy.
QImage MetafileImage(const std::vector<uint8_t>& bytes) {
    const metafile::TMetafileInfo info = metafile::ReadMetafileInfo(bytes.data(), bytes.size(), 96, 96);
    if (info.Width <= 0 || info.Height <= 0) return {};
    metafile::TMfPicture picture;
    metafile::PlayMetafile(bytes.data(), bytes.size(), info.Width, info.Height, picture);
    TPxBitmap raster;
    raster.Allocate(info.Width, info.Height, Pixel24RGB);
    raster.Fill(0xFFFFFF);
    TPxProgressRec progress;
    PaintMetafile(picture, raster, progress);
    return PxBitmapToQImage(raster);
}

void TQtClipboard::PutMetafile(bool enhanced, const std::vector<uint8_t>& bytes) {
    // Drawn first: bytes that are no metafile leave the clipboard as it was.
    const QImage image = MetafileImage(bytes);
    auto* data = new QMimeData;
    data->setData(enhanced ? "image/x-emf" : "image/x-wmf",
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    // An empty picture has no image, so only the metafile bytes are offered.
    if (!image.isNull()) data->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(data);
}

// Returns nothing when the clipboard holds neither a BMP nor an image that converts to a DIB.
std::optional<TClipboardDib> TQtClipboard::GetDib() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr) return std::nullopt;
    if (data->hasFormat(kBmpMime)) {
        const QByteArray file = data->data(kBmpMime);
        // The length is tested first, so that the signature and the offset at byte 10 can be read.
        if (file.size() < qsizetype(kFileHeaderBytes) || file[0] != 'B' || file[1] != 'M')
            throw EDibError("Invalid bitmap data: the clipboard's BMP has no file header");
        const uint32_t offset = Le32(file.constData() + 10);
        if (offset < kFileHeaderBytes)
            throw EDibError("Invalid bitmap data: pixel offset " + std::to_string(offset) + " inside the file header");
        TClipboardDib dib;
        dib.Dib.assign(file.begin() + kFileHeaderBytes, file.end());
        // Counted from the start of the DIB now that the file header is gone: 54 in the file
        // becomes 40. Its upper end is not checked here.
        dib.BitsOffset = offset - kFileHeaderBytes;
        return dib;
    }
    if (!data->hasImage()) return std::nullopt;
    std::vector<uint8_t> dib = QImageToPackedDib(qvariant_cast<QImage>(data->imageData()));
    if (dib.empty()) return std::nullopt;
    // No offset is given, as the rows follow the header and colour table directly.
    return TClipboardDib{std::move(dib), std::nullopt};
}

void InstallQtClipboard() {
    // Static because SetClipboard is handed its address, which must stay valid after this function
    // returns.
    static TQtClipboard clipboard;
    SetClipboard(&clipboard);
}

std::vector<uint8_t> QImageToPackedDib(const QImage& image) {
    if (image.isNull()) return {};
    // Either bit order of a 1-bit image is brought to Format_Mono, leftmost pixel in the highest
    // bit, as a DIB stores it.
    const bool oneBit = image.depth() == 1;
    const QImage rows = oneBit ? image.convertToFormat(QImage::Format_Mono)
                               : image.convertToFormat(QImage::Format_BGR888);
    const int w = rows.width(), h = rows.height();
    const size_t rowLen = RowLen(uint32_t(w), oneBit ? 1 : 24);
    const size_t tableBytes = oneBit ? 8 : 0;
    std::vector<uint8_t> dib(sizeof(TPxDibHeader) + tableBytes + rowLen * size_t(h), 0);
    TPxDibHeader header;
    header.biWidth = w;
    header.biHeight = h;
    header.biBitCount = oneBit ? 1 : 24;
    std::memcpy(dib.data(), &header, sizeof header);
    // Two colours white then black (Qt's own order) go as black then white
    // with the bits inverted, so that they paste as a black-and-white image.
    QRgb colours[2] = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    // Forcing full alpha lets the comparison with qRgb values below work whatever alpha the table
    // has. Colours missing from a short table keep the black and white defaults.
    for (int i = 0; oneBit && i < 2 && i < rows.colorCount(); ++i) colours[i] = rows.color(i) | 0xFF000000u;
    const bool invert = colours[0] == qRgb(255, 255, 255) && colours[1] == qRgb(0, 0, 0);
    // Swapping the colours and inverting the bits cancel out, so the picture looks the same.
    if (invert) std::swap(colours[0], colours[1]);
    for (int i = 0; oneBit && i < 2; ++i) {
        const TPxDibQuad q{uint8_t(qBlue(colours[i])), uint8_t(qGreen(colours[i])), uint8_t(qRed(colours[i])), 0};
        std::memcpy(dib.data() + sizeof header + 4 * i, &q, 4);
    }
    // Only the bytes that hold pixels are copied: 10 pixels take 2 bytes at 1 bit and 30 at 24
    // bits. The padding up to rowLen stays 0 from the vector's initial fill.
    const size_t bytes = oneBit ? size_t(w + 7) / 8 : size_t(w) * 3;
    uint8_t* out = dib.data() + sizeof header + tableBytes;
    // A positive biHeight means bottom-up rows, so the last image row is written first.
    for (int y = h - 1; y >= 0; --y, out += rowLen) {
        std::memcpy(out, rows.constScanLine(y), bytes);
        if (invert)
            for (size_t i = 0; i < bytes; ++i) out[i] = uint8_t(~out[i]);
    }
    return dib;
}

} // namespace sx
