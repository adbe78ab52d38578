/*
 * Computes expected results of three ways of rotating an image, on byte images unpacked from
 * bitmaps. RotateShear makes quarter turns until at most 45 degrees remain and then shifts rows,
 * columns and rows again, each pass reading the finished image of the one before. RotateNearest
 * and RotateResampling go backwards, working out for each destination pixel where it lies in the
 * source. Positive angles turn counterclockwise in all three, and pixels without a source keep the
 * background.
 */
#include "rotate_oracle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sx::oracle {

// Copies W * B bytes per row, which leaves row padding behind. Formats other than 24-bit are taken
// as one byte per pixel, so packed 1-bit rows have to go through FromBits.
TImg FromBitmap(TPxBitmap& bitmap) {
    TImg m{bitmap.GetWidth(), bitmap.GetHeight(), bitmap.GetPixelFormat() == Pixel24RGB ? 3 : 1, {}};
    m.D.resize(static_cast<size_t>(m.W) * m.H * m.B);
    for (int y = 0; y < m.H; ++y) std::memcpy(m.At(0, y), bitmap.GetScanline(y), static_cast<size_t>(m.W) * m.B);
    return m;
}

// Unpacks the leftmost pixel from the top bit and stores 0 or 1, not 0 or 255.
TImg FromBits(TPxBitmap& bitmap) {
    TImg m{bitmap.GetWidth(), bitmap.GetHeight(), 1, {}};
    m.D.resize(static_cast<size_t>(m.W) * m.H);
    for (int y = 0; y < m.H; ++y) {
        const auto* r = static_cast<const uint8_t*>(bitmap.GetScanline(y));
        for (int x = 0; x < m.W; ++x) *m.At(x, y) = (r[x / 8] >> (7 - x % 8)) & 1;
    }
    return m;
}

namespace {

const double kPi = 3.14159265358979323846;

int Round(double v) { return static_cast<int>(std::nearbyint(v)); } // halves to even

TImg Blank(int w, int h, int b, const uint8_t* background) {
    TImg m{w, h, b, std::vector<uint8_t>(static_cast<size_t>(w) * h * b)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) std::memcpy(m.At(x, y), background, b);
    return m;
}

// Sides swap. The top right source pixel lands top left, which makes this a counterclockwise
// quarter turn.
TImg TurnLeft(TImg& s) { // dest (x, y) := source (W - 1 - y, x)
    TImg d{s.H, s.W, s.B, std::vector<uint8_t>(s.D.size())};
    for (int y = 0; y < d.H; ++y)
        for (int x = 0; x < d.W; ++x) std::memcpy(d.At(x, y), s.At(s.W - 1 - y, x), s.B);
    return d;
}

TImg TurnRight(TImg& s) { // dest (x, y) := source (y, H - 1 - x)
    TImg d{s.H, s.W, s.B, std::vector<uint8_t>(s.D.size())};
    for (int y = 0; y < d.H; ++y)
        for (int x = 0; x < d.W; ++x) std::memcpy(d.At(x, y), s.At(y, s.H - 1 - x), s.B);
    return d;
}

// clamp 0..255 of Floor((prev f + cur f' + 2048) / 4096)
void Blend(uint8_t* out, const uint8_t* prev, const uint8_t* cur, int f, int b) {
    // f can be negative, down to -2048, because shifts are rounded to the nearest pixel. Then cur
    // weighs more than 1 and the value can leave the byte range: prev 0, cur 255 and f = -2048
    // give 383, clamped to 255.
    for (int c = 0; c < b; ++c) {
        const double v = std::floor((prev[c] * f + cur[c] * (4096 - f) + 2048) / 4096.0);
        out[c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

} // namespace

TImg RotateShear(TImg image, bool antialias, double angle, const uint8_t* bg) {
    if (angle == 0) return image;
    const int b = image.B;
    // Keeps three decimals and drops full turns, with the sign of the angle.
    double c = std::trunc(std::fmod(angle * 1000, 360000.0)) / 1000;
    TImg t;
    if (c >= -45 && c <= 45) t = image;
    // Each turn takes 90 degrees off, and image is replaced only if another turn follows. For 200
    // the angle goes 110, 20, so t holds two left turns.
    while (c > 45) {
        t = TurnLeft(image);
        c = c - 90;
        if (c > 45) image = t;
    }
    while (c < -45) {
        t = TurnRight(image);
        c = c + 90;
        if (c < -45) image = t;
    }
    if (c == 0) return t;
    const int W = t.W, H = t.H;
    const double r = c * kPi / 180, g = std::fabs(std::tan(r / 2)), s = std::fabs(std::sin(r));
    // The sizes follow from each other, so their order is fixed. For 100 x 100 at 30 degrees: W1 =
    // 128, tt = 14 rows cut off at each end, u = 165, k = 14 columns cut off, H2 = 165 - 28 = 137
    // and W3 = 138.
    const int W1 = std::max(1, Round(H * g + W + 1));
    const int tt = Round((W1 - W) * s);
    const int u = Round(W1 * s + H + 1);
    const int k = Round((u - H - tt) * g);
    const int H2 = std::max(1, Round(u - 2 * tt));
    const int W3 = std::max(1, Round(H2 * g + W1 + 1 - 2 * k));

    TImg b1 = Blank(W1, H, b, bg);
    for (int y = 0; y < H; ++y) {
        // Both signs give a shift of at least 0, so a needs no lower check behind this loop,
        // unlike in the later passes. A shift of 2.25 gives a = 2 and f = 1024: a quarter of the
        // left neighbour and three quarters of the pixel itself.
        const double d = r > 0 ? g * y : g * (H - y);
        const int a = Round(d);
        // Cut toward zero here but rounded in the next two passes, which can change f by one unit.
        const int f = static_cast<int>(std::trunc((d - a) * 4096));
        const uint8_t* prev = bg;
        for (int x = 0; x < W; ++x) {
            if (a + x < 0 || a + x >= W1) continue;
            if (antialias) Blend(b1.At(a + x, y), prev, t.At(x, y), f, b);
            else std::memcpy(b1.At(a + x, y), t.At(x, y), b);
            prev = t.At(x, y);
        }
        // With f > 0 part of the last pixel reaches one column further and is mixed there with the
        // background.
        if (antialias && f > 0 && a + W < W1) Blend(b1.At(a + W, y), prev, bg, f, b);
    }
    TImg b2 = Blank(W1, H2, b, bg);
    for (int x = 0; x < W1; ++x) {
        const double e = r > 0 ? s * (W1 - x) : s * x;
        int a = Round(e);
        const int f = Round((e - a) * 4096);
        // Subtracted only after f is taken, since f is the fraction of the uncut shift.
        a = a - tt;
        const uint8_t* prev = bg;
        for (int y = 0; y < H; ++y) {
            if (a + y < 0 || a + y >= H2) continue;
            if (antialias) Blend(b2.At(x, a + y), prev, b1.At(x, y), f, b);
            else std::memcpy(b2.At(x, a + y), b1.At(x, y), b);
            prev = b1.At(x, y);
        }
        if (antialias && f > 0 && a + H < H2 && a + H >= 0) Blend(b2.At(x, a + H), prev, bg, f, b);
    }
    TImg out = Blank(W3, H2, b, bg);
    for (int y = 0; y < H2; ++y) {
        const double e = r > 0 ? g * y : g * (H2 - y);
        int a = Round(e);
        const int f = Round((e - a) * 4096);
        a = a - k;
        const uint8_t* prev = bg;
        for (int x = 0; x < W1; ++x) {
            if (a + x < 0 || a + x >= W3) continue;
            if (antialias) Blend(out.At(a + x, y), prev, b2.At(x, y), f, b);
            else std::memcpy(out.At(a + x, y), b2.At(x, y), b);
            prev = b2.At(x, y);
        }
        if (antialias && f > 0 && a + W1 < W3 && a + W1 >= 0) Blend(out.At(a + W1, y), prev, bg, f, b);
    }
    return out;
}

// Works on one byte per pixel. The exact quarter and half turns listed here copy pixel for pixel;
// other angles, 0 included, go through the general mapping below.
TImg RotateNearest(TImg src, int outside, double angle) {
    const int W = src.W, H = src.H;
    const uint8_t fill = static_cast<uint8_t>(outside);
    if (angle == 90) {
        TImg d = Blank(H, W, 1, &fill);
        for (int y = 0; y < W; ++y)
            for (int x = 0; x < H; ++x) *d.At(x, y) = *src.At(W - 1 - y, x);
        return d;
    }
    if (angle == -90 || angle == 270) {
        TImg d = Blank(H, W, 1, &fill);
        for (int y = 0; y < W; ++y)
            for (int x = 0; x < H; ++x) *d.At(x, y) = *src.At(y, H - 1 - x);
        return d;
    }
    if (angle == 180 || angle == -180) {
        TImg d = Blank(W, H, 1, &fill);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) *d.At(x, y) = *src.At(W - 1 - x, H - 1 - y);
        return d;
    }
    const double b = -angle / 57.295779513082320877;
    // Sine and cosine are cut to four decimals, which also sets the size: 100 x 100 at 45 degrees
    // uses 0.7071 and gives trunc(141.42) = 141.
    const double cs = std::trunc(std::cos(b) * 10000) / 10000, sn = std::trunc(std::sin(b) * 10000) / 10000;
    const int L = std::max(1, static_cast<int>(std::trunc(std::fabs(W * cs) + std::fabs(H * sn))));
    const int M = std::max(1, static_cast<int>(std::trunc(std::fabs(-W * sn) + std::fabs(cs * H))));
    TImg d = Blank(L, M, 1, &fill);
    for (int j = 0; j < M; ++j) {
        const double t = j - (M / 2.0 - 0.5);
        const int u = static_cast<int>(std::trunc((W / 2.0 - 0.5) + sn * t));
        const int w = static_cast<int>(std::trunc((H / 2.0 - 0.5) + cs * t));
        for (int k = 0; k < L; ++k) {
            const double o = k - (L / 2.0 - 0.5);
            // The row part and the column part are cut to whole numbers separately: 1.5 and 0.5
            // give 1 + 0 = 1, not 2. Merging the terms would pick other pixels.
            const int x = u + static_cast<int>(std::trunc(cs * o)), y = w + static_cast<int>(std::trunc(-sn * o));
            if (x >= 0 && x < W && y >= 0 && y < H) *d.At(k, j) = *src.At(x, y);
        }
    }
    return d;
}

namespace {

const uint8_t* Sample(TImg& m, int x, int y, const uint8_t* bg) {
    return x < 0 || y < 0 || x >= m.W || y >= m.H ? bg : m.At(x, y);
}

} // namespace

// Mode 1 is bilinear and mode 2 bicubic; with another mode no pixel is written and the result is
// all background.
TImg RotateResampling(TImg src, int mode, double angle, const uint8_t* bg) {
    const int b = src.B;
    // Three background pixels on every side.
    TImg p = Blank(src.W + 6, src.H + 6, b, bg);
    for (int y = 0; y < src.H; ++y)
        for (int x = 0; x < src.W; ++x) std::memcpy(p.At(x + 3, y + 3), src.At(x, y), b);
    const double r = angle * kPi / 180;
    // Measured between pixel centres, hence the - 1: a source 10 wide is padded to 16, gives NW =
    // 15 at angle 0 and leaves 9 after the border is cut off.
    const int NW = Round(std::fabs(std::sin(r) * (p.H - 1)) + std::fabs(std::cos(r) * (p.W - 1)));
    const int NH = Round(std::fabs(std::cos(r) * (p.H - 1)) + std::fabs(std::sin(r) * (p.W - 1)));
    TImg n = Blank(std::max(NW, 1), std::max(NH, 1), b, bg);
    const double cx = (p.W - 1) / 2.0, cy = (p.H - 1) / 2.0, ncx = (NW - 1) / 2.0, ncy = (NH - 1) / 2.0;
    for (int j = 0; j < NH; ++j)
        for (int i = 0; i < NW; ++i) {
            const double sx = (i - ncx) * std::cos(r) - (j - ncy) * std::sin(r) + cx;
            const double sy = (i - ncx) * std::sin(r) + (j - ncy) * std::cos(r) + cy;
            uint8_t* o = n.At(i, j);
            if (mode == 1) {
                const int x0 = static_cast<int>(std::trunc(sx)), y0 = static_cast<int>(std::trunc(sy));
                const double fx = sx - std::floor(sx), fy = sy - std::floor(sy);
                for (int c = 0; c < b; ++c) {
                    const double p00 = Sample(p, x0, y0, bg)[c], p10 = Sample(p, x0 + 1, y0, bg)[c];
                    const double p01 = Sample(p, x0, y0 + 1, bg)[c], p11 = Sample(p, x0 + 1, y0 + 1, bg)[c];
                    const double top = (p10 - p00) * fx + p00, bottom = (p11 - p01) * fx + p01;
                    o[c] = static_cast<uint8_t>(std::trunc(top + (bottom - top) * fy));
                }
            } else if (mode == 2) {
                const int x0 = static_cast<int>(std::trunc(sx)), y0 = static_cast<int>(std::trunc(sy));
                // For sx = -0.25 this is -0.25, where mode 1 gets 0.75. Both yield background
                // there, because the columns read all lie in the padding or outside it.
                const double fx = sx - x0, fy = sy - y0;
                // The four weights add up to 1 for any fx; at 0.5 they are -0.125, 0.625, 0.625,
                // -0.125.
                const double wx[4] = {-fx * (1 - fx) * (1 - fx), 1 - 2 * fx * fx + fx * fx * fx, fx * (1 + fx - fx * fx),
                                      fx * fx * (fx - 1)};
                const double wy[4] = {-fy * (1 - fy) * (1 - fy), 1 - 2 * fy * fy + fy * fy * fy, fy * (1 + fy - fy * fy),
                                      fy * fy * (fy - 1)};
                for (int c = 0; c < b; ++c) {
                    double sum = 0;
                    for (int q = 0; q < 4; ++q)
                        for (int m = 0; m < 4; ++m) sum += Sample(p, x0 - 1 + m, y0 - 1 + q, bg)[c] * wx[m] * wy[q];
                    // The small addend keeps a sum such as 199.9999999999 from being cut to 199.
                    // Negative sums are then mirrored, not set to 0: -12.3 becomes 12.
                    double v = std::trunc(sum + 1e-9);
                    if (v < 0) v = -v;
                    o[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
                }
            }
        }
    // The border is cut off again.
    TImg out = Blank(std::max(1, NW - 6), std::max(1, NH - 6), b, bg);
    // The bounds test inside matters only where a side was raised to 1; otherwise x + 3 stays
    // below NW by itself.
    for (int y = 0; y < out.H; ++y)
        for (int x = 0; x < out.W; ++x)
            if (x + 3 < NW && y + 3 < NH) std::memcpy(out.At(x, y), n.At(x + 3, y + 3), b);
    return out;
}

} // namespace sx::oracle
