// libFuzzer target for the AVI frame reader (scripts/fuzz.sh avi): the input
// is a whole file; its headers and the first frames are read, one by one and
// decoded ahead on a second thread.
#include "core/pxbitmap.h"
#include "io/formats.h"
#include "io/mio/avi.h"
#include "platform/rowpool.h"
#include "platform/streams.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sx::IOMaxImageBytes = 64 << 20;
    sx::TPxBitmap::SetDefaultMemoryThreshold(UINT64_MAX / 2);
    sx::SetFilterThreadCount(2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sx::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    try {
        sx::TAviReader avi(stream);
        // The last frame too: it is where cut files go wrong.
        const int n = avi.FrameCount();
        for (int i : {0, 1, 2, n - 1, n}) {
            sx::TPxBitmap bitmap;
            try {
                avi.ReadFrame(i, bitmap);
            } catch (const sx::EPxImageError&) {
            }
        }
        try {
            avi.ReadFrames(0, std::min(n, 4), [](int, sx::TPxBitmap&, int) { return true; });
        } catch (const sx::EPxImageError&) {
        }
    } catch (const sx::EPxImageError&) {
    }
    return 0;
}
