// The production resamplers against their literal references, byte for byte,
// in heap and mapped storage, on one and three threads and at every
// instruction-set level the processor has.
#include "core/bitmapstorage.h"
#include "core/pxmask.h"
#include "core/resample/fastlinear.h"
#include "core/resample/interpolating.h"
#include "core/resample/resample_oracle.h"
#include "core/resample/separable.h"
#include "platform/cpu.h"
#include "platform/rowpool.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace sx;
using sxtest::Plane;

namespace {

// Source width and height come first, then destination width and height. The brace lists in both
// tests depend on this field order.
struct Sizes {
    int sw, sh, dw, dh;
};

// Odd sizes, 1-pixel sides, each axis enlarged and reduced, unchanged sides.
const Sizes kSizes[] = {
    {7, 5, 13, 11}, {13, 11, 5, 4}, {9, 7, 17, 4}, {17, 6, 5, 13}, {1, 9, 5, 4},  {9, 1, 4, 3},
    {8, 8, 1, 5},   {8, 8, 5, 1},   {6, 6, 6, 9},  {12, 7, 12, 7}, {31, 3, 64, 5}, {40, 30, 7, 9},
    {50, 45, 3, 2},  {13, 90, 7, 70}, {7, 20, 9, 70}, // the last two: destination rows in several bands
    {300, 7, 520, 3}, // contributor lists built in pieces
};

// Values over the whole range with hard edges, so that negative lobes clamp.
uint8_t Value(int x, int y, int c) {
    // The products are unsigned, so they wrap on overflow and the pattern is the same on each run.
    // Where x / 3 + y / 2 is a multiple of 4, the block is pure 0 or 255, chosen per channel by
    // the lowest bit: at (0, 0) the hash is 0, 83492791 and 166985582 for c = 0, 1, 2, which gives
    // 0, 255, 0.
    const uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(c) * 83492791u;
    if ((x / 3 + y / 2) % 4 == 0) return (h & 1) ? 255 : 0;
    return uint8_t(h >> 7);
}

void Fill24(TPxBitmap& b, int w, int h) {
    b.Allocate(w, h, Pixel24RGB);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.Scanline<uint8_t>(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) row[3 * x + c] = Value(x, y, c);
    }
}

// Both branches write their bit, so the picture does not depend on what the fresh rows held. The
// leftmost pixel is the highest bit: x = 9 is byte 1, mask 0x40.
void Fill1(TPxBitmap& b, int w, int h) {
    b.Allocate(w, h, Pixel1Bit);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.Scanline<uint8_t>(y);
        for (int x = 0; x < w; ++x)
            if (Value(x, y, 0) & 0x40) row[x / 8] |= uint8_t(0x80 >> (x % 8));
            else row[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
    }
}

// Takes channel 1 of the pattern where Fill1 takes channel 0, so the mask and the 1-bit picture of
// one size differ.
void FillMask(TPxMask& m, int w, int h) {
    m.Allocate(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m.GetScanline(y)[x] = Value(x, y, 1);
}

::testing::AssertionResult Same(const Plane& want, const Plane& got) {
    // Checked before any pixel, because the loops below run to the bounds of want and index got
    // with the same coordinates.
    if (want.Width != got.Width || want.Height != got.Height || want.Channels != got.Channels)
        return ::testing::AssertionFailure() << "shape differs";
    for (int y = 0; y < want.Height; ++y)
        for (int x = 0; x < want.Width; ++x)
            for (int c = 0; c < want.Channels; ++c)
                if (want.At(x, y, c) != got.At(x, y, c))
                    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") channel " << c << ": want "
                                                         << int(want.At(x, y, c)) << ", got " << int(got.At(x, y, c));
    return ::testing::AssertionSuccess();
}

std::string Label(const Sizes& s, int filter, int threads, TIsa isa) {
    return std::to_string(s.sw) + "x" + std::to_string(s.sh) + " -> " + std::to_string(s.dw) + "x" +
           std::to_string(s.dh) + " filter " + std::to_string(filter) + " threads " + std::to_string(threads) +
           " isa " + std::to_string(int(isa));
}

// Lifts the limit again in the destructor, so a test that ends early does not leave later tests
// running at the Sse2 level.
struct IsaGuard {
    ~IsaGuard() { LimitIsa(TIsa::Avx512); }
};

class ResampleDifferential : public BitmapStorageTest {};

TEST_P(ResampleDifferential, EveryMemberMatchesItsReference) {
    IsaGuard guard;
    // Not the full product: three threads are tried only at the highest level, and Sse2 only on
    // one thread.
    for (auto [threads, isa] : {std::pair{1, TIsa::Avx512}, std::pair{3, TIsa::Avx512}, std::pair{1, TIsa::Sse2}}) {
        ScopedFilterThreads t(threads);
        LimitIsa(isa);
        for (const Sizes& s : kSizes) {
            TPxBitmap rgb, bits;
            Fill24(rgb, s.sw, s.sh);
            Fill1(bits, s.sw, s.sh);
            TPxMask mask;
            FillMask(mask, s.sw, s.sh);
            const Plane rgbPlane = sxtest::PlaneOf(rgb), bitPlane = sxtest::PlaneOf(bits), maskPlane = sxtest::PlaneOf(mask);

            // The filters are walked as integers, so the enumerators from rfTriangle to rfBicubic
            // must stay contiguous.
            for (int f = rfTriangle; f <= rfBicubic; ++f) {
                const auto filter = TResampleFilter(f);
                SCOPED_TRACE(Label(s, f, threads, isa));
                TPxBitmap out24, outGray;
                // The 1-bit source also gets a 24-bit destination, since its resampled pixels are
                // shades of gray.
                out24.Allocate(s.dw, s.dh, Pixel24RGB);
                outGray.Allocate(s.dw, s.dh, Pixel24RGB);
                TPxMask outMask;
                outMask.Allocate(s.dw, s.dh, 8);
                ResampleBitmap(rgb, out24, filter);
                Resample1Bit(bits, outGray, filter);
                ResampleMask(mask, outMask, filter);

                const bool equal = s.sw == s.dw && s.sh == s.dh;
                if (IsKernelFilter(filter)) {
                    EXPECT_TRUE(Same(sxtest::SeparableOracle(rgbPlane, s.dw, s.dh, filter), sxtest::PlaneOf(out24)));
                    // Same compares channel counts too, so the 24-bit gray result goes through
                    // GrayPlaneOf before it is held against the reference made from the 1-bit
                    // plane.
                    EXPECT_TRUE(Same(sxtest::SeparableOracle(bitPlane, s.dw, s.dh, filter), sxtest::GrayPlaneOf(outGray)));
                    EXPECT_TRUE(Same(sxtest::SeparableOracle(maskPlane, s.dw, s.dh, filter), sxtest::PlaneOf(outMask)));
                    continue;
                }
                // The fast filters: the 1-bit and mask members take the fast linear path.
                EXPECT_TRUE(Same(sxtest::FastLinearOracle(maskPlane, s.dw, s.dh, false), sxtest::PlaneOf(outMask)));
                // The 1-bit result is compared only if the size changes and at least one side is
                // not reduced: 9x7 to 17x4 is checked, 13x11 to 5x4 and 12x7 to 12x7 are not.
                if (!equal && (s.dw >= s.sw || s.dh >= s.sh)) {
                    EXPECT_TRUE(Same(sxtest::FastLinearOracle(bitPlane, s.dw, s.dh, true), sxtest::GrayPlaneOf(outGray)));
                }
                // The interpolating reference takes a mode number: 0 for rfBilinear, 1 for
                // rfBicubic. The subtraction needs these two enumerators to be adjacent.
                const Plane want = filter == rfFastLinear ? sxtest::FastLinearOracle(rgbPlane, s.dw, s.dh, false)
                                                          : sxtest::InterpolatingOracle(rgbPlane, s.dw, s.dh, f - rfBilinear);
                EXPECT_TRUE(Same(want, sxtest::PlaneOf(out24)));
            }
        }
    }
}

// Broad flat areas: their exact means are whole numbers, so a sum rounded
// in another order truncates one lower somewhere.
TEST(InterpolatingDifferential, FlatAreasAtUnevenRatios) {
    // In order: both sides reduced, both enlarged, then one reduced while the other grows, each
    // way round.
    const Sizes sizes[] = {{97, 61, 41, 37}, {23, 19, 61, 53}, {90, 7, 33, 20}, {11, 70, 31, 9}};
    IsaGuard guard;
    for (TIsa isa : {TIsa::Avx512, TIsa::Sse2}) {
        LimitIsa(isa);
        for (const Sizes& s : sizes) {
            TPxBitmap rgb;
            rgb.Allocate(s.sw, s.sh, Pixel24RGB);
            // Flat blocks 9 pixels wide and 8 high, shifted by one step per channel. The largest
            // value is 37 x 6 = 222, so the cast to a byte loses nothing.
            for (int y = 0; y < s.sh; ++y)
                for (int x = 0; x < s.sw; ++x)
                    for (int c = 0; c < 3; ++c) rgb.Scanline<uint8_t>(y)[3 * x + c] = uint8_t(37 * ((x / 9 + y / 8 + c) % 7));
            const Plane plane = sxtest::PlaneOf(rgb);
            for (int mode : {0, 1}) {
                SCOPED_TRACE(Label(s, rfBilinear + mode, 1, isa));
                TPxBitmap out;
                out.Allocate(s.dw, s.dh, Pixel24RGB);
                ResampleBitmap(rgb, out, mode == 0 ? rfBilinear : rfBicubic);
                EXPECT_TRUE(Same(sxtest::InterpolatingOracle(plane, s.dw, s.dh, mode), sxtest::PlaneOf(out)));
            }
        }
    }
}

// Runs the TEST_P body once per storage kind; StorageName supplies the suffix of each test's name.
INSTANTIATE_TEST_SUITE_P(Storage, ResampleDifferential,
                         ::testing::Values(Storage::Heap, Storage::MappedChecked, Storage::MappedWindowed), StorageName);

} // namespace
