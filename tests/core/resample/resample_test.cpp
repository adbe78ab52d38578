// The resampling engine's rules: kernels, work storage, degenerate sizes, the
// fast path's means, the area averages and the processor's Resample.
#include "core/imagingproc.h"
#include "core/pxmask.h"
#include "core/resample/areaaverage.h"
#include "core/resample/contributors.h"
#include "core/resample/fastlinear.h"
#include "core/resample/interpolating.h"
#include "core/resample/separable.h"
#include "core/resample/workbitmap.h"
#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace sx;

namespace {

// Only valid for 24-bit bitmaps, since the row is read as an array of triples.
TRGBTriple Pixel(TPxBitmap& b, int x, int y) { return b.Scanline<TRGBTriple>(y)[x]; }

// Takes a plain function pointer, so lambdas passed here cannot capture. The bitmap is
// reallocated, and whatever it held before is replaced.
void Fill24(TPxBitmap& b, int w, int h, uint8_t (*value)(int x, int y, int c)) {
    b.Allocate(w, h, Pixel24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) b.Scanline<uint8_t>(y)[3 * x + c] = value(x, y, c);
}

// Wraps modulo 256 on larger images: at 30 x 20 the last value is 580 + 57 + 2 = 639, stored as
// 127.
uint8_t Ramp(int x, int y, int c) { return uint8_t(x * 20 + y * 3 + c); }

// ---------------------------------------------------------------- kernels

TEST(ResampleKernels, TableValues) {
    struct Case {
        TResampleFilter filter;
        double x, k;
    };
    // The rfNearest pair pins down a half-open box: 0.5 counts and -0.5 does not, so a centre half
    // way between two pixels gets exactly one of them. The tolerance is needed for values such as
    // Lanczos at 3, where the sine of a multiple of pi is not exactly 0 in floating point.
    const Case cases[] = {
        {rfTriangle, 0.25, 0.75},         {rfTriangle, -1, 0},           {rfHermite, 0.5, 0.5},
        {rfBell, 0.25, 0.6875},           {rfBell, 1, 0.125},            {rfBSpline, 0, 2.0 / 3},
        {rfBSpline, 1.5, 0.125 / 6},      {rfLanczos3, 0, 1},            {rfLanczos3, 3, 0},
        {rfMitchell, 0, 16.0 / 18},       {rfMitchell, 1, 1.0 / 18},     {rfNearest, 0.5, 1},
        {rfNearest, -0.5, 0},             {rfLinear, -1, 0},             {rfLinear, 0.5, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ResampleFilterTable[c.filter].Filter(c.x), c.k, 1e-12) << int(c.filter) << " at " << c.x;
    EXPECT_EQ(ResampleFilterTable[rfLanczos3].Support, 3.0);
    EXPECT_EQ(ResampleFilterTable[rfBell].Support, 1.5);
    // rfNone and rfFastLinear have no kernel, so code that calls Filter through the table must
    // branch off for them first.
    EXPECT_EQ(ResampleFilterTable[rfNone].Filter, nullptr);
    EXPECT_EQ(ResampleFilterTable[rfFastLinear].Filter, nullptr);
}

TEST(ResampleKernels, LinearAndTriangleGiveTheSameWeights) {
    // Two pairs enlarge and two shrink, so the weights are compared in both directions.
    for (auto [src, dst] : {std::pair{7, 13}, {13, 5}, {2, 9}, {100, 33}}) {
        const auto a = resample::BuildContributors(src, dst, ResampleFilterTable[rfLinear]);
        const auto b = resample::BuildContributors(src, dst, ResampleFilterTable[rfTriangle]);
        EXPECT_EQ(a.Index, b.Index) << src << " -> " << dst;
        EXPECT_EQ(a.Weight, b.Weight) << src << " -> " << dst;
    }
}

TEST(ResampleKernels, BoxTakesTheLowerIndexAtHalfWay) {
    // 3 -> 5 columns: destination column 1 lies half way between source columns 0 and 1.
    TPxBitmap src, dst;
    // Source columns are 0, 100 and 200. The scale is (5 - 1) / (3 - 1) = 2, which centres
    // destination column 3 on 1.5 and column 4 on 2; the tie at 1.5 goes to column 1, hence 100.
    Fill24(src, 3, 2, [](int x, int, int) { return uint8_t(x * 100); });
    dst.Allocate(5, 2, Pixel24RGB);
    ResampleBitmap(src, dst, rfNearest);
    EXPECT_EQ(Pixel(dst, 1, 0).rgbtBlue, 0);
    EXPECT_EQ(Pixel(dst, 3, 0).rgbtBlue, 100);
    EXPECT_EQ(Pixel(dst, 4, 0).rgbtBlue, 200);
}

TEST(ResampleKernels, CubicInterpolate4IsLimited) {
    // Without the limit this would be 2 * 0.625 * 255 = 318.75, and the reversed input below would
    // give -63.75.
    EXPECT_EQ(CubicInterpolate4(0, 255, 255, 0, 0.5), 255);
    EXPECT_EQ(CubicInterpolate4(255, 0, 0, 255, 0.5), 0);
    EXPECT_EQ(CubicInterpolate4(10, 20, 30, 40, 0), 20);
    // On an even ramp the cubic agrees with the straight line: 0.625 * 50 - 0.125 * 50 = 25.
    EXPECT_DOUBLE_EQ(CubicInterpolate4(10, 20, 30, 40, 0.5), 25);
}

// ---------------------------------------------------------------- work bitmap

TEST(PxWorkBitmap, AllocateWithTheSameArgumentsKeepsTheData) {
    TPxWorkBitmap w(5, 3, 8);
    // Five one-byte cells are padded to a multiple of four; at 32 bits the 5 * 4 = 20 bytes below
    // need no padding.
    EXPECT_EQ(w.RowLen(), 8);
    *w.GetByte(2, 4) = 77;
    // Both the address and the stored 77 are checked, so an Allocate that cleared or moved the
    // block would fail here.
    uint8_t* data = w.Data();
    w.Allocate(5, 3, 8);
    EXPECT_EQ(w.Data(), data);
    EXPECT_EQ(*w.GetByte(2, 4), 77);
    // Rows bottom-up: the last row is first in memory.
    EXPECT_EQ(w.GetScanline(2), w.Data());
    w.Allocate(5, 3, 32);
    EXPECT_EQ(w.RowLen(), 20);
    w.FreeData();
    EXPECT_EQ(w.Data(), nullptr);
    // One sum checks that all four sizes went back to 0, given that none of them is negative.
    EXPECT_EQ(w.Width() + w.Height() + w.RowLen() + w.BitsPerCell(), 0);
    TPxWorkBitmap empty(0, 4, 8);
    EXPECT_EQ(empty.Data(), nullptr);
}

// ---------------------------------------------------------------- degenerate sources

TEST(ResampleMembers, ASinglePixelIsStretchedAndAZeroSideGivesBlack) {
    for (TResampleFilter f : {rfTriangle, rfLanczos3, rfFastLinear, rfBilinear, rfBicubic}) {
        TPxBitmap one, out;
        Fill24(one, 1, 1, [](int, int, int c) { return uint8_t(40 + c); });
        out.Allocate(4, 3, Pixel24RGB);
        // Prefilled with white so that the expected colour can only come from the call; the same
        // is done before the empty source, where black is expected.
        out.Fill(clWhite);
        ResampleBitmap(one, out, f);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(out, x, y), (TRGBTriple{40, 41, 42})) << int(f);

        TPxBitmap empty;
        // A zero width still has to record the format, which is asserted before the empty bitmap
        // is used as a source.
        empty.Allocate(0, 5, Pixel24RGB);
        ASSERT_EQ(empty.GetPixelFormat(), Pixel24RGB);
        out.Fill(clWhite);
        ResampleBitmap(empty, out, f);
        EXPECT_EQ(Pixel(out, 3, 2), (TRGBTriple{0, 0, 0})) << int(f);
    }
    TPxMask m, dm;
    m.Allocate(1, 1, 8);
    m.GetScanline(0)[0] = 9;
    dm.Allocate(3, 2, 8);
    ResampleMask(m, dm, rfHermite);
    EXPECT_EQ(dm.GetPixel(2, 1), 9);
    // X2 names the last column, so a width of 3 gives 2.
    EXPECT_EQ(dm.X2, 2);
}

TEST(ResampleMembers, ProgressRunsThroughBothPasses) {
    TPxBitmap src, dst;
    Fill24(src, 30, 20, Ramp);
    dst.Allocate(11, 40, Pixel24RGB);
    for (TResampleFilter f : {rfMitchell, rfFastLinear, rfBilinear}) {
        std::vector<int> seen;
        // The callback must receive the very pointer passed as the last argument, here the address
        // of src.
        ResampleBitmap(src, dst, f, [&](void* s, int p) {
            EXPECT_EQ(s, &src);
            seen.push_back(p);
        }, &src);
        // Has to stop the test on failure, because back() on an empty vector is undefined.
        ASSERT_FALSE(seen.empty());
        // Repeated percentages are allowed, falling ones are not.
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        // The separable passes end at (sh + dw) x 100 / (sh + dw + 0.5), the fast
        // path at (sh + dh - 1) x 100 / (sh + dh + 0.5), the area path at 100.
        const int last = f == rfMitchell ? int(31 * 100 / 31.5) : f == rfFastLinear ? int(59 * 100 / 60.5) : 100;
        EXPECT_EQ(seen.back(), last) << int(f);
    }
}

// ---------------------------------------------------------------- fast linear path

TEST(FastLinear, EqualSizesCopyAndAnUnchangedWidthTakesColumnMeans) {
    TPxBitmap src, dst;
    Fill24(src, 4, 2, [](int x, int, int) { return uint8_t(x * 10 + 1); });
    dst.Allocate(4, 2, Pixel24RGB);
    FastLinearResampleIE(src, dst, nullptr, {});
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(dst, x, 1).rgbtRed, x * 10 + 1);

    // Only the height changes now, so the plain copy no longer applies and the horizontal pass
    // runs at scale 1: (1 + 11) / 2 = 6. All rows are equal, which keeps the vertical step out of
    // the result.
    dst.Allocate(4, 3, Pixel24RGB);
    FastLinearResampleIE(src, dst, nullptr, {});
    // Each column the mean of itself and its right neighbour; the last one is copied.
    const int want[] = {6, 16, 26, 31};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(dst, x, y).rgbtGreen, want[x]) << x << "," << y;
}

TEST(FastLinear, OneBitSourceGivesGrayOrACopy) {
    TPxBitmap bits, out;
    bits.Allocate(2, 1, Pixel1Bit);
    bits.Scanline<uint8_t>(0)[0] = 0x40; // black, white
    out.Allocate(4, 1, Pixel24RGB);
    LinearResampleIE(bits, out, nullptr, {});
    EXPECT_EQ(Pixel(out, 0, 0), (TRGBTriple{0, 0, 0}));
    // Half way between 0 and 255 is 127.5, rounded down.
    EXPECT_EQ(Pixel(out, 1, 0), (TRGBTriple{127, 127, 127}));
    EXPECT_EQ(Pixel(out, 3, 0), (TRGBTriple{255, 255, 255}));
    // At equal size the destination allocated as 24-bit ends up as a 1-bit copy, so callers must
    // read the format again afterwards.
    out.Allocate(2, 1, Pixel24RGB);
    LinearResampleIE(bits, out, nullptr, {});
    EXPECT_EQ(out.GetPixelFormat(), Pixel1Bit);
}

// ---------------------------------------------------------------- area averages

TEST(AreaAverage, BlocksOfBitsBecomeGray) {
    // 4 x 2 bits: left half all set, right half one of four set.
    TPxBitmap bits, out;
    bits.Allocate(4, 2, Pixel1Bit);
    bits.Scanline<uint8_t>(0)[0] = 0xD0; // 1101
    bits.Scanline<uint8_t>(1)[0] = 0xC0; // 1100
    out.Allocate(2, 1, Pixel24RGB);
    // The corners are inclusive: 0..3 by 0..1 takes in the full 4 x 2 bits.
    StretchAreaAverage(bits, 0, 0, 3, 1, out);
    // fx = 2: column 0 covers -1..1 -> 0..1, column 1 covers 1..3; fy = 2: rows -1..1 -> 0..1.
    EXPECT_EQ(Pixel(out, 0, 0).rgbtRed, 255);
    // Columns 1..3 hold 101 in the first row and 100 in the second, three set bits out of six, so
    // 765 / 6 gives 127.
    EXPECT_EQ(Pixel(out, 1, 0).rgbtRed, 255 * 3 / 6);

    // The same bits bottom-up for the display version.
    const uint8_t array[8] = {0xC0, 0, 0, 0, 0xD0, 0, 0, 0};
    auto display = StretchMaskForDisplay(array, 4, 2, 0, 0, 3, 1, 2, 1);
    ASSERT_TRUE(display);
    EXPECT_EQ(display[0], 255);
    // Offset 3 is the first byte of the second pixel, as the result has three bytes per pixel.
    EXPECT_EQ(display[3], 255 * 3 / 6);
    EXPECT_EQ(StretchMaskForDisplay(array, 4, 2, 0, 0, 3, 1, 0, 1), nullptr);
}

// ---------------------------------------------------------------- the processor's Resample

class ResampleOperation : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so image and undo history do not
    // carry over between tests.
    TImagingProc proc;
    TPxBitmap& Image() { return *proc.GetPxBitmap(); }
    std::string Caption() {
        std::string s;
        // Index 0 is expected to be the newest step: the TargetSizes loop reads the caption of the
        // Resample it has just run.
        proc.GetUndoCaption(0, s);
        return s;
    }
};

TEST_F(ResampleOperation, TargetSizes) {
    struct Case {
        int w, h, wantW, wantH;
    };
    // From 400 x 200, a side of -1 follows the other one by aspect ratio, 0 keeps the old length,
    // and -8 beside a positive side counts as 8 and not as the 40 the ratio would give. Two
    // negative sides leave the size alone. For -1,0 the width comes out as 1 while the height
    // stays 200.
    const Case cases[] = {{-1, 100, 200, 100}, {0, 100, 400, 100}, {-1, 0, 1, 200}, {300, -1, 300, 150},
                          {-50, -30, 400, 200}, {-8, 20, 8, 20}};
    for (const Case& c : cases) {
        Image().Allocate(400, 200, Pixel24RGB);
        Image().Fill(clGray);
        proc.Resample(c.w, c.h, rfTriangle);
        EXPECT_EQ(Image().GetWidth(), c.wantW) << c.w << "," << c.h;
        EXPECT_EQ(Image().GetHeight(), c.wantH) << c.w << "," << c.h;
        // The caption shows the arguments as given, not the size worked out from them.
        EXPECT_EQ(Caption(), "Resample " + std::to_string(c.w) + "," + std::to_string(c.h));
    }
}

TEST_F(ResampleOperation, FormatsAndFilters) {
    struct Case {
        TPxBitmapPixelFormat format;
        TResampleFilter filter;
        TPxBitmapPixelFormat want;
        bool resized;
    };
    // A filter turns 1-bit into 24-bit while rfNone keeps it, and 16-bit gray is resized by rfNone
    // only; with a filter it keeps its size and pushes no undo step.
    const Case cases[] = {
        {Pixel1Bit, rfTriangle, Pixel24RGB, true},    {Pixel1Bit, rfNone, Pixel1Bit, true},
        {Pixel1Bit, rfFastLinear, Pixel24RGB, true},  {Pixel8Gray, rfLanczos3, Pixel8Gray, true},
        {Pixel8Gray, rfBicubic, Pixel8Gray, true},    {Pixel8Palette, rfMitchell, Pixel8Palette, true},
        {Pixel8Palette, rfNone, Pixel8Palette, true}, {Pixel16Gray, rfTriangle, Pixel16Gray, false},
        {Pixel16Gray, rfNone, Pixel16Gray, true},     {Pixel24RGB, rfBilinear, Pixel24RGB, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " filter " + std::to_string(c.filter));
        // Clearing first makes the count of 1 or 0 below belong to this case alone.
        proc.ClearAllUndo();
        Image().Allocate(8, 6, c.format);
        // Two flat halves, rows 0..2 and 3..5, let the probes in rows 0 and 11 expect exact values
        // whatever the filter.
        for (int y = 0; y < 6; ++y) std::memset(Image().GetScanline(y), y < 3 ? 0xFF : 0x11, size_t(Image().GetRowLen()));
        // Red and blue run in opposite directions, so each index has its own colour and a changed
        // index would show.
        if (c.format == Pixel8Palette)
            for (int i = 0; i < 256; ++i) Image().GetPalette()[i] = CreateRGB(uint8_t(i), 7, uint8_t(255 - i));
        proc.Resample(4, 12, c.filter);
        EXPECT_EQ(Image().GetPixelFormat(), c.want);
        EXPECT_EQ(Image().GetWidth(), c.resized ? 4 : 8);
        EXPECT_EQ(proc.UndoCount(), c.resized ? 1 : 0);
        // The probe in row 11 needs the new height; an unresized image has only 6 rows.
        if (!c.resized) continue;
        TRGBTriple top{}, bottom{};
        Image().GetPixelRGB(1, 0, top);
        Image().GetPixelRGB(2, 11, bottom);
        if (c.format == Pixel8Palette) {
            EXPECT_EQ(top, CreateRGB(0xFF, 7, 0));
            EXPECT_EQ(bottom, CreateRGB(0x11, 7, 255 - 0x11));
        } else if (c.format != Pixel16Gray && c.format != Pixel1Bit) {
            EXPECT_EQ(top.rgbtGreen, 0xFF);
            EXPECT_EQ(bottom.rgbtGreen, 0x11);
        }
    }
}

TEST_F(ResampleOperation, BothSidesNegativeOnlyPushesTheUndoStep) {
    Image().Allocate(10, 10, Pixel24RGB);
    proc.Resample(-1, -1, rfTriangle);
    // An undo step is expected although the size stays, unlike the refused 16-bit case, which
    // pushes none.
    EXPECT_EQ(proc.UndoCount(), 1);
    EXPECT_EQ(Caption(), "Resample -1,-1");
    EXPECT_EQ(Image().GetWidth(), 10);
}

TEST_F(ResampleOperation, TheAlphaChannelFollows) {
    for (TResampleFilter f : {rfNone, rfBSpline}) {
        Image().Allocate(6, 4, Pixel24RGB);
        TPxBitmap* alpha = Image().GetAlphaChannel();
        for (int y = 0; y < 4; ++y) std::memset(alpha->GetScanline(y), y < 2 ? 200 : 10, 6);
        alpha->SetFull(false);
        proc.Resample(3, 8, f);
        ASSERT_TRUE(Image().HasAlphaChannel());
        // Fetched again after Resample rather than reusing the earlier pointer, which need not
        // point to the resized channel.
        alpha = Image().GetAlphaChannel();
        EXPECT_EQ(alpha->GetWidth(), 3);
        EXPECT_EQ(alpha->GetHeight(), 8);
        // Row 0 is centred on source row 0, and the B-spline weight is 0 at distance 2, so only
        // rows holding 200 contribute. Row 7 likewise sees only rows holding 10.
        EXPECT_EQ(alpha->Scanline<uint8_t>(0)[1], 200) << int(f);
        EXPECT_EQ(alpha->Scanline<uint8_t>(7)[1], 10) << int(f);
    }
}

TEST_F(ResampleOperation, ATargetTooLargeLeavesTheImage) {
    Image().Allocate(6, 4, Pixel24RGB);
    Image().Fill(clRed);
    // The fault switch belongs to the class, not to one bitmap, so it must be off again before
    // other allocations. EXPECT_THROW does not leave the test, so the reset runs even if the check
    // fails.
    TPxBitmap::SetStorageFaultsForTest(true, true, true);
    EXPECT_THROW(proc.Resample(5000, 5000, rfTriangle), EOutOfMemory);
    TPxBitmap::SetStorageFaultsForTest(false, false, false);
    EXPECT_EQ(Image().GetWidth(), 6);
    EXPECT_EQ(Pixel(Image(), 5, 3), ColorToTriple(clRed));
}

} // namespace
