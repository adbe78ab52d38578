// TIFF reading of a 4096 x 4096 RGB picture as MB/s of pixel data: the
// file uncompressed, in PackBits and in LZW with predictor, through the I/O
// component as the workbench reads them. scripts/bench_tiff.sh makes the files
// with libtiff's tiffcp (SELTRIX_BENCH_TIFF_DIR) and times tiffcp beside us.
#include "core/pxbitmap.h"
#include "io/codecs/tiff/tifflzw.h"
#include "io/imagingio.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int64_t kBytes = int64_t(4096) * 4096 * 3;

std::string FileOf(const char* kind) {
    const char* dir = std::getenv("SELTRIX_BENCH_TIFF_DIR");
    return dir ? std::string(dir) + "/" + kind + ".tif" : std::string();
}

void Read(benchmark::State& state, const char* kind) {
    const std::string name = FileOf(kind);
    if (name.empty()) {
        state.SkipWithError("SELTRIX_BENCH_TIFF_DIR is not set (scripts/bench_tiff.sh sets it)");
        return;
    }
    sx::TIFFLZWDecodeHook = sx::TIFFLZWDecode;
    sx::TImagingIO io;
    for (auto _ : state) {
        io.LoadFromFile(name);
        if (io.Aborting) state.SkipWithError(io.LastError().c_str());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void ReadNone(benchmark::State& s) { Read(s, "none"); }
void ReadPackBits(benchmark::State& s) { Read(s, "packbits"); }
void ReadLZWPredictor(benchmark::State& s) { Read(s, "lzw"); }

} // namespace

BENCHMARK(ReadNone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadPackBits)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadLZWPredictor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
