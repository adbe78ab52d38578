/*
 * Decodes a device-independent bitmap held in memory into a 1-bit or 24-bit bitmap. CheckDib reads
 * the header, throws EDibError for anything it does not accept and collects the rest in a
 * TDibLayout; Decode and DecodeRow then work from that layout without further size checks. Both
 * public readers run the check before they allocate, so a refused block leaves the target as it
 * was. The layout points into the caller's memory, which must stay alive until decoding ends.
 */
#include "core/dib/dibread.h"

#include "core/dib/yuv.h"
#include "core/util/bits.h"

#include <bit>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace sx {

namespace {

uint32_t Le32(const uint8_t* p) {
    // Copied bytewise because a field may lie at any address; the value is right on a
    // little-endian machine, as the format stores the low byte first.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t Le16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

[[noreturn]] void Refuse(const std::string& what) { throw EDibError("Invalid bitmap data: " + what); }

// A compression value for a message: the four characters when it is a code.
std::string CompressionName(uint32_t c) {
    std::string s;
    // The low byte is the first character: 0x32595559 reads as "YUY2". A small number such as 5
    // has an unprintable first byte and is shown in decimal.
    for (int i = 0; i < 4; ++i) {
        const char ch = static_cast<char>((c >> (8 * i)) & 0xFF);
        if (ch < 0x20 || ch > 0x7E) return std::to_string(c);
        s += ch;
    }
    return "\"" + s + "\"";
}

// A 16-bit colour field scaled to a byte: the field's value moved down to
// its lowest set bit, then up or down to eight bits; a width of 0 gives 0.
struct TBitField {
    uint32_t Mask = 0;
    int Low = 0;
    int Width = 0;
    explicit TBitField(uint32_t mask) : Mask(mask), Low(mask ? std::countr_zero(mask) : 0), Width(MaskBitCount(mask)) {}
    uint8_t operator()(uint32_t p) const {
        const uint32_t v = (p & Mask) >> Low;
        if (Width == 0) return 0;
        // Narrow fields are shifted up without filling the low bits: the five-bit maximum 31
        // becomes 31 << 3 = 248. A ten-bit field loses its two lowest bits.
        return static_cast<uint8_t>(Width >= 8 ? v >> (Width - 8) : v << (8 - Width));
    }
};

// Everything the decoders need, taken from a checked DIB.
struct TDibLayout {
    int Width = 0;
    int Height = 0;
    // True when the first row of the data is row 0 of the target.
    bool TopDown = false;
    int BitCount = 0;
    const TYuvFormat* Yuv = nullptr;
    std::vector<TRGBTriple> Table;
    // The 5-5-5 layout in the order red, green, blue; it applies to 16-bit pixels when the header
    // brings no masks of its own.
    uint32_t Masks[3] = {0x7C00, 0x03E0, 0x001F};
    const uint8_t* Data = nullptr;
    // Stays 0 for a YUV frame, whose decoder does not use it.
    size_t RowBytes = 0;
    bool OneBit = false; // a 1-bit DIB kept as 1 bit: its table is black then white

    TPxBitmapPixelFormat TargetFormat() const { return OneBit ? Pixel1Bit : Pixel24RGB; }
    // An index past a short table takes entry 0. CheckDib gives each DIB of up to 8 bits at least
    // one entry, so that entry exists.
    TRGBTriple Entry(unsigned index) const { return Table[index < Table.size() ? index : 0]; }
};

TDibLayout CheckDib(const uint8_t* dib, size_t dibSize, TDibBits bits) {
    if (dib == nullptr || dibSize < sizeof(TPxDibHeader))
        Refuse("a block of " + std::to_string(dib ? dibSize : 0) + " bytes holds no header");
    const uint32_t headerSize = Le32(dib);
    // The size must cover the fields read below and stay inside the block, as the masks and the
    // table are located from it.
    if (headerSize < sizeof(TPxDibHeader) || headerSize > dibSize) Refuse("header size " + std::to_string(headerSize));
    TDibLayout l;
    const int32_t width = static_cast<int32_t>(Le32(dib + 4)), height = static_cast<int32_t>(Le32(dib + 8));
    const unsigned planes = Le16(dib + 12), bitCount = Le16(dib + 14);
    const uint32_t compression = Le32(dib + 16), colours = Le32(dib + 32);
    if (planes != 1) Refuse(std::to_string(planes) + " planes");
    if (width <= 0) Refuse("width " + std::to_string(width));
    // INT32_MIN has no positive counterpart, so the negation below would overflow.
    if (height == 0 || height == INT32_MIN) Refuse("height " + std::to_string(height));
    // The widest 24-bit row must have a length in 32 bits.
    if (uint64_t(width) * 24 + 31 > UINT32_MAX) Refuse("width " + std::to_string(width) + " is too large");
    l.Width = width;
    l.Height = height < 0 ? -height : height;
    l.BitCount = static_cast<int>(bitCount);

    if (compression == 1 || compression == 2) Refuse("run-length compression is not supported");
    l.Yuv = FindYuvFormat(compression);
    if (l.Yuv) {
        // A frame has no pixel source of its own in the block.
        if (bits.Data == nullptr)
            Refuse("a YUV frame (" + CompressionName(compression) + ") without its pixel data");
        // With BottomUpRows false a positive height gives top-down rows and a negative one the
        // reverse; with BottomUpRows true both cases turn round.
        l.TopDown = (height > 0) != l.Yuv->BottomUpRows;
        const uint64_t need = YuvFrameBytes(l.Yuv->Layout, l.Width, l.Height);
        if (need > bits.Size)
            Refuse("the frame needs " + std::to_string(need) + " bytes, " + std::to_string(bits.Size) + " given");
        l.Data = bits.Data;
        return l;
    }
    if (compression != 0 && compression != 3)
        Refuse("compression " + CompressionName(compression) + " is not supported");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        Refuse(std::to_string(bitCount) + " bits per pixel");
    if (compression == 3 && bitCount != 16 && bitCount != 32)
        Refuse("bit fields with " + std::to_string(bitCount) + " bits per pixel");
    // The test on 32 comes first because shifting a 32-bit 1 by 32 places is undefined. A 4-bit
    // DIB may name at most 16 colours.
    if (bitCount < 32 && colours > (1u << bitCount))
        Refuse(std::to_string(colours) + " colours for " + std::to_string(bitCount) + " bits per pixel");
    l.TopDown = height < 0;

    // The larger headers hold the bit-field masks; after a 40-byte one they
    // follow it, ahead of the colour table.
    uint64_t tableStart = headerSize;
    if (compression == 3) {
        const uint64_t masksAt = headerSize >= 52 ? 40 : headerSize;
        if (masksAt + 12 > dibSize) Refuse("the bit-field masks lie past the end of the block");
        for (int i = 0; i < 3; ++i) l.Masks[i] = Le32(dib + masksAt + 4 * i);
        // With a 40-byte header the masks fill bytes 40 to 51 and the table starts at 52.
        if (headerSize < 52) tableStart += 12;
    }
    // A count of 0 means a full table up to 8 bits, 256 entries for 8, and none above. Deeper
    // images may still name colours; these are not read, but the pixels start behind them.
    const uint64_t entries = colours != 0 ? colours : (bitCount <= 8 ? 1u << bitCount : 0);
    const uint64_t dataStart = tableStart + 4 * entries;
    if (dataStart > dibSize)
        Refuse("the colour table of " + std::to_string(entries) + " entries runs past the end of the block");
    if (bitCount <= 8) {
        l.Table.resize(entries);
        for (uint64_t i = 0; i < entries; ++i) {
            const uint8_t* q = dib + tableStart + 4 * i;
            // An entry has four bytes, blue, green, red and one that is ignored, and the triple
            // keeps that order.
            l.Table[i] = TRGBTriple{q[0], q[1], q[2]};
        }
        // Any other pair of colours, even white then black, is expanded to 24 bits through the
        // table, since the 1-bit target has no place for them.
        l.OneBit = bitCount == 1 && entries >= 2 && l.Table[0] == TRGBTriple{0, 0, 0} &&
                   l.Table[1] == TRGBTriple{255, 255, 255};
    }
    const uint8_t* data = bits.Data ? bits.Data : dib + dataStart;
    const uint64_t available = bits.Data ? bits.Size : dibSize - dataStart;
    // In 64 bits: a 32-bit row of a wide DIB passes 32 bits.
    const uint64_t rowBytes = (uint64_t(width) * bitCount + 31) / 32 * 4;
    const uint64_t need = rowBytes * uint64_t(l.Height);
    if (need > available)
        Refuse("the rows need " + std::to_string(need) + " bytes, the block holds " + std::to_string(available));
    l.RowBytes = size_t(rowBytes);
    l.Data = data;
    return l;
}

void DecodeRow(const TDibLayout& l, const uint8_t* src, uint8_t* dst) {
    const int w = l.Width;
    auto put = [dst](int x, const TRGBTriple& t) { std::memcpy(dst + 3 * x, &t, 3); };
    switch (l.BitCount) {
    case 1:
        if (l.OneBit) {
            // The whole row is copied with its padding, so the target's 1-bit row must be at least
            // RowBytes long.
            std::memcpy(dst, src, l.RowBytes);
        } else {
            for (int x = 0; x < w; ++x) put(x, l.Entry((src[x >> 3] >> (7 - (x & 7))) & 1));
        }
        break;
    case 4:
        for (int x = 0; x < w; ++x) put(x, l.Entry((x & 1) ? src[x >> 1] & 0x0F : src[x >> 1] >> 4));
        break;
    case 8:
        for (int x = 0; x < w; ++x) put(x, l.Entry(src[x]));
        break;
    case 16: {
        const TBitField r(l.Masks[0]), g(l.Masks[1]), b(l.Masks[2]);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = Le16(src + 2 * x);
            // The masks are in the order red, green, blue, while the triple starts with blue.
            put(x, TRGBTriple{b(p), g(p), r(p)});
        }
        break;
    }
    case 24: std::memcpy(dst, src, size_t(w) * 3); break;
    case 32:
        // The fourth byte of each pixel is dropped.
        for (int x = 0; x < w; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
        break;
    }
}

void Decode(const TDibLayout& l, TPxBaseBitmap& target) {
    if (l.Yuv) {
        DecodeYuvFrame(l.Yuv->Layout, l.Data, target, l.TopDown);
        return;
    }
    for (int r = 0; r < l.Height; ++r) {
        // For bottom-up data the first stored row is the lowest: with a height of 3, r = 0 goes to
        // y = 2.
        const int y = l.TopDown ? r : l.Height - 1 - r;
        DecodeRow(l, l.Data + size_t(r) * l.RowBytes, static_cast<uint8_t*>(target.GetScanline(y)));
    }
}

} // namespace

int ReadDIBToPxBitmap(const uint8_t* dib, size_t dibSize, TPxBitmap& bitmap, TDibBits bits) {
    const TDibLayout l = CheckDib(dib, dibSize, bits);
    bitmap.Allocate(l.Width, l.Height, l.TargetFormat());
    Decode(l, bitmap);
    // This is the depth in the header, not that of the target: an 8-bit DIB returns 8 though the
    // bitmap has 24 bits.
    return l.BitCount;
}

int ReadDIBToDibbitmap(const uint8_t* dib, size_t dibSize, TPxDibbitmap& target, TDibBits bits) {
    const TDibLayout l = CheckDib(dib, dibSize, bits);
    // This target takes a bit count in place of a pixel format, chosen by the same OneBit rule as
    // TargetFormat.
    target.Allocate(l.Width, l.Height, l.OneBit ? 1 : 24);
    Decode(l, target);
    return l.BitCount;
}

} // namespace sx
