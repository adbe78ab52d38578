// libFuzzer target for one image reader, chosen at build time with
// -DSX_FUZZ_FORMAT=<format id> (scripts/fuzz.sh). The reader must finish
// with an image or an EPxImageError, never a crash, hang or over-read.
#include "core/pxbitmap.h"
#include "core/pxprogress.h"
#include "io/codecs/gif/giflzw.h"
#include "io/codecs/tiff/tifflzw.h"
#include "io/formats.h"
#include "io/ioparams.h"
#include "platform/streams.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#ifndef SX_FUZZ_FORMAT
#error "SX_FUZZ_FORMAT must name a format id"
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Keep allocations small enough for the fuzzer's memory limit.
    sx::IOMaxImageBytes = 64 << 20;
    sx::TPxBitmap::SetDefaultMemoryThreshold(UINT64_MAX / 2); // heap storage only
    sx::GIFLZWDecodeHook = sx::GIFLZWDecode;
    sx::GIFLZWEncodeHook = sx::GIFLZWEncode;
    sx::UpdateGIFFormatHooks();
    sx::TIFFLZWDecodeHook = sx::TIFFLZWDecode;
    sx::TIFFLZWEncodeHook = sx::TIFFLZWEncode;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const sx::TPxFileFormatRec* row = sx::FindFileFormat(SX_FUZZ_FORMAT);
    if (!row || !row->CodecRead) __builtin_trap();
    sx::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    sx::TPxBitmap bitmap;
    sx::TIOParamsVals params;
    std::atomic<bool> aborting = false;
    sx::TPxProgressRec progress;
    progress.Aborting = &aborting;
    // As from a stream, as from a file, and blending transparency away.
    sx::TPxReadArgs runs[3];
    runs[1].size = runs[2].size = static_cast<int64_t>(size);
    runs[2].compositeAlpha = runs[2].noAlpha = true;
    for (const sx::TPxReadArgs& args : runs) {
        stream.SetPosition(0);
        try {
            row->CodecRead(stream, bitmap, params, progress, args);
        } catch (const sx::EPxImageError&) {
        }
        if (row->AfterRead) row->AfterRead(params);
        if (row->BeforeWrite) { // merges a changed list into what the file held
            params.FIPTCInfo.AddItem(2, 25, "x", 1);
            row->BeforeWrite(params);
        }
    }
    sx::DetectStreamFormat(stream);
    return 0;
}
