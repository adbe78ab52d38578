#pragma once
// CCITT fax coding of bilevel rows (TIFF compressions 2, 3 and 4): Modified
// Huffman, Group 3 one- and two-dimensional, Group 4. Rows are packed 1-bit
// rows, most significant bit first. The decoders give 1 for white and 0 for
// black (the bilevel bitmap's convention); the encoders take 1 for black.
// Lines are kept as their changing elements: the positions where the colour
// changes, the first from white to black.
#include "core/pxprogress.h"

#include <cstdint>
#include <vector>

namespace sx {

class TStream;

// Decoding of one strip. The reference line starts all white and the bit
// position at 0; every read stays inside the strip's bytes.
struct TCCITTDecodeState {
    TCCITTDecodeState(const uint8_t* data, int64_t size, int width, int fillOrder);

    const uint8_t* FData;
    int64_t FSize;
    int64_t FBitPos = 0;
    int FWidth;
    std::vector<int> FRef; // the reference line, followed by three width sentinels
    std::vector<int> FCur;
    std::vector<uint8_t> FReversed; // the strip with each byte's bits reversed, for fill order 2
};

// One row each; false when the data ended inside it (the undecoded rest
// stays white). An EOL before the row's first code is skipped.
bool CCITTDecodeRow1D(uint8_t* row, TCCITTDecodeState& s);
// One-dimensional, each row beginning on a byte boundary.
bool CCITTDecodeRowMH(uint8_t* row, TCCITTDecodeState& s);
// Two-dimensional against the reference line, which the row then replaces.
// group3: the row begins with an EOL whose tag bit tells a one-dimensional
// row (1) from a two-dimensional one (0).
bool CCITTDecodeRow2D(uint8_t* row, TCCITTDecodeState& s, bool group3);

// Encoding of one page: bits waiting for a whole byte, the bytes waiting
// for the stream, and the reference line.
struct TCCITTEncodeState {
    uint64_t FAcc = 0;
    int FAccBits = 0;
    std::vector<uint8_t> FOut;
    std::vector<int> FRef;
    std::vector<int> FCur;
    bool FFirst = true;
};

// Each codes one row (row nullptr, width 0: finishes the data) and returns
// false when a write fell short; the progress record's Aborting is then set.
// Modified Huffman: every row ends on a byte boundary.
bool CCITTWriteRowMH(const uint8_t* row, int width, TStream& stream, TPxProgressRec& progress, TCCITTEncodeState& s);
// Group 3 one-dimensional: an EOL before each row; the finish pads to a byte.
bool CCITTWriteRowG3(const uint8_t* row, int width, TStream& stream, TPxProgressRec& progress, TCCITTEncodeState& s);
// Group 3 two-dimensional: EOL and tag bit 1 then the first row
// one-dimensionally, EOL and tag bit 0 then each later row against the one
// before; the finish writes an EOL and pads.
bool CCITTWriteRowG3_2D(const uint8_t* row, int width, TStream& stream, TPxProgressRec& progress,
                        TCCITTEncodeState& s);
// Group 4: each row against the one before (all white before the first); the
// finish writes the end of facsimile block (two EOLs) and pads.
bool CCITTWriteRowG4(const uint8_t* row, int width, TStream& stream, TPxProgressRec& progress, TCCITTEncodeState& s);

// The changing elements of a packed row whose 1 bits are black, followed by
// three width sentinels.
void CCITTRowChanges(const uint8_t* row, int width, std::vector<int>& out);

} // namespace sx
