// BMP and PPM reading and writing of a 4096 x 4096 24-bit image, as MB/s of
// pixel data. scripts/bench_io.sh runs this beside ImageMagick on the same files.
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "platform/streams.h"
#include "platform/system.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSide = 4096;
constexpr int64_t kBytes = int64_t(kSide) * kSide * 3;

// A picture with many colours, so that nothing compresses or repeats.
void FillPicture(sx::TPxBitmap& b) {
    b.Allocate(kSide, kSide, sx::Pixel24RGB);
    for (int y = 0; y < kSide; ++y) {
        auto* row = b.Scanline(y);
        for (int x = 0; x < kSide; ++x) {
            row[3 * x] = static_cast<uint8_t>(x ^ y);
            row[3 * x + 1] = static_cast<uint8_t>(x * 3 + y);
            row[3 * x + 2] = static_cast<uint8_t>(y * 5 - x);
        }
    }
}

std::string FileFor(const char* ext) {
    return sx::TempDirectory() + "seltrix_bench_io_" + std::to_string(getpid()) + ext;
}

void Write(benchmark::State& state, const char* ext) {
    sx::TImagingIO io;
    FillPicture(*io.GetPxBitmap());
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
        FillPicture(*io.GetPxBitmap());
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

void BM_WriteBMP(benchmark::State& s) { Write(s, ".bmp"); }
void BM_ReadBMP(benchmark::State& s) { Read(s, ".bmp"); }
void BM_WritePPM(benchmark::State& s) { Write(s, ".ppm"); }
void BM_ReadPPM(benchmark::State& s) { Read(s, ".ppm"); }

} // namespace

BENCHMARK(BM_WriteBMP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadBMP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WritePPM)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPPM)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
