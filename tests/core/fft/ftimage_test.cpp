// The frequency-domain image: its square, the 1-D transform against a plain
// DFT, the round trip, erased zones, progress and the processor's entries.
#include "core/fft/ftimage.h"
#include "core/imagingproc.h"

#include "../effects/effectstest.h"
#include "../fakeview.h"

#include <gtest/gtest.h>

#include <complex>
#include <numbers>

using namespace sx;
using namespace effectstest;

// The side is the smallest power of two that holds the longer edge, and the offsets are half the
// remainder, rounded down. For 257 x 5 that is 512, (512 - 257) / 2 = 127 and (512 - 5) / 2 = 253.
TEST(FtImage, SquareSideAndOffsets) {
    struct Case { int w, h, n, ox, oy; };
    for (const Case c : {Case{300, 200, 512, 106, 156}, {256, 256, 256, 0, 0}, {1, 1, 1, 0, 0}, {2, 1, 2, 0, 0},
                         {3, 1, 4, 0, 1}, {257, 5, 512, 127, 253}}) {
        auto b = Image24(c.w, c.h, [](int x, int y) { return Gray((x * 7 + y) & 0xFF); });
        TPxFtImage ft;
        ft.BuildFT(*b, 2);
        EXPECT_EQ(ft.Size(), c.n) << c.w << "x" << c.h;
        EXPECT_EQ(ft.OffsetX(), c.ox) << c.w << "x" << c.h;
        EXPECT_EQ(ft.OffsetY(), c.oy) << c.w << "x" << c.h;
        TPxBitmap spectrum, inverse;
        // The spectrum covers the padded square, while the inverse is cut back to the picture's
        // own size.
        ft.GetSpectrumImage(spectrum);
        ft.GetInverseImage(inverse);
        EXPECT_EQ(spectrum.GetWidth(), c.n);
        EXPECT_EQ(spectrum.GetHeight(), c.n);
        EXPECT_EQ(inverse.GetWidth(), c.w);
        EXPECT_EQ(inverse.GetHeight(), c.h);
    }
}

// X[k] = (1 / sqrt(N)) sum x[n] e^(s 2 pi i n k / N), s = -1 forward, +1 back.
TEST(FtImage, OneDimensionalTransformIsTheUnitaryDft) {
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> value(-1, 1);
    for (int n = 2; n <= 64; n *= 2)
        for (float sign : {-1.0f, 1.0f}) {
            std::vector<float> v(2 * size_t(n));
            for (float& x : v) x = value(gen);
            std::vector<std::complex<double>> expected(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k) {
                for (int j = 0; j < n; ++j)
                    expected[size_t(k)] += std::complex<double>(v[size_t(j)], v[size_t(n + j)]) *
                                           std::polar(1.0, sign * 2 * std::numbers::pi * j * k / n);
                expected[size_t(k)] /= std::sqrt(double(n));
            }
            TPxFtImage ft;
            // No BuildFT runs here, so the tables for this length are built before the transform
            // is called directly.
            ft.BuildTables(n);
            ft.Transform1D(v.data(), sign);
            for (int k = 0; k < n; ++k) {
                // The tolerance grows with the root of the length, from about 2.8e-6 at 2 values
                // to 1.6e-5 at 64.
                EXPECT_NEAR(v[size_t(k)], expected[size_t(k)].real(), 2e-6 * std::sqrt(n)) << n << " " << k;
                EXPECT_NEAR(v[size_t(n + k)], expected[size_t(k)].imag(), 2e-6 * std::sqrt(n)) << n << " " << k;
            }
        }
}

// The inverse image of an untouched transform is the image stretched to
// 0..255 over its own range (the centring signs vanish in the absolute value).
TEST(FtImage, ForwardThenInverseReproducesTheImage) {
    // Levels run from 40 to 189, a range of 149. At 256 x 256 there is no black border, which
    // would otherwise pull the lower end of the stretch down to 0.
    auto b = Image24(256, 256, [](int x, int y) { return Gray(40 + (x * 3 + y * 5) % 150); });
    TPxFtImage ft;
    ft.BuildFT(*b, 2);
    TPxBitmap inverse;
    ft.GetInverseImage(inverse);
    int worst = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int v = 40 + (x * 3 + y * 5) % 150;
            const int expected = (v - 40) * 255 / 149;
            worst = std::max(worst, std::abs(int(inverse.Scanline(y)[3 * x]) - expected));
            ASSERT_EQ(inverse.Scanline(y)[3 * x], inverse.Scanline(y)[3 * x + 2]);
        }
    // One level of difference is allowed because float rounding can fall on either side of a cut
    // to int.
    EXPECT_LE(worst, 1);
}

TEST(FtImage, ColourPlanesKeepTheirChannels) {
    // Red grows with x up to 228 and green with y up to 220, so a swapped channel would show a
    // gradient in the wrong direction. Blue is constant and is not compared.
    auto b = Image24(20, 12, [](int x, int y) { return uint32_t(x * 12) << 16 | uint32_t(y * 20) << 8 | 77u; });
    TPxFtImage ft;
    ft.BuildFT(*b, 1);
    TPxBitmap inverse;
    ft.GetInverseImage(inverse);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            const uint8_t* p = inverse.Scanline(y) + 3 * x;
            // Byte 2 is red. Its largest value, 19 x 12, stretches to 255, which leaves x * 255 /
            // 19.
            EXPECT_NEAR(p[2], x * 255 / 19, 1);
            EXPECT_NEAR(p[1], y * 255 / 11, 1);
        }
}

// A 24 x 20 picture gets a square of 32, so 0..31 in both directions erases the whole transform.
TEST(FtImage, ClearZoneOrdersAndClipsItsRectangle) {
    auto b = RandomImage(24, 20, 2, false);
    TPxFtImage whole, clipped;
    whole.BuildFT(*b, 1);
    clipped.Assign(whole);
    whole.ClearZone(0, 0, 31, 31);
    // Ordered, this is -7..100 by -1..40, which clips to the same 0..31 square.
    clipped.ClearZone(100, 40, -7, -1); // reversed and far outside
    TPxBitmap a, c;
    whole.GetInverseImage(a);
    clipped.GetInverseImage(c);
    // With every coefficient gone the inverse is flat, and a flat picture comes out as zeros.
    EXPECT_EQ(Bytes(a), Bytes(c));
    for (uint8_t v : Bytes(a)) ASSERT_EQ(v, 0);
    // A zone wholly outside changes nothing.
    auto before = RandomImage(24, 20, 2, false);
    TPxFtImage fresh;
    fresh.BuildFT(*before, 1);
    TPxBitmap x1, x2;
    fresh.GetInverseImage(x1);
    // Columns and rows from 40 up lie past the last index, 31.
    fresh.ClearZone(40, 40, 50, 60);
    fresh.GetInverseImage(x2);
    EXPECT_EQ(Bytes(x1), Bytes(x2));
}

TEST(FtImage, ProgressRisesBelowHundredOverThreePasses) {
    auto b = RandomImage(30, 20, 3, false);
    TPxFtImage ft;
    std::vector<int> reports;
    void* sender = nullptr;
    ft.OnProgress = [&](void* s, int p) {
        sender = s;
        reports.push_back(p);
    };
    ft.BuildFT(*b, 1);
    // Three colour planes of 32 steps make 96 reports. The last has step number 95, so 100 is
    // never reported.
    ASSERT_EQ(reports.size(), size_t(3 * 32));
    EXPECT_EQ(reports.front(), 0);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), 98); // Trunc(100 / 96 x 95)
    EXPECT_EQ(sender, &ft);
}

TEST(FtImage, OtherFormatsAndEmptyImagesChangeNothing) {
    TPxBitmap gray;
    gray.Allocate(8, 8, Pixel8Gray);
    TPxFtImage ft;
    ft.BuildFT(gray, 1);
    // The gray bitmap is refused, so there is no plane to return.
    EXPECT_EQ(ft.Plane(0), nullptr);
    TPxBitmap out;
    out.Allocate(2, 2, Pixel8Gray);
    // Without a transform both calls must leave the target at its 2 x 2 size.
    ft.GetSpectrumImage(out);
    ft.GetInverseImage(out);
    EXPECT_EQ(out.GetWidth(), 2);
}

TEST(FtImage, ProcessorShowsTheSpectrumOrTheInverseWithoutUndo) {
    auto b = RandomImage(30, 10, 8, true);
    TPxFtImage ft;
    ft.BuildFT(*b, 2);
    FakeView view;
    view.px->Assign(*b);
    TImagingProc p;
    p.SetAttachedImaging(&view);
    // The view's 30 x 10 picture gives way to the 32 x 32 spectrum, then to the inverse at 30 x 10
    // again.
    p.FTDisplayFrom(ft);
    EXPECT_EQ(view.px->GetWidth(), 32);
    EXPECT_EQ(view.px->GetHeight(), 32);
    p.FTConvertFrom(ft);
    EXPECT_EQ(view.px->GetWidth(), 30);
    EXPECT_EQ(view.px->GetHeight(), 10);
    EXPECT_EQ(p.UndoCount(), 0);
    // One change is announced per call, although neither pushes an undo step.
    EXPECT_EQ(view.imageChanges, 2);
}
