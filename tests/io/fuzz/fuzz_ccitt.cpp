// libFuzzer target for the CCITT fax decoders (scripts/fuzz.sh ccitt): the
// first byte chooses the coding and the fill order, the second and third the
// width, the rest is one strip. Every read must stay inside the strip. The
// rows decoded are coded again and must decode to themselves.
#include "io/codecs/ccitt/ccitt.h"
#include "platform/streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

Rows Decode(int coding, const uint8_t* data, size_t size, int width, int fillOrder, int height) {
    sx::TCCITTDecodeState s(data, static_cast<int64_t>(size), width, fillOrder);
    Rows rows;
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row(static_cast<size_t>((width + 7) / 8));
        bool complete = true;
        switch (coding) {
        case 0: complete = sx::CCITTDecodeRowMH(row.data(), s); break;
        case 1: complete = sx::CCITTDecodeRow1D(row.data(), s); break;
        case 2: complete = sx::CCITTDecodeRow2D(row.data(), s, true); break;
        default: complete = sx::CCITTDecodeRow2D(row.data(), s, false); break;
        }
        rows.push_back(std::move(row));
        if (!complete) break;
    }
    return rows;
}

std::vector<uint8_t> Encode(int coding, const Rows& rows, int width) {
    sx::TMemoryStream ms;
    std::atomic<bool> aborting = false;
    sx::TPxProgressRec pr;
    pr.Aborting = &aborting;
    sx::TCCITTEncodeState s;
    auto call = [&](const uint8_t* row, int w) {
        switch (coding) {
        case 0: sx::CCITTWriteRowMH(row, w, ms, pr, s); break;
        case 1: sx::CCITTWriteRowG3(row, w, ms, pr, s); break;
        case 2: sx::CCITTWriteRowG3_2D(row, w, ms, pr, s); break;
        default: sx::CCITTWriteRowG4(row, w, ms, pr, s); break;
        }
    };
    for (const auto& r : rows) {
        std::vector<uint8_t> black(r);
        for (auto& b : black) b = static_cast<uint8_t>(~b);
        call(black.data(), width);
    }
    call(nullptr, 0);
    return ms.Data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int coding = data[0] & 3, fillOrder = (data[0] & 4) ? 2 : 1;
    const int width = 1 + ((data[1] << 8 | data[2]) % 3000);
    // A copy of exactly the strip's bytes, so a read past it is caught.
    const std::vector<uint8_t> strip(data + 3, data + size);
    const Rows rows = Decode(coding, strip.data(), strip.size(), width, fillOrder, 64);
    const std::vector<uint8_t> again = Encode(coding, rows, width);
    if (Decode(coding, again.data(), again.size(), width, 1, static_cast<int>(rows.size())) != rows) std::abort();
    return 0;
}
