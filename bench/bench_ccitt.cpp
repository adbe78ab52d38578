// Fax coding of a 1728 x 2200 page as pages per second: Group 4 and
// two-dimensional Group 3, encoding and decoding, the codec alone over rows
// in memory. scripts/bench_ccitt.sh makes the page (SELTRIX_BENCH_FAX_PAGE,
// a PBM file) and times libtiff's tiffcp beside us.
#include "core/pxbitmap.h"
#include "io/codecs/ccitt/ccitt.h"
#include "io/imagingio.h"
#include "platform/streams.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One page, packed eight pixels to the byte. A non-empty error means that loading failed and the
// other fields must not be used.
struct TPage {
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> rows; // 1 = black
    std::string error;
};

// The lambda runs once, on the first call, and all benchmarks share its result. A failure is kept
// in the same way, so each benchmark reports it through SkipWithError instead of loading again.
const TPage& Page() {
    static const TPage page = [] {
        TPage p;
        const char* name = std::getenv("SELTRIX_BENCH_FAX_PAGE");
        if (!name) {
            p.error = "SELTRIX_BENCH_FAX_PAGE is not set (scripts/bench_ccitt.sh sets it)";
            return p;
        }
        sx::TImagingIO io;
        io.LoadFromFile(name);
        sx::TPxBitmap& b = *io.GetPxBitmap();
        if (io.Aborting || b.GetPixelFormat() != sx::Pixel1Bit) {
            p.error = "cannot read the page as a bilevel image";
            return p;
        }
        p.width = b.GetWidth();
        p.height = b.GetHeight();
        for (int y = 0; y < p.height; ++y) {
            const uint8_t* r = b.Scanline<uint8_t>(y);
            // Rounds up to whole bytes: 1728 pixels take 216 bytes, and 1729 would take 217.
            std::vector<uint8_t> row(r, r + (p.width + 7) / 8);
            // Flips the bits because the coder's rows use 1 for black. Unused bits at the end of a
            // row's last byte are flipped too.
            for (auto& x : row) x = static_cast<uint8_t>(~x);
            p.rows.push_back(std::move(row));
        }
        return p;
    }();
    return page;
}

// Rows must go in from top to bottom through one state object, because two-dimensional coding
// describes a row by its differences from the one above.
std::vector<uint8_t> Encode(const TPage& p, bool g4) {
    sx::TMemoryStream ms;
    std::atomic<bool> aborting = false;
    sx::TPxProgressRec pr;
    // The record holds only a pointer, so the flag has to outlive every coder call that receives
    // pr.
    pr.Aborting = &aborting;
    sx::TCCITTEncodeState s;
    for (const auto& r : p.rows) {
        if (g4) sx::CCITTWriteRowG4(r.data(), p.width, ms, pr, s);
        else sx::CCITTWriteRowG3_2D(r.data(), p.width, ms, pr, s);
    }
    // The null row of width 0 ends the data and has to follow the last real row, on the same state
    // and stream.
    if (g4) sx::CCITTWriteRowG4(nullptr, 0, ms, pr, s);
    else sx::CCITTWriteRowG3_2D(nullptr, 0, ms, pr, s);
    return ms.Data();
}

void Encoding(benchmark::State& state, bool g4) {
    const TPage& p = Page();
    if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(Encode(p, g4).size());
    // One iteration is one page, so the reported items per second are pages per second.
    state.SetItemsProcessed(state.iterations());
}

void Decoding(benchmark::State& state, bool g4) {
    const TPage& p = Page();
    if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
    // Encoded once, outside the loop, so that only decoding is timed.
    const std::vector<uint8_t> data = Encode(p, g4);
    std::vector<uint8_t> row(static_cast<size_t>((p.width + 7) / 8));
    for (auto _ : state) {
        // A fresh state per iteration starts again at the first byte; the previous one has already
        // moved through the data.
        sx::TCCITTDecodeState s(data.data(), int64_t(data.size()), p.width, 1);
        // The last argument is true for Group 3 and false for Group 4, matching the coder that
        // Encode chose.
        for (int y = 0; y < p.height; ++y) sx::CCITTDecodeRow2D(row.data(), s, !g4);
        benchmark::DoNotOptimize(row.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void EncodeG4(benchmark::State& s) { Encoding(s, true); }
void EncodeG3_2D(benchmark::State& s) { Encoding(s, false); }
void DecodeG4(benchmark::State& s) { Decoding(s, true); }
void DecodeG3_2D(benchmark::State& s) { Decoding(s, false); }

} // namespace

BENCHMARK(EncodeG4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EncodeG3_2D)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DecodeG4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DecodeG3_2D)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
