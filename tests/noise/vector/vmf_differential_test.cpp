// Production vector median filters against the reference filters, byte for
// byte, on small random images.
#include "noise/testview.h"
#include "vmf_oracle.h"

#include "noise/imagingprocnoise.h"
#include "noise/paddedimage.h"
#include "noise/rowpool.h"
#include "noise/vector/vmf.h"
#include "noise/vector/vmfgeometry.h"
#include "platform/cpu.h"
#include "platform/exceptions.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace sx {
namespace {

using oracle::Image;

enum class Member { Window, Rect, Fast3x3, NoiseDetect };

struct Case {
    Member member;
    int w, h;
    int maskSize = 1;      // Window, Rect
    int kappa = 3, thr = 50; // NoiseDetect
};

using oracle::RandomImage;

using View = TestView;

// The processor's member on a bitmap holding the image; with `reports`, a
// progress handler records the percentages, and Esc is pressed at report
// number escAt (from 0), if any.
void RunProduction(const Case& c, Image& img, int norm, int passes, int x1, int y1, int x2, int y2,
                   std::vector<int>* reports = nullptr, bool mapped = false, int escAt = -1) {
    View view;
    if (mapped) view.bitmap.SetMemoryThreshold(1);
    view.bitmap.Allocate(img.Cols(), img.Rows(), Pixel24RGB);
    if (mapped) {
        EXPECT_EQ(view.bitmap.GetLocation(), LocationMappedFile);
    }
    for (int y = 0; y < img.Rows(); ++y) std::copy(img.Row(y), img.Row(y) + img.Cols(), view.bitmap.Scanline<TRGBTriple>(y));
    TImagingProcNoise proc;
    proc.SetAttachedImaging(&view);
    if (reports)
        proc.OnProgressNoise = [reports, escAt, &proc](void*, int per) {
            if (static_cast<int>(reports->size()) == escAt) proc.EscPressed = true;
            reports->push_back(per);
        };
    MessageHooks quiet;
    quiet.showMessage = [](const std::string&) {};
    ScopedMessageHooks scopedHooks(quiet);
    auto run = [&] {
        switch (c.member) {
        case Member::Window: proc.VMF(passes, norm, static_cast<uint8_t>(c.maskSize), false, ""); break;
        case Member::Rect: proc.VMFRect(x1, y1, x2, y2, passes, norm, static_cast<uint8_t>(c.maskSize), false, ""); break;
        case Member::Fast3x3: proc.VMF3x3(passes, norm, false, ""); break;
        case Member::NoiseDetect: proc.VMF_ND(passes, c.kappa, c.thr, false, ""); break;
        }
    };
    if (escAt >= 0) EXPECT_THROW(run(), EAbort);
    else run();
    for (int y = 0; y < img.Rows(); ++y) {
        const TRGBTriple* row = view.bitmap.Scanline<TRGBTriple>(y);
        std::copy(row, row + img.Cols(), img.Row(y));
    }
}

void RunOracle(const Case& c, Image& img, int norm, int passes, int x1, int y1, int x2, int y2) {
    switch (c.member) {
    case Member::Window: oracle::VMF(img, passes, norm, c.maskSize); break;
    case Member::Rect: oracle::VMFRect(img, x1, y1, x2, y2, passes, norm, c.maskSize); break;
    case Member::Fast3x3: oracle::VMF3x3(img, passes, norm); break;
    case Member::NoiseDetect: oracle::VMF_ND(img, passes, c.kappa, c.thr); break;
    }
}

std::string Describe(const Case& c, int norm, uint32_t seed, bool few, int threads) {
    const char* names[] = {"VMF", "VMFRect", "VMF3x3", "VMF_ND"};
    return std::string(names[static_cast<int>(c.member)]) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) +
           " M=" + std::to_string(c.maskSize) + " norm=" + std::to_string(norm) + " seed=" + std::to_string(seed) +
           (few ? " few-levels" : "") + " threads=" + std::to_string(threads);
}

struct SettingsGuard {
    ~SettingsGuard() { LimitIsa(TIsa::Avx512); }
};

TEST(VmfDifferential, ProductionEqualsReference) {
    const std::vector<Case> cases = {
        // whole image, radius 0..3 (3 sums in 32 bits for L1), sizes around the
        // window and around the 8..32-pixel blocks of the kernels
        {Member::Window, 1, 1, 1}, {Member::Window, 2, 2, 1}, {Member::Window, 3, 3, 1},
        {Member::Window, 9, 7, 0}, {Member::Window, 9, 7, 1}, {Member::Window, 17, 5, 2},
        {Member::Window, 37, 4, 1}, {Member::Window, 11, 6, 3}, {Member::Window, 4, 9, 2},
        // rectangles: inner box, full-size box, a single row and a single pixel
        {Member::Rect, 9, 7, 1}, {Member::Rect, 17, 5, 2}, {Member::Rect, 1, 1, 2}, {Member::Rect, 36, 3, 1},
        {Member::Fast3x3, 1, 1}, {Member::Fast3x3, 2, 2}, {Member::Fast3x3, 3, 3}, {Member::Fast3x3, 9, 7},
        {Member::Fast3x3, 17, 5}, {Member::Fast3x3, 70, 4},
        // past the widest blocks (256 sums of 16 bits), with ragged ends
        {Member::Fast3x3, 300, 3},
        // past a tile of the 3 x 3 sums (1024 columns)
        {Member::Fast3x3, 1030, 3}, {Member::Window, 1030, 2, 1}, {Member::NoiseDetect, 1030, 3, 1, 2, 60}, {Member::Window, 263, 3, 2}, {Member::NoiseDetect, 291, 3, 1, 1, 30},
        {Member::NoiseDetect, 9, 7, 1, 3, 50}, {Member::NoiseDetect, 17, 5, 1, 0, 0},
        {Member::NoiseDetect, 70, 4, 1, 2, 100}, {Member::NoiseDetect, 3, 3, 1, 8, 50},
        // odd widths around the 16- and 32-lane blocks, one and two rows (every
        // window reaches past the top and bottom edge), and widths past the
        // tiles of the column sums (576 columns at radius 2, 192 and 64 at 3)
        {Member::Fast3x3, 63, 5}, {Member::Fast3x3, 65, 2}, {Member::Fast3x3, 63, 1}, {Member::Fast3x3, 17, 2},
        {Member::NoiseDetect, 63, 4, 1, 2, 40}, {Member::NoiseDetect, 65, 1, 1, 0, 0},
        {Member::Window, 63, 5, 2}, {Member::Window, 65, 2, 2}, {Member::Window, 17, 1, 2}, {Member::Window, 2, 9, 2},
        {Member::Window, 3, 3, 2}, {Member::Window, 600, 2, 2}, {Member::Window, 65, 4, 3}, {Member::Window, 200, 3, 3},
        {Member::Rect, 65, 4, 2}, {Member::Rect, 63, 3, 3},
    };
    SettingsGuard guard;
    // The widest build the processor has, the AVX2 build, the baseline.
    for (TIsa level : {TIsa::Avx512, TIsa::Avx2, TIsa::Sse2}) {
        LimitIsa(level);
        for (const Case& c : cases) {
        const bool allNorms = c.member != Member::NoiseDetect;
        for (int norm = 0; norm < (allNorms ? 8 : 1); ++norm) {
            for (uint32_t seed : {1u, 2u}) {
                const bool few = seed == 2;
                const int threads = seed == 1 ? 1 : 3;
                ScopedFilterThreads scopedThreads(threads);
                Image img = RandomImage(c.w, c.h, seed * 131 + norm, few);
                // rectangles: an inner box on images of 3 or more, else all of it
                int x1 = 0, y1 = 0, x2 = c.w - 1, y2 = c.h - 1;
                if (c.member == Member::Rect && c.w >= 3 && c.h >= 3 && c.w != 36) x1 = 1, y1 = 1, x2 = c.w - 2, y2 = c.h - 1;
                Image want = img, got = img;
                RunOracle(c, want, norm, 2, x1, y1, x2, y2);
                RunProduction(c, got, norm, 2, x1, y1, x2, y2);
                ASSERT_TRUE(want == got) << Describe(c, norm, seed, few, threads) << " level " << int(level);
            }
        }
        }
    }
}

// Windows of extreme channels, every norm, member and instruction-set build.
TEST(VmfDifferential, ExtremeChannelsEqualReference) {
    const std::vector<Case> cases = {
        {Member::Window, 37, 5, 1}, {Member::Window, 35, 6, 2}, {Member::Window, 20, 7, 3},
        {Member::Rect, 35, 5, 1},   {Member::Rect, 20, 6, 2},   {Member::Fast3x3, 37, 5},
        {Member::NoiseDetect, 37, 5, 1, 2, 300},
    };
    SettingsGuard guard;
    for (TIsa level : {TIsa::Avx512, TIsa::Avx2, TIsa::Sse2}) {
        LimitIsa(level);
        for (const Case& c : cases)
            for (int norm = 0; norm < (c.member == Member::NoiseDetect ? 1 : 8); ++norm) {
                Image want = oracle::ExtremeImage(c.w, c.h, static_cast<uint32_t>(norm)), got = want;
                const bool rect = c.member == Member::Rect;
                const int x1 = rect ? 1 : 0, y1 = rect ? 1 : 0, x2 = c.w - (rect ? 2 : 1), y2 = c.h - 1;
                RunOracle(c, want, norm, 2, x1, y1, x2, y2);
                RunProduction(c, got, norm, 2, x1, y1, x2, y2);
                ASSERT_TRUE(want == got) << Describe(c, norm, 0, false, 1) << " extremes, level " << int(level);
            }
    }
}

// Smooth ramps with impulses: many windows whose least sums tie, between
// pixels of one colour and between pixels of different colours, which the
// kernels that only bound the sums must settle as the definition does.
TEST(VmfDifferential, RampsOfTiedSumsEqualReference) {
    auto ramp = [](int w, int h) {
        Image img(w, h);
        uint32_t s = 99;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                s = s * 134775813u + 1;
                const uint8_t v = s >> 24 < 26 ? (s & 0x100 ? 255 : 0) : 0;
                img(x, y) = s >> 24 < 26 ? TRGBTriple{v, v, v}
                                         : TRGBTriple{uint8_t(40 + x / 2), uint8_t(90 + y / 2), uint8_t((x + y) / 4)};
            }
        return img;
    };
    // whole 16-lane blocks and a ragged end, every window size
    const std::vector<Case> cases = {{Member::Window, 150, 12, 1}, {Member::Window, 150, 12, 2},
                                     {Member::Window, 100, 8, 3},  {Member::Fast3x3, 150, 12}};
    SettingsGuard guard;
    for (TIsa level : {TIsa::Avx512, TIsa::Avx2, TIsa::Sse2}) {
        LimitIsa(level);
        for (const Case& c : cases)
            for (int norm = 0; norm < 8; ++norm) {
                Image want = ramp(c.w, c.h), got = want;
                RunOracle(c, want, norm, 1, 0, 0, c.w - 1, c.h - 1);
                RunProduction(c, got, norm, 1, 0, 0, c.w - 1, c.h - 1);
                ASSERT_TRUE(want == got) << Describe(c, norm, 0, false, 1) << " ramp, level " << int(level);
            }
    }
}

// With a progress handler the frame hands the rows over a few at a time;
// the kernels may filter ahead of them on all threads, which must change
// neither a byte nor the reports. With 8 threads the bitmap is a mapped
// file, whose rows are copied one at a time.
TEST(VmfDifferential, RowsAheadOfTheProgressReports) {
    const std::vector<std::pair<Case, int>> cases = {
        {{Member::Fast3x3, 23, 301}, 0}, {{Member::Fast3x3, 23, 301}, 1}, {{Member::Fast3x3, 9, 301}, 3},
        {{Member::Window, 13, 301, 2}, 0}, {{Member::Window, 13, 301, 1}, 5}, {{Member::Rect, 13, 301, 1}, 2},
        {{Member::NoiseDetect, 23, 301, 1, 2, 40}, 0},
        // rows wide enough to be loaded, filtered and stored in several chunks a band
        {{Member::Fast3x3, 700, 301}, 0},
    };
    for (int threads : {1, 3, 8}) {
        ScopedFilterThreads scopedThreads(threads);
        for (const auto& [c, norm] : cases) {
            Image want = RandomImage(c.w, c.h, 5u + static_cast<uint32_t>(norm), threads == 3), got = want;
            const int x2 = c.w - 1, y2 = c.h - 1;
            std::vector<int> reports;
            RunOracle(c, want, norm, 2, 0, 0, x2, y2);
            RunProduction(c, got, norm, 2, 0, 0, x2, y2, &reports, threads == 8);
            const std::string what = Describe(c, norm, 5, threads == 3, threads);
            ASSERT_TRUE(want == got) << what;
            // Rows 0, 6, ..., 300 of each pass (S = 3 x 2), then the reset.
            ASSERT_EQ(reports.size(), 2u * 51 + 1) << what;
            for (int p = 0; p < 2; ++p)
                for (int i = 0; i <= 50; ++i)
                    ASSERT_EQ(reports[static_cast<size_t>(p * 51 + i)],
                              static_cast<int>(std::nearbyint((6.0 * i / 300 + p) / 2 * 100)))
                        << what;
        }
    }
}

// Rows filtered ahead of the reports may reach the image before the pass's
// last report; Esc at any report still leaves the last whole pass.
TEST(VmfDifferential, EscKeepsTheLastWholePass) {
    struct EscCase {
        Case c;
        int escAt;      // report number; 51 reports a pass
        int passesKept;
    };
    const std::vector<EscCase> cases = {
        {{Member::Fast3x3, 23, 301}, 3, 0},   {{Member::Fast3x3, 23, 301}, 50, 0},
        {{Member::Fast3x3, 23, 301}, 52, 1},  {{Member::Fast3x3, 23, 301}, 101, 1},
        {{Member::Window, 13, 301, 2}, 101, 1}, {{Member::Rect, 13, 301, 1}, 90, 1},
    };
    for (int threads : {1, 3, 8}) {
        ScopedFilterThreads scopedThreads(threads);
        // Twice: the first run times its first rows, the second starts from that time.
        for (int repeat = 0; repeat < 2; ++repeat)
            for (const EscCase& e : cases) {
                Image want = RandomImage(e.c.w, e.c.h, 9, false), got = want;
                const int x2 = e.c.w - 1, y2 = e.c.h - 1;
                std::vector<int> reports;
                if (e.passesKept > 0) RunOracle(e.c, want, 0, e.passesKept, 0, 0, x2, y2);
                RunProduction(e.c, got, 0, 2, 0, 0, x2, y2, &reports, threads == 8, e.escAt);
                ASSERT_TRUE(want == got) << Describe(e.c, 0, 9, false, threads) << " Esc at " << e.escAt;
                ASSERT_EQ(reports.size(), static_cast<size_t>(e.escAt) + 2); // and the reset
            }
    }
}

// With nobody watching, a pass goes over the image's own rows: bands of
// rows on the threads, each through chunks of a few rows that keep the input
// rows still needed above them, and its neighbours' edge rows copied first.
// Tall images give several chunks a band; rectangles clamp their windows.
TEST(VmfDifferential, PassesOverTheImageInPlace) {
    const std::vector<std::pair<Case, int>> cases = {
        {{Member::Fast3x3, 700, 301}, 0}, {{Member::Fast3x3, 700, 301}, 1}, {{Member::Fast3x3, 23, 301}, 2},
        {{Member::NoiseDetect, 700, 301, 1, 2, 40}, 0}, {{Member::Window, 700, 120, 2}, 0},
        {{Member::Window, 64, 100, 3}, 5}, {{Member::Rect, 700, 301, 1}, 0}, {{Member::Rect, 300, 133, 2}, 1},
    };
    for (const auto& [c, norm] : cases) {
        const Image img = RandomImage(c.w, c.h, 11u + static_cast<uint32_t>(norm), norm % 2 == 1);
        // rectangles: all but the outermost rows and columns
        const bool rect = c.member == Member::Rect;
        const int x1 = rect ? 1 : 0, y1 = rect ? 2 : 0, x2 = c.w - (rect ? 2 : 1), y2 = c.h - (rect ? 3 : 1);
        Image want = img;
        RunOracle(c, want, norm, 2, x1, y1, x2, y2);
        for (int threads : {1, 3, 8}) {
            ScopedFilterThreads scopedThreads(threads);
            Image got = img;
            RunProduction(c, got, norm, 2, x1, y1, x2, y2);
            ASSERT_TRUE(want == got) << Describe(c, norm, 11, norm % 2 == 1, threads);
        }
    }
}

// Kappa and Thr may be any int from C++ (only the rows limit them): the
// counts are 0..8 and the distances 0..765, and builds whose lanes hold 16
// bits must decide as the baseline's int compares do.
TEST(VmfDifferential, NoiseDetectionAtTheEndsOfKappaAndThr) {
    const int kappas[] = {INT_MIN, -65536, -1, 0, 7, 8, 9, 32767, 32768, 40000, 65535, 65536, 65539, INT_MAX};
    const int thrs[] = {INT_MIN, -65486, -1, 0, 50, 764, 765, 766, 32767, 32768, 65536, 65586, INT_MAX};
    const Image img = RandomImage(40, 20, 3, false);
    SettingsGuard guard;
    for (TIsa level : {TIsa::Avx512, TIsa::Avx2, TIsa::Sse2}) {
        LimitIsa(level);
        for (int kappa : kappas)
            for (int thr : thrs) {
                const Case c{Member::NoiseDetect, 40, 20, 1, kappa, thr};
                Image want = img, got = img;
                RunOracle(c, want, 0, 1, 0, 0, 39, 19);
                RunProduction(c, got, 0, 1, 0, 0, 39, 19);
                ASSERT_TRUE(want == got) << "Kappa " << kappa << " Thr " << thr << " level " << int(level);
            }
    }
}

// A 7 x 7 window's L1 sums reach 48 x 765, past 16 bits: the lone white
// pixel's sum must not wrap round to the least.
TEST(VmfDifferential, SevenBySevenL1SumsDoNotWrap) {
    SettingsGuard guard;
    for (TIsa level : {TIsa::Avx512, TIsa::Avx2, TIsa::Sse2}) {
        LimitIsa(level);
        Image img(15, 15);
        img.Row(7)[7] = TRGBTriple{255, 255, 255};
        RunProduction({Member::Window, 15, 15, 3}, img, NormL1, 1, 0, 0, 14, 14);
        int lit = 0;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 15; ++x) lit += !(img.Row(y)[x] == TRGBTriple{0, 0, 0});
        EXPECT_EQ(lit, 0) << "level " << int(level);
    }
}

// A stop already requested ends the rows at once in every build: at most
// the row under way is written.
TEST(VmfDifferential, AStopRequestedEndsTheRowsAtOnce) {
    const int w = 40, h = 64;
    const Image img = RandomImage(w, h, 4, false);
    TPaddedImage in(w, h, 3);
    for (int y = 0; y < h; ++y) in.SetRow(y, img.Row(y));
    const std::pair<const char*, TVmfKernel> kernels[] = {
        {"3x3 L1", Vmf3x3Kernel(NormL1)},         {"3x3 L2", Vmf3x3Kernel(NormL2)},
        {"3x3 Lmax", Vmf3x3Kernel(NormLmax)},     {"noise detection", VmfNdKernel(3, 50)},
        {"test form", FmvmfTestKernel(100)},      {"window L1 M=1", VmfWindowKernel(NormL1, 1)},
        {"window L1 M=2", VmfWindowKernel(NormL1, 2)}, {"window Lmax M=3", VmfWindowKernel(NormLmax, 3)},
        {"window L2 M=2", VmfWindowKernel(NormL2, 2)},
    };
    constexpr uint32_t kUnwritten = 0xFFFFFFFFu; // no pixel: their top byte is 0
    SettingsGuard guard;
    for (TIsa level : {TIsa::Avx512, TIsa::Avx2, TIsa::Sse2}) {
        LimitIsa(level);
        for (const auto& [name, kernel] : kernels) {
            std::vector<uint32_t> out(static_cast<size_t>(w) * h, kUnwritten);
            TRowStop stop;
            stop.Request();
            {
                const TRowStopScope scope(&stop);
                EXPECT_THROW(VmfRowsInto(kernel, in, 0, h, out.data(), w), ERowStop) << name << " level " << int(level);
            }
            int written = 0;
            for (int y = 0; y < h; ++y) {
                const uint32_t* row = out.data() + static_cast<ptrdiff_t>(y) * w;
                written += std::any_of(row, row + w, [](uint32_t p) { return p != kUnwritten; });
            }
            EXPECT_LE(written, 1) << name << " level " << int(level);
        }
    }
}

// The premise of the kernels that bound the real-valued norms' sums on
// AVX-512: each of their Single distances lies within 2^-21 of itself of the
// defined one. Every pair of values of one channel, the others equal (at the
// ends and the middle of their range), and random pairs.
TEST(VmfDifferential, BoundingDistancesLieWithinTheirBound) {
    if (MaxIsa() < TIsa::Avx512) GTEST_SKIP() << "the processor has no AVX-512";
    std::vector<uint32_t> a, b;
    for (int ch = 0; ch < 3; ++ch)
        for (uint32_t rest : {0u, 1u, 128u, 255u})
            for (uint32_t x = 0; x < 256; ++x)
                for (uint32_t y = 0; y < 256; ++y) {
                    const uint32_t others = rest * 0x010101u & ~(0xFFu << 8 * ch);
                    a.push_back(others | x << 8 * ch);
                    b.push_back(others | y << 8 * ch);
                }
    uint32_t s = 1;
    for (int i = 0; i < 1 << 18; ++i) {
        s = s * 134775813u + 1;
        const uint32_t p = s >> 8;
        s = s * 134775813u + 1;
        a.push_back(p);
        b.push_back(s >> 8);
    }
    std::vector<float> out(a.size());
    for (TDistanceNorm norm : {NormL2, NormCanberra, NormChiSquare, NormSquaredChord, NormCzekanowski}) {
        vmfdetail::avx512::BoundingDistances(norm, a.data(), b.data(), out.data(), static_cast<int>(a.size()));
        const auto dist = RawDistanceFunc(norm);
        double worst = 0;
        size_t at = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            const double d = dist(UnpackPixel(a[i]), UnpackPixel(b[i]));
            const double e = d == 0 ? (out[i] == 0 ? 0 : 1) : std::abs(out[i] - d) / d;
            if (e > worst) worst = e, at = i;
        }
        EXPECT_LE(worst, 0x1p-21) << "norm " << norm << ": pixels " << std::hex << a[at] << ", " << b[at];
    }
}

// The exact sums of Czekanowski on AVX-512 take its distance from the two
// sums by Double arithmetic: every pair of sums against the definition's
// formula, and random pixel pairs against the distance itself.
TEST(VmfDifferential, CzekanowskiFromTheSumsIsTheDistance) {
    if (MaxIsa() < TIsa::Avx512) GTEST_SKIP() << "the processor has no AVX-512";
    std::vector<int32_t> least, all;
    for (int t = 0; t <= 6 * 255; ++t)
        for (int s = 0; 2 * s <= t; ++s) {
            least.push_back(s);
            all.push_back(t);
        }
    uint32_t seed = 3;
    std::vector<std::pair<TRGBTriple, TRGBTriple>> pairs;
    for (int i = 0; i < 1 << 16; ++i) {
        auto next = [&seed] { return seed = seed * 134775813u + 1, static_cast<uint8_t>(seed >> 24); };
        const TRGBTriple a{next(), next(), next()}, b{next(), next(), next()};
        pairs.push_back({a, b});
        least.push_back(std::min(a.rgbtRed, b.rgbtRed) + std::min(a.rgbtGreen, b.rgbtGreen) +
                        std::min(a.rgbtBlue, b.rgbtBlue));
        all.push_back(a.rgbtRed + a.rgbtGreen + a.rgbtBlue + b.rgbtRed + b.rgbtGreen + b.rgbtBlue);
    }
    std::vector<double> got(least.size());
    vmfdetail::avx512::CzekanowskiFromSums(least.data(), all.data(), got.data(), static_cast<int>(got.size()));
    const size_t sums = least.size() - pairs.size();
    for (size_t i = 0; i < sums; ++i) {
        const int s = least[i], t = all[i];
        const double want = t == 0 ? 0 : static_cast<double>(1.0L - static_cast<long double>(2 * s) / t);
        ASSERT_EQ(got[i], want) << "least " << s << ", all " << t;
    }
    for (size_t i = 0; i < pairs.size(); ++i)
        ASSERT_EQ(got[sums + i], DistCzekanowski(pairs[i].first, pairs[i].second)) << i;
}

// Windows too large for the shared tables are filtered directly.
TEST(VmfDifferential, VeryLargeWindow) {
    for (int norm : {1, 3}) {
        const Case c{Member::Window, 3, 1, 13};
        Image want = RandomImage(3, 1, 7, false), got = want;
        RunOracle(c, want, norm, 1, 0, 0, 2, 0);
        RunProduction(c, got, norm, 1, 0, 0, 2, 0);
        EXPECT_TRUE(want == got) << norm;
    }
}

// The kernels take Single roots of the integer sums for the 3 x 3 L2 body and
// correctly rounded Double roots, patched at the listed sums, for the others.
TEST(VmfDifferential, PackedRootsEqualTheDistance) {
    for (int n = 0; n <= 3 * 255 * 255; ++n) {
        ASSERT_EQ(static_cast<float>(L2FromSquared(n)), std::sqrt(static_cast<float>(n))) << n;
        if (!distdetail::L2NeedsExtendedRoot(n)) {
            ASSERT_EQ(L2FromSquared(n), std::sqrt(static_cast<double>(n))) << n;
        }
    }
}

} // namespace
} // namespace sx
