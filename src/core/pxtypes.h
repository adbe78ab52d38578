#pragma once
// Basic pixel types shared by the image side: triples, colours, pixel formats
// and storage locations.
#include <cstdint>

namespace sx {

// One 24-bit pixel as it sits in a row: blue, green, red.
struct TRGBTriple {
    uint8_t rgbtBlue;
    uint8_t rgbtGreen;
    uint8_t rgbtRed;
    friend bool operator==(const TRGBTriple&, const TRGBTriple&) = default;
};
static_assert(sizeof(TRGBTriple) == 3, "rows are packed triples");

// A platform colour: red in the low byte, green in the middle, blue in bits
// 16-23. Negative values (top byte 0xFF) name system colours by their index.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// System colours: the flag byte plus the index.
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

// Pixel formats of TPxBitmap (one byte).
enum TPxBitmapPixelFormat : uint8_t {
    PixelNone = 0,     // no image
    Pixel1Bit = 1,     // 8 pixels a byte, MSB leftmost; 1 = white
    Pixel8Palette = 2, // index into the 256-entry palette
    Pixel8Gray = 3,    // gray 0..255
    Pixel16Gray = 4,   // gray, one little-endian word
    Pixel24RGB = 5,    // one TRGBTriple
};

// Bits per pixel, indexed by the format code.
inline constexpr int BitsPerPixelTable[6] = {0, 1, 8, 8, 16, 24};

// Where the pixels of a TPxBitmap live.
enum TPxBitmapLocation : uint8_t {
    LocationMemory = 0,     // one heap block, rows bottom-up
    LocationMappedFile = 1, // a temporary memory-mapped file, rows top-down
    LocationTBitmap = 2,    // a platform bitmap (own or wrapped)
};

// Pixel formats of the platform bitmap.
enum TPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// Bytes per row: width x bits rounded up to whole 32-bit words. The product
// is taken in 64 bits: wrapped at 32 it gave wide rows a few bytes, and the
// pixels written past them. Callers refuse rows beyond INT32_MAX first.
constexpr uint32_t RowLen(uint32_t width, uint32_t bits) {
    return static_cast<uint32_t>((uint64_t{width} * bits + 31u) / 32u * 4u);
}

} // namespace sx
