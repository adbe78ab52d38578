// libFuzzer target for one image reader, chosen at build time with
// -DSX_FUZZ_FORMAT=<format id> (scripts/fuzz.sh). The reader must finish
// with an image or an EPxImageError, never a crash, hang or over-read.
#include "core/pxbitmap.h"
#include "core/pxprogress.h"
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const sx::TPxFileFormatRec* row = sx::FindFileFormat(SX_FUZZ_FORMAT);
    if (!row || !row->CodecRead) __builtin_trap();
    sx::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    sx::TPxBitmap bitmap;
    sx::TIOParamsVals params;
    bool aborting = false;
    sx::TPxProgressRec progress;
    progress.Aborting = &aborting;
    sx::TPxReadArgs args;
    for (int64_t givenSize : {int64_t(0), int64_t(size)}) { // as from a stream and as from a file
        stream.SetPosition(0);
        args.size = givenSize;
        try {
            row->CodecRead(stream, bitmap, params, progress, args);
        } catch (const sx::EPxImageError&) {
        }
    }
    sx::DetectStreamFormat(stream);
    return 0;
}
