/*
 * Draws one frame of an effect by copying or blending rows of two pictures into a third of the
 * same size, 3 bytes per pixel. DrawTransitionFrame clamps the step, lays S into F at step 0 for
 * the effects that build on earlier frames, then picks the effect and leaves the pixel work mostly
 * to TFrame. Positions are 1024ths of the picture size, rounded down by Part or to nearest by
 * RoundDiv1024. The accumulating effects need F, and for the random ones drawn, kept unchanged
 * between calls; the others rewrite the whole of F each time.
 */
#include "view/transitions/transitionframes.h"

#include "platform/random.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sx {
namespace {

// p / 1024 rounded to the nearest integer, halves to the even one (p >= 0).
int RoundDiv1024(int64_t p) {
    int64_t q = p >> 10;
    const int64_t r = p & 1023;
    // Ties go to the even quotient: 1536 is 1.5 and becomes 2, 2560 is 2.5 and stays 2.
    if (r > 512 || (r == 512 && (q & 1))) ++q;
    return static_cast<int>(q);
}

// f = (a x (1024 - s) + b x s) >> 10 over n bytes, as a + (b - a) x s >> 10,
// which 16-bit lanes hold: 2 (b - a) x 32 s >> 16 is (b - a) x s >> 10
// rounded down, and 32 s stays below 32768 for s up to 1023.
void MixRow(uint8_t* f, const uint8_t* a, const uint8_t* b, int s, int n) {
    // At 1024 the weight s << 5 would be 32768, one more than int16_t holds, and the result is b
    // itself, so it is copied.
    if (s >= kTransitionEnd) {
        std::memcpy(f, b, static_cast<size_t>(n));
        return;
    }
    const auto k = static_cast<int16_t>(s << 5);
    int i = 0;
#if defined(__SSE2__)
    // The compiler widens the scalar loop to 32-bit lanes; the high half of
    // a 16-bit product does the same in a quarter of the work.
    const __m128i vk = _mm_set1_epi16(k), zero = _mm_setzero_si128();
    // Interleaving with zero widens the bytes to 16 bits, and the doubled differences stay within
    // -510 to 510. The sums lie between a and b, so the saturating pack never alters a value. Up
    // to 15 trailing bytes are left to the scalar loop, which must keep the same arithmetic or the
    // row's end would differ in shade.
    for (; i + 16 <= n; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i alo = _mm_unpacklo_epi8(va, zero), ahi = _mm_unpackhi_epi8(va, zero);
        const __m128i dlo = _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(vb, zero), alo), 1);
        const __m128i dhi = _mm_slli_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(vb, zero), ahi), 1);
        const __m128i lo = _mm_add_epi16(alo, _mm_mulhi_epi16(dlo, vk));
        const __m128i hi = _mm_add_epi16(ahi, _mm_mulhi_epi16(dhi, vk));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(f + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        const auto d = static_cast<int16_t>((b[i] - a[i]) * 2);
        // With a = 100, b = 200 and s = 512, d is 200 and k is 16384, which adds 50 and gives 150.
        // Negative products round down too: from 200 to 100 at s = 1 the result is 199.
        f[i] = static_cast<uint8_t>(a[i] + ((static_cast<int32_t>(d) * k) >> 16));
    }
}

// s x n >> 10 without overflow for any picture size.
int Part(int s, int n) { return static_cast<int>((static_cast<int64_t>(s) * n) >> 10); }

// Binds the row tables of one call to the drawing helpers. It holds a reference, so the
// TTransitionRows must outlive it. The const methods still write pixels, since constness here
// covers the tables and not what F's rows point at.
class TFrame {
public:
    explicit TFrame(const TTransitionRows& r) : R(r), W(r.Width), H(r.Height) {}

    const uint8_t* S(int y) const { return R.Source[y]; }
    const uint8_t* T(int y) const { return R.Target[y]; }
    uint8_t* F(int y) const { return R.Frame[y]; }
    size_t Bytes(int pixels) const { return static_cast<size_t>(pixels) * 3; }

    void CopyAll(const uint8_t* const* from) const {
        for (int y = 0; y < H; ++y) std::memcpy(F(y), from[y], Bytes(W));
    }
    // The rectangle (x, y, w, h) of from into the same place of F, clipped.
    void CopyRect(const uint8_t* const* from, int x, int y, int w, int h) const {
        const int x0 = std::max(x, 0), x1 = std::min(x + w, W), y0 = std::max(y, 0), y1 = std::min(y + h, H);
        // An empty row range simply skips the loop, but a negative width would turn into a huge
        // size_t in memcpy.
        if (x0 >= x1) return;
        for (int row = y0; row < y1; ++row) std::memcpy(F(row) + Bytes(x0), from[row] + Bytes(x0), Bytes(x1 - x0));
    }
    // The whole of from, moved by (dx, dy), clipped to F.
    void CopyShifted(const uint8_t* const* from, int dx, int dy) const {
        // F's pixel (x, y) reads from's (x - dx, y - dy). For W = 100 and dx = -30, columns 0 to
        // 69 of F take columns 30 to 99.
        const int x0 = std::max(dx, 0), x1 = std::min(W + dx, W), y0 = std::max(dy, 0), y1 = std::min(H + dy, H);
        if (x0 >= x1) return;
        for (int y = y0; y < y1; ++y) std::memcpy(F(y) + Bytes(x0), from[y - dy] + Bytes(x0 - dx), Bytes(x1 - x0));
    }
    // F[x0, x0 + n) of row y from from's row at column fx.
    void CopyRun(const uint8_t* row, int fx, int y, int x0, int n) const {
        // Nothing is clipped here: the caller keeps both runs inside the row. A count of 0 is
        // normal at the ends of a move.
        if (n > 0) std::memcpy(F(y) + Bytes(x0), row + Bytes(fx), Bytes(n));
    }
    // The whole of from, stretched by the nearest-neighbour rule of
    // StretchBitmap into the rectangle (x, y, w, h) of F, clipped.
    void Stretch(const uint8_t* const* from, int x, int y, int w, int h) const {
        if (w <= 0 || h <= 0) return;
        const int x0 = std::max(x, 0), x1 = std::min(x + w, W), y0 = std::max(y, 0), y1 = std::min(y + h, H);
        if (x0 >= x1) return;
        // Byte offsets of the source columns, worked out once and reused for each row. With W =
        // 100, w = 50 and x = 25, column 30 of F reads source column 10, offset 30. The cap at W -
        // 1 keeps the index in the row however the product rounds.
        std::vector<int> columns(static_cast<size_t>(x1 - x0));
        const double fx = static_cast<double>(W) / w;
        for (int i = x0; i < x1; ++i)
            columns[static_cast<size_t>(i - x0)] = 3 * std::min(static_cast<int>(fx * (i - x)), W - 1);
        const double fy = static_cast<double>(H) / h;
        // No source row is -1, so the first visible row is drawn in full and the copy from row - 1
        // below has a finished row to read.
        int lastRow = -1;
        for (int row = y0; row < y1; ++row) {
            const int sy = std::min(static_cast<int>(fy * (row - y)), H - 1);
            uint8_t* d = F(row) + Bytes(x0);
            if (sy == lastRow) {
                // Enlarging repeats a source row: copy the row just drawn.
                std::memcpy(d, F(row - 1) + Bytes(x0), Bytes(x1 - x0));
                continue;
            }
            lastRow = sy;
            const uint8_t* s = from[sy];
            for (size_t i = 0; i < columns.size(); ++i, d += 3) {
                const uint8_t* p = s + columns[i];
                d[0] = p[0];
                d[1] = p[1];
                d[2] = p[2];
            }
        }
    }
    void RedColumn(int x) const {
        // Being out of range is part of normal use: at step 1024 the left-to-right wipe asks for
        // column W, and so the line disappears.
        if (x < 0 || x >= W) return;
        for (int y = 0; y < H; ++y) {
            uint8_t* p = F(y) + Bytes(x);
            p[0] = 0, p[1] = 0, p[2] = 255;
        }
    }
    void RedRow(int y) const {
        if (y < 0 || y >= H) return;
        uint8_t* p = F(y);
        for (int x = 0; x < W; ++x, p += 3) p[0] = 0, p[1] = 0, p[2] = 255;
    }
    // The colour is uniform, so a single row serves as the blend partner for the whole height.
    std::vector<uint8_t> BackgroundRow() const {
        std::vector<uint8_t> row(Bytes(W));
        for (int x = 0; x < W; ++x) {
            row[Bytes(x)] = R.Background.rgbtBlue;
            row[Bytes(x) + 1] = R.Background.rgbtGreen;
            row[Bytes(x) + 2] = R.Background.rgbtRed;
        }
        return row;
    }
    void FadeOut(int s) const {
        const std::vector<uint8_t> b = BackgroundRow();
        for (int y = 0; y < H; ++y) MixRow(F(y), S(y), b.data(), s, static_cast<int>(Bytes(W)));
    }
    void FadeIn(int s) const {
        const std::vector<uint8_t> b = BackgroundRow();
        for (int y = 0; y < H; ++y) MixRow(F(y), b.data(), T(y), s, static_cast<int>(Bytes(W)));
    }
    // The centred rectangle of the centre effects at step s.
    void Centred(int s, int& x, int& y, int& w, int& h) const {
        // For W = 100 the rectangle is 50 wide from x = 25 at s = 512, empty at 0 and the full
        // picture at 1024.
        x = W / 2 - Part(s, W / 2);
        y = H / 2 - Part(s, H / 2);
        w = Part(s, W);
        h = Part(s, H);
    }

    const TTransitionRows& R;
    const int W, H;
};

} // namespace

void DrawTransitionFrame(TPxTransitionType effect, const TTransitionRows& rows, int step, int& drawn) {
    if (rows.Width <= 0 || rows.Height <= 0 || effect == pxttNone || effect > kLastTransition) return;
    const TFrame f(rows);
    // s counts up and r down, so effects whose moving edge or shrinking part runs backwards can
    // use r with the same formulas.
    const int s = std::clamp(step, 0, kTransitionEnd), r = kTransitionEnd - s;
    const int W = rows.Width, H = rows.Height, n = static_cast<int>(f.Bytes(W));
    // The effects that draw S whole at step 0 and add T to it afterwards
    // (at step 0 the lines of the wipes still come over S).
    switch (effect) {
    case pxttRandomPoints: case pxttRandomBoxes:
        // Returns with drawn untouched, so the caller must start a run with it at 0.
        if (s == 0) {
            f.CopyAll(rows.Source);
            return;
        }
        break;
    case pxttLeftRight1: case pxttLeftRight2: case pxttRightLeft1: case pxttRightLeft2:
    case pxttUpDown1: case pxttUpDown2: case pxttDownUp1: case pxttDownUp2:
    case pxttFromUpLeft: case pxttFromUpRight: case pxttFromBottomLeft: case pxttFromBottomRight:
    case pxttCenter1: case pxttCenterZoom1:
        if (s == 0) f.CopyAll(rows.Source);
        break;
    default:
        break;
    }
    switch (effect) {
    case pxttCrossDissolve:
        for (int y = 0; y < H; ++y) MixRow(f.F(y), f.S(y), f.T(y), s, n);
        break;
    case pxttFadeOut:
        f.FadeOut(s);
        break;
    case pxttFadeIn:
        f.FadeIn(s);
        break;
    case pxttFadeOutIn:
        // The halves meet on plain background: s = 511 fades out with weight 1022, and s = 512
        // fades in with weight 0.
        if (s < 512) f.FadeOut(2 * s);
        else f.FadeIn(2 * s - kTransitionEnd);
        break;
    case pxttLeftRight1:
    case pxttLeftRight2: {
        // The red line sits just past the copied part, so T overwrites it once a later step moves
        // c on.
        const int c = Part(s, W);
        f.CopyRect(rows.Target, 0, 0, c, H);
        if (effect == pxttLeftRight2) f.RedColumn(c);
        break;
    }
    case pxttRightLeft1:
    case pxttRightLeft2: {
        // At s = 256 and W = 100, x is 75 and the width 25. T is copied from x on before the line
        // is drawn over column x, so the next move of x wipes the old line.
        const int x = RoundDiv1024(static_cast<int64_t>(W) * r);
        f.CopyRect(rows.Target, x, 0, RoundDiv1024(static_cast<int64_t>(s) * W), H);
        if (effect == pxttRightLeft2) f.RedColumn(x);
        break;
    }
    case pxttUpDown1:
    case pxttUpDown2: {
        const int y = RoundDiv1024(static_cast<int64_t>(s) * H);
        f.CopyRect(rows.Target, 0, 0, W, y);
        if (effect == pxttUpDown2) f.RedRow(y);
        break;
    }
    case pxttDownUp1:
    case pxttDownUp2: {
        const int y = RoundDiv1024(static_cast<int64_t>(H) * r);
        f.CopyRect(rows.Target, 0, y, W, RoundDiv1024(static_cast<int64_t>(s) * H));
        if (effect == pxttDownUp2) f.RedRow(y);
        break;
    }
    case pxttFromUpLeft:
        // T slides in from a corner, offset by the part of the way still left. At s = 256 and W =
        // 200 the offset is -150, so T's last 50 columns show at the left edge.
        f.CopyShifted(rows.Target, -Part(r, W), -Part(r, H));
        break;
    case pxttFromUpRight:
        f.CopyShifted(rows.Target, Part(r, W), -Part(r, H));
        break;
    case pxttFromBottomLeft:
        f.CopyShifted(rows.Target, -Part(r, W), Part(r, H));
        break;
    case pxttFromBottomRight:
        f.CopyShifted(rows.Target, Part(r, W), Part(r, H));
        break;
    case pxttMoveLeftRight1:
    case pxttMoveLeftRight2: {
        const int c = Part(s, W);
        // S moves right by c in both. The first brings T along with it, the second uncovers T in
        // place: with W = 100 and c = 25 they show T's columns 75 to 99 or 0 to 24.
        const int from = effect == pxttMoveLeftRight1 ? W - c : 0;
        for (int y = 0; y < H; ++y) {
            f.CopyRun(f.T(y), from, y, 0, c);
            f.CopyRun(f.S(y), 0, y, c, W - c);
        }
        break;
    }
    case pxttMoveRightLeft1:
    case pxttMoveRightLeft2: {
        const int c = Part(r, W);
        // T enters from the right in both. The first pushes S out to the left, the second slides T
        // over a still S: with c = 75 of 100 they show S's columns 25 to 99 or 0 to 74.
        const int from = effect == pxttMoveRightLeft1 ? W - c : 0;
        for (int y = 0; y < H; ++y) {
            f.CopyRun(f.S(y), from, y, 0, c);
            f.CopyRun(f.T(y), 0, y, c, W - c);
        }
        break;
    }
    case pxttMoveUpDown1:
    case pxttMoveUpDown2: {
        const int m = Part(s, H);
        // S moves down by m rows. The first pushes T's bottom rows in above it, the second
        // uncovers T from its top row.
        const int from = effect == pxttMoveUpDown1 ? H - m : 0;
        for (int y = 0; y < m; ++y) std::memcpy(f.F(y), f.T(from + y), f.Bytes(W));
        for (int y = m; y < H; ++y) std::memcpy(f.F(y), f.S(y - m), f.Bytes(W));
        break;
    }
    case pxttMoveDownUp1:
    case pxttMoveDownUp2: {
        // m is the height S still fills, showing its lower rows. For H = 80 at s = 256 it is 60,
        // so rows 20 to 79 of S are on top.
        const int m = Part(r, H);
        for (int y = 0; y < m; ++y) std::memcpy(f.F(y), f.S(H - m + y), f.Bytes(W));
        // The first pushes T up from below; the second uncovers it in place.
        const int shift = effect == pxttMoveDownUp1 ? m : 0;
        for (int y = m; y < H; ++y) std::memcpy(f.F(y), f.T(y - shift), f.Bytes(W));
        break;
    }
    case pxttRandomPoints: {
        // The number of points per row due by step s, growing with its square: for W = 180 it is
        // 256 at step 512 and 1024 at step 1024. Picks can repeat, so the count may pass W.
        const int c = static_cast<int>(std::nearbyint(double(s) * W * (s / 180.0) / 1024.0));
        // Earlier points are still in F, so just the difference is added, at separate random
        // columns for each row.
        const int add = c - drawn;
        for (int y = 0; y < H; ++y) {
            uint8_t* d = f.F(y);
            const uint8_t* t = f.T(y);
            for (int i = 0; i < add; ++i) {
                const size_t x = f.Bytes(RandomInt(W));
                d[x] = t[x], d[x + 1] = t[x + 1], d[x + 2] = t[x + 2];
            }
        }
        drawn = c;
        break;
    }
    case pxttRandomBoxes: {
        // The number of 8 x 8 cells, rounded down: 4800 for 640 x 480, and 0 below 64 pixels,
        // where no box is drawn. Here drawn counts boxes over the whole picture, not per row.
        const int64_t boxes = static_cast<int64_t>(W) * H / 64;
        const int c = static_cast<int>(std::nearbyint(double(s) * double(boxes) * (s / 180.0) / 1024.0));
        for (int i = drawn; i < c; ++i) {
            // Clearing the low three bits snaps to the 8-pixel grid, so 29 becomes 24. A box that
            // crosses the right or bottom edge is clipped by CopyRect.
            const int x = RandomInt(W) & ~7;
            const int y = RandomInt(H) & ~7;
            f.CopyRect(rows.Target, x, y, 8, 8);
        }
        drawn = c;
        break;
    }
    case pxttCenter1:
    case pxttCenterZoom1: {
        int x, y, w, h;
        // The rectangle grows and covers its predecessor, so S is needed just at step 0.
        f.Centred(s, x, y, w, h);
        if (effect == pxttCenter1) f.CopyRect(rows.Target, x, y, w, h);
        else f.Stretch(rows.Target, x, y, w, h);
        break;
    }
    case pxttCenter2:
    case pxttCenterZoom2: {
        // The rectangle of S shrinks with r, so T is laid down afresh each frame to replace the
        // rim that S has left.
        f.CopyAll(rows.Target);
        int x, y, w, h;
        f.Centred(r, x, y, w, h);
        if (effect == pxttCenter2) f.CopyRect(rows.Source, x, y, w, h);
        else f.Stretch(rows.Source, x, y, w, h);
        break;
    }
    default:
        break;
    }
}

} // namespace sx
