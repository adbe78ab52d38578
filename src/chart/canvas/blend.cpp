/*
 * Makes a drawing look transparent by mixing the pixels that were there before back into the new
 * ones, and uses this for the shadows of rectangles and ellipses. A caller runs BeginBlending,
 * draws, then gives the returned object to EndBlending, which reads the area again, runs
 * BlendBitmaps and writes the result back. BlendBitmaps leaves most of a long row to an SSE2 or
 * AVX2 routine and does the rest pixel by pixel with the same arithmetic. The percentage is kept
 * in the canvas, not in the blend object, so no second BeginBlending may come between a pair.
 */
#include "chart/canvas/blend.h"

#include "chart/canvas/plotcanvas3d.h"
#include "core/pxhelpers.h"
#include "platform/cpu.h"

#include <algorithm>
#if defined(__SSE2__)
#include <immintrin.h>
#endif
#include <array>

namespace sx {

namespace {

#if defined(__SSE2__)
// Four pixels at a time in 16-bit lanes: x = t x (s - a) stays within 16
// bits for t <= 127, its quotient by 100 toward zero is (x x 5243 >> 19)
// + 1 for negative x (exact for every 16-bit x), and the pack saturates as
// the clamp does.
int BlendRowSse2(uint32_t* out, const uint32_t* in, int w, int transparency) {
    const __m128i zero = _mm_setzero_si128(), rgb = _mm_set1_epi32(0x00FFFFFF), red = _mm_set1_epi32(0x00010000);
    const __m128i t = _mm_set1_epi16(int16_t(transparency)), k = _mm_set1_epi16(5243);
    auto mix = [&](__m128i a, __m128i b) {
        // With t = 50, a = 100 and b = 201, x is 5050, the high half of x x 5243 is 404 and 404 >>
        // 3 gives 50. For x = -5050 the shifts round down to -51, and subtracting the sign word
        // (-1) gives -50.
        const __m128i x = _mm_mullo_epi16(_mm_sub_epi16(b, a), t);
        const __m128i q = _mm_sub_epi16(_mm_srai_epi16(_mm_mulhi_epi16(x, k), 3), _mm_srai_epi16(x, 15));
        return _mm_add_epi16(a, q);
    };
    int i = 0;
    for (; i + 4 <= w; i += 4) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i white = _mm_cmpeq_epi32(_mm_and_si128(a, rgb), rgb);
        // The top byte is kept aside because mix runs over its lane too; the mask on the packed
        // result drops that value and the old byte is put back.
        const __m128i alpha = _mm_andnot_si128(rgb, a);
        // Turns 0xFFFFFF into 0xFEFFFF and leaves other pixels alone; it has to precede the mix,
        // which takes its differences from the lowered red.
        a = _mm_andnot_si128(_mm_and_si128(white, red), a);
        const __m128i lo = mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i hi = mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        const __m128i mixed = _mm_and_si128(_mm_packus_epi16(lo, hi), rgb);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(mixed, alpha));
    }
    // A multiple of 4; the scalar loop of BlendBitmaps does the 0 to 3 pixels left.
    return i;
}

// The same eight pixels at a time (the unpacks and the pack work within
// each half of the register, so the order comes back).
__attribute__((target("avx2"))) int BlendRowAvx2(uint32_t* out, const uint32_t* in, int w, int transparency) {
    const __m256i zero = _mm256_setzero_si256(), rgb = _mm256_set1_epi32(0x00FFFFFF),
                  red = _mm256_set1_epi32(0x00010000);
    const __m256i t = _mm256_set1_epi16(int16_t(transparency)), k = _mm256_set1_epi16(5243);
    auto mix = [&](__m256i a, __m256i b) __attribute__((target("avx2"))) {
        const __m256i x = _mm256_mullo_epi16(_mm256_sub_epi16(b, a), t);
        const __m256i q = _mm256_sub_epi16(_mm256_srai_epi16(_mm256_mulhi_epi16(x, k), 3), _mm256_srai_epi16(x, 15));
        return _mm256_add_epi16(a, q);
    };
    int i = 0;
    for (; i + 8 <= w; i += 8) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i white = _mm256_cmpeq_epi32(_mm256_and_si256(a, rgb), rgb);
        const __m256i alpha = _mm256_andnot_si256(rgb, a);
        a = _mm256_andnot_si256(_mm256_and_si256(white, red), a);
        const __m256i lo = mix(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero));
        const __m256i hi = mix(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero));
        const __m256i mixed = _mm256_and_si256(_mm256_packus_epi16(lo, hi), rgb);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(mixed, alpha));
    }
    // Fewer than 8 pixels remain, so the SSE2 routine takes one more group of 4 or none; the sum
    // counts from the start of the row.
    return i + BlendRowSse2(out + i, in + i, w - i, transparency);
}
#endif

} // namespace

void BlendBitmaps(TPixelView target, TConstPixelView snapshot, int x, int y, int transparency) {
    // Raising a negative coordinate shifts the snapshot instead of cutting it: its first column
    // lands on column 0. An x beyond the target makes w negative, which the size test below
    // catches.
    x = std::max(x, 0);
    y = std::max(y, 0);
    const int w = std::min(snapshot.Width, target.Width - x), h = std::min(snapshot.Height, target.Height - y);
    if (w < 2 || h < 2) return;
    // The change of a channel for each difference snapshot - target; a
    // transparency above 100 (7 bits pass) must not leave 0..255.
    std::array<int, 511> delta;
    // Integer division truncates toward zero, as the vector code does: d = -101 at 50 gives -5050
    // / 100 = -50.
    for (int d = -255; d <= 255; ++d) delta[size_t(d + 255)] = d * transparency / 100;
    auto mix = [&](uint32_t t, uint32_t s, int shift) -> uint32_t {
        const int a = int((t >> shift) & 0xFF), b = int((s >> shift) & 0xFF);
        // At transparency 127 a channel of 0 with a snapshot of 255 would reach 323; unclamped, it
        // would spill into the next channel after the shift.
        return uint32_t(std::clamp(a + delta[size_t(b - a + 255)], 0, 255)) << shift;
    };
    // The 16-bit lanes hold the product for transparencies of 7 bits.
    [[maybe_unused]] const bool wide = transparency >= 0 && transparency <= 127;
    // BlendRowAvx2 is compiled for AVX2 whatever the rest of the build targets, so it may run only
    // where MaxIsa reports that level.
    [[maybe_unused]] const bool avx2 = MaxIsa() >= TIsa::Avx2;
    for (int j = 0; j < h; ++j) {
        uint32_t* out = target.Pixels + (y + j) * target.Stride + x;
        const uint32_t* in = snapshot.Pixels + j * snapshot.Stride;
        int i = 0;
#if defined(__SSE2__)
        if (wide) i = avx2 ? BlendRowAvx2(out, in, w, transparency) : BlendRowSse2(out, in, w, transparency);
#endif
        for (; i < w; ++i) {
            uint32_t t = out[i];
            const uint32_t s = in[i];
            // White over a white snapshot at 50 ends as 0xFEFFFF, since the red difference of 1
            // adds 50 / 100 = 0.
            if ((t & 0xFFFFFF) == 0xFFFFFF) t &= 0xFFFEFFFFu;
            out[i] = (t & 0xFF000000u) | mix(t, s, 16) | mix(t, s, 8) | mix(t, s, 0);
        }
    }
}

std::unique_ptr<TPlotBlend> TPlotCanvas3D::BeginBlending(const TRect& r, int transparency) {
    FBlendTransparency = transparency & 0x7F;
    auto blend = std::make_unique<TPlotBlend>();
    TRect& b = blend->FRect;
    b = Px(r);
    // The edges are ordered before they are raised to 0, so a rectangle wholly at negative
    // coordinates collapses to no width or height and becomes invalid.
    if (b.Right < b.Left) std::swap(b.Left, b.Right);
    if (b.Bottom < b.Top) std::swap(b.Top, b.Bottom);
    b.Left = std::max(b.Left, 0);
    b.Top = std::max(b.Top, 0);
    b.Right = std::max(b.Right, 0);
    b.Bottom = std::max(b.Bottom, 0);
    blend->FValid = b.Right > b.Left && b.Bottom > b.Top;
    // Must happen before the caller draws. Without a snapshot EndBlending does nothing and the
    // drawing stays opaque.
    if (blend->FValid) blend->FSnapshot = FDevice->ReadPixels(b);
    return blend;
}

// Takes ownership, so a blend ends once. The fresh pixels are the target and the snapshot is mixed
// in: at 30, a new channel of 200 over an old 100 becomes 200 - 30 = 170.
void TPlotCanvas3D::EndBlending(std::unique_ptr<TPlotBlend> blend) {
    if (!blend || !blend->FValid || !blend->FSnapshot) return;
    std::optional<TDeviceImage> now = FDevice->ReadPixels(blend->FRect);
    if (!now) return;
    BlendBitmaps(ViewOf(*now), ConstViewOf(*blend->FSnapshot), 0, 0, FBlendTransparency);
    FDevice->StretchImage(blend->FRect, *now);
}

// ---- Shadows

bool TPlotShadow::PrepareShadow(TPlotCanvas3D& canvas, const TRect& r, int z,
                                std::unique_ptr<TPlotBlend>& blend) const {
    // False tells the Draw methods to draw nothing; one offset of 0 still leaves a shadow.
    if (Color() == clNone || (HorizSize() == 0 && VertSize() == 0)) return false;
    TDeviceBrush brush;
    brush.Color = ColorToRGB(Color()) & 0xFFFFFF;
    canvas.SetDeviceBrush(brush);
    TDevicePen pen = canvas.Pen();
    pen.Style = gdi::PS_NULL;
    if (!(pen == canvas.Pen())) canvas.SetDevicePen(pen);
    // At transparency 0 blend stays null, which the Draw methods test before they call
    // EndBlending.
    if (Transparency() > 0) {
        // The offsets are added in 64 bits because an edge near the int limits would overflow;
        // ClampPixel then brings the sum back.
        const int64_t l = int64_t(r.Left) + HorizSize(), t = int64_t(r.Top) + VertSize();
        const int64_t rr = int64_t(r.Right) + HorizSize(), b = int64_t(r.Bottom) + VertSize();
        const TPoint corners[] = {canvas.ProjectPoint(ClampPixel(double(l)), ClampPixel(double(t)), z),
                                  canvas.ProjectPoint(ClampPixel(double(rr)), ClampPixel(double(t)), z),
                                  canvas.ProjectPoint(ClampPixel(double(rr)), ClampPixel(double(b)), z),
                                  canvas.ProjectPoint(ClampPixel(double(l)), ClampPixel(double(b)), z)};
        // Projection may turn or skew the rectangle, so the area to blend is the upright box
        // around all four projected corners.
        TRect bounds{corners[0].X, corners[0].Y, corners[0].X, corners[0].Y};
        for (const TPoint& p : corners) {
            bounds.Left = std::min(bounds.Left, p.X), bounds.Right = std::max(bounds.Right, p.X);
            bounds.Top = std::min(bounds.Top, p.Y), bounds.Bottom = std::max(bounds.Bottom, p.Y);
        }
        blend = canvas.BeginBlending(bounds, Transparency());
    }
    return true;
}

void TPlotShadow::DrawRectShadow(TPlotCanvas3D& canvas, const TRect& r) const {
    std::unique_ptr<TPlotBlend> blend;
    if (!PrepareShadow(canvas, r, 0, blend)) return;
    const int h = HorizSize(), v = VertSize();
    auto at = [](int64_t a) { return ClampPixel(double(a)); };
    // Only the L-shaped part beside the element is filled. For r = (10, 10, 110, 60) and offsets
    // of 5 the strips are (15, 60, 115, 65) and (110, 15, 115, 65); their common corner is not
    // darkened twice, as blending runs once after both.
    canvas.FillRect({at(int64_t(r.Left) + h), r.Bottom, at(int64_t(r.Right) + h), at(int64_t(r.Bottom) + v)});
    canvas.FillRect({r.Right, at(int64_t(r.Top) + v), at(int64_t(r.Right) + h), at(int64_t(r.Bottom) + v)});
    if (blend) canvas.EndBlending(std::move(blend));
}

void TPlotShadow::DrawEllipseShadow(TPlotCanvas3D& canvas, const TRect& r, int z) const {
    std::unique_ptr<TPlotBlend> blend;
    if (!PrepareShadow(canvas, r, z, blend)) return;
    const int h = HorizSize(), v = VertSize();
    auto at = [](int64_t a) { return ClampPixel(double(a)); };
    // Fills the whole shifted ellipse, also where the element will lie, so the element has to be
    // drawn after its shadow.
    canvas.EllipseAtDepth(at(int64_t(r.Left) + h), at(int64_t(r.Top) + v), at(int64_t(r.Right) + h),
                          at(int64_t(r.Bottom) + v), z);
    if (blend) canvas.EndBlending(std::move(blend));
}

} // namespace sx
