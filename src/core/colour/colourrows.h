#pragma once
// Row bodies of the colour kernels, compiled once per instruction set
// (colourrows.inc through seltrix_isa_builds: the baseline, and AVX-512 with
// VBMI, whose byte permutes look up a whole register in a 256-entry table).
// Every build gives the same bytes.
#include <algorithm>
#include <cstdint>

namespace sx::colourrows {

// One table per channel in row order (blue, green, red): component c of a
// pixel becomes Table[channel][c].
struct TChannelTables {
    alignas(64) uint8_t Table[3][256];
};

// Per channel in row order (blue, green, red).
struct TChannelOffsets {
    uint8_t Up[3], Down[3]; // component := clamp(c + Up - Down, 0, 255), one of them 0
};
struct TChannelLimits {
    uint8_t Down[3], DownTo[3]; // c <= Down: c := DownTo;
    uint8_t Up[3], UpTo[3];     // then c > Up: c := UpTo
};

// pixels triples from row on, in place.
using TMapRow = void(uint8_t* row, int pixels, const TChannelTables& tables);
using TOffsetRow = void(uint8_t* row, int pixels, const TChannelOffsets& offsets);
using TLimitRow = void(uint8_t* row, int pixels, const TChannelLimits& limits);
// Each triple := its gray (R x 21 + G x 71 + B x 8) div 100, three times.
using TGrayRow = void(uint8_t* row, int pixels);
// Each triple through RGBToHSL, the shifts added, and HSLToRGB
// (colourmodels.h), without branches so that the compiler can vectorise it.
using THSLRow = void(uint8_t* row, int pixels, double dh, double ds, double dl);
// The gray of each of pixels triples, one byte per pixel into grays.
using TGrayLevelsRow = void(const uint8_t* row, int pixels, uint8_t* grays);
// One row of EqualizeKernel (equalize.h): above, mid and below hold pixels + 2
// triples of three image rows, one more pixel on either side of the area;
// out gets the pixels results. left and right are the level tables; sums
// (3 x (pixels + 2)) and mean (3 x pixels) are scratch.
using TEqualizeRow = void(const uint8_t* above, const uint8_t* mid, const uint8_t* below, int pixels,
                          const uint8_t* left, const uint8_t* right, uint16_t* sums, uint8_t* mean, uint8_t* out);

struct TColourRows {
    TMapRow* Map;
    TOffsetRow* Offset;
    TLimitRow* Limit;
    TGrayRow* Gray;
    THSLRow* HSL;
    TGrayLevelsRow* GrayLevels;
    TEqualizeRow* Equalize;
};

namespace baseline {
extern const TColourRows Rows;
} // namespace baseline
namespace avx512vbmi {
extern const TColourRows Rows;
} // namespace avx512vbmi

// The build for this processor (MaxIsa and HasAvx512Vbmi, platform/cpu.h).
const TColourRows& RowsBuild();

} // namespace sx::colourrows
