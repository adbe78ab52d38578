/*
 * Recognises icon and cursor files and decodes one chosen image into a bitmap, filling the
 * parameter record with its size, depth, palette, resolution and, for cursors, hot spot. Both
 * formats go through one reader steered by a flag, because they share the directory layout and
 * differ mainly in what two entry fields mean. It walks the directory to the wanted entry, hands
 * PNG data to the PNG codec and decodes other entries itself: info header, palette, colour rows,
 * mask rows. Transparency ends up in the alpha channel or, when the caller wants none, is replaced
 * by the background colour.
 */
#include "io/codecs/ico/ico.h"

#include "io/codecs/bmp/bmp.h"
#include "io/codecs/bmp/bmpheader.h"
#include "io/codecs/png/png.h"
#include "io/codecs/png/pngglue.h"
#include "io/codecutil.h"
#include "io/ioparams.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace sx {

using namespace codec;

namespace {

constexpr int kHeaderSize = 6, kEntrySize = 16, kInfoSize = 40;

// One directory entry. In a cursor the planes and bit-count fields hold the
// hot spot.
struct TIconDirEntry {
    uint8_t Width = 0, Height = 0, ColorCount = 0, Reserved = 0;
    uint16_t Planes = 0, BitCount = 0;
    uint32_t BytesInRes = 0, ImageOffset = 0;
    void Read(const uint8_t* p) {
        Width = p[0];
        Height = p[1];
        ColorCount = p[2];
        Reserved = p[3];
        Planes = Le16(p + 4);
        BitCount = Le16(p + 6);
        BytesInRes = Le32(p + 8);
        ImageOffset = Le32(p + 12);
    }
};

// The header and directory check of both content tests.
bool IsIconFile(TStream& s, uint16_t type) {
    const int64_t pos = s.Position();
    bool ok = false;
    try {
        // 22 is the header plus one directory entry, so at least one byte of image data has to
        // follow them.
        if (s.Size() - pos > 22) {
            uint8_t h[kHeaderSize];
            ok = s.Read(h, kHeaderSize) == kHeaderSize && Le16(h) == 0 && Le16(h + 2) == type && Le16(h + 4) != 0;
            for (int i = 0, n = ok ? Le16(h + 4) : 0; ok && i < n; ++i) {
                uint8_t e[kEntrySize];
                ok = s.Read(e, kEntrySize) == kEntrySize;
                TIconDirEntry d;
                if (ok) d.Read(e);
                // An image may not start inside the directory read so far: the first entry's
                // offset must be at least 22, the second's at least 38. Offsets count from where
                // the icon begins, hence the subtraction of pos.
                ok = ok && d.Reserved == 0 && d.BytesInRes != 0 && int64_t(d.ImageOffset) >= s.Position() - pos;
            }
        }
    } catch (...) {
        ok = false;
    }
    // Reached on success, mismatch and exception alike, so another format's test can start from
    // the same place.
    s.SetPosition(pos);
    return ok;
}

// Bits per pixel from a colour count: its bit position for a power of two,
// else the position above its highest set bit.
int BitsOfColorCount(unsigned count) {
    // A count of 16 gives 4 and 17 gives 5. A count of 0 would give 0, which is why the caller
    // rules it out first.
    int bits = 0;
    while ((1u << bits) < count) ++bits;
    return bits;
}

int DpiOf(int32_t ppm, int screen) {
    // Pixels per metre to dots per inch: 2835 gives 72.009 and so 72. A zero or negative
    // resolution falls back to the screen's.
    const int dpi = static_cast<int>(std::nearbyint(ppm / 100.0 * 2.54));
    return dpi < 1 ? screen : dpi;
}

// The pixel at x of a packed row of 1, 4 or 8 bits (high bits first).
unsigned IndexAt(const uint8_t* row, int64_t x, int bits) {
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default: return row[x];
    }
}

uint8_t Blend(uint8_t c, uint8_t bk, uint8_t a) {
    // Rounded division by 255 without a divide. With c = 200, bk = 100 and a = 128, t is 38428 and
    // the result 150; a = 255 returns c exactly and a = 0 returns bk.
    const unsigned t = unsigned(c) * a + unsigned(bk) * (255u - a) + 128u;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

// A PNG-compressed entry (the usual 256-pixel icon) through the PNG codec;
// the icon's background stands in for the file's own while compositing.
void ReadPNGEntry(BoundedReader& rd, TStream& s, const TIconDirEntry& e, int64_t start, TPxBitmap& bmp,
                  TIOParamsVals& params, bool paramsOnly, TPxProgressRec& progress, bool noAlpha,
                  const TRGBTriple& background) {
    rd.SeekTo(start + e.ImageOffset);
    TPxReadArgs args;
    args.paramsOnly = paramsOnly;
    args.size = std::min<int64_t>(e.BytesInRes, rd.Left());
    args.noAlpha = args.compositeAlpha = noAlpha;
    // The caller's PNG background is only borrowed: it must be put back on the normal path and
    // before rethrowing, or later PNG loads would composite on the icon's colour.
    const TRGBTriple keep = params.FPNGBackground;
    params.FPNGBackground = background;
    try {
        if (!paramsOnly) bmp.RemoveAlphaChannel();
        ReadPNGCodec(s, bmp, params, progress, args);
    } catch (...) {
        params.FPNGBackground = keep;
        throw;
    }
    params.FPNGBackground = keep;
}

void ReadIconOrCursor(TStream& s, TPxBitmap& bmp, TIOParamsVals& params, bool paramsOnly, TPxProgressRec& progress,
                      bool noAlpha, int64_t size, bool cursor) {
    const char* fmt = cursor ? "CUR" : "ICO";
    const int64_t start = s.Position();
    // A size of zero or less means everything up to the end of the stream; a larger one is cut to
    // what is there.
    const int64_t limit = size > 0 ? std::min(size, s.Size() - start) : s.Size() - start;
    BoundedReader rd(s, limit, fmt);
    uint8_t h[kHeaderSize];
    rd.Read(h, kHeaderSize);
    // A plain BMP file offered as an icon is passed on whole to the BMP reader.
    if (!cursor && h[0] == 'B' && h[1] == 'M') {
        s.SetPosition(start);
        ReadBMPStream(s, bmp, s.Size() - start, params, progress, paramsOnly);
        return;
    }
    const int count = Le16(h + 4);
    const int index = cursor ? params.FCURImageIndex : params.FICOImageIndex;
    // An index outside the directory is no error: the bitmap and the parameters stay as they were.
    if (index < 0 || index >= count) return;
    TIconDirEntry e;
    for (int i = 0; i <= index; ++i) {
        uint8_t raw[kEntrySize];
        rd.Read(raw, kEntrySize);
        e.Read(raw);
    }
    const TRGBTriple background = cursor ? params.FCURBackground : params.FICOBackground;
    // Done before the PNG test so that PNG-compressed cursors get their hot spot too.
    if (cursor) {
        params.FCURHotSpotX = e.Planes;
        params.FCURHotSpotY = e.BitCount;
    }

    rd.SeekTo(start + e.ImageOffset);
    uint8_t raw[bmp::TBMPInfoHeader::ReadSize] = {};
    // Eight bytes are enough to tell a PNG signature from an info header; if it is no PNG they
    // stay in raw as the header's start and only the other 32 are read.
    rd.Read(raw, 8);
    if (pngglue::HasSignature(raw, 8)) {
        ReadPNGEntry(rd, s, e, start, bmp, params, paramsOnly, progress, noAlpha, background);
        return;
    }
    rd.Read(raw + 8, kInfoSize - 8);
    bmp::TBMPInfoHeader ih;
    ih.Read(raw);
    params.FDpiX = DpiOf(ih.XPixelsPerMeter, ScreenDpiX);
    params.FDpiY = DpiOf(ih.YPixelsPerMeter, ScreenDpiY);

    // The info header's depth wins over the entry's. A cursor starts from 0 because its BitCount
    // is the vertical hot spot; with no depth anywhere the colour count decides, 16 colours giving
    // 4 bits.
    int bits = cursor ? 0 : e.BitCount;
    if (ih.BitsPerPixel != 0) bits = ih.BitsPerPixel;
    if (bits == 0) {
        if (e.ColorCount == 0)
            throw EPxImageError(std::string(fmt) + " image with neither a bit count nor a colour count");
        bits = BitsOfColorCount(e.ColorCount);
    }
    if (bits > 8) {
        params.FBitsPerSample = 8;
        params.FSamplesPerPixel = 3;
    } else {
        params.FBitsPerSample = bits;
        params.FSamplesPerPixel = 1;
    }

    // A zero entry size (256 pixels) takes the header's; the header counts
    // the colour and the mask rows together.
    int64_t width = e.Width ? e.Width : int64_t(ih.Width);
    int64_t height = e.Height ? e.Height : int64_t(ih.Height) / 2;
    // When entry and header disagree on an icon's width, a header of plausible size is believed:
    // entry width 32 with a 48 x 96 header gives 48 x 48.
    if (!cursor && e.Width != 0 && ih.Width != 0 && e.Width != ih.Width && ih.Width < 2048 && ih.Height < 2048) {
        width = ih.Width;
        height = int64_t(ih.Height) / 2;
    }

    params.FreeColorMap();
    std::vector<TRGBTriple> cmap;
    if (bits <= 8) {
        unsigned colours = 1u << bits;
        // The pixel rows follow the table directly, so its length must be right. A cursor may
        // store fewer colours than its depth allows; the byte-sized count cannot hold 256, so 255
        // is taken as that.
        if (cursor && e.ColorCount != 0) colours = e.ColorCount == 255 ? 256 : e.ColorCount;
        cmap.resize(colours);
        for (auto& c : cmap) {
            // Each entry takes four bytes in the file, of which the last is dropped.
            uint8_t q[4];
            rd.Read(q, 4);
            c = {q[0], q[1], q[2]};
        }
        params.SetColorMap(cmap.data(), static_cast<int>(cmap.size()));
    }
    params.FWidth = static_cast<int>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
    params.FHeight = static_cast<int>(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX));
    // The depth is checked only after this point, so a parameters-only read also describes images
    // whose pixels cannot be decoded here.
    if (paramsOnly) return;

    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw EPxImageError(std::string("Unsupported ") + (cursor ? "cursor" : "icon") + " depth: " +
                            std::to_string(bits) + " bits per pixel");
    CheckImageSize(width, height, bits == 1 ? 1 : 24, fmt);
    const int64_t rowLen = PaddedRowLen(width, bits), maskLen = PaddedRowLen(width, 1);
    // At 24 and 32 bits no mask is loaded and m is null below, so those branches must not use it.
    const bool readMask = bits != 24 && bits != 32;
    // Refuse before allocating: every row must be there.
    if (rd.Left() < rowLen * height + (readMask ? maskLen * height : 0)) rd.Truncated();

    const int w = static_cast<int>(width), hgt = static_cast<int>(height);
    // All pixel data are in memory before the bitmap is reallocated, so a file cut short does not
    // cost the caller the old picture.
    std::vector<uint8_t> colour(static_cast<size_t>(rowLen * height)), mask;
    rd.Read(colour.data(), static_cast<int64_t>(colour.size()));
    if (readMask) {
        mask.resize(static_cast<size_t>(maskLen * height));
        rd.Read(mask.data(), static_cast<int64_t>(mask.size()));
    }
    AllocateCleared(bmp, w, hgt, bits == 1 ? Pixel1Bit : Pixel24RGB, fmt);
    TPxBitmap* alpha = nullptr;
    if (!noAlpha) {
        alpha = bmp.GetAlphaChannel();
        // Every pixel starts opaque; the loop then writes only the transparent ones, or all of
        // them at 32 bits.
        alpha->Fill(255);
        alpha->SetFull(false);
    }
    const uint8_t bk[3] = {background.rgbtBlue, background.rgbtGreen, background.rgbtRed};
    const uint8_t white = background == TRGBTriple{255, 255, 255} ? 1 : 0;
    progress.Per1 = 100.0 / hgt;
    for (int y = 0; y < hgt; ++y) { // stored rows run bottom first
        const uint8_t* src = colour.data() + rowLen * (hgt - 1 - y);
        const uint8_t* m = readMask ? mask.data() + maskLen * (hgt - 1 - y) : nullptr;
        uint8_t* dst = bmp.Scanline(y);
        uint8_t* a = alpha ? alpha->Scanline(y) : nullptr;
        if (bits == 1) {
            // File and bitmap rows may be padded differently, so the shorter length limits the
            // copy.
            std::copy_n(src, std::min<int64_t>(rowLen, bmp.GetRowLen()), dst);
            for (int x = 0; x < w; ++x) {
                if (!IndexAt(m, x, 1)) continue;
                if (a) a[x] = 0;
                // Under the mask the colour bit inverts the background: on white, bit 0 gives 1
                // and bit 1 gives 0; on any other background the bit is kept as it is. It is taken
                // from src, as dst is being changed.
                const uint8_t bit = static_cast<uint8_t>(IndexAt(src, x, 1) ^ white);
                dst[x >> 3] = static_cast<uint8_t>((dst[x >> 3] & ~(0x80u >> (x & 7))) | (bit << (7 - (x & 7))));
            }
        } else if (bits == 24) {
            std::copy_n(src, 3 * w, dst);
        } else {
            for (int x = 0; x < w; ++x) {
                uint8_t* p = dst + 3 * x;
                if (bits == 32) {
                    const uint8_t* q = src + 4 * x;
                    // With an alpha channel the colours stay unblended beside their alpha; without
                    // one they are mixed with the background here.
                    if (a) {
                        std::copy_n(q, 3, p);
                        a[x] = q[3];
                    } else {
                        for (int c = 0; c < 3; ++c) p[c] = Blend(q[c], bk[c], q[3]);
                    }
                    continue;
                }
                if (IndexAt(m, x, 1)) {
                    std::copy_n(bk, 3, p);
                    if (a) a[x] = 0;
                } else if (bits == 16) { // 5-5-5
                    // Five bits are shifted up to eight, so the brightest value is 31 * 8 = 248;
                    // the top bit of v is ignored.
                    const unsigned v = Le16(src + 2 * x);
                    p[0] = static_cast<uint8_t>((v & 0x1F) << 3);
                    p[1] = static_cast<uint8_t>(((v >> 5) & 0x1F) << 3);
                    p[2] = static_cast<uint8_t>(((v >> 10) & 0x1F) << 3);
                } else {
                    // An index past a short cursor colour table reads as entry 0.
                    unsigned i = IndexAt(src, x, bits);
                    if (i >= cmap.size()) i = 0;
                    p[0] = cmap[i].rgbtBlue;
                    p[1] = cmap[i].rgbtGreen;
                    p[2] = cmap[i].rgbtRed;
                }
            }
        }
        // An abort raises nothing: the rows finished so far stay in the bitmap.
        if (Aborted(progress)) return;
    }
}

} // namespace

bool IsICOStream(TStream& stream) { return IsIconFile(stream, 1); }
bool IsCURStream(TStream& stream) { return IsIconFile(stream, 2); }

void ReadICOStream(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, bool paramsOnly,
                   TPxProgressRec& progress, bool noAlpha, int64_t size) {
    ReadIconOrCursor(stream, bitmap, params, paramsOnly, progress, noAlpha, size, false);
}

void ReadCURStream(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, bool paramsOnly,
                   TPxProgressRec& progress, bool noAlpha, int64_t size) {
    ReadIconOrCursor(stream, bitmap, params, paramsOnly, progress, noAlpha, size, true);
}

void ReadICOCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                  const TPxReadArgs& args) {
    // Dropping alpha and compositing it are the same request to this reader, which then puts the
    // background under transparent pixels.
    ReadICOStream(stream, bitmap, params, args.paramsOnly, progress, args.noAlpha || args.compositeAlpha, args.size);
}

void ReadCURCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                  const TPxReadArgs& args) {
    ReadCURStream(stream, bitmap, params, args.paramsOnly, progress, args.noAlpha || args.compositeAlpha, args.size);
}

} // namespace sx
