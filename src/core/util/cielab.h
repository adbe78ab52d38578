#pragma once
// The 8-bit CIE L*a*b* encodings of TIFF files. The two directions use
// different byte encodings (L over 0..550 one way, over 0..100 the other; a
// and b offset by 127 on the way back), so a round trip does not return the
// colour: files rely on both as they are.
#include "core/pxtypes.h"

#include <cstdint>

namespace sx {

struct TCIELab {
    uint8_t L;
    int8_t a;
    int8_t b;
    friend bool operator==(const TCIELab&, const TCIELab&) = default;
};

TCIELab RGBToCIELab(const TRGBTriple& rgb);
TRGBTriple CIELabToRGB(const TCIELab& lab);

} // namespace sx
