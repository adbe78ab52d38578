/*
 * Reads BMP streams into a TPxBitmap and writes them from a TPxBitmap or a TBitmap. Reading fills
 * params from the headers and colour table first, may stop there, and then decodes the rows
 * through DecodeRLE or straight from padded file rows. WriteBMPStream puts out provisional
 * headers, palette and rows, then seeks back to write the headers again with the final sizes;
 * WriteDIBStream works out its sizes beforehand and only moves forward. ReadBMPStream and
 * WriteBMPStream return early when progress reports an abort, which leaves a partial image or
 * file.
 */
#include "io/codecs/bmp/bmp.h"

#include "core/util/bits.h"
#include "io/codecs/bmp/bmpheader.h"
#include "io/codecutil.h"
#include "io/ioparams.h"
#include "io/pixrows.h"
#include "io/quant/quantizer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace sx {

using namespace codec;
using namespace bmp;

namespace {

constexpr const char* kBmpFmt = "BMP";


// Half-to-even rounding, as the rest of the system rounds.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }
// 3780 pixels per metre gives 37.8 * 2.54 = 96.012, so 96 dpi. Zero means that the file states no
// resolution, and the screen's is used.
int DpiFromPpm(int32_t ppm, int screen) { return ppm == 0 ? screen : RoundEven(ppm / 100.0 * 2.54); }
// 96 dpi gives 3779.53, stored as 3780, which DpiFromPpm turns back into 96.
int32_t PpmFromDpi(int dpi) { return RoundEven(dpi / 2.54 * 100.0); }

// v shifted right by n (left for negative n), kept as a byte.
uint8_t ShiftToByte(uint32_t v, int n) {
    // A shift of a 32-bit value by 32 or more is undefined in C++, so such counts are answered
    // here.
    if (n >= 32 || n <= -32) return 0;
    return static_cast<uint8_t>(n >= 0 ? (v >> n) : (uint64_t(v) << -n));
}

// The destination of decoded pixels. It holds references, so the bitmap and the colour table must
// outlive it and the table must not change during decoding.
struct Target {
    TPxBitmap& bmp;
    int64_t width, height;
    bool topDown;
    const std::vector<TRGBTriple>& cmap;
    // Bitmap row of the n-th stored row (stored rows run bottom first).
    int Row(int64_t stored) const { return static_cast<int>(topDown ? stored : height - 1 - stored); }
    // Writes one table colour into a 24-bit row as blue, green, red. An x outside the row is
    // dropped.
    void Put(uint8_t* row, int64_t x, unsigned idx) const {
        if (x < 0 || x >= width) return;
        uint8_t* p = row + x * 3;
        if (idx < cmap.size()) {
            p[0] = cmap[idx].rgbtBlue; p[1] = cmap[idx].rgbtGreen; p[2] = cmap[idx].rgbtRed;
        } else { // indexes beyond the colour table read as 0
            p[0] = p[1] = p[2] = 0;
        }
    }
};

// Decodes RLE8 / RLE4 data. Returns true when the data ended the image itself
// (end of bitmap, or a move past the last row); false when the data ran out
// between two codes. Data ending inside a code is a truncated file.
bool DecodeRLE(const uint8_t* d, size_t n, bool rle4, const Target& t, TPxProgressRec& progress) {
    auto truncated = [] {
        throw EPxImageError("Unexpected end of BMP data (the run-length data is truncated)");
    };
    int64_t x = 0, line = 0;
    // Pixels that the codes jump over are not written here; they keep what the caller's allocation
    // put there.
    uint8_t* row = t.bmp.Scanline(t.Row(0));
    // The high nibble is the left pixel: 0x3A gives 3, then 10.
    auto nib = [&](uint8_t b, int64_t k) -> unsigned { return (k & 1) ? (b & 0x0F) : (b >> 4); };
    size_t p = 0;
    while (p < n) {
        if (p + 2 > n) truncated();
        uint8_t a = d[p], b = d[p + 1];
        p += 2;
        // A run of a pixels. In RLE4 the two nibbles of b alternate, so the bytes 5 and 0x12 give
        // 1 2 1 2 1.
        if (a > 0) {
            int64_t k = 0;
            for (; k < a && x < t.width; ++k, ++x) t.Put(row, x, rle4 ? nib(b, k) : b);
            // Pixels past the right edge are not drawn but still move x, so later codes on this
            // row stay beyond the edge too.
            x += a - k;
        } else if (b == 0) { // end of line
            ++line;
            x = 0;
            Report(progress, static_cast<int>(line * progress.Per1));
            // An abort also returns true, which keeps the caller from reporting the unread rest as
            // truncated data.
            if (Aborted(progress) || line >= t.height) return true;
            row = t.bmp.Scanline(t.Row(line));
        } else if (b == 1) { // end of bitmap
            return true;
        } else if (b == 2) { // delta
            if (p + 2 > n) truncated();
            // Both moves are unsigned, so a delta goes only right and onward in stored rows.
            // Unlike an end of line it keeps x: the bytes 5 and 1 move five pixels along and one
            // row on.
            x += d[p];
            int64_t dy = d[p + 1];
            p += 2;
            if (dy > 0) {
                line += dy;
                if (line >= t.height) return true;
                row = t.bmp.Scanline(t.Row(line));
            }
        } else { // absolute block of b pixels, padded to an even byte count
            size_t bytes = rle4 ? (b + 1u) / 2u : b;
            if (p + bytes > n) truncated();
            for (int64_t k = 0; k < b && x < t.width; ++k, ++x)
                t.Put(row, x, rle4 ? nib(d[p + k / 2], k) : d[p + k]);
            // Steps over the whole block even if the right edge cut it short: five 4-bit pixels
            // take 3 bytes and one of padding. If only the padding is missing at the end of the
            // data, p passes n and the loop simply ends.
            p += bytes + (bytes & 1);
        }
    }
    return false;
}

} // namespace

bool IsBMPStream(TStream& stream) {
    // Leaves the stream two bytes further on; a caller that goes on to decode must set the
    // position back itself.
    uint8_t b[2];
    return stream.Read(b, 2) == 2 && b[0] == 'B' && b[1] == 'M';
}

// The BMP starts at the stream's current position, and size is its length from there; below 1, the
// file header's own size is used if it has one. With paramsOnly the call ends once params is
// filled, and bmp is not touched.
void ReadBMPStream(TStream& s, TPxBitmap& bmp, int64_t size, TIOParamsVals& params, TPxProgressRec& progress,
                   bool paramsOnly) {
    const int64_t start = s.Position();
    BoundedReader rd(s, s.Size() - start, kBmpFmt);
    if (rd.Left() < TBMPFileHeader::Size) throw EPxImageError("Not a BMP file (too short)");
    uint8_t raw[TBMPInfoHeader::ReadSize] = {};
    rd.Read(raw, TBMPFileHeader::Size);
    TBMPFileHeader fh;
    fh.Read(raw);
    if (fh.Signature[0] != 'B' || fh.Signature[1] != 'M') throw EPxImageError("Not a BMP file (wrong signature)");
    if (size < 1 && fh.FileSize != 0) size = fh.FileSize;

    // The header begins with its own length, so the four bytes are peeked at and then read again
    // as part of the header.
    const uint32_t hsz = rd.U32();
    rd.SeekTo(rd.Pos() - 4);
    // Drops the table of an earlier image, because SetColorMap below is called only when this file
    // has colours.
    params.FreeColorMap();

    // A header shorter than it says reads as zeros behind its end.
    std::fill(std::begin(raw), std::end(raw), 0);
    rd.Read(raw, std::min<int64_t>(TBMPInfoHeader::ReadSize, hsz));
    // Passes over the rest of a longer header, so that the colour table is read from its true
    // start.
    if (hsz > TBMPInfoHeader::ReadSize) rd.Skip(int64_t(hsz) - TBMPInfoHeader::ReadSize);
    TBMPInfoHeader ih;
    ih.Read(raw);
    int64_t width = ih.Width, height = ih.Height;
    const int bits = ih.BitsPerPixel;
    const uint32_t compression = ih.Compression;
    // The layout of 16-bit pixels without bit fields: five bits each for red, green and blue, with
    // blue lowest.
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    std::vector<TRGBTriple> cmap;
    if (ih.IsCore()) {
        params.FBMPVersion = 2;
        params.FDpiX = ScreenDpiX;
        params.FDpiY = ScreenDpiY;
        // A core header has no colour count, so the table is always full, with 2^bits entries of
        // three bytes instead of four.
        if (bits <= 8) {
            cmap.resize(size_t(1) << bits);
            for (auto& c : cmap) {
                uint8_t e[3];
                rd.Read(e, 3);
                c = {e[0], e[1], e[2]};
            }
        }
    } else {
        // 2 stands for the core header, 1 and 3 for the info and OS2Size ones, 0 for any other
        // length. WriteBMPStream gives an image with version 0 an info header.
        params.FBMPVersion = hsz == TBMPInfoHeader::InfoSize ? 1 : hsz == TBMPInfoHeader::OS2Size ? 3 : 0;
        params.FDpiX = DpiFromPpm(ih.XPixelsPerMeter, ScreenDpiX);
        params.FDpiY = DpiFromPpm(ih.YPixelsPerMeter, ScreenDpiY);
        uint32_t used = ih.ColorsUsed;
        // A count above 256 is treated as not stated: up to 8 bits a full table is then read, and
        // above that none.
        if (used > 256) used = 0;
        if (used == 0 && bits <= 8) used = 1u << bits;
        if (compression == BmpBitFields) {
            // Bit-field masks live in the larger headers; after a 40-byte one they
            // follow it, ahead of any colour table.
            if (ih.HasMasks()) {
                std::copy(std::begin(ih.Masks), std::end(ih.Masks), masks);
            } else {
                for (auto& m : masks) m = rd.U32();
            }
        }
        cmap.resize(used);
        for (auto& c : cmap) {
            uint8_t e[4];
            rd.Read(e, 4);
            c = {e[0], e[1], e[2]};
        }
    }
    if (!cmap.empty()) params.SetColorMap(cmap.data(), static_cast<int>(cmap.size()));
    params.FBMPCompression = (compression == BmpRLE8 || compression == BmpRLE4) ? 1 : 0;

    // The stated offset takes precedence over the position reached, so a gap behind the table does
    // no harm. With offset 0 the rows follow directly.
    if (fh.PixelOffset != 0) rd.SeekTo(start + fh.PixelOffset);
    // Used for run-length data only. With a size of 1000 and rows at offset 118, 882 bytes remain;
    // without a size the header's image size is taken.
    const int64_t dataLen = size > 0 ? size - (rd.Pos() - start) : int64_t(ih.ImageSize);

    // A negative height marks a top-down file.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    // Negated in 64 bits, a height of -2147483648 becomes 2147483648, which the clamp then cuts to
    // what FHeight can hold.
    params.FWidth = static_cast<int>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
    params.FHeight = static_cast<int>(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX));
    switch (bits) {
    case 1: params.FBitsPerSample = 1; params.FSamplesPerPixel = 1; break;
    case 4: params.FBitsPerSample = 4; params.FSamplesPerPixel = 1; break;
    case 8: params.FBitsPerSample = 8; params.FSamplesPerPixel = 1; break;
    // Reported as three 5-bit samples whatever the masks say, even if green has six bits.
    case 16: params.FBitsPerSample = 5; params.FSamplesPerPixel = 3; break;
    default: params.FBitsPerSample = 8; params.FSamplesPerPixel = 3; break;
    }
    // Unsupported depths and compressions are refused only below, so a parameters-only read of
    // such a file still succeeds.
    if (paramsOnly) return;

    CheckImageSize(width, height, bits == 1 ? 1 : 24, kBmpFmt);
    const bool rle8 = bits == 8 && compression == BmpRLE8, rle4 = bits == 4 && compression == BmpRLE4;
    const bool plain = (compression == BmpRGB && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24)) ||
                       (compression == BmpBitFields && bits == 16) || bits == 32;
    if (!plain && !rle8 && !rle4)
        throw EPxImageError("Unsupported BMP format: " + std::to_string(bits) + " bits per pixel with compression " +
                            std::to_string(compression));
    const int64_t fileRowLen = PaddedRowLen(width, bits);
    if (plain) {
        // Refuse before allocating: the rows must be there (the last one may
        // lack its padding).
        int64_t need = fileRowLen * (height - 1) + (width * bits + 7) / 8;
        // Three 24-bit pixels by two rows need 12 + 9 = 21 bytes: the first row counts its 3 bytes
        // of padding, the last does not.
        if (rd.Left() < need) rd.Truncated();
    }
    // Only 1-bit files keep their depth; the others are expanded to 24 bits, which is the row
    // layout that Target::Put writes.
    AllocateCleared(bmp, static_cast<int>(width), static_cast<int>(height), bits == 1 ? Pixel1Bit : Pixel24RGB, kBmpFmt);
    progress.Per1 = 100.0 / double(height);
    Target t{bmp, width, height, topDown, params.FColorMap};

    if (rle8 || rle4) {
        // Without a usable length, everything up to the end of the stream is taken as run-length
        // data.
        int64_t want = dataLen > 0 ? dataLen : rd.Left();
        bool shortData = want > rd.Left();
        std::vector<uint8_t> data(static_cast<size_t>(std::min(want, rd.Left())));
        rd.Read(data.data(), static_cast<int64_t>(data.size()));
        bool ended = DecodeRLE(data.data(), data.size(), rle4, t, progress);
        // Data shorter than stated is an error only if the codes did not end the image themselves,
        // so a file that merely overstates its length still loads.
        if (!ended && shortData) rd.Truncated();
        return;
    }

    std::vector<uint8_t> buf(static_cast<size_t>(fileRowLen));
    uint32_t mr = masks[0], mg = masks[1], mb = masks[2];
    int wr = MaskBitCount(mr), wg = MaskBitCount(mg), wb = MaskBitCount(mb);
    // Under a white-then-black table a 0 bit means white. Inverting those rows gives their bits
    // the same meaning as in a file with a black-then-white table.
    const bool invert1 = bits == 1 && cmap.size() == 2 && cmap[0] == TRGBTriple{255, 255, 255} && cmap[1] == TRGBTriple{0, 0, 0};
    for (int64_t i = 0; i < height; ++i) {
        if (Aborted(progress)) return;
        Report(progress, static_cast<int>(i * progress.Per1));
        uint8_t* row = bmp.Scanline(t.Row(i));
        const int64_t n = std::min(fileRowLen, rd.Left());
        if (bits == 24 || bits == 1) {
            // Goes straight into the bitmap, padding included, so a scanline must be at least
            // fileRowLen bytes long.
            rd.Read(row, n);
            if (invert1)
                for (int64_t k = 0; k < n; ++k) row[k] = static_cast<uint8_t>(~row[k]);
            continue;
        }
        rd.Read(buf.data(), n);
        // Clears what a short last row leaves over, or bytes of the row before would remain in the
        // buffer.
        std::fill(buf.begin() + n, buf.end(), 0);
        const uint8_t* b = buf.data();
        switch (bits) {
        case 4:
            for (int64_t x = 0; x < width; ++x) t.Put(row, x, (x & 1) ? (b[x / 2] & 0x0F) : (b[x / 2] >> 4));
            break;
        case 8:
            for (int64_t x = 0; x < width; ++x) t.Put(row, x, b[x]);
            break;
        case 16:
            for (int64_t x = 0; x < width; ++x) {
                uint32_t v = Le16(b + 2 * x);
                uint8_t* p = row + 3 * x;
                // The shifts expect the masks side by side, red highest and blue from bit 0. With
                // 5-5-5 they are 7, 2 and -3, so a full sample becomes 0xF8 in all three: 0x7C00
                // >> 7, 0x03E0 >> 2 and 0x1F << 3.
                p[2] = ShiftToByte(v & mr, wr + wg + wb - 8);
                p[1] = ShiftToByte(v & mg, wg + wb - 8);
                p[0] = ShiftToByte(v & mb, wb - 8);
            }
            break;
        case 32:
            // Keeps the first three bytes of a pixel as blue, green, red and drops the fourth.
            for (int64_t x = 0; x < width; ++x) std::memcpy(row + 3 * x, b + 4 * x, 3);
            break;
        }
    }
}

// ---- writing

namespace {

// Writes pixels that form no run, as absolute blocks of at most 255. A block needs at least three
// pixels, because 0, 1 and 2 in its count byte mean end of line, end of bitmap and delta; one or
// two pixels are therefore written as runs.
void FlushLiterals(const uint8_t* px, int count, bool rle4, std::vector<uint8_t>& out) {
    while (count > 0) {
        int k = std::min(count, 255);
        if (k == 1) {
            out.push_back(1);
            out.push_back(rle4 ? static_cast<uint8_t>(px[0] << 4 | px[0]) : px[0]);
        } else if (k == 2) {
            if (rle4) {
                // A single run of two holds two different 4-bit pixels: 3 and 10 become the bytes
                // 2 and 0x3A. With 8 bits this takes two runs of one.
                out.push_back(2);
                out.push_back(static_cast<uint8_t>(px[0] << 4 | (px[1] & 0x0F)));
            } else {
                out.push_back(1); out.push_back(px[0]);
                out.push_back(1); out.push_back(px[1]);
            }
        } else {
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(k));
            size_t bytes = 0;
            if (rle4) {
                for (int i = 0; i < k; i += 2) {
                    uint8_t v = static_cast<uint8_t>(px[i] << 4);
                    // An odd count leaves the last low nibble 0; the decoder stops at the pixel
                    // count and ignores it.
                    if (i + 1 < k) v |= px[i + 1] & 0x0F;
                    out.push_back(v);
                    ++bytes;
                }
            } else {
                out.insert(out.end(), px, px + k);
                bytes = k;
            }
            // Blocks are padded to an even number of bytes, which DecodeRLE relies on when it
            // steps over them.
            if (bytes & 1) out.push_back(0);
        }
        px += k;
        count -= k;
    }
}

// Appends the codes of one row. The literals from s up to p are still unwritten; two equal
// neighbours end them and start a run. The 8-bit row 1 2 3 7 7 7 gives 0 3 1 2 3 0 for the
// literals, 3 7 for the run and 0 0 for the end of line.
void EncodeRLERow(const uint8_t* row, int w, bool rle4, std::vector<uint8_t>& out) {
    int p = 0, s = 0;
    while (p < w) {
        if (p - s > 255) {
            FlushLiterals(row + s, p - s, rle4, out);
            s = p;
        }
        if (p + 1 >= w || row[p] != row[p + 1]) {
            ++p;
            continue;
        }
        FlushLiterals(row + s, p - s, rle4, out);
        // The length is stored in one byte, so a longer run is split at 255.
        int run = 1;
        while (p + run < w && run < 255 && row[p + run] == row[p]) ++run;
        out.push_back(static_cast<uint8_t>(run));
        out.push_back(rle4 ? static_cast<uint8_t>(row[p] << 4 | (row[p] & 0x0F)) : row[p]);
        p += run;
        s = p;
    }
    FlushLiterals(row + s, p - s, rle4, out);
    out.push_back(0);
    out.push_back(0);
}

} // namespace

// Takes one index per byte, also in the 4-bit variant, and appends to out without clearing it.
void BMPEncodeRLE8Row(const uint8_t* row, int width, std::vector<uint8_t>& out) { EncodeRLERow(row, width, false, out); }
void BMPEncodeRLE4Row(const uint8_t* row, int width, std::vector<uint8_t>& out) { EncodeRLERow(row, width, true, out); }

void WriteBMPStream(TStream& s, TPxBitmap& bmp, TIOParamsVals& params, TPxProgressRec& progress) {
    const int w = bmp.GetWidth(), h = bmp.GetHeight();
    if (w <= 0 || h <= 0) throw EPxImageError("Cannot write an empty image as BMP");
    // The depth follows params, not the bitmap: FBitsPerSample decides for 1 and 4 bits, then a
    // single sample means 8 and the rest is written as 24.
    const int bits = params.FBitsPerSample == 1 ? 1 : params.FBitsPerSample == 4 ? 4 : params.FSamplesPerPixel == 1 ? 8 : 24;
    const bool os2 = params.FBMPVersion == 2;
    if (os2 && (w > 0xFFFF || h > 0xFFFF))
        throw EPxImageError("The image is too large for an OS/2 1.x bitmap header (at most 65535 x 65535)");
    // A core header has no compression field, so OS/2 files are written plain even if params ask
    // for run lengths.
    const bool rle = !os2 && params.FBMPCompression == 1 && (bits == 4 || bits == 8);
    const int64_t rowLen = PaddedRowLen(w, bits);
    progress.Per1 = 100.0 / h;

    const int64_t start = s.Position();
    TBMPFileHeader fh;
    TBMPInfoHeader ih;
    ih.HeaderSize = os2 ? TBMPInfoHeader::CoreSize
                  : params.FBMPVersion == 3 ? TBMPInfoHeader::OS2Size : TBMPInfoHeader::InfoSize;
    ih.Width = w;
    ih.Height = h;
    ih.BitsPerPixel = static_cast<uint16_t>(bits);
    ih.Compression = rle ? (bits == 4 ? BmpRLE4 : BmpRLE8) : BmpRGB;
    ih.XPixelsPerMeter = PpmFromDpi(params.FDpiX);
    ih.YPixelsPerMeter = PpmFromDpi(params.FDpiY);
    ih.ColorsUsed = bits <= 8 ? 1u << bits : 0;
    ih.ColorsImportant = 1u << bits;
    std::vector<uint8_t> hdr(TBMPFileHeader::Size + ih.HeaderSize);
    auto putHeaders = [&] {
        fh.Write(hdr.data());
        ih.Write(hdr.data() + TBMPFileHeader::Size);
    };
    // This first copy mainly reserves the space, since the sizes and the pixel offset are known
    // only after the rows. If the call ends early, it is what stays in the stream.
    putHeaders();
    if (!WriteOrFlag(s, progress, hdr.data(), int64_t(hdr.size()))) return;

    // Fills the palette up to entries with black and also stores it in params, so the caller's
    // colour table changes. Core files take three bytes per colour, the others a fourth zero byte.
    auto writePalette = [&](std::vector<TRGBTriple> pal, size_t entries) {
        pal.resize(entries, TRGBTriple{0, 0, 0});
        params.SetColorMap(pal.data(), static_cast<int>(pal.size()));
        std::vector<uint8_t> raw;
        for (const auto& c : pal) {
            raw.push_back(c.rgbtBlue);
            raw.push_back(c.rgbtGreen);
            raw.push_back(c.rgbtRed);
            if (!os2) raw.push_back(0);
        }
        return WriteOrFlag(s, progress, raw.data(), int64_t(raw.size()));
    };

    std::vector<uint8_t> bgr(size_t(w) * 3), out(static_cast<size_t>(rowLen)), idx(w);
    int64_t dataStart = 0;
    if (bits == 4 || bits == 8) {
        std::vector<TRGBTriple> palette(size_t(1) << bits);
        // The quantizer gets the palette array to fill, so it must be built before writePalette
        // puts the colours out.
        TPxQuantizer pm(bmp, palette.data(), 0x7FFFFFF, 1 << bits, -1, 0);
        if (!writePalette(palette, palette.size())) return;
        dataStart = s.Position();
        std::vector<uint8_t> enc;
        for (int i = 0; i < h; ++i) {
            if (Aborted(progress)) return;
            Report(progress, static_cast<int>(i * progress.Per1));
            // Rows are stored bottom first, so file row i is bitmap row h - 1 - i.
            GetRowBGR(bmp, h - 1 - i, bgr.data());
            for (int x = 0; x < w; ++x) idx[x] = static_cast<uint8_t>(pm.ColorToIndex(reinterpret_cast<const TRGBTriple*>(bgr.data())[x]));
            if (rle) {
                enc.clear();
                EncodeRLERow(idx.data(), w, bits == 4, enc);
                if (!WriteOrFlag(s, progress, enc.data(), int64_t(enc.size()))) return;
                continue;
            }
            std::fill(out.begin(), out.end(), 0);
            if (bits == 8) {
                std::memcpy(out.data(), idx.data(), w);
            } else {
                // The left pixel goes into the high nibble: 3 and 10 become 0x3A. The OR needs out
                // cleared for each row, as done above.
                for (int x = 0; x < w; ++x) out[x / 2] |= static_cast<uint8_t>((x & 1) ? idx[x] : idx[x] << 4);
            }
            if (!WriteOrFlag(s, progress, out.data(), rowLen)) return;
        }
        if (rle) {
            // The end-of-bitmap code, following the end of line that EncodeRLERow put after the
            // last row.
            const uint8_t eob[2] = {0, 1};
            if (!WriteOrFlag(s, progress, eob, 2)) return;
        }
    } else if (bits == 1) {
        OneBitSource ob(bmp, true);
        if (!writePalette({ob.color0, ob.color1}, 2)) return;
        dataStart = s.Position();
        for (int i = 0; i < h; ++i) {
            if (Aborted(progress)) return;
            Report(progress, static_cast<int>(i * progress.Per1));
            std::fill(out.begin(), out.end(), 0);
            // The source row may be shorter than the padded file row; the cleared rest serves as
            // padding.
            std::memcpy(out.data(), ob.Row(h - 1 - i), ob.RowBytes());
            if (!WriteOrFlag(s, progress, out.data(), rowLen)) return;
        }
    } else {
        dataStart = s.Position();
        // Rows that already have the file's layout and length are written as they lie; others are
        // converted through out, which supplies zero padding.
        const bool direct = bmp.GetPixelFormat() == Pixel24RGB && bmp.GetRowLen() == rowLen;
        for (int i = 0; i < h; ++i) {
            if (Aborted(progress)) return;
            Report(progress, static_cast<int>(i * progress.Per1));
            if (direct) {
                if (!WriteOrFlag(s, progress, bmp.Scanline(h - 1 - i), rowLen)) return;
                continue;
            }
            std::fill(out.begin(), out.end(), 0);
            GetRowBGR(bmp, h - 1 - i, out.data());
            if (!WriteOrFlag(s, progress, out.data(), rowLen)) return;
        }
    }
    if (Aborted(progress)) return;

    const int64_t end = s.Position();
    if (end - start > int64_t(UINT32_MAX)) throw EPxImageError("The image is too large for a BMP file");
    fh.FileSize = static_cast<uint32_t>(end - start);
    // Counted from start, so a BMP that begins in the middle of a stream still has correct
    // offsets.
    fh.PixelOffset = static_cast<uint32_t>(dataStart - start);
    ih.ImageSize = static_cast<uint32_t>(end - dataStart); // not in a core header
    putHeaders();
    s.SetPosition(start);
    WriteOrFlag(s, progress, hdr.data(), int64_t(hdr.size()));
    // Puts the stream back behind the image, so that the caller can append to it.
    s.SetPosition(end);
}

// Writes an uncompressed file in the bitmap's own depth, without quantizing and without a progress
// record.
void WriteDIBStream(TStream& s, TBitmap& bmp) {
    static_assert(std::endian::native == std::endian::little, "15- and 16-bit rows are copied as stored");
    const int w = bmp.Width(), h = bmp.Height();
    if (w <= 0 || h <= 0) throw EPxImageError("Cannot write an empty image as BMP");
    const TPixelFormat format = bmp.PixelFormat();
    if (format == pfCustom) throw EPxImageError("Cannot write a bitmap of a custom pixel format as BMP");
    const int bits = format == pfDevice ? 32 : format == pf15bit ? 16 : TPixelFormatBits(format);
    const int stored = format == pfDevice ? 32 : TPixelFormatBits(format);
    // Plain 16-bit pixels are read as 5-5-5, so the 5-6-5 format has to state its masks, while the
    // 15-bit one needs none.
    const bool masks = format == pf16bit;
    const int paletteSize = bits <= 8 ? 1 << bits : 0;
    const int64_t rowLen = PaddedRowLen(w, bits);

    TBMPFileHeader fh;
    TBMPInfoHeader ih;
    ih.Width = w;
    ih.Height = h;
    ih.BitsPerPixel = static_cast<uint16_t>(bits);
    ih.Compression = masks ? BmpBitFields : BmpRGB;
    ih.ImageSize = static_cast<uint32_t>(rowLen * h);
    ih.XPixelsPerMeter = ih.YPixelsPerMeter = PpmFromDpi(96);
    ih.ColorsUsed = static_cast<uint32_t>(paletteSize);
    // Masks or palette, never both: masks belong to 16 bits, a palette to 8 or fewer.
    const int64_t tableBytes = masks ? 12 : int64_t(paletteSize) * 4;
    fh.PixelOffset = static_cast<uint32_t>(TBMPFileHeader::Size + ih.HeaderSize + tableBytes);
    fh.FileSize = static_cast<uint32_t>(std::min<int64_t>(fh.PixelOffset + rowLen * h, UINT32_MAX));
    std::vector<uint8_t> head(size_t(fh.PixelOffset), 0);
    fh.Write(head.data());
    ih.Write(head.data() + TBMPFileHeader::Size);
    uint8_t* table = head.data() + TBMPFileHeader::Size + ih.HeaderSize;
    if (masks) {
        const uint32_t m[3] = {0xF800, 0x07E0, 0x001F};
        // Stored low byte first: 0xF800 becomes 00 F8 00 00.
        for (int i = 0; i < 3; ++i)
            for (int b = 0; b < 4; ++b) table[i * 4 + b] = uint8_t(m[i] >> (8 * b));
    }
    if (paletteSize > 0) {
        std::vector<TRGBTriple> pal(size_t(paletteSize), TRGBTriple{0, 0, 0});
        bmp.GetPaletteEntries(0, paletteSize, pal.data());
        for (int i = 0; i < paletteSize; ++i) {
            table[i * 4] = pal[size_t(i)].rgbtBlue;
            table[i * 4 + 1] = pal[size_t(i)].rgbtGreen;
            table[i * 4 + 2] = pal[size_t(i)].rgbtRed;
        }
    }
    s.WriteBuffer(head.data(), int64_t(head.size()));

    // Reused for all rows; the copies touch only the first used bytes, so the padding stays zero.
    std::vector<uint8_t> out(size_t(rowLen), 0);
    const size_t used = size_t((int64_t(w) * stored + 7) / 8);
    for (int y = h - 1; y >= 0; --y) {
        std::memcpy(out.data(), bmp.ScanLine(y), used);
        // The device format may keep an alpha byte there.
        if (bits == 32)
            for (int x = 0; x < w; ++x) out[size_t(x) * 4 + 3] = 0;
        s.WriteBuffer(out.data(), rowLen);
    }
}

void ReadBMPCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                  const TPxReadArgs& args) {
    // Of args, only the size and the parameters-only flag matter for this format.
    ReadBMPStream(stream, bitmap, args.size, params, progress, args.paramsOnly);
}

void WriteBMPCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress) {
    WriteBMPStream(stream, bitmap, params, progress);
}

} // namespace sx
