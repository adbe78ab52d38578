// GIF: the LZW routines on a 4096 x 4096 8-bit frame in memory, and the
// frame written and read as a file through the I/O component (palette
// mapping and file access included), as MB/s of the frame's 16 MiB of
// indices. scripts/bench_gif.sh runs this beside netpbm's pamtogif and
// giftopnm on the same frame (SX_BENCH_GIF_KEEP names where the written file stays).
#include "core/pxbitmap.h"
#include "io/codecs/gif/giflzw.h"
#include "io/imagingio.h"
#include "platform/streams.h"
#include "platform/system.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

constexpr int kSide = 4096;
constexpr int64_t kPixels = int64_t(kSide) * kSide;

const bool installed = [] {
    sx::GIFLZWDecodeHook = sx::GIFLZWDecode;
    sx::GIFLZWEncodeHook = sx::GIFLZWEncode;
    sx::UpdateGIFFormatHooks();
    return true;
}();

// A photograph-like frame: smooth ramps with a little noise, all 256 levels.
const std::vector<uint8_t>& Frame() {
    static const std::vector<uint8_t> frame = [] {
        std::vector<uint8_t> f(static_cast<size_t>(kPixels));
        uint32_t seed = 1;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int v = (x + y) * 251 / (2 * kSide - 2) + int(seed >> 30);
                f[size_t(y) * kSide + x] = static_cast<uint8_t>(v);
            }
        return f;
    }();
    return frame;
}

std::vector<uint8_t> Encoded() {
    sx::TMemoryStream s;
    sx::GIFLZWEncode(s, kSide, kSide, false, Frame().data(), 8);
    return s.Data();
}

void BM_GIFLZWEncode(benchmark::State& state) {
    for (auto _ : state) {
        sx::TMemoryStream s;
        sx::GIFLZWEncode(s, kSide, kSide, false, Frame().data(), 8);
        benchmark::DoNotOptimize(s.Size());
    }
    state.SetBytesProcessed(state.iterations() * kPixels);
}

void BM_GIFLZWDecode(benchmark::State& state) {
    sx::TMemoryStream s(Encoded());
    std::vector<uint8_t> out(static_cast<size_t>(kPixels));
    for (auto _ : state) {
        s.SetPosition(0);
        sx::GIFLZWDecode(s, kSide, kSide, false, out.data());
        if (s.Position() == 0) state.SkipWithError("decoding failed");
    }
    state.SetBytesProcessed(state.iterations() * kPixels);
}

// The frame as a gray 24-bit image: 256 colours, so the palette is exact.
void FillGray(sx::TPxBitmap& b) {
    b.Allocate(kSide, kSide, sx::Pixel24RGB);
    for (int y = 0; y < kSide; ++y) {
        uint8_t* row = b.Scanline(y);
        const uint8_t* src = Frame().data() + size_t(y) * kSide;
        for (int x = 0; x < kSide; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = src[x];
    }
}

std::string FileName() {
    const char* keep = std::getenv("SX_BENCH_GIF_KEEP");
    return keep ? keep : sx::TempDirectory() + "seltrix_bench_gif_" + std::to_string(getpid()) + ".gif";
}

void BM_WriteGIF(benchmark::State& state) {
    sx::TImagingIO io;
    FillGray(*io.GetPxBitmap());
    const std::string name = FileName();
    for (auto _ : state) {
        io.Params.FBitsPerSample = 8;
        io.SaveToFile(name);
        if (io.Aborting) state.SkipWithError(io.LastError().c_str());
    }
    state.SetBytesProcessed(state.iterations() * kPixels);
    if (!std::getenv("SX_BENCH_GIF_KEEP")) std::remove(name.c_str());
}

void BM_ReadGIF(benchmark::State& state) {
    const std::string name = FileName() + ".read.gif";
    {
        sx::TImagingIO io;
        FillGray(*io.GetPxBitmap());
        io.SaveToFile(name);
    }
    sx::TImagingIO io;
    for (auto _ : state) {
        io.LoadFromFile(name);
        if (io.Aborting) state.SkipWithError(io.LastError().c_str());
    }
    state.SetBytesProcessed(state.iterations() * kPixels);
    std::remove(name.c_str());
}

} // namespace

BENCHMARK(BM_GIFLZWEncode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GIFLZWDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteGIF)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadGIF)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
