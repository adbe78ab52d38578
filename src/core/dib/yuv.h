#pragma once
// YUV frames as the video input hands them over: the conversion of one
// sample triple to RGB and the row decoders of the packed and planar layouts,
// named by their four-character codes.
//
// Frames hold whole groups: a row of a packed layout is ceil(W / group)
// groups long, a planar chroma plane ceil(W / s) x ceil(H / s) samples (s 2
// or 4), so the last group of a row that the width cuts is decoded from its
// stored samples and only its pixels inside the image are written. Decoders
// read only the YuvFrameBytes bytes of the frame.
#include "core/pxbitmap.h"
#include "core/pxtypes.h"

#include <cstdint>
#include <string_view>

namespace sx {

// blue = round(1.164 (y - 16) + 2.018 (u - 128)), green = round(1.164 (y - 16)
// - 0.813 (v - 128) - 0.391 (u - 128)), red = round(1.164 (y - 16) + 1.596
// (v - 128)), halves to even, clamped to 0..255. Exact integer arithmetic (blue
// and red from tables of it); the floating-point formula decides only exact
// halves, so the result equals it. Samples are bytes (others are clamped).
void YUVToRGB(int y, int u, int v, TRGBTriple& triple);

enum class TYuvLayout : uint8_t { YUY2, UYVY, YVYU, Y211, IYU1, IYU2, Y41P, CLJR, YVU9, YV12, I420 };

struct TYuvFormat {
    uint32_t FourCC;     // as stored in the header's compression field
    TYuvLayout Layout;
    bool BottomUpRows;   // rows are stored the other way round ("Y41P", "cyuv")
};

// The four-character code as a compression value ("YUY2" -> 0x32595559).
constexpr uint32_t MakeFourCC(std::string_view code) {
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

// The layout of a four-character code, nullptr for an unknown one.
const TYuvFormat* FindYuvFormat(uint32_t fourCC);
// Pixels per group of a layout (one group shares its chroma samples).
int YuvGroupPixels(TYuvLayout layout);
// Bytes of a frame of width x height (both above 0).
uint64_t YuvFrameBytes(TYuvLayout layout, int width, int height);

// Decodes a frame into the Pixel24RGB (or 24-bit DIB) bitmap of its size:
// rows from row 0 downward when topDown, else from the last row upward. The
// caller has checked that bits holds YuvFrameBytes.
void DecodeYuvFrame(TYuvLayout layout, const uint8_t* bits, TPxBaseBitmap& bitmap, bool topDown);

} // namespace sx
