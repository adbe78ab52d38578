#pragma once
// Colour reduction and bit-depth conversion: reduction to a few colours
// through the quantizer, black and white by ordered dither or by a threshold,
// the expansion of 1-bit images to 24 bits, and the small helpers of the
// file writers (two-colour detection, nearest palette entry, gray test, row
// bit-depth conversion, single bits).
#include "core/pxprogress.h"
#include "core/pxtypes.h"

#include <cstdint>
#include <memory>
#include <span>

namespace sx {

class TPxBitmap;
class TBitmap;
class TPxQuantizerBase;

// Per byte value: eight triples, all 255 for a set bit (MSB first), else 0.
extern uint8_t Expand1BitTable[256][24];
// Fills Expand1BitTable (done once at start-up; calling it again is harmless).
void Build1BitExpandTable();

// Pixel24RGB only: every pixel becomes the quantizer's palette colour for it
// (a palette of at most colours entries, written to palette when that is not
// nullptr; it must hold colours entries). Raises the quantizer's error when
// none is installed. Progress Trunc(100 / (Height + 0.5) x rows done).
void QuantizeKernel(TPxBitmap& bitmap, int colours, TRGBTriple* palette, void* sender,
                    const TPxProgressEvent& onProgress);

// Pixel24RGB only: the bitmap becomes Pixel1Bit by the 8 x 8 ordered dither.
void OrderedDitherKernel(TPxBitmap& bitmap, TPxProgressRec& progress);
// Fills dest (Pixel1Bit, allocated at the source's size): bit 1 (white) where
// DitherMatrix8[x mod 8][y mod 8] < gray div 4, the gray as BWThresholdConvert
// reads it. A Pixel1Bit source is copied.
void OrderedDitherConvert(TPxBitmap& source, TPxBitmap& dest, TPxProgressRec& progress);

// Pixel24RGB only: the bitmap becomes Pixel1Bit thresholded (see BWThresholdConvert).
void BWThresholdKernel(TPxBitmap& bitmap, int threshold, TPxProgressRec& progress);
// Fills dest (Pixel1Bit, allocated at the source's size): bit 0 (black) where
// the pixel's gray is below the threshold, else 1. threshold -1: the gray of
// the mean colour; -2: the maximum-entropy level (all white when none is
// found). Gray: 21/71/8 of 24-bit and palette colours, the 8-bit byte, the
// high byte of a 16-bit word. A Pixel1Bit source is copied.
void BWThresholdConvert(TPxBitmap& source, TPxBitmap& dest, int threshold, TPxProgressRec& progress);

// dest becomes Pixel24RGB of the 1-bit source's size, black and white.
void Convert1BitTo24Kernel(TPxBitmap& source, TPxBitmap& dest, TPxProgressRec& progress);
// pf1bit platform bitmap to pf24bit through Expand1BitTable (whatever the
// source palette); dest becomes pf24bit of the source's size.
void Convert1BitTBitmapTo24(TBitmap& source, TBitmap& dest, TPxProgressRec& progress);
// Expands one 1-bit row of width pixels into triples.
void Expand1BitRow(const uint8_t* source, uint8_t* dest, int width);

// For the 1-bit file writers: a Pixel1Bit copy of an image of exactly two
// colours, colour0 the darker by the rounded 21/71/8 gray (its pixels bit 0)
// and colour1 the other (bit 1); nullptr for an image of one colour or of
// more than two (colour0 and colour1 then hold the first colours met).
std::unique_ptr<TPxBitmap> ConvertTwoColorsTo1Bit(TPxBitmap& bitmap, TRGBTriple& colour0, TRGBTriple& colour1);

// The entry with the least sum of absolute channel differences to the packed
// colour, the first on ties; 0 for an empty palette.
int NearestPaletteIndex(const TRGBTriple* palette, int count, uint32_t colour);
// Exchanges red and blue of count entries.
void SwapPaletteRB(TRGBTriple* palette, int count);
// Pixel24RGB with red = green = blue everywhere.
bool IsGray24(TPxBitmap& bitmap);

// Pixel x of a 1-bit row (MSB first): its byte ANDed with its bit's mask.
inline uint8_t GetBit(const uint8_t* row, int x) { return row[x >> 3] & static_cast<uint8_t>(0x80u >> (x & 7)); }
inline void SetBit(uint8_t* row, int x, bool value) {
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
    if (value) row[x >> 3] |= mask;
    else row[x >> 3] &= static_cast<uint8_t>(~mask);
}

// Converts count pixels of one row between bit depths (1, 4, 8, 24 from 1,
// 4, 8, 24, 32; see the table in reduce.cpp) and returns the destination row
// length: (count + 7) div 8, (count + 1) div 2, count or count x 3 bytes for
// 1, 4, 8 or 24 bits, else 0. 4-bit results are ORed into dest, which must be
// zero. Palette indexes past the palette give black; the 24-bit to palette
// pairs write nothing without a quantizer.
int ConvertRowBitDepth(const uint8_t* source, uint8_t* dest, int sourceBits, int destBits, int count,
                       std::span<const TRGBTriple> palette, TPxQuantizerBase* quantizer);

} // namespace sx
