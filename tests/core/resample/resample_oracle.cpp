/*
 * Computes expected images for three ways of resizing, on byte planes read out of bitmaps and
 * masks. The separable path builds integer weights per destination pixel, the fast path
 * interpolates or averages per axis, and the area path sums source pieces weighted by their
 * overlap. The first two finish the horizontal pass over all source rows before the vertical pass
 * reads its byte results, so pass order and the rounding in between belong to the expected output.
 * Nothing is shared between calls, and source sides must be at least 1, since edge indices are
 * limited to side - 1.
 */
#include "core/resample/resample_oracle.h"

#include "core/pxbitmap.h"
#include "core/pxmask.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

using namespace sx;

namespace sxtest {

// Anything that is not 1-bit is read as three bytes per pixel, so other depths must not be passed.
// In a 1-bit row the leftmost pixel is the top bit: x = 9 takes byte 1 shifted right by 6.
Plane PlaneOf(TPxBitmap& bitmap) {
    const bool bits = bitmap.GetPixelFormat() == Pixel1Bit;
    Plane p(bitmap.GetWidth(), bitmap.GetHeight(), bits ? 1 : 3);
    for (int y = 0; y < p.Height; ++y) {
        const uint8_t* row = bitmap.Scanline<uint8_t>(y);
        for (int x = 0; x < p.Width; ++x)
            for (int c = 0; c < p.Channels; ++c)
                p.At(x, y, c) = bits ? ((row[x / 8] >> (7 - x % 8)) & 1) * 255 : row[3 * x + c];
    }
    return p;
}

Plane PlaneOf(const TPxMask& mask) {
    Plane p(mask.Width(), mask.Height(), 1);
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) p.At(x, y, 0) = mask.GetScanline(y)[x];
    return p;
}

// The bitmap has to be 24-bit, because channels 1 and 2 are compared and a 1-bit plane has only
// channel 0.
Plane GrayPlaneOf(TPxBitmap& bitmap) {
    const Plane rgb = PlaneOf(bitmap);
    Plane p(rgb.Width, rgb.Height, 1);
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) {
            if (rgb.At(x, y, 0) != rgb.At(x, y, 1) || rgb.At(x, y, 0) != rgb.At(x, y, 2))
                throw std::logic_error("not gray");
            p.At(x, y, 0) = rgb.At(x, y, 0);
        }
    return p;
}

// ---------------------------------------------------------------- separable

namespace {

// Weight counts in 1/256 and can be negative. Index is mirrored once at the edges and may still
// lie outside the source, so readers clamp it.
struct Contributor {
    int Index;
    int Weight;
};
using List = std::vector<Contributor>;

std::vector<List> Lists(int sw, int dw, TResampleFilter filter) {
    double (*K)(double) = ResampleFilterTable[filter].Filter;
    const double s = ResampleFilterTable[filter].Support;
    // Maps the end pixels onto each other: 3 -> 5 gives 4 / 2 = 2, so destination 4 is centred on
    // source 2. A side of 1 takes the plain ratio, as the other formula would divide by zero or
    // yield a scale of 0.
    const double xs = (sw == 1 || dw == 1) ? double(dw) / sw : double(dw - 1) / (sw - 1);
    std::vector<List> lists(static_cast<size_t>(dw));
    for (int i = 0; i < dw; ++i) {
        const double c = i / xs;
        if (xs >= 1) {
            for (int j = int(std::floor(c - s)); j <= int(std::ceil(c + s)); ++j) {
                const int w = int(std::nearbyint(K(c - j) * 256));
                // The two edges differ: -1 mirrors to 1, but sw becomes sw - 1, which repeats the
                // last pixel.
                if (w != 0) lists[size_t(i)].push_back({j < 0 ? -j : (j >= sw ? 2 * sw - 1 - j : j), w});
            }
        } else {
            // Shrinking stretches the kernel by 1 / xs and lowers its weights by xs, so they still
            // add up to about 256. For 5 -> 3 with a linear kernel of support 1, xs is 0.5 and the
            // middle pixel gets 64, 128, 64.
            const double r = s / xs;
            for (int j = int(std::floor(c - r)); j <= int(std::ceil(c + r)); ++j) {
                const int w = int(std::nearbyint(K((c - j) * xs) * 256 * xs));
                if (w != 0) lists[size_t(i)].push_back({j < 0 ? -j : (j >= sw ? 2 * sw - 1 - j : j), w});
            }
        }
    }
    return lists;
}

// A weight sum of 0 cannot divide, so the low 32 bits of t are read as unsigned and shifted
// instead: an empty list gives 0, while t = -256 turns into 16777215 and clamps to 255. Otherwise
// the division truncates before the clamp.
uint8_t Combine(long long t, long long s) {
    long long v;
    if (s == 0) v = (uint32_t(int32_t(t))) >> 8;
    else v = t / s;
    return uint8_t(std::clamp(v, 0LL, 255LL));
}

} // namespace

Plane SeparableOracle(const Plane& src, int dw, int dh, TResampleFilter filter) {
    const int sw = src.Width, sh = src.Height, ch = src.Channels;
    Plane work(dw, sh, ch), dst(dw, dh, ch);
    const std::vector<List> cols = Lists(sw, dw, filter);
    for (int y = 0; y < sh; ++y)
        for (int i = 0; i < dw; ++i)
            for (int c = 0; c < ch; ++c) {
                long long S = 0, T = 0;
                for (const Contributor& k : cols[size_t(i)]) {
                    S += k.Weight;
                    // One mirroring is not enough for short sources: with sw = 2, index -3 becomes
                    // 3 and is clamped to 1.
                    T += k.Weight * src.At(std::clamp(k.Index, 0, sw - 1), y, c);
                }
                work.At(i, y, c) = Combine(T, S);
            }
    const std::vector<List> rows = Lists(sh, dh, filter);
    for (int x = 0; x < dw; ++x)
        for (int y = 0; y < dh; ++y)
            for (int c = 0; c < ch; ++c) {
                long long S = 0, T = 0;
                for (const Contributor& k : rows[size_t(y)]) {
                    S += k.Weight;
                    T += k.Weight * work.At(x, std::clamp(k.Index, 0, sh - 1), c);
                }
                dst.At(x, y, c) = Combine(T, S);
            }
    return dst;
}

// ---------------------------------------------------------------- fast linear

namespace {

uint8_t Interpolate(int a, int b, int frac) { return uint8_t(a + int(std::floor(double(b - a) * frac / 131072.0))); }

} // namespace

Plane FastLinearOracle(const Plane& src, int dw, int dh, bool interpolateAlways) {
    const int sw = src.Width, sh = src.Height, ch = src.Channels;
    const double sx = double(dw) / sw, sy = double(dh) / sh;
    if (sx == 1 && sy == 1) return src;
    Plane work(dw, sh, ch), dst(dw, dh, ch);
    std::vector<int> col(static_cast<size_t>(dw)), frac(static_cast<size_t>(dw)), last(static_cast<size_t>(dw));
    for (int i = 0; i < dw; ++i) {
        col[size_t(i)] = int(i / sx);
        frac[size_t(i)] = int((i / sx - col[size_t(i)]) * 131072);
        // The last source pixel of the mean, shared with the next column: 4 -> 2 averages pixels
        // 0..2, then takes pixel 2 alone. The 1e-10 lifts quotients that land just under a whole
        // number.
        last[size_t(i)] = int(std::min(i + 1, dw - 1) / sx + 1e-10);
    }
    for (int y = 0; y < sh; ++y)
        for (int i = 0; i < dw; ++i)
            for (int c = 0; c < ch; ++c) {
                // Each axis chooses for itself, and an unchanged width (sx == 1) averages rather
                // than copies.
                if (sx > 1 || interpolateAlways) {
                    work.At(i, y, c) = Interpolate(src.At(col[size_t(i)], y, c),
                                                   src.At(std::min(col[size_t(i)] + 1, sw - 1), y, c), frac[size_t(i)]);
                } else {
                    int sum = 0;
                    for (int j = col[size_t(i)]; j <= last[size_t(i)]; ++j) sum += src.At(j, y, c);
                    work.At(i, y, c) = uint8_t(sum / (last[size_t(i)] - col[size_t(i)] + 1));
                }
            }
    for (int y = 0; y < dh; ++y) {
        const int r = int(y / sy);
        for (int x = 0; x < dw; ++x)
            for (int c = 0; c < ch; ++c) {
                if (sy > 1 || interpolateAlways) {
                    const int f = int((y / sy - r) * 131072);
                    dst.At(x, y, c) = Interpolate(work.At(x, r, c), work.At(x, std::min(r + 1, sh - 1), c), f);
                } else {
                    const int to = int(std::min(y + 1, dh - 1) / sy);
                    int sum = 0;
                    for (int j = r; j <= to; ++j) sum += work.At(x, j, c);
                    dst.At(x, y, c) = uint8_t(sum / (to - r + 1));
                }
            }
    }
    return dst;
}

// ---------------------------------------------------------------- area-integrating

namespace {

// The overlap of one source pixel with one destination cell: Width is its length in source units,
// Frac the position of its end inside the source pixel.
struct Piece {
    int Src, Dst;
    double Width, Frac;
};

// Walks the source boundaries 1, 2, ... and the destination boundaries g, 2g, ...
std::vector<Piece> Walk(int n, int m) {
    const double g = double(n) / m;
    std::vector<Piece> out;
    double at = 0;
    int l = 0, X = 0;
    while (X < m) {
        const double nextSource = l + 1, nextDest = (X + 1) * g;
        // Boundaries closer than 1e-4 count as one, so rounding leaves no sliver pieces. For 3 ->
        // 2 the widths are 1, 0.5 for cell 0 and 0.5, 1 for cell 1, each adding up to g = 1.5.
        if (nextDest <= nextSource + 1e-4) {
            out.push_back({std::min(l, n - 1), X, nextDest - at, nextDest - l});
            at = nextDest;
            X++;
            if (std::fabs(nextDest - nextSource) <= 1e-4) l++;
        } else {
            out.push_back({std::min(l, n - 1), X, nextSource - at, 1});
            at = nextSource;
            l++;
        }
    }
    return out;
}

double k_inner(double u) { return u * u * u - 2 * u * u + 1; }
double k_outer(double u) { return -u * u * u + 5 * u * u - 8 * u + 4; }

// Expects x in 0..1, where b and c fall under the inner branch and a and d under the outer one. At
// 0.5 the weights are -0.125, 0.625, 0.625, -0.125, so the sum can overshoot and needs the clamp.
double Cubic(double a, double b, double c, double d, double x) {
    const double t = a * k_outer(std::fabs(x + 1)) + b * k_inner(std::fabs(x)) + c * k_inner(std::fabs(x - 1)) +
                     d * k_outer(std::fabs(x - 2));
    return std::clamp(t, 0.0, 255.0);
}

} // namespace

Plane InterpolatingOracle(const Plane& src, int dw, int dh, int mode) {
    const int sw = src.Width, sh = src.Height;
    const double gx = double(sw) / dw, gy = double(sh) / dh;
    // A step below 1 means that axis grows. Only growing axes are interpolated; kind 3 is a plain
    // area mean.
    const int kind = (gx < 1 && gy < 1) ? 0 : (gx < 1 ? 1 : (gy < 1 ? 2 : 3));
    Plane dst(dw, dh, 3);
    auto p = [&](int x, int y, int c) -> double {
        return src.At(std::clamp(x, 0, sw - 1), std::clamp(y, 0, sh - 1), c);
    };
    const std::vector<Piece> across = Walk(sw, dw);
    const std::vector<Piece> down = Walk(sh, dh);
    std::vector<double> sum(size_t(dw) * 3);
    size_t v = 0;
    for (int Y = 0; Y < dh; ++Y) {
        std::fill(sum.begin(), sum.end(), 0.0);
        // v is not reset per row: Walk delivers pieces in rising Dst order, so one cursor passes
        // over them once.
        for (; v < down.size() && down[v].Dst == Y; ++v) {
            const int j = down[v].Src;
            const double fy = down[v].Frac;
            for (const Piece& h : across) {
                const int l = h.Src;
                const double fx = h.Frac, A = h.Width * down[v].Width;
                for (int c = 0; c < 3; ++c) {
                    double value = 0;
                    if (kind == 3) {
                        value = p(l, j, c);
                    } else if (mode == 0) {
                        if (kind == 0)
                            value = ((1 - fx) * p(l, j, c) + fx * p(l + 1, j, c)) * (1 - fy) +
                                    fy * ((1 - fx) * p(l, j + 1, c) + fx * p(l + 1, j + 1, c));
                        else if (kind == 1)
                            value = (1 - fx) * p(l, j, c) + fx * p(l + 1, j, c);
                        else
                            value = p(l, j, c) * (1 - fy) + fy * p(l, j + 1, c);
                    } else {
                        if (kind == 0) {
                            double r[4];
                            // The four row results are cut to whole numbers before the vertical
                            // step; keeping the fractions would change some output bytes.
                            for (int k = 0; k < 4; ++k)
                                r[k] = std::trunc(Cubic(p(l - 1, j - 1 + k, c), p(l, j - 1 + k, c), p(l + 1, j - 1 + k, c),
                                                        p(l + 2, j - 1 + k, c), fx));
                            value = Cubic(r[0], r[1], r[2], r[3], fy);
                        } else if (kind == 1) {
                            value = Cubic(p(l - 1, j, c), p(l, j, c), p(l + 1, j, c), p(l + 2, j, c), fx);
                        } else {
                            value = Cubic(p(l, j - 1, c), p(l, j, c), p(l, j + 1, c), p(l, j + 2, c), fy);
                        }
                    }
                    sum[size_t(h.Dst) * 3 + c] += A * value;
                }
            }
        }
        // The piece areas of one cell add up to gx * gy, so this division turns the sum into a
        // mean.
        for (int X = 0; X < dw; ++X)
            for (int c = 0; c < 3; ++c)
                dst.At(X, Y, c) = uint8_t(std::clamp(std::trunc(sum[size_t(X) * 3 + c] / (gx * gy)), 0.0, 255.0));
    }
    return dst;
}

} // namespace sxtest
