// The colour quantiser on a photo-like picture, to 256 colours (NeuQuant) and
// to 64 (median cut): the palette built and every pixel mapped, beside the
// literal reference (tests/io/quant/quantizer_oracle.h). The picture is the
// PPM named by SX_BENCH_IMAGE (scripts/bench_quant.sh makes a 2048 x 2048
// plasma), else a generated 2048 x 2048 one. The counter "mae" is the mean
// absolute error of a channel, for the comparison with ImageMagick.
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "io/quant/quantizer.h"

#include "io/quant/quantizer_oracle.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using sx::TPxBitmap;

// The picture is built on the first call and then shared by both benchmarks, so quantiser and
// reference see the same pixels. Callers only read it; a change to it would leak into the later
// runs.
TPxBitmap& Picture() {
    static std::unique_ptr<TPxBitmap> picture = [] {
        auto p = std::make_unique<TPxBitmap>();
        sx::TImagingIO io;
        io.AttachPxBitmap(p.get());
        if (const char* name = std::getenv("SX_BENCH_IMAGE")) io.LoadFromFile(name);
        // Taken when no name is set, when the load leaves an empty bitmap, and when the image is
        // not 24-bit: the loops below read rows as TRGBTriple, which fits only that format.
        if (p->GetWidth() == 0 || p->GetPixelFormat() != sx::Pixel24RGB) {
            p->Allocate(2048, 2048, sx::Pixel24RGB);
            for (int y = 0; y < 2048; ++y) {
                uint8_t* row = p->Scanline<uint8_t>(y);
                for (int x = 0; x < 2048; ++x) {
                    // The product term bends the ramp, and the mask wraps it into a byte. At x = y
                    // = 2047 the sum is 255 + 1023 = 1278, stored as 254.
                    row[3 * x] = static_cast<uint8_t>((x * 255 / 2047 + (y * x >> 12)) & 255);
                    row[3 * x + 1] = static_cast<uint8_t>(y * 255 / 2047);
                    // The XOR changes the low three bits in bands of 32 columns: at x = 224, y = 0
                    // the ramp gives 13, the band 7, and the byte becomes 10.
                    row[3 * x + 2] = static_cast<uint8_t>(((x + y) * 255 / 4094) ^ (x >> 5 & 7));
                }
            }
        }
        return p;
    }();
    return *picture;
}

// index maps a pixel to a palette position, which must be below palette.size() because the lookup
// is unchecked.
template <typename Index>
double MeanError(TPxBitmap& b, const std::vector<sx::TRGBTriple>& palette, Index index) {
    double total = 0;
    for (int y = 0; y < b.GetHeight(); ++y) {
        const sx::TRGBTriple* row = b.Scanline<sx::TRGBTriple>(y);
        for (int x = 0; x < b.GetWidth(); ++x) {
            const sx::TRGBTriple& e = palette[index(row[x])];
            total += std::abs(row[x].rgbtRed - e.rgbtRed) + std::abs(row[x].rgbtGreen - e.rgbtGreen) +
                     std::abs(row[x].rgbtBlue - e.rgbtBlue);
        }
    }
    // Starting the product with 3.0 keeps it in floating point, so a large picture cannot overflow
    // int.
    return total / (3.0 * b.GetWidth() * b.GetHeight());
}

void BM_Quantize(benchmark::State& state) {
    TPxBitmap& b = Picture();
    const int n = static_cast<int>(state.range(0));
    std::vector<sx::TRGBTriple> palette(n);
    // One row of results, overwritten by each row. A byte is enough because n is at most 256.
    std::vector<uint8_t> indexes(size_t(b.GetWidth()));
    for (auto _ : state) {
        // Constructed inside the loop so that building the palette is timed together with the
        // mapping.
        sx::TPxQuantizer q(b, palette.data(), 0x7FFFFFF, n, -1, 0);
        for (int y = 0; y < b.GetHeight(); ++y) {
            const sx::TRGBTriple* row = b.Scanline<sx::TRGBTriple>(y);
            for (int x = 0; x < b.GetWidth(); ++x) indexes[x] = static_cast<uint8_t>(q.ColorToIndex(row[x]));
            benchmark::DoNotOptimize(indexes.data());
        }
    }
    // The loop's quantiser is gone by now, so another is built for the error figure, outside the
    // timed part.
    sx::TPxQuantizer q(b, palette.data(), 0x7FFFFFF, n, -1, 0);
    state.counters["mae"] = MeanError(b, palette, [&](const sx::TRGBTriple& c) { return q.ColorToIndex(c); });
}

void BM_QuantizeOracle(benchmark::State& state) {
    TPxBitmap& b = Picture();
    const int n = static_cast<int>(state.range(0));
    std::vector<uint8_t> indexes(size_t(b.GetWidth()));
    for (auto _ : state) {
        const auto q = sx::oracle::Quantize(b, n, -1);
        for (int y = 0; y < b.GetHeight(); ++y) {
            const sx::TRGBTriple* row = b.Scanline<sx::TRGBTriple>(y);
            for (int x = 0; x < b.GetWidth(); ++x)
                indexes[x] = static_cast<uint8_t>(q.ColorToIndex(row[x].rgbtRed, row[x].rgbtGreen, row[x].rgbtBlue));
            benchmark::DoNotOptimize(indexes.data());
        }
    }
}

} // namespace

BENCHMARK(BM_Quantize)->Arg(256)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
// The reference runs exactly once per palette size instead of being repeated until the timing
// settles.
BENCHMARK(BM_QuantizeOracle)->Arg(256)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
