// BMP, PPM, PCX and TGA reading and writing of a 4096 x 4096 24-bit image, and reading
// of a 16-bit PPM of that size, as MB/s of the 24-bit image.
// scripts/bench_io.sh runs this beside ImageMagick on the same kind of files.
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "platform/streams.h"
#include "platform/system.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>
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

// Loads the file over and over, then removes it.
void LoadRepeatedly(benchmark::State& state, const std::string& name) {
    sx::TImagingIO io;
    for (auto _ : state) {
        io.LoadFromFile(name);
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
    LoadRepeatedly(state, name);
}

// Two bytes a sample (maximum 65535), read as an 8-bit image.
void BM_ReadPPM16(benchmark::State& state) {
    const std::string name = FileFor("16.ppm");
    {
        const std::string header = "P6 " + std::to_string(kSide) + " " + std::to_string(kSide) + " 65535\n";
        std::vector<uint8_t> data(header.begin(), header.end());
        data.reserve(header.size() + size_t(kBytes) * 2);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                for (unsigned v : {unsigned(x * 16 + y), unsigned(x * 7 ^ y * 13), unsigned(y * 16 - x * 3)}) {
                    data.push_back(static_cast<uint8_t>(v >> 8));
                    data.push_back(static_cast<uint8_t>(v));
                }
        std::FILE* f = std::fopen(name.c_str(), "wb");
        if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size()) state.SkipWithError("cannot write");
        if (f) std::fclose(f);
    }
    LoadRepeatedly(state, name);
}

void BM_WriteBMP(benchmark::State& s) { Write(s, ".bmp"); }
void BM_ReadBMP(benchmark::State& s) { Read(s, ".bmp"); }
void BM_WritePPM(benchmark::State& s) { Write(s, ".ppm"); }
void BM_ReadPPM(benchmark::State& s) { Read(s, ".ppm"); }
// PCX and TGA as they are saved by default: run-length coded.
void BM_WritePCX(benchmark::State& s) { Write(s, ".pcx"); }
void BM_ReadPCX(benchmark::State& s) { Read(s, ".pcx"); }
void BM_WriteTGA(benchmark::State& s) { Write(s, ".tga"); }
void BM_ReadTGA(benchmark::State& s) { Read(s, ".tga"); }

} // namespace

BENCHMARK(BM_WriteBMP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadBMP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WritePPM)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPPM)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPPM16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WritePCX)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPCX)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteTGA)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadTGA)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
