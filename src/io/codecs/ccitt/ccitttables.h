#pragma once
// The code tables of ITU-T T.4 and T.6 as data: the run-length codes of each
// colour (terminating 0..63, make-up 64..1728, the extended make-up codes
// 1792..2560 shared by both colours) and the two-dimensional mode codes.
// Codes are written as their bits, first bit first.
#include <cstdint>
#include <span>

namespace sx::ccitt {

struct TRunCode {
    const char* bits;
    uint16_t run;
};

// White and black codes, terminating then make-up then extended make-up.
std::span<const TRunCode> WhiteCodes();
std::span<const TRunCode> BlackCodes();

enum class TMode : uint8_t { Pass, Horizontal, V0, VR1, VR2, VR3, VL1, VL2, VL3, Extension2D, Extension1D };

struct TModeCode {
    const char* bits;
    TMode mode;
};
std::span<const TModeCode> ModeCodes();

// End of line: eleven 0 bits and a 1.
inline constexpr const char* kEOL = "000000000001";
inline constexpr int kEOLBits = 12;

} // namespace sx::ccitt
