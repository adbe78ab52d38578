// JPEG-2000 decoding and encoding of a 2048 x 2048 photo-like image through
// the I/O component, lossless and at rate 0.1, as MB/s of pixel data.
// scripts/bench_j2k.sh sets whole runs of our tool beside opj_compress and
// opj_decompress on the same picture.
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "platform/system.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSide = 2048;
constexpr int64_t kBytes = int64_t(kSide) * kSide * 3;

// Smooth gradients with a little grain, or the script's picture (SELTRIX_BENCH_PPM).
void FillPicture(sx::TImagingIO& io) {
    if (const char* ppm = std::getenv("SELTRIX_BENCH_PPM")) {
        io.LoadFromFile(ppm);
        if (!io.Aborting) return;
    }
    sx::TPxBitmap& b = *io.GetPxBitmap();
    b.Allocate(kSide, kSide, sx::Pixel24RGB);
    uint32_t seed = 1;
    for (int y = 0; y < kSide; ++y) {
        auto* row = b.Scanline(y);
        for (int x = 0; x < kSide; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 29);
            row[3 * x] = static_cast<uint8_t>(x * 240 / kSide + n);
            row[3 * x + 1] = static_cast<uint8_t>(y * 240 / kSide + n);
            row[3 * x + 2] = static_cast<uint8_t>((x + y) * 120 / kSide + n);
        }
    }
}

std::string FileFor(double rate) {
    return sx::TempDirectory() + "seltrix_bench_j2k_" + std::to_string(getpid()) + "_" + std::to_string(rate) +
           ".jp2";
}

void BM_WriteJP2(benchmark::State& state, double rate) {
    sx::TImagingIO io;
    FillPicture(io);
    io.Params.FJ2000Rate = rate;
    const std::string name = FileFor(rate);
    for (auto _ : state) {
        io.SaveToFile(name);
        if (io.Aborting) state.SkipWithError(io.LastError().c_str());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
    std::remove(name.c_str());
}

void BM_ReadJP2(benchmark::State& state, double rate) {
    const std::string name = FileFor(rate);
    {
        sx::TImagingIO io;
        FillPicture(io);
        io.Params.FJ2000Rate = rate;
        io.SaveToFile(name);
    }
    sx::TImagingIO io;
    for (auto _ : state) {
        io.LoadFromFile(name);
        if (io.Aborting) state.SkipWithError(io.LastError().c_str());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
    std::remove(name.c_str());
}

BENCHMARK_CAPTURE(BM_WriteJP2, lossless, 1.0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WriteJP2, rate_0_1, 0.1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ReadJP2, lossless, 1.0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ReadJP2, rate_0_1, 0.1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
