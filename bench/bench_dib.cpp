// Packed DIBs and YUV frames of 4096 x 4096: the DIB reader beside the BMP
// codec reading the same pixels from a memory stream, and the YUY2 and I420
// decoders beside the literal per-pixel formula. Prints the ratios at the end.
#include "core/dib/dibread.h"
#include "core/dib/dibwrite.h"
#include "core/dib/yuv.h"
#include "core/dib/yuv_oracle.h"
#include "io/imagingio.h"
#include "platform/streams.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using sx::TPxBitmap;

// An even side, as YUY2 shares chroma between two pixels and I420 between blocks of 2 x 2. A
// 24-bit row takes 12288 bytes, a multiple of 4, so it needs no DIB padding.
constexpr int kSide = 4096;

void Prepare(TPxBitmap& b) { b.SetMemoryThreshold(UINT64_MAX / 2); } // heap rows, as a clipboard block

// Built on the first call and shared by both DIB benchmarks, so they read identical pixels.
const std::vector<uint8_t>& Dib() {
    static const std::vector<uint8_t> dib = [] {
        TPxBitmap b;
        Prepare(b);
        b.Allocate(kSide, kSide, sx::Pixel24RGB);
        for (int y = 0; y < kSide; ++y) {
            auto* row = b.Scanline(y);
            // x counts bytes here, not pixels, and only the low byte is kept: x = 5, y = 2 gives
            // 35 ^ 6 = 37.
            for (int x = 0; x < 3 * kSide; ++x) row[x] = static_cast<uint8_t>(x * 7 ^ y * 3);
        }
        return sx::CreateClipboardDIB(b, 0, 0, 0, 0);
    }();
    return dib;
}

// A frame of samples that vary, in the layout's own size.
const std::vector<uint8_t>& Frame(sx::TYuvLayout layout) {
    // One frame per layout, made on first use. A map keeps its elements in place, so a returned
    // reference stays valid when the other layout is added.
    static std::map<sx::TYuvLayout, std::vector<uint8_t>> frames;
    std::vector<uint8_t>& f = frames[layout];
    if (f.empty()) {
        f.resize(sx::YuvFrameBytes(layout, kSide, kSide));
        // Multiplies first, then keeps bits 13 to 20 of the product: sample 0 is 0 and sample 1 is
        // 187.
        for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    }
    return f;
}

std::map<std::string, double>& Fastest() {
    static std::map<std::string, double> ms;
    return ms;
}

// Keeps the shortest repetition per benchmark, in ms, then lets the console reporter print as
// usual. The function name carries no "/repeats:3" suffix, so main can look it up by the plain
// name.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string& name = r.run_name.function_name;
            const double t = r.GetAdjustedRealTime();
            if (r.run_type == Run::RT_Iteration && (!Fastest().count(name) || t < Fastest()[name])) Fastest()[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void BM_DibReader(benchmark::State& state) {
    // Fetched before the loop, so building the block is not timed; the bitmap is likewise reused
    // by all iterations.
    const std::vector<uint8_t>& dib = Dib();
    TPxBitmap b;
    Prepare(b);
    for (auto _ : state) sx::ReadDIBToPxBitmap(dib.data(), dib.size(), b);
}

void BM_BmpCodec(benchmark::State& state) {
    const std::vector<uint8_t>& dib = Dib();
    // The same block as a BMP file in memory.
    std::vector<uint8_t> file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
    // A BMP file is a 14-byte header followed by the DIB, and its total size belongs at byte 2.
    // The pixel offset 54 is 14 + 40, which holds for a 40-byte DIB header without a colour table.
    const uint32_t size = uint32_t(14 + dib.size());
    std::memcpy(file.data() + 2, &size, 4);
    file.insert(file.end(), dib.begin(), dib.end());
    sx::TMemoryStream stream(file);
    sx::TImagingIO io;
    Prepare(*io.GetPxBitmap());
    for (auto _ : state) {
        // Loading moves the position on, so each iteration has to go back to the file's start.
        stream.SetPosition(0);
        io.LoadFromStream(stream);
        // Turns a failed load into a benchmark error with the codec's message.
        if (io.Aborting) state.SkipWithError(io.LastError().c_str());
    }
}

// Both YUV sides write into a bitmap allocated once.
void Decode(benchmark::State& state, sx::TYuvLayout layout) {
    const std::vector<uint8_t>& frame = Frame(layout);
    TPxBitmap b;
    Prepare(b);
    b.Allocate(kSide, kSide, sx::Pixel24RGB);
    for (auto _ : state) {
        sx::DecodeYuvFrame(layout, frame.data(), b, true);
        // Makes the compiler treat the written pixels as used, so the decoding can't be dropped.
        benchmark::ClobberMemory();
    }
}

// The counterpart to Decode, with the same frame and an equal bitmap. Any layout other than YUY2
// goes to the I420 formula, so a new one needs its own branch.
void Literal(benchmark::State& state, sx::TYuvLayout layout) {
    const std::vector<uint8_t>& frame = Frame(layout);
    TPxBitmap b;
    Prepare(b);
    b.Allocate(kSide, kSide, sx::Pixel24RGB);
    for (auto _ : state) {
        if (layout == sx::TYuvLayout::YUY2) sx::oracle::LiteralYUY2(frame.data(), b);
        else sx::oracle::LiteralI420(frame.data(), b);
        benchmark::ClobberMemory();
    }
}

// BENCHMARK takes functions with the state as their only parameter, so the layout is fixed here.
// Their names become the keys that main looks up.
void BM_YUY2(benchmark::State& s) { Decode(s, sx::TYuvLayout::YUY2); }
void BM_YUY2_literal(benchmark::State& s) { Literal(s, sx::TYuvLayout::YUY2); }
void BM_I420(benchmark::State& s) { Decode(s, sx::TYuvLayout::I420); }
void BM_I420_literal(benchmark::State& s) { Literal(s, sx::TYuvLayout::I420); }

} // namespace

// Three repetitions give Collector a minimum to pick; the millisecond unit is also what the
// closing lines print.
BENCHMARK(BM_DibReader)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_BmpCodec)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_YUY2)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_YUY2_literal)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_I420)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_I420_literal)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& ms = Fastest();
    // Prints nothing if a filter left out either side. The slower one comes first: 90 ms against
    // 30 ms prints 3.00x, and a value below 1 means the second was the slower.
    auto ratio = [&](const char* slow, const char* fast) {
        if (ms.count(slow) && ms.count(fast) && ms[fast] > 0)
            std::printf("%-16s %.2fx faster than %s (fastest runs %.1f ms vs %.1f ms)\n", fast, ms[slow] / ms[fast],
                        slow, ms[fast], ms[slow]);
    };
    std::printf("\n");
    ratio("BM_BmpCodec", "BM_DibReader");
    ratio("BM_YUY2_literal", "BM_YUY2");
    ratio("BM_I420_literal", "BM_I420");
    return 0;
}
