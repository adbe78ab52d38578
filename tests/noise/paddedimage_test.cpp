// Rows in and out of a working copy: every instruction-set build packs and
// unpacks the same bytes, at widths around its block sizes, and touches
// nothing outside the row it was given.
#include "noise/paddedimage.h"
#include "platform/cpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace sx;

namespace {

constexpr int kGuard = 64;

// fn(w) at every instruction-set level, for widths around the block sizes.
template <class F> void AtEveryLevelAndWidth(F&& fn) {
    const TIsa top = MaxIsa();
    struct Restore {
        TIsa level;
        ~Restore() { LimitIsa(level); }
    } restore{LimitIsa(top)};
    for (TIsa level : {TIsa::Avx512, TIsa::Avx2, TIsa::Sse2}) {
        LimitIsa(level);
        for (int w : {0, 1, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 47, 48, 49, 64, 100, 1030}) fn(w);
    }
}

} // namespace

TEST(PaddedImage, RowsGoInAndOutUnchangedAndStayInsideTheirBounds) {
    AtEveryLevelAndWidth([](int w) {
        // Source and destination rows with guard bytes on both sides.
        std::vector<uint8_t> src(3 * w + 2 * kGuard, 0xA5), dst(3 * w + 2 * kGuard, 0x5A);
        for (int i = 0; i < 3 * w; ++i) src[kGuard + i] = static_cast<uint8_t>(i * 7 + 3);
        TPaddedImage img(w, 2, 2);
        img.SetRow(1, reinterpret_cast<const TRGBTriple*>(src.data() + kGuard));
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &src[kGuard + 3 * x];
            ASSERT_EQ(img.Row(1)[x], PackPixel(TRGBTriple{p[0], p[1], p[2]})) << w << " " << x;
        }
        // The border beside the row is as the constructor left it.
        ASSERT_EQ(img.Row(1)[-1], 0u);
        ASSERT_EQ(img.Row(1)[w], 0u);
        img.GetRow(1, 0, w - 1, reinterpret_cast<TRGBTriple*>(dst.data() + kGuard));
        for (int i = 0; i < kGuard; ++i) {
            ASSERT_EQ(dst[i], 0x5A) << w;
            ASSERT_EQ(dst[kGuard + 3 * w + i], 0x5A) << w;
        }
        ASSERT_TRUE(std::equal(src.begin() + kGuard, src.end() - kGuard, dst.begin() + kGuard)) << w;
        // Unpacking from a plain buffer gives the same bytes.
        std::vector<uint8_t> plain(3 * w + kGuard, 0x5A);
        UnpackPixels(img.Row(1), w, reinterpret_cast<TRGBTriple*>(plain.data()));
        ASSERT_TRUE(std::equal(src.begin() + kGuard, src.end() - kGuard, plain.begin())) << w;
        for (int i = 0; i < kGuard; ++i) ASSERT_EQ(plain[3 * w + i], 0x5A) << w;
    });
}

// An array's red-green-blue rows go in as the bitmap's blue-green-red rows
// of the same pixels go, and come out in the array's order again.
TEST(PaddedImage, RgbRowsPackAsTheirSwappedTriples) {
    AtEveryLevelAndWidth([](int w) {
        std::vector<uint8_t> rgb(3 * w + 2 * kGuard, 0xA5), bgr(3 * w), out(3 * w + 2 * kGuard, 0x5A);
        for (int i = 0; i < 3 * w; ++i) rgb[kGuard + i] = static_cast<uint8_t>(i * 7 + 3);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) bgr[3 * x + c] = rgb[kGuard + 3 * x + 2 - c];
        TPaddedImage fromRgb(w, 1, 1), fromBgr(w, 1, 1);
        fromRgb.SetRow(0, reinterpret_cast<const TRGBTriple*>(rgb.data() + kGuard), TTripleOrder::Rgb);
        fromBgr.SetRow(0, reinterpret_cast<const TRGBTriple*>(bgr.data()));
        ASSERT_TRUE(std::equal(fromRgb.Row(0) - 1, fromRgb.Row(0) + w + 1, fromBgr.Row(0) - 1)) << w;
        // Out through a row of the copy and through a plain buffer, with
        // nothing written beside the row.
        for (bool plain : {false, true}) {
            auto* dst = reinterpret_cast<TRGBTriple*>(out.data() + kGuard);
            if (plain) UnpackPixels(fromBgr.Row(0), w, dst, TTripleOrder::Rgb);
            else fromBgr.GetRow(0, 0, w - 1, dst, TTripleOrder::Rgb);
            ASSERT_TRUE(std::equal(rgb.begin() + kGuard, rgb.end() - kGuard, out.begin() + kGuard)) << w << plain;
            for (int i = 0; i < kGuard; ++i) {
                ASSERT_EQ(out[i], 0x5A) << w;
                ASSERT_EQ(out[kGuard + 3 * w + i], 0x5A) << w;
            }
            std::fill(out.begin() + kGuard, out.end() - kGuard, 0x5A);
        }
    });
}
