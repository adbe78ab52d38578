/*
 * Reads and writes PCX images, whose pixels are stored as plane lines that may be run-length
 * coded. Reading checks the header, fetches the palette, fills the parameters, and only then
 * allocates the bitmap and decodes it line by line. Writing chooses one of four depths from the
 * parameters, builds palette and header first, then emits the lines and, for 8 bits, a closing
 * palette. TPcxLineDecoder and PcxEncodeLine are the two halves of the run-length coding. The
 * decoder carries state from one line to the next, so lines must be requested in file order.
 */
#include "io/codecs/pcx/pcx.h"

#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "io/codecutil.h"
#include "io/ioparams.h"
#include "io/pixrows.h"
#include "io/quant/quantizer.h"
#include "platform/streams.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sx {

namespace {

using codec::Aborted;
using codec::Le16;
using codec::PutLe16;
using codec::Report;
using codec::WriteOrFlag;

constexpr int PcxHeaderSize = 128;
constexpr int PaletteSize = 768;


// The 128-byte file header (little-endian); the palette red, green, blue.
struct TPcxHeader {
    uint8_t Manufacturer = 10, Version = 5, Encoding = 1, BitsPerPixel = 8;
    uint16_t XMin = 0, YMin = 0, XMax = 0, YMax = 0, HDpi = 0, VDpi = 0;
    std::array<uint8_t, 48> Palette{};
    uint8_t Planes = 1;
    uint16_t BytesPerLine = 0, PaletteInfo = 1;

    // Fields are copied one by one, since the struct's padding and the machine's byte order need
    // not match the file's.
    void Read(const uint8_t* b) {
        Manufacturer = b[0];
        Version = b[1];
        Encoding = b[2];
        BitsPerPixel = b[3];
        XMin = Le16(b + 4);
        YMin = Le16(b + 6);
        XMax = Le16(b + 8);
        YMax = Le16(b + 10);
        HDpi = Le16(b + 12);
        VDpi = Le16(b + 14);
        std::memcpy(Palette.data(), b + 16, 48);
        Planes = b[65];
        BytesPerLine = Le16(b + 66);
        PaletteInfo = Le16(b + 68);
    }
    void Write(uint8_t* b) const {
        // Bytes no field covers (64 and 70 to 127) thus go out as zero.
        std::memset(b, 0, PcxHeaderSize);
        b[0] = Manufacturer;
        b[1] = Version;
        b[2] = Encoding;
        b[3] = BitsPerPixel;
        PutLe16(b + 4, XMin);
        PutLe16(b + 6, YMin);
        PutLe16(b + 8, XMax);
        PutLe16(b + 10, YMax);
        PutLe16(b + 12, HDpi);
        PutLe16(b + 14, VDpi);
        std::memcpy(b + 16, Palette.data(), 48);
        b[65] = Planes;
        PutLe16(b + 66, BytesPerLine);
        PutLe16(b + 68, PaletteInfo);
    }
};

// Red, green, blue entries to blue, green, red triples.
std::vector<TRGBTriple> FromRGB(const uint8_t* rgb, int count) {
    std::vector<TRGBTriple> out(count);
    for (int i = 0; i < count; ++i) out[i] = {rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i]};
    return out;
}

// The reverse of FromRGB; rgb must have room for 3 * count bytes.
void ToRGB(const TRGBTriple* pal, int count, uint8_t* rgb) {
    for (int i = 0; i < count; ++i) {
        rgb[3 * i] = pal[i].rgbtRed;
        rgb[3 * i + 1] = pal[i].rgbtGreen;
        rgb[3 * i + 2] = pal[i].rgbtBlue;
    }
}

[[noreturn]] void PcxFail(const std::string& why) { throw EPxImageError("Error reading PCX: " + why); }

} // namespace

// ---- run-length coding

// The data come through a buffer: a whole image in memory would double what
// a large one costs.
bool TPcxLineDecoder::Refill() {
    // FLeft is what remains of the pixel data, not of the stream, so whatever follows the data is
    // never decoded as pixels. Call this only when the buffer is used up: it overwrites the
    // contents.
    if (FLeft <= 0) return false;
    FBuf.resize(65536);
    const int64_t got = FStream.Read(FBuf.data(), std::min<int64_t>(FLeft, int64_t(FBuf.size())));
    if (got <= 0) return false;
    // A read may deliver less than asked for, so both the remainder and the buffer's end follow
    // the bytes received.
    FLeft -= got;
    FPos = 0;
    FEnd = static_cast<size_t>(got);
    return true;
}

// Fills exactly count bytes, or returns false when the data end first, with the line partly
// written. A pending run is used up before any new byte is read.
bool TPcxLineDecoder::DecodeLine(uint8_t* line, int count) {
    int n = 0;
    while (n < count) {
        if (FRunLeft > 0) {
            // A run may cross the end of a line: with 6 of 10 bytes filled and 7 left in the run,
            // 4 go here and FRunLeft keeps 3 for the next call.
            const int k = std::min(FRunLeft, count - n);
            for (int i = 0; i < k; ++i) line[n + i] = FRunValue; // runs are short: no call
            n += k;
            FRunLeft -= k;
            continue;
        }
        if (FPos == FEnd && !Refill()) return false;
        if (!FRle) {
            const int k = static_cast<int>(std::min<size_t>(size_t(count - n), FEnd - FPos));
            std::memcpy(line + n, FBuf.data() + FPos, static_cast<size_t>(k));
            n += k;
            FPos += static_cast<size_t>(k);
            continue;
        }
        const uint8_t b = FBuf[FPos++];
        // Values below 192 stand for themselves. Others carry a count in the low six bits, with
        // the value in the next byte: 197, 9 means five nines. A count of 0 consumes its value
        // byte and writes nothing.
        if (b < 192) {
            line[n++] = b;
            continue;
        }
        // The count can be the last byte of one buffer and its value the first of the next.
        if (FPos == FEnd && !Refill()) return false;
        FRunLeft = b & 63;
        FRunValue = FBuf[FPos++];
    }
    return true;
}

// Encodes count values taken at first, first + stride and so on, which lets it pick one channel
// out of interleaved pixels. Runs stop at the line's end. data needs two bytes for each value plus
// one for padding; the result is the number of bytes written.
int PcxEncodeLine(uint8_t* data, const uint8_t* source, int count, int stride, int first) {
    const uint8_t* p = source + first;
    int out = 0;
    for (int i = 0; i < count;) {
        const uint8_t v = p[i * stride];
        int run = 1;
        while (i + run < count && run < 63 && p[(i + run) * stride] == v) ++run;
        // Three 7s become 195, 7 and a single 7 stays 7, but a single 200 becomes 193, 200,
        // because alone it would be read as a count.
        if (run > 1 || v >= 192) data[out++] = static_cast<uint8_t>(192 + run);
        data[out++] = v;
        i += run;
    }
    // Pads an odd line to the even BytesPerLine written in the header; 0 is below 192 and so needs
    // no count.
    if (count & 1) data[out++] = 0;
    return out;
}

// ---- reader

void ReadPCXStream(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, int64_t size, TPxProgressRec& progress,
                   bool paramsOnly) {
    const int64_t start = stream.Position();
    const int64_t left = stream.Size() - start;
    // Zero or less means everything up to the end of the stream.
    if (size <= 0) size = left;
    if (size > left) PcxFail("the image's size passes the end of the stream");
    codec::BoundedReader in(stream, size, "PCX");
    uint8_t raw[PcxHeaderSize];
    in.Read(raw, PcxHeaderSize);
    TPcxHeader h;
    h.Read(raw);
    if (h.Manufacturer != 10) PcxFail("not a PCX image");
    if (h.BitsPerPixel > 8) PcxFail(std::to_string(h.BitsPerPixel) + " bits per pixel");
    if (h.Encoding > 1) PcxFail("unknown encoding " + std::to_string(h.Encoding));
    if (h.XMax < h.XMin || h.YMax < h.YMin) PcxFail("the image's right or bottom edge lies before its left or top");
    // Both edges are inclusive: 0 to 639 is 640 pixels. The sum is done in int, so the full range
    // gives 65536 without wrapping.
    const int width = h.XMax - h.XMin + 1, height = h.YMax - h.YMin + 1;
    const int bits = h.BitsPerPixel, planes = h.Planes;

    // The layouts decoded, and the bytes of a plane line each needs.
    int need = 0;
    // Partial bytes round up: 10 pixels of 2 bits need (10 + 3) / 4 = 3 bytes.
    if (planes == 1 && bits == 8) need = width;
    else if (planes == 1 && bits == 4) need = (width + 1) / 2;
    else if (planes == 1 && bits == 2) need = (width + 3) / 4;
    else if (planes == 1 && bits == 1) need = (width + 7) / 8;
    else if (planes == 3 && bits == 8) need = width;
    else if (planes == 4 && bits == 1) need = (width + 7) / 8;
    else PcxFail(std::to_string(planes) + " planes of " + std::to_string(bits) + " bits are not supported");
    // Longer lines are fine; the surplus is decoded to keep in step and then ignored.
    if (h.BytesPerLine < need)
        PcxFail("lines of " + std::to_string(h.BytesPerLine) + " bytes cannot hold " + std::to_string(width) + " pixels");

    std::vector<TRGBTriple> wide; // the 256-colour palette at the end of the data
    const bool hasWide = planes == 1 && bits > 4;
    if (hasWide) {
        if (size - PaletteSize < PcxHeaderSize) PcxFail("no room for the 256-colour palette");
        uint8_t rgb[PaletteSize];
        // The palette is found by counting back from the image's end, then the position returns to
        // just behind the header, where the pixel data begin.
        in.SeekTo(start + size - PaletteSize);
        in.Read(rgb, PaletteSize);
        wide = FromRGB(rgb, 256);
        in.SeekTo(start + PcxHeaderSize);
    }
    const std::vector<TRGBTriple> small = FromRGB(h.Palette.data(), 16);

    params.FBitsPerSample = bits;
    params.FSamplesPerPixel = planes;
    params.FWidth = width;
    params.FHeight = height;
    params.FDpiX = h.HDpi;
    params.FDpiY = h.VDpi;
    // One missing value discards both, so a lone resolution is never paired with a screen default.
    if (params.FDpiX == 0 || params.FDpiY == 0) {
        params.FDpiX = ScreenDpiX;
        params.FDpiY = ScreenDpiY;
    }
    params.FPCXVersion = h.Version;
    params.FPCXCompression = h.Encoding;
    if (bits == 8 && planes == 1) {
        params.SetColorMap(wide.data(), 256);
    } else if (bits == 1 && planes == 4) {
        params.SetColorMap(small.data(), 16);
        // Four one-bit planes together form one 4-bit index, so they are reported as a single
        // 4-bit sample.
        params.FBitsPerSample = 4;
        params.FSamplesPerPixel = 1;
    } else if (bits < 8) {
        params.SetColorMap(small.data(), 1 << bits);
    } else {
        params.SetColorMap(nullptr, 0);
    }
    // The header has been checked by now, and the bitmap is still untouched.
    if (paramsOnly) return;

    // The data must be able to hold every plane line the header declares
    // before anything is allocated: raw lines byte for byte, run-length lines
    // at most 63 bytes for each two-byte run.
    const int64_t dataBytes = (hasWide ? size - PaletteSize : size) - PcxHeaderSize;
    // Needs 64 bits: 65535 bytes by 4 planes by 65536 rows is far beyond 32.
    const int64_t lineBytes = int64_t(h.BytesPerLine) * planes * height;
    // For 1001 bytes: 500 pairs of 63 plus one literal, 31501 bytes at most.
    const int64_t holds = h.Encoding == 1 ? dataBytes / 2 * 63 + dataBytes % 2 : dataBytes;
    if (lineBytes > holds)
        PcxFail(std::to_string(dataBytes) + " bytes of image data cannot hold " + std::to_string(width) + " x " +
             std::to_string(height) + " pixels");

    const bool mono = bits == 1 && planes == 1;
    // A palette whose first entry is the lighter one (netpbm writes white,
    // black) keeps its picture by inverting the bits: 1 is white here.
    const bool invert = mono && TripleToGray(small[0]) > TripleToGray(small[1]);
    // Only the one-bit, one-plane layout keeps its depth; the others are expanded to 24 bits
    // through their palette or planes.
    codec::AllocateChecked(bitmap, width, height, mono ? Pixel1Bit : Pixel24RGB, "PCX");
    codec::UnwrittenRows unwritten(bitmap);
    // The data run up to the palette (or the end).
    const int64_t dataEnd = hasWide ? size - PaletteSize : size;
    TPcxLineDecoder decoder(stream, dataEnd - PcxHeaderSize, h.Encoding == 1);
    const int bpl = h.BytesPerLine;
    std::vector<uint8_t> line(static_cast<size_t>(bpl) * planes);
    progress.Per1 = 100.0 / height;
    for (int y = 0; y < height; ++y) {
        if (progress.OnProgress) Report(progress, static_cast<int>(y * progress.Per1));
        if (Aborted(progress)) return;
        // Plane p lands at p * bpl, so a 24-bit row holds all reds, then all greens, then all
        // blues.
        for (int p = 0; p < planes; ++p)
            if (!decoder.DecodeLine(line.data() + size_t(p) * bpl, bpl))
                PcxFail("the image data end at row " + std::to_string(y));
        uint8_t* row = bitmap.Scanline<uint8_t>(y);
        if (mono) {
            std::memcpy(row, line.data(), static_cast<size_t>(need));
            if (invert)
                for (int i = 0; i < need; ++i) row[i] = static_cast<uint8_t>(~row[i]);
            // Clears the bits behind the last pixel: for width 10, 0xFF00 >> 2 is 0x3FC0, whose
            // low byte 0xC0 keeps two bits. It must follow the inversion, which would otherwise
            // set them.
            if (width & 7) row[need - 1] &= static_cast<uint8_t>(0xFF00 >> (width & 7));
            std::memset(row + need, 0, static_cast<size_t>(bitmap.GetRowLen() - need));
        } else {
            TRGBTriple* out = reinterpret_cast<TRGBTriple*>(row);
            for (int x = 0; x < width; ++x) {
                if (planes == 3) {
                    out[x] = {line[size_t(2) * bpl + x], line[size_t(bpl) + x], line[x]};
                } else if (planes == 4) {
                    // Plane k gives bit k of the index, leftmost pixel in the top bit. Pixel 10 is
                    // tested in byte 1 with mask 0x20; if planes 0 and 2 have it set, the index is
                    // 5.
                    int index = 0;
                    for (int k = 0; k < 4; ++k)
                        if (line[size_t(k) * bpl + x / 8] & (0x80 >> (x & 7))) index |= 1 << k;
                    out[x] = small[index];
                } else if (bits == 8) {
                    out[x] = wide[line[x]];
                } else if (bits == 4) {
                    // The left pixel is in the high half: 0x5A gives index 5, then 10.
                    out[x] = small[(line[x / 2] >> ((x & 1) ? 0 : 4)) & 15];
                } else { // 2 bits: four pixels a byte, first in the top bits
                    out[x] = small[(line[x / 4] >> (6 - 2 * (x & 3))) & 3];
                }
            }
            std::memset(row + size_t(width) * 3, 0, static_cast<size_t>(bitmap.GetRowLen() - width * 3));
        }
        // Moves on only once row y is complete, so an abort or an exception during a later row
        // leaves it at the first unfinished one.
        unwritten.next = y + 1;
    }
    // Behind the image, as a stream of several images needs.
    stream.SetPosition(start + size);
}

// ---- writer

void WritePCXStream(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress) {
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (w <= 0 || h <= 0) throw EPxImageError("Error writing PCX: the image is empty");
    if (w > 65536 || h > 65536) throw EPxImageError("Error writing PCX: the image is larger than 65536 pixels");
    // One bit per sample means two colours whatever the sample count; otherwise 8 x 3 gives 24,
    // while 2 x 1 gives 2 and is raised to 24 below.
    int d = params.FBitsPerSample == 1 ? 1 : params.FBitsPerSample * params.FSamplesPerPixel;
    if (d != 1 && d != 4 && d != 8) d = 24; // a depth the format lacks keeps every colour

    TPcxHeader hd;
    hd.Version = static_cast<uint8_t>(params.FPCXVersion);
    hd.Encoding = params.FPCXCompression != 0 ? 1 : 0;
    hd.XMax = static_cast<uint16_t>(w - 1);
    hd.YMax = static_cast<uint16_t>(h - 1);
    hd.HDpi = static_cast<uint16_t>(params.FDpiX);
    hd.VDpi = static_cast<uint16_t>(params.FDpiY);
    hd.PaletteInfo = d == 24 ? 0 : 1;
    hd.BitsPerPixel = d == 1 ? 1 : d == 4 ? 4 : 8;
    hd.Planes = d == 24 ? 3 : 1;
    // Bytes of one plane line before padding: 5 pixels of 4 bits give 3, and BytesPerLine becomes
    // 4.
    int count = d == 1 ? (w + 7) / 8 : d == 4 ? (w + 1) / 2 : w;
    hd.BytesPerLine = static_cast<uint16_t>(count + (count & 1));
    const bool rle = hd.Encoding == 1;

    std::optional<codec::OneBitSource> one;
    std::unique_ptr<TPxQuantizer> quant;
    std::vector<TRGBTriple> palette;
    std::unique_ptr<TPxBitmap> copy;
    TPxBitmap* source = &bitmap;
    if (d == 1) {
        // A picture of two colours keeps them; any other is black and white.
        one.emplace(bitmap, true);
        // Entry 0 is the colour of a clear bit and entry 1 that of a set bit, the order in which
        // the reader compares them.
        const TRGBTriple pair[2] = {one->color0, one->color1};
        ToRGB(pair, 2, hd.Palette.data());
    } else {
        // The quantizer and the row loop both take 24-bit pixels, so other formats are converted
        // first. copy owns the converted image and must outlive source.
        if (bitmap.GetPixelFormat() != Pixel24RGB) {
            copy = std::make_unique<TPxBitmap>();
            copy->Allocate(w, h, Pixel24RGB);
            for (int y = 0; y < h; ++y) codec::GetRowBGR(bitmap, y, copy->Scanline<uint8_t>(y));
            source = copy.get();
        }
        if (d != 24) {
            palette.resize(d == 4 ? 16 : 256);
            quant = std::make_unique<TPxQuantizer>(*source, palette.data(), 0x7FFFFFF, int(palette.size()), -1, 0);
            // The 16 colours live in the header, so they must be in place before it is written;
            // 256 colours follow the pixels instead.
            if (d == 4) ToRGB(palette.data(), 16, hd.Palette.data());
        }
    }
    uint8_t raw[PcxHeaderSize];
    hd.Write(raw);
    if (!WriteOrFlag(stream, progress, raw, PcxHeaderSize)) return;

    const int bpl = hd.BytesPerLine;
    // enc is sized for the worst case, two bytes for every value plus the padding.
    std::vector<uint8_t> line(static_cast<size_t>(bpl) * 3), enc(static_cast<size_t>(bpl) * 2 + 2);
    // Writes one plane line in either encoding. Both branches come to bpl bytes once decoded, the
    // padding being zero.
    auto put = [&](const uint8_t* bytes, int stride, int first) {
        if (rle) {
            const int n = PcxEncodeLine(enc.data(), bytes, count, stride, first);
            return WriteOrFlag(stream, progress, enc.data(), n);
        }
        for (int i = 0; i < bpl; ++i) line[i] = i < count ? bytes[first + i * stride] : 0;
        return WriteOrFlag(stream, progress, line.data(), bpl);
    };
    std::vector<uint8_t> packed(static_cast<size_t>(bpl));
    progress.Per1 = 100.0 / h;
    for (int y = 0; y < h; ++y) {
        if (progress.OnProgress) Report(progress, static_cast<int>(y * progress.Per1));
        if (Aborted(progress)) return;
        bool ok = true;
        if (d == 1) {
            ok = put(one->Row(y), 1, 0);
        } else {
            const TRGBTriple* px = source->Scanline<TRGBTriple>(y);
            if (d == 24) {
                const uint8_t* bytes = reinterpret_cast<const uint8_t*>(px);
                // Pixels lie blue, green, red in memory and the file wants red first, hence
                // offsets 2, 1, 0. A failed write skips the remaining planes.
                ok = put(bytes, 3, 2) && put(bytes, 3, 1) && put(bytes, 3, 0);
            } else {
                // The 4-bit case ORs two pixels into each byte, so leftovers of the previous row
                // must go.
                std::fill(packed.begin(), packed.end(), 0);
                for (int x = 0; x < w; ++x) {
                    // With 4 bits the even pixel takes the high half: indices 3 and 10 pack to
                    // 0x3A.
                    const int i = quant->ColorToIndex(px[x]);
                    if (d == 8) packed[x] = static_cast<uint8_t>(i);
                    else packed[x / 2] |= static_cast<uint8_t>((x & 1) ? i : i << 4);
                }
                ok = put(packed.data(), 1, 0);
            }
        }
        if (!ok) return;
    }
    if (d == 8 && !Aborted(progress)) {
        uint8_t tail[1 + PaletteSize];
        // The marker byte precedes the 256 colours. They have to be the last 768 bytes, since the
        // reader locates them from the end.
        tail[0] = 12;
        ToRGB(palette.data(), 256, tail + 1);
        WriteOrFlag(stream, progress, tail, sizeof tail);
    }
}

void ReadPCXCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                  const TPxReadArgs& args) {
    // args.size bounds the image within the stream; zero or less takes all that is left.
    ReadPCXStream(stream, bitmap, params, args.size, progress, args.paramsOnly);
}

void WritePCXCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress) {
    WritePCXStream(stream, bitmap, params, progress);
}

} // namespace sx
