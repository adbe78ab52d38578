// libFuzzer target for the EXIF block reader (scripts/fuzz.sh exif): the
// input is the data of an APP1 marker, its TIFF structure read twice.
#include "core/pxbitmap.h"
#include "io/codecs/tiff/exif.h"
#include "io/codecs/tiff/tifflzw.h"
#include "io/formats.h"
#include "io/ioparams.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sx::IOMaxImageBytes = 64 << 20;
    sx::TPxBitmap::SetDefaultMemoryThreshold(UINT64_MAX / 2);
    sx::TIFFLZWDecodeHook = sx::TIFFLZWDecode;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // "Exif" and two zero bytes in front, so every input reaches the TIFF reader.
    std::vector<uint8_t> block = {'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), data, data + size);
    sx::TIOParamsVals params;
    sx::ReadEXIFBlock(block.data(), static_cast<int>(block.size()), params);
    return 0;
}
