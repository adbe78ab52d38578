/*
 * Works out the colour operations pixel by pixel, in place on the caller's bitmap. On 24-bit
 * images the area first goes through Clip, which corrects the bounds by reference and ends the
 * call when nothing is left; the loops then read and write through the reference that Pixel
 * returns. HSL and HSV shifts are added without a range check because FromHSL and FromHSV clamp.
 * Equalize needs unchanged neighbours, so it builds its result in a second bitmap and copies the
 * area back. Where a value is rounded, cut or clamped is part of the expected result, so the
 * arithmetic must not be simplified.
 */
#include "colour_oracle.h"

#include "core/pxhelpers.h"
#include "core/pxlists.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sx::oracle {

namespace {

// x2 and y2 are exclusive. On a width of 10, -5..20 becomes 0..10, while 12..20 becomes 12..10 and
// is refused, as is an empty or reversed area or a bitmap of another format.
bool Clip(TPxBitmap& b, int& x1, int& y1, int& x2, int& y2) {
    if (b.GetPixelFormat() != Pixel24RGB) return false;
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 > b.GetWidth()) x2 = b.GetWidth();
    if (y2 > b.GetHeight()) y2 = b.GetHeight();
    return x1 < x2 && y1 < y2;
}

int Limit(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Assigning through the reference changes the bitmap. x and y are not checked here, so they have
// to come from a clipped area.
TRGBTriple& Pixel(TPxBitmap& b, int x, int y) { return b.Scanline<TRGBTriple>(y)[x]; }

// ---- HSV, integer scales

void ToHSV(int R, int G, int B, int& H, int& S, int& V) {
    // Channels are brought to 0..99 and rounded to the nearest integer: 128 gives 49.69, so 50.
    const int r = static_cast<int>(std::nearbyint(R / 255.0 * 99)), g = static_cast<int>(std::nearbyint(G / 255.0 * 99)),
              b = static_cast<int>(std::nearbyint(B / 255.0 * 99));
    V = std::max({r, g, b});
    const int d = V - std::min({r, g, b});
    // V is at most 99, so a spread of 1 already gives S of at least 1. S is 0 only when d is 0,
    // and the divisions by d below never meet a zero.
    S = V == 0 ? 0 : d * 99 / V;
    if (S == 0) {
        H = 0;
        return;
    }
    // Red is tested first and wins ties. Its sector alone can go below zero: r = 99, g = 0, b = 50
    // gives -3000 / 99 = -30, which the last line turns into 330.
    if (r == V) H = (g - b) * 60 / d;
    else if (g == V) H = (b - r) * 60 / d + 120;
    else H = (r - g) * 60 / d + 240;
    if (H < 0) H += 360;
}

void FromHSV(int H, int S, int V, TRGBTriple& t) {
    // The hue stops at the end of its scale and does not wrap: 350 shifted by 20 gives 359. This
    // also keeps H / 60 within the six rows of the table.
    H = std::clamp(H, 0, 359);
    S = std::clamp(S, 0, 99);
    V = std::clamp(V, 0, 99);
    int r, g, b;
    if (S == 0) {
        r = g = b = V;
    } else {
        // P keeps the product S * V undivided, so the divisors are 99 and 60 * 99 = 5940. For H =
        // 30, S = 99, V = 99, p is 0 and u is 99 - 49 = 50, which gives the bytes 255, 129 and 0.
        const int f = H % 60, P = S * V;
        const int p = V - P / 99, q = V - f * P / 5940, u = V - P * (60 - f) / 5940;
        const int table[6][3] = {{V, u, p}, {q, V, p}, {p, V, u}, {p, q, V}, {u, p, V}, {V, p, q}};
        r = table[H / 60][0];
        g = table[H / 60][1];
        b = table[H / 60][2];
    }
    t.rgbtRed = static_cast<uint8_t>(std::nearbyint(r / 99.0 * 255));
    t.rgbtGreen = static_cast<uint8_t>(std::nearbyint(g / 99.0 * 255));
    t.rgbtBlue = static_cast<uint8_t>(std::nearbyint(b / 99.0 * 255));
}

// ---- HSL, reals

void ToHSL(int R, int G, int B, double& h, double& s, double& l) {
    const double r = R / 255.0, g = G / 255.0, b = B / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    l = (mx + mn) / 2;
    // The exact comparison is sound because equal bytes give equal quotients. Grays leave here,
    // before any division by d.
    if (mx == mn) {
        h = 0;
        s = 0;
        return;
    }
    const double d = mx - mn;
    if (l >= 0.5) s = d / (2 - mx - mn);
    else s = d / (mx + mn);
    if (mx == r) h = (g - b) / d;
    else if (mx == g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    // h counts sixths of the circle from -1 to 5; after the division, reds that lean to blue are
    // negative and move up by one turn.
    h = h / 6;
    if (h < 0) h = h + 1;
}

// One channel along the hue circle: it rises from m1 to m2 over the first sixth, stays at m2 up to
// a half, falls back until two thirds and then rests at m1. Callers pass h at most a third outside
// 0..1, so one step of 1 brings it back.
double Hue(double m1, double m2, double h) {
    if (h < 0) h = h + 1;
    if (h > 1) h = h - 1;
    if (6 * h < 1) return m1 + (m2 - m1) * h * 6;
    if (2 * h < 1) return m2;
    if (3 * h < 2) return m1 + (m2 - m1) * (2.0 / 3.0 - h) * 6;
    return m1;
}

void FromHSL(double h, double s, double l, TRGBTriple& t) {
    // As with HSV, a hue shifted past either end stays at that end.
    h = std::clamp(h, 0.0, 1.0);
    s = std::clamp(s, 0.0, 1.0);
    l = std::clamp(l, 0.0, 1.0);
    double r, g, b;
    if (s == 0) {
        r = g = b = l;
    } else {
        const double m2 = l > 0.5 ? l + s - l * s : l * (1 + s);
        const double m1 = 2 * l - m2;
        r = Hue(m1, m2, h + 1.0 / 3.0);
        g = Hue(m1, m2, h);
        b = Hue(m1, m2, h - 1.0 / 3.0);
    }
    // The fraction is cut off here, not rounded as in FromHSV: 0.5 gives 127.5 and so 127.
    t.rgbtRed = static_cast<uint8_t>(Limit(static_cast<int>(r * 255)));
    t.rgbtGreen = static_cast<uint8_t>(Limit(static_cast<int>(g * 255)));
    t.rgbtBlue = static_cast<uint8_t>(Limit(static_cast<int>(b * 255)));
}

// The weights add up to 100, so the result stays within 0..255 and can index a table of 256
// levels. Pure red gives 5355 / 100 = 53.
int GrayOf(int r, int g, int b) { return (r * 21 + g * 71 + b * 8) / 100; }

} // namespace

void HSLAdjust(TPxBitmap& b, int hueShift, int saturationShift, int lightnessShift, int x1, int y1, int x2, int y2) {
    if (!Clip(b, x1, y1, x2, y2)) return;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            TRGBTriple& t = Pixel(b, x, y);
            double h, s, l;
            ToHSL(t.rgbtRed, t.rgbtGreen, t.rgbtBlue, h, s, l);
            // Degrees become parts of a turn and percents become fractions, so a hue shift of 180
            // adds 0.5.
            FromHSL(h + hueShift / 360.0, s + saturationShift / 100.0, l + lightnessShift / 100.0, t);
        }
}

void HSVAdjust(TPxBitmap& b, int hueShift, int saturationShift, int valueShift, int x1, int y1, int x2, int y2) {
    if (!Clip(b, x1, y1, x2, y2)) return;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            TRGBTriple& t = Pixel(b, x, y);
            int h, s, v;
            ToHSV(t.rgbtRed, t.rgbtGreen, t.rgbtBlue, h, s, v);
            FromHSV(h + hueShift, s + saturationShift, v + valueShift, t);
        }
}

void Contrast(TPxBitmap& b, int contrast, int meanR, int meanG, int meanB, int x1, int y1, int x2, int y2) {
    if (!Clip(b, x1, y1, x2, y2)) return;
    // The factor is fixed point with 65536 for 1. Contrast 10 doubles the distance from the mean,
    // -25 halves it (1 - 5 / 10) and -100 leaves only the mean.
    const int m = contrast >= 0 ? static_cast<int>((contrast / 10.0 + 1) * 65536)
                                : static_cast<int>((1 - std::sqrt(-contrast) / 10) * 65536);
    auto f = [m](uint8_t& c, int mean) {
        // With a difference of 255 the product passes 31 bits only for a contrast above 1275.
        const int32_t product = static_cast<int32_t>(static_cast<int64_t>(c - mean) * m); // wraps as 32 bits
        // The division cuts toward zero, which a right shift would not do: a difference of -3 at
        // factor 0.5 gives -1, not -2.
        c = static_cast<uint8_t>(Limit(mean + product / 65536));
    };
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            TRGBTriple& t = Pixel(b, x, y);
            f(t.rgbtRed, meanR);
            f(t.rgbtGreen, meanG);
            f(t.rgbtBlue, meanB);
        }
}

void RGBAdjust(TPxBitmap& b, int dRed, int dGreen, int dBlue, int x1, int y1, int x2, int y2) {
    if (!Clip(b, x1, y1, x2, y2)) return;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            TRGBTriple& t = Pixel(b, x, y);
            t.rgbtBlue = static_cast<uint8_t>(Limit(t.rgbtBlue + dBlue));
            t.rgbtGreen = static_cast<uint8_t>(Limit(t.rgbtGreen + dGreen));
            t.rgbtRed = static_cast<uint8_t>(Limit(t.rgbtRed + dRed));
        }
}

void Gray(TPxBitmap& b, int x1, int y1, int x2, int y2) {
    if (!Clip(b, x1, y1, x2, y2)) return;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            TRGBTriple& t = Pixel(b, x, y);
            const uint8_t g = static_cast<uint8_t>(GrayOf(t.rgbtRed, t.rgbtGreen, t.rgbtBlue));
            t = TRGBTriple{g, g, g};
        }
}

void Merge(TPxBitmap& b, TPxBitmap& other24, int percent, int x1, int y1, int x2, int y2) {
    if (!Clip(b, x1, y1, x2, y2)) return;
    TPxBitmap scaled;
    // The whole second image is stretched to the area left after clipping, so its pixel (0, 0)
    // lands on (x1, y1).
    scaled.Allocate(x2 - x1, y2 - y1, Pixel24RGB);
    StretchBitmap(other24, scaled);
    // percent is the share that b keeps: at 75, a 200 over a 100 gives 175.
    const double f = percent / 100.0, g = (100 - percent) / 100.0;
    auto blend = [&](uint8_t& c, uint8_t o) { c = static_cast<uint8_t>(Limit(static_cast<int>(std::nearbyint(c * f + o * g)))); };
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            const TRGBTriple o = Pixel(scaled, x - x1, y - y1);
            TRGBTriple& t = Pixel(b, x, y);
            blend(t.rgbtRed, o.rgbtRed);
            blend(t.rgbtGreen, o.rgbtGreen);
            blend(t.rgbtBlue, o.rgbtBlue);
        }
}

void Negative(TPxBitmap& b, int x1, int y1, int x2, int y2) {
    // One-bit images are handled before Clip, which would refuse them, so the bounds are limited
    // here. The highest bit is the leftmost pixel: x = 9 flips 64 in byte 1.
    if (b.GetPixelFormat() == Pixel1Bit) {
        x2 = std::min(x2, b.GetWidth());
        y2 = std::min(y2, b.GetHeight());
        for (int y = std::max(y1, 0); y < y2; ++y)
            for (int x = std::max(x1, 0); x < x2; ++x) b.Scanline(y)[x / 8] ^= static_cast<uint8_t>(128 >> (x % 8));
        return;
    }
    if (!Clip(b, x1, y1, x2, y2)) return;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            TRGBTriple& t = Pixel(b, x, y);
            // The initializer lists blue first, the order of the fields in TRGBTriple.
            t = TRGBTriple{uint8_t(255 - t.rgbtBlue), uint8_t(255 - t.rgbtGreen), uint8_t(255 - t.rgbtRed)};
        }
}

void Threshold(TPxBitmap& b, int x1, int y1, TRGBTriple downLimit, TRGBTriple upLimit, TRGBTriple downValue,
               TRGBTriple upValue, int x2, int y2) {
    // These limits mean no threshold at all. Without this return, channels at 0 would still pass
    // the <= test and take downValue.
    if (downLimit == TRGBTriple{0, 0, 0} && upLimit == TRGBTriple{255, 255, 255}) return;
    if (!Clip(b, x1, y1, x2, y2)) return;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            TRGBTriple& t = Pixel(b, x, y);
            if (t.rgbtRed <= downLimit.rgbtRed) t.rgbtRed = downValue.rgbtRed;
            if (t.rgbtGreen <= downLimit.rgbtGreen) t.rgbtGreen = downValue.rgbtGreen;
            if (t.rgbtBlue <= downLimit.rgbtBlue) t.rgbtBlue = downValue.rgbtBlue;
            // This test sees the value the lower test may just have written. With limits 50 and
            // 200, a downValue of 220 and an upValue of 10, a channel of 30 becomes 220 and then
            // 10.
            if (t.rgbtRed > upLimit.rgbtRed) t.rgbtRed = upValue.rgbtRed;
            if (t.rgbtGreen > upLimit.rgbtGreen) t.rgbtGreen = upValue.rgbtGreen;
            if (t.rgbtBlue > upLimit.rgbtBlue) t.rgbtBlue = upValue.rgbtBlue;
        }
}

void EqualizeRange(TPxBitmap& b, int x1, int y1, TRGBTriple low, TRGBTriple high, int x2, int y2) {
    // high is a divisor further down, so it must not be 0. It is raised before the comparison with
    // low, which therefore sees the raised value.
    if (high.rgbtRed < 1) high.rgbtRed = 1;
    if (high.rgbtGreen < 1) high.rgbtGreen = 1;
    if (high.rgbtBlue < 1) high.rgbtBlue = 1;
    if (low == high) return;
    if (!Clip(b, x1, y1, x2, y2)) return;
    auto round = [](double v) { return Limit(static_cast<int>(std::nearbyint(v))); };
    auto stretch = [&](uint8_t& c, int lo, int hi) {
        const int d = 255 - lo == 0 ? 1 : 255 - lo;
        // The two steps round separately and must stay apart. For lo = 55 and hi = 128, a channel
        // of 105 gives 50 / 200 * 255 = 63.75, so 64, and then 127.5, so 128. Values below lo come
        // out as 0.
        const int a = round(static_cast<double>(c - lo) / d * 255);
        c = static_cast<uint8_t>(round(static_cast<double>(a) / hi * 255));
    };
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            TRGBTriple& t = Pixel(b, x, y);
            stretch(t.rgbtRed, low.rgbtRed, high.rgbtRed);
            stretch(t.rgbtGreen, low.rgbtGreen, high.rgbtGreen);
            stretch(t.rgbtBlue, low.rgbtBlue, high.rgbtBlue);
        }
}

void Equalize(TPxBitmap& b, int x1, int y1, int x2, int y2) {
    if (!Clip(b, x1, y1, x2, y2)) return;
    const int W = b.GetWidth(), H = b.GetHeight();
    // The histogram covers the whole bitmap even when only a part of it is rewritten.
    int hist[256] = {};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const TRGBTriple t = Pixel(b, x, y);
            ++hist[GrayOf(t.rgbtRed, t.rgbtGreen, t.rgbtBlue)];
        }
    // The lower bound of 1 matters for images under 256 pixels: with a step of 0 the while loop
    // below would never end.
    const int avg = std::max(1, W * H / 256);
    int left[256], right[256], sum = 0, i = 0;
    for (int k = 0; k < 256; ++k) {
        // left is the output level before the pixels of level k are counted, right the one after.
        // With a step of 4 and 10 pixels at level 0, left is 0, right is 2 and a sum of 2 is
        // carried on. The cap is needed because the step is cut to an integer, so i can pass 255.
        left[k] = std::min(i, 255);
        sum += hist[k];
        while (sum > avg) {
            sum -= avg;
            ++i;
        }
        right[k] = std::min(i, 255);
    }
    TPxBitmap work;
    work.Allocate(W, H, Pixel24RGB);
    for (int y = y1; y < y2; ++y) {
        const int ry[3] = {std::max(y - 1, 0), y, std::min(y + 1, H - 1)};
        const TRGBTriple* rows[3];
        // Three rows are in use at once. Each one fetched is given back by the loop at the end of
        // the row, also where the image border makes two of them the same row.
        for (int k = 0; k < 3; ++k) rows[k] = static_cast<const TRGBTriple*>(b.GetPersistentScanline(ry[k]));
        TRGBTriple* out = work.Scanline<TRGBTriple>(y);
        for (int x = x1; x < x2; ++x) {
            int sr = 0, sg = 0, sb = 0;
            for (int k = 0; k < 3; ++k)
                for (int xx : {std::max(x - 1, 0), x, std::min(x + 1, W - 1)}) {
                    sr += rows[k][xx].rgbtRed;
                    sg += rows[k][xx].rgbtGreen;
                    sb += rows[k][xx].rgbtBlue;
                }
            const int ar = sr / 9, ag = sg / 9, ab = sb / 9;
            const TRGBTriple p = rows[1][x];
            const int g = GrayOf(p.rgbtRed, p.rgbtGreen, p.rgbtBlue), a = GrayOf(ar, ag, ab);
            // A level with a single output uses it. Otherwise the mean of the neighbourhood
            // decides: brighter than the level's output range takes the upper end, darker takes
            // the lower end, and a mean inside the range replaces the pixel itself. The table is
            // chosen by gray but applied to each channel.
            const int* table = nullptr;
            if (left[g] == right[g]) table = left;
            else if (a > right[g]) table = right;
            else if (a < left[g]) table = left;
            if (table) out[x] = TRGBTriple{uint8_t(table[p.rgbtBlue]), uint8_t(table[p.rgbtGreen]), uint8_t(table[p.rgbtRed])};
            else out[x] = TRGBTriple{uint8_t(ab), uint8_t(ag), uint8_t(ar)};
        }
        for (int k = 0; k < 3; ++k) b.FreePersistentScanline(ry[k]);
    }
    // The copy waits until all rows are done because each row reads the original pixels of its
    // neighbours. Only the area is copied, the rest of work was never filled.
    work.CopyRectTo(b, x1, y1, x1, y1, x2 - x1, y2 - y1);
}

int CountColors(TPxBitmap& b, int x1, int y1, int x2, int y2) {
    if (!Clip(b, x1, y1, x2, y2)) return 0;
    THash1 hash(13);
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            const TRGBTriple t = Pixel(b, x, y);
            // The three bytes are packed side by side, so two pixels share a key only when all
            // their channels match.
            hash.Insert(uint32_t(t.rgbtRed) << 16 | uint32_t(t.rgbtGreen) << 8 | t.rgbtBlue);
        }
    return hash.Count();
}

} // namespace sx::oracle
