// Thresholded, weighted and fast modified vector medians: the members against
// the reference filters byte for byte, the documented identities and
// thresholds, the file names.
#include "noise/filterfixture.h"
#include "noise/imagingprocnoise.h"

#include "core/imagingintf.h"
#include "noise/rowpool.h"
#include "platform/cpu.h"
#include "wvmf_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace sx::wvmf_test {
namespace {

using oracle::WImage;
using oracle::WRule;

TRGBTriple Px(int r, int g, int b) { return TRGBTriple{uint8_t(b), uint8_t(g), uint8_t(r)}; }

// Random pixels; with a small palette half of the time so that ties occur.
WImage RandomImage(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    WImage img(w, h);
    const bool palette = seed % 2 == 0;
    const uint8_t levels[] = {0, 90, 100, 255};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            TRGBTriple& p = img(x, y);
            for (uint8_t* c : {&p.rgbtBlue, &p.rgbtGreen, &p.rgbtRed})
                *c = palette ? levels[rng() % 4] : uint8_t(rng() % 256);
        }
    return img;
}

struct WvmfMembers : FilterFixture {
    // One member by rule on the rectangle (whole: the whole-image member).
    void Run(WRule rule, bool whole, int x1, int y1, int x2, int y2, int passes, int norm, int mask, double beta,
             bool toFile = false) {
        const uint8_t m = uint8_t(mask);
        const std::string out = "out.bmp";
        switch (rule) {
        case WRule::TVMF:
            whole ? proc.TVMF(passes, norm, m, toFile, out, beta)
                  : proc.TVMFRect(x1, y1, x2, y2, passes, norm, m, toFile, out, beta);
            break;
        case WRule::CWVMF:
            whole ? proc.CWVMF(passes, norm, m, toFile, out, beta)
                  : proc.CWVMFRect(x1, y1, x2, y2, passes, norm, m, toFile, out, beta);
            break;
        case WRule::WVMF:
            whole ? proc.WVMF(passes, norm, m, toFile, out, beta)
                  : proc.WVMFRect(x1, y1, x2, y2, passes, norm, m, toFile, out, beta);
            break;
        case WRule::FMVMF:
            whole ? proc.FMVMF(passes, m, beta, toFile, out, norm)
                  : proc.FMVMFRect(x1, y1, x2, y2, passes, beta, m, toFile, out, norm);
            break;
        case WRule::CWFMVMF:
            whole ? proc.CWFMVMF(passes, m, beta, toFile, out, norm)
                  : proc.CWFMVMFRect(x1, y1, x2, y2, passes, beta, m, toFile, out, norm);
            break;
        }
    }
    // 5 x 5 grey with a white centre, one pass of mask size 1: the centre.
    TRGBTriple WhiteInGrey(WRule rule, int norm, double beta) {
        WImage img(5, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) img(x, y) = Px(100, 100, 100);
        img(2, 2) = Px(255, 255, 255);
        Load(img);
        Run(rule, true, 0, 0, 0, 0, 1, norm, 1, beta);
        return Bitmap()(2, 2);
    }
};

const WRule kRules[] = {WRule::TVMF, WRule::CWVMF, WRule::WVMF, WRule::FMVMF, WRule::CWFMVMF};
double SomeBeta(WRule rule) {
    switch (rule) {
    case WRule::TVMF: return 10;     // percent
    case WRule::CWVMF: return 0.7;
    case WRule::WVMF: return 2.5;
    case WRule::FMVMF: return 0.02;
    case WRule::CWFMVMF: return 1.3;
    }
    return 1;
}

TEST_F(WvmfMembers, MatchTheReferenceFilters) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{1, 1}, {2, 2}, {3, 3}, {9, 7}, {17, 5}};
    for (int threads : {1, 3}) {
        ScopedFilterThreads pool(threads);
        unsigned seed = 1;
        for (const Size& s : sizes)
            for (WRule rule : kRules)
                for (int norm = 0; norm < 8; ++norm)
                    for (int mask = 0; mask <= 3; ++mask)
                        for (bool whole : {true, false}) {
                            if (threads > 1 && (norm % 3 != 0 || s.w < 9)) continue;
                            ++seed;
                            const WImage img = RandomImage(s.w, s.h, seed);
                            // The rectangle leaves a column and a row of the image out on each side where it can.
                            const int x1 = whole ? 0 : std::min(1, s.w - 1), y1 = whole ? 0 : std::min(1, s.h - 1);
                            const int x2 = whole ? s.w - 1 : std::max(x1, s.w - 2);
                            const int y2 = whole ? s.h - 1 : std::max(y1, s.h - 2);
                            WImage want = img;
                            const double beta = SomeBeta(rule) * (seed % 3 == 0 ? 0 : 1);
                            oracle::WindowRect(rule, want, x1, y1, x2, y2, 2, norm, mask, beta);
                            Load(img);
                            Run(rule, whole, x1, y1, x2, y2, 2, norm, mask, beta);
                            ASSERT_EQ(Bitmap(), want) << "rule " << int(rule) << " norm " << norm << " mask " << mask
                                                   << " size " << s.w << "x" << s.h << " whole " << whole
                                                   << " beta " << beta << " threads " << threads;
                        }
    }
}

TEST_F(WvmfMembers, TestFilterMatchesItsReference) {
    for (int norm = 0; norm < 8; ++norm)
        for (unsigned seed : {1u, 2u, 3u})
            for (double beta : {0.0, 0.3})
                for (const auto& [w, h] : {std::pair{1, 1}, {2, 3}, {9, 7}, {17, 5}}) {
                    const WImage img = RandomImage(w, h, seed + unsigned(norm) * 7);
                    WImage want = img;
                    oracle::FMVMFTest(want, 3, beta, norm);
                    Load(img);
                    proc.FMVMFTestNoStat(3, 2, beta, false, "out.bmp", norm);
                    ASSERT_EQ(Bitmap(), want) << norm << " " << seed << " " << beta << " " << w << "x" << h;
                }
}

// Pixels whose pairs often lie at the squared distances whose roots need
// extended precision: black, and one colour at each of the first such values.
WImage ExtendedRootImage(int w, int h, unsigned seed) {
    std::vector<TRGBTriple> palette = {Px(0, 0, 0)};
    for (int n : distdetail::kExtendedRootList) {
        if (palette.size() == 7) break;
        bool found = false;
        for (int r = 0; r < 256 && !found; ++r)
            for (int g = 0; g <= r && !found; ++g)
                for (int b = 0; b <= g && !found; ++b)
                    if (r * r + g * g + b * b == n) {
                        palette.push_back(Px(r, g, b));
                        found = true;
                    }
    }
    std::mt19937 rng(seed);
    WImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img(x, y) = palette[rng() % palette.size()];
    return img;
}

// Long rows (several chunks of the packed bodies, an odd remainder), several
// interior rows, weights and thresholds of every sign; the wide and the
// baseline builds of the body.
TEST_F(WvmfMembers, LongRowsMatchTheReferenceFilters) {
    struct Case {
        WImage img;
        const char* what;
    };
    const Case images[] = {{RandomImage(101, 6, 11), "random"},
                           {RandomImage(101, 6, 12), "palette"},
                           {ExtendedRootImage(67, 5, 13), "extended roots"}};
    struct Restore {
        ~Restore() { LimitIsa(TIsa::Avx512); }
    } restore;
    for (bool wide : {true, false}) {
        LimitIsa(wide ? TIsa::Avx512 : TIsa::Sse2);
        for (const Case& c : images)
            for (WRule rule : kRules)
                for (int norm = 0; norm < 8; ++norm)
                    for (int mask : {1, 2}) {
                        std::vector<double> betas = {SomeBeta(rule)};
                        if (norm <= 1 && c.what[0] == 'r') {
                            betas.push_back(-SomeBeta(rule));
                            const bool threshold = rule == WRule::TVMF || rule == WRule::FMVMF;
                            betas.push_back(threshold ? 0 : std::numeric_limits<double>::infinity());
                        }
                        for (double beta : betas) {
                            WImage want = c.img;
                            oracle::WindowRect(rule, want, 0, 0, c.img.Cols() - 1, c.img.Rows() - 1, 1, norm, mask,
                                               beta);
                            Load(c.img);
                            Run(rule, true, 0, 0, 0, 0, 1, norm, mask, beta);
                            ASSERT_EQ(Bitmap(), want) << c.what << " rule " << int(rule) << " norm " << norm << " mask "
                                                   << mask << " beta " << beta << " wide " << wide;
                        }
                    }
    }
    // The test form runs on the vector median kernels: the widest build the
    // processor has, the AVX2 build, the baseline.
    for (TIsa level : {TIsa::Avx512, TIsa::Avx2, TIsa::Sse2}) {
        LimitIsa(level);
        for (const Case& c : images)
            for (int norm : {0, 1})
                for (double beta : {0.0, 0.3, -0.5}) {
                    WImage want = c.img;
                    oracle::FMVMFTest(want, 2, beta, norm);
                    Load(c.img);
                    proc.FMVMFTestNoStat(2, 1, beta, false, "out.bmp", norm);
                    ASSERT_EQ(Bitmap(), want) << c.what << " norm " << norm << " beta " << beta << " level " << int(level);
                }
    }
}

// Rows past one tile of the field body (1024, 384 and 192 columns at radius
// 1, 2 and 3) and images tall enough for several bands on three threads.
TEST_F(WvmfMembers, TilesAndBandsMatchTheReferenceFilters) {
    struct Case {
        int w, h, mask, threads;
    };
    const Case cases[] = {{1030, 5, 1, 1}, {400, 5, 2, 1}, {200, 7, 3, 1}, {14, 240, 1, 3}, {14, 240, 2, 3}};
    struct Restore {
        ~Restore() { LimitIsa(TIsa::Avx512); }
    } restore;
    unsigned seed = 40;
    for (const Case& c : cases) {
        ScopedFilterThreads pool(c.threads);
        const WImage img = RandomImage(c.w, c.h, ++seed);
        for (WRule rule : kRules)
            for (int norm : {1, 3}) {
                WImage want = img;
                oracle::WindowRect(rule, want, 0, 0, c.w - 1, c.h - 1, 1, norm, c.mask, SomeBeta(rule));
                for (TIsa level : {TIsa::Avx512, TIsa::Avx2}) {
                    LimitIsa(level);
                    Load(img);
                    Run(rule, true, 0, 0, 0, 0, 1, norm, c.mask, SomeBeta(rule));
                    ASSERT_EQ(Bitmap(), want) << c.w << "x" << c.h << " rule " << int(rule) << " norm " << norm
                                              << " mask " << c.mask << " level " << int(level);
                }
            }
    }
}

// Windows of extreme values and ties: channels of 0, 1, 254 and 255, two
// colours in a checkerboard (every candidate ties with half the others),
// black with a blue one here and there (Czekanowski's 0 / 0), a flat field
// with a few near colours (sums a few units apart), stripes, gentle ramps
// from the ends (near ties of the real-valued sums), few colours along the
// grey axis (L2 sums of multiples of the same root: exact ties between
// colours, which the Double sums' last bits settle). Each for every
// rule, norm, mask size 1 to 3 (windows inside the image and at its edges),
// some weights and thresholds, and every build of the kernels.
TEST_F(WvmfMembers, ExtremeWindowsMatchTheReferenceFilters) {
    auto image = [](int kind) {
        const int w = 14, h = 11;
        std::mt19937 rng(static_cast<unsigned>(kind) + 100);
        WImage img(w, h);
        const uint8_t ends[] = {0, 1, 254, 255};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                TRGBTriple& p = img(x, y);
                switch (kind) {
                case 0: p = Px(ends[rng() % 4], ends[rng() % 4], ends[rng() % 4]); break;
                case 1: p = (x + y) % 2 ? Px(255, 255, 255) : Px(0, 0, 0); break;
                case 2: p = rng() % 5 == 0 ? Px(0, 0, 1) : Px(0, 0, 0); break;
                case 3: {
                    const TRGBTriple near[] = {Px(254, 254, 254), Px(255, 254, 254), Px(254, 255, 255), Px(1, 0, 0)};
                    p = rng() % 4 == 0 ? near[rng() % 4] : Px(254, 254, 254);
                    break;
                }
                case 4: p = x % 3 == 0 ? Px(255, 0, 1) : y % 2 ? Px(0, 255, 254) : Px(1, 1, 255); break;
                case 5: {
                    const int v = static_cast<int>(rng() % 3);
                    p = Px(56 + v, 92 + v, 166 + v);
                    break;
                }
                // Gentle ramps from the ends: candidates of other colours
                // whose real-valued sums lie close together.
                default: p = Px(255 - x, y, 254 - (x + y) / 3); break;
                }
            }
        return img;
    };
    auto betas = [](WRule rule) -> std::vector<double> {
        switch (rule) {
        case WRule::TVMF: return {0, 0.1, 10, 100};
        // Just below 1: the centre's sum below its twins' of its colour.
        case WRule::CWVMF: return {0.5, 1, 3, 1 - 0x1p-30};
        case WRule::WVMF: return {0.4, 3, -2};
        case WRule::FMVMF: return {0, 0.01};
        case WRule::CWFMVMF: return {1, 1.5};
        }
        return {1};
    };
    struct Restore {
        ~Restore() { LimitIsa(TIsa::Avx512); }
    } restore;
    for (int kind = 0; kind < 7; ++kind) {
        const WImage img = image(kind);
        for (WRule rule : kRules)
            for (double beta : betas(rule))
                for (int norm = 0; norm < 8; ++norm)
                    for (int mask = 1; mask <= 3; ++mask) {
                        WImage want = img;
                        oracle::WindowRect(rule, want, 0, 0, img.Cols() - 1, img.Rows() - 1, 1, norm, mask, beta);
                        for (TIsa level : {TIsa::Avx512, TIsa::Avx2, TIsa::Sse2}) {
                            LimitIsa(level);
                            Load(img);
                            Run(rule, true, 0, 0, 0, 0, 1, norm, mask, beta);
                            ASSERT_EQ(Bitmap(), want) << "image " << kind << " rule " << int(rule) << " norm " << norm
                                                   << " mask " << mask << " beta " << beta << " level " << int(level);
                        }
                    }
    }
}

// The threshold set exactly between the extended-precision root of a listed
// squared distance and the plain double root: only the exact root gives the
// reference's decision.
TEST_F(WvmfMembers, ThresholdAtAnExtendedPrecisionRoot) {
    const int n = distdetail::kExtendedRootList[0];
    const double exact = L2FromSquared(n), plain = std::sqrt(static_cast<double>(n));
    ASSERT_NE(exact, plain);
    const double target = std::min(exact, plain);
    double beta = target * 100 / 765;
    for (int step = 0; step < 200 && NormToRawScale(1, beta) / 100 != target; ++step)
        beta = std::nextafter(beta, NormToRawScale(1, beta) / 100 < target ? 1e9 : -1e9);
    ASSERT_EQ(NormToRawScale(1, beta) / 100, target);
    TRGBTriple far = Px(0, 0, 0);
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g) {
            const int b2 = n - r * r - g * g;
            const int b = static_cast<int>(std::lround(std::sqrt(std::max(b2, 0))));
            if (b2 >= 0 && b * b == b2 && b < 256) far = Px(r, g, b);
        }
    ASSERT_EQ(DistSquaredL2(far, Px(0, 0, 0)), n);
    WImage img(9, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) img(x, y) = far;
    img(4, 4) = Px(0, 0, 0);
    for (int mask : {1, 2}) {
        WImage want = img;
        oracle::WindowRect(WRule::TVMF, want, 0, 0, 8, 8, 1, 1, mask, beta);
        Load(img);
        Run(WRule::TVMF, true, 0, 0, 0, 0, 1, 1, mask, beta);
        EXPECT_EQ(Bitmap(), want) << mask;
    }
}

// The packed bodies divide the L1, L2 and Lmax terms by their scale in double
// arithmetic; that equals the extended-precision quotient for every value.
TEST(WvmfScale, DoubleQuotientEqualsTheNormalisedDistance) {
    const TRGBTriple black = Px(0, 0, 0);
    for (int v = 0; v <= 255; ++v) {
        EXPECT_EQ(DistL1Norm(black, Px(v, v, v)), 3 * v / 765.0) << v;
        EXPECT_EQ(DistLmaxNorm(black, Px(v, 0, 0)), v / 255.0) << v;
    }
    for (int v = 0; v <= 765; ++v) ASSERT_EQ(distdetail::Div765(v), v / 765.0) << v;
    for (int q = 0; q <= distdetail::kMaxSquaredL2; ++q) {
        const double root = L2FromSquared(q);
        ASSERT_EQ(distdetail::Div765(root), root / 765.0) << q;
    }
}

TEST_F(WvmfMembers, Identities) {
    const WImage img = RandomImage(13, 9, 6);
    for (int norm : {0, 1, 3, 7})
        for (int mask : {1, 2}) {
            // The vector median of the other engine, on the whole image as a rectangle.
            Load(img);
            proc.VMFRect(0, 0, img.Cols() - 1, img.Rows() - 1, 2, norm, uint8_t(mask), false, "");
            const WImage vmf = Bitmap();
            for (WRule rule : {WRule::TVMF, WRule::CWVMF, WRule::WVMF}) {
                Load(img);
                Run(rule, true, 0, 0, 0, 0, 2, norm, mask, rule == WRule::TVMF ? 0 : 1);
                EXPECT_EQ(Bitmap(), vmf) << int(rule) << " " << norm << " " << mask;
            }
            // Beta 100 (and above): unchanged; mask size 0 unchanged for all.
            for (double beta : {100.0, 250.0}) {
                Load(img);
                Run(WRule::TVMF, true, 0, 0, 0, 0, 3, norm, mask, beta);
                EXPECT_EQ(Bitmap(), img) << norm << " " << beta;
            }
            for (WRule rule : kRules) {
                Load(img);
                Run(rule, true, 0, 0, 0, 0, 2, norm, 0, SomeBeta(rule));
                EXPECT_EQ(Bitmap(), img) << int(rule);
            }
        }
}

TEST_F(WvmfMembers, WhiteAmidGreyThresholds) {
    const TRGBTriple grey = Px(100, 100, 100), white = Px(255, 255, 255);
    struct Case {
        WRule rule;
        int norm;
        double beta;
        TRGBTriple want;
    };
    const Case cases[] = {
        {WRule::CWVMF, 0, 0.125, grey},       {WRule::CWVMF, 0, 0.1249, white},
        {WRule::WVMF, 0, 8, grey},            {WRule::WVMF, 0, 8.001, white},
        {WRule::FMVMF, 0, 4.86, grey}, {WRule::FMVMF, 0, 4.863, white},
        {WRule::CWFMVMF, 0, 0, grey},         {WRule::CWFMVMF, 3, 50, grey},
        {WRule::TVMF, 0, 60, grey},           {WRule::TVMF, 0, 61, white}, // L1 465 against T 459 and 466.65
    };
    for (const Case& c : cases)
        EXPECT_EQ(WhiteInGrey(c.rule, c.norm, c.beta), c.want) << int(c.rule) << " " << c.beta;
    // T <= 1879.275 (3 x 3, L2 distance 268.468): Beta <= 2.45657 on the scale of norm 0 or 1.
    for (int norm : {0, 1})
        for (const auto& [beta, want] : {std::pair{2.4565, grey}, {2.4566, white}}) {
            WImage img(5, 5);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 5; ++x) img(x, y) = grey;
            img(2, 2) = white;
            Load(img);
            proc.FMVMFTestNoStat(1, 1, beta, false, "out.bmp", norm);
            EXPECT_EQ(Bitmap()(2, 2), want) << norm << " " << beta;
        }
}

TEST_F(WvmfMembers, ThresholdOfTheThresholdedMedian) {
    // L1, Beta 10: T = 76.5.
    for (const auto& [blue, kept] : {std::pair{176, true}, {177, false}}) {
        WImage img(3, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) img(x, y) = Px(100, 100, 100);
        img(1, 1) = Px(100, 100, blue);
        Load(img);
        Run(WRule::TVMF, true, 0, 0, 0, 0, 1, 0, 1, 10);
        EXPECT_EQ(Bitmap()(1, 1), kept ? img(1, 1) : Px(100, 100, 100)) << blue;
    }
}

TEST_F(WvmfMembers, ExtremeNegativeThresholdKeepsTheCentre) {
    const WImage img = RandomImage(8, 6, 3);
    Load(img);
    Run(WRule::FMVMF, true, 0, 0, 0, 0, 1, 0, 1, -1e30);
    EXPECT_EQ(Bitmap(), img);
}

TEST_F(WvmfMembers, TestFilterBorderTurnsBlack) {
    WImage img(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) img(x, y) = Px(200, 200, 200);
    Load(img);
    proc.FMVMFTestNoStat(1, 1, 0, false, "out.bmp", 1);
    EXPECT_EQ(Bitmap()(0, 0), Px(0, 0, 0));
    EXPECT_EQ(Bitmap()(1, 1), Px(200, 200, 200));
}

TEST_F(WvmfMembers, UndoCaptions) {
    const WImage img = RandomImage(5, 4, 7);
    const std::pair<WRule, const char*> cases[] = {{WRule::TVMF, "TVMF"},
                                                   {WRule::CWVMF, "CWVMF"},
                                                   {WRule::WVMF, "WVMF"},
                                                   {WRule::FMVMF, "FMVMF"},
                                                   {WRule::CWFMVMF, "CWFMVMF"}};
    for (const auto& [rule, caption] : cases)
        for (bool whole : {true, false}) {
            Load(img);
            Run(rule, whole, 1, 1, 3, 2, 1, 0, 1, SomeBeta(rule));
            EXPECT_EQ(Caption(), caption) << whole;
        }
    Load(img);
    proc.FMVMFTestNoStat(1, 1, 0.2, false, "", 1);
    EXPECT_EQ(Caption(), "FMVMF");
}

TEST_F(WvmfMembers, FileNames) {
    const WImage img = RandomImage(4, 4, 5);
    Load(img);
    Run(WRule::CWVMF, true, 0, 0, 0, 0, 2, 0, 1, 2, true);
    Run(WRule::TVMF, false, 0, 0, 2, 2, 1, 0, 2, 12.5, true);
    Run(WRule::FMVMF, true, 0, 0, 0, 0, 3, 0, 1, 0.2, true);
    proc.CWFMVMFRect(0, 0, 1, 1, 1, 1.5, 0, true, "dir/x.ppm", 1);
    proc.FMVMFTestNoStat(1, 7, 0.5, true, "out.bmp", 0);
    const std::vector<std::string> want = {
        "out_A=1_Iter=1_Beta=2.bmp",      "out_A=1_Iter=2_Beta=2.bmp",      "out_A=2_Iter=1_Beta=12.5.bmp",
        "out_Beta=0.2_A=1_Iter=1.bmp",    "out_Beta=0.2_A=1_Iter=2.bmp",    "out_Beta=0.2_A=1_Iter=3.bmp",
        "dir/x_Beta=1.5_A=0_Iter=1.ppm", "out_A=1_Iter=1.bmp"};
    EXPECT_EQ(saved, want);
}

} // namespace
} // namespace sx::wvmf_test
