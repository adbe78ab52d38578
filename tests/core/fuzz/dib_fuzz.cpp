// libFuzzer target for the packed-DIB readers (scripts/fuzz.sh dib): each
// input is read with its pixels behind the header and again with them in a
// block of their own (the bytes after the 40-byte header), into both
// targets. A reader must finish with a bitmap or an EDibError, never a
// crash or an over-read.
#include "core/dib/dibread.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sx::TPxBitmap::SetDefaultMemoryThreshold(UINT64_MAX / 2); // heap storage only
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A block of exactly its own size, so that reading past it faults.
    const size_t bitsSize = size > 40 ? size - 40 : 0;
    std::unique_ptr<uint8_t[]> bits(new uint8_t[bitsSize + 1]);
    if (bitsSize) std::copy(data + 40, data + size, bits.get());
    for (bool withBits : {false, true}) {
        const sx::TDibBits b = withBits ? sx::TDibBits{bits.get(), bitsSize} : sx::TDibBits{};
        try {
            sx::TPxBitmap bitmap;
            sx::ReadDIBToPxBitmap(data, size, bitmap, b);
        } catch (const sx::EDibError&) {
        }
        try {
            sx::TPxDibbitmap raster;
            sx::ReadDIBToDibbitmap(data, size, raster, b);
        } catch (const sx::EDibError&) {
        }
    }
    return 0;
}
