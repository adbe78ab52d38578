#pragma once
// Colour reduction and bit-depth conversion: black and white by ordered
// dither or by a threshold, and the expansion of 1-bit images to 24 bits.
#include "core/pxtypes.h"

#include <cstdint>
#include <memory>

namespace sx {

class TPxBitmap;
class TBitmap;
struct TPxProgressRec;

// Per byte value: eight triples, all 255 for a set bit (MSB first), else 0.
extern uint8_t Expand1BitTable[256][24];
// Fills Expand1BitTable (done once at start-up; calling it again is harmless).
void Build1BitExpandTable();

// Pixel24RGB only: the bitmap becomes Pixel1Bit by the 8 x 8 ordered dither
// (bit set when DitherMatrix8[x mod 8][y mod 8] < gray div 4).
void OrderedDitherKernel(TPxBitmap& bitmap, TPxProgressRec& progress);

// Pixel24RGB only: the bitmap becomes Pixel1Bit thresholded (see BWThresholdConvert).
void BWThresholdKernel(TPxBitmap& bitmap, int threshold, TPxProgressRec& progress);

// Fills dest (Pixel1Bit, allocated at the source's size): bit 0 (black) where
// the pixel's gray is below the threshold, else 1. threshold -1: the gray of
// the mean colour; -2: the maximum-entropy level (all white when none is
// found). A Pixel1Bit source is copied.
void BWThresholdConvert(TPxBitmap& source, TPxBitmap& dest, int threshold, TPxProgressRec& progress);

// For the 1-bit file writers: a Pixel1Bit copy of an image of exactly two
// colours, colour0 the darker by the 21/71/8 gray (its pixels bit 0) and
// colour1 the other (bit 1); nullptr for an image of one colour or of more
// than two (colour0 and colour1 then hold the first colours met).
std::unique_ptr<TPxBitmap> ConvertTwoColorsTo1Bit(TPxBitmap& bitmap, TRGBTriple& colour0, TRGBTriple& colour1);

// pf1bit platform bitmap to pf24bit through Expand1BitTable (whatever the
// source palette); dest becomes pf24bit of the source's size.
void Convert1BitTBitmapTo24(TBitmap& source, TBitmap& dest, TPxProgressRec& progress);

// Expands one 1-bit row of width pixels into triples.
void Expand1BitRow(const uint8_t* source, uint8_t* dest, int width);

} // namespace sx
