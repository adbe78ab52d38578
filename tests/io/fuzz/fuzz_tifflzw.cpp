// libFuzzer target for the TIFF LZW decoder (scripts/fuzz.sh tifflzw): the
// first byte chooses the row size, the rest is one strip. Every call must
// stay inside the strip and the row buffer; a row it cannot fill is nullptr.
#include "io/codecs/tiff/tifflzw.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int row = 1 + data[0] * 7;
    // A copy of exactly the strip's bytes, so a read past it is caught.
    std::vector<uint8_t> strip(data + 1, data + size);
    void* state = nullptr;
    std::vector<uint8_t> sink(static_cast<size_t>(row));
    for (int r = 0; r < 64; ++r) {
        const uint8_t* p = sx::TIFFLZWDecode(strip.data(), static_cast<int64_t>(strip.size()), row, state);
        if (!p) break;
        std::memcpy(sink.data(), p, sink.size());
    }
    sx::TIFFLZWDecode(nullptr, 0, 0, state);
    return 0;
}
