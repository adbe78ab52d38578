// PNG and JPEG decoding and encoding of a 4096 x 4096 photo-like image, as
// MB/s of pixel data. scripts/bench_pngjpeg.sh sets it beside djpeg/cjpeg
// and ImageMagick on the same picture.
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "platform/system.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSide = 4096;
constexpr int64_t kBytes = int64_t(kSide) * kSide * 3;

// Smooth gradients with a little grain: compresses like a photograph. The
// script hands the same picture to the other tools (SELTRIX_BENCH_PPM).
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

std::string FileFor(const char* ext) {
    return sx::TempDirectory() + "seltrix_bench_pngjpeg_" + std::to_string(getpid()) + ext;
}

void Write(benchmark::State& state, const char* ext) {
    sx::TImagingIO io;
    FillPicture(io);
    const std::string name = FileFor(ext);
    for (auto _ : state) {
        io.SaveToFile(name);
        if (io.Aborting) state.SkipWithError(io.LastError().c_str());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
    std::remove(name.c_str());
}

void Read(benchmark::State& state, const char* ext) {
    const std::string name = FileFor(ext);
    {
        sx::TImagingIO io;
        FillPicture(io);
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

void BM_WritePNG(benchmark::State& s) { Write(s, ".png"); }
void BM_ReadPNG(benchmark::State& s) { Read(s, ".png"); }
void BM_WriteJPEG(benchmark::State& s) { Write(s, ".jpg"); }
void BM_ReadJPEG(benchmark::State& s) { Read(s, ".jpg"); }

} // namespace

BENCHMARK(BM_WritePNG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPNG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteJPEG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadJPEG)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
