// JPEG-2000 decoding and encoding of a 2048 x 2048 photo-like image through
// the I/O component, lossless and at rate 0.1, as MB/s of pixel data.
// scripts/bench_j2k.sh sets whole runs of our tool beside opj_compress and
// opj_decompress on the same picture.
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "platform/system.h"

#include "photopicture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSide = 2048;
constexpr int64_t kBytes = int64_t(kSide) * kSide * 3;

void FillPicture(sx::TImagingIO& io) { FillPhotoPicture(io, kSide); }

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
