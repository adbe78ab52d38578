/*
 * Builds repeatable test images and filters images by brute-force vector median: the output pixel
 * is the window pixel with the smallest sum of distances to the whole window. VMF and VMFRect
 * share WindowMedian, which recomputes each sum, while VMF3x3 and VMF_ND hand Padded3x3 a rule
 * that returns the index of the chosen pixel. Every filter works in place on the caller's image,
 * but a pass reads one buffer and writes another, so pixels already filtered affect only the next
 * pass. With passes below 1 the image is unchanged.
 */
#include "vmf_oracle.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sx::oracle {

Image RandomImage(int w, int h, uint32_t seed, bool fewLevels) {
    Image img(w, h);
    uint32_t s = seed * 2654435761u + 1;
    auto next = [&] {
        s = s * 134775813u + 1;
        // The top byte is used because the low bits of a generator modulo 2^32 repeat quickly.
        // With fewLevels a byte of 200 gives 200 % 3 * 120 = 240, so the levels are 0, 120 and
        // 240.
        return static_cast<uint8_t>(fewLevels ? (s >> 24) % 3 * 120 : s >> 24);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img(x, y) = TRGBTriple{next(), next(), next()};
    return img;
}

Image ExtremeImage(int w, int h, uint32_t seed) {
    static constexpr uint8_t kLevels[4] = {0, 1, 254, 255};
    Image img(w, h);
    uint32_t s = seed * 2654435761u + 7;
    auto next = [&] {
        s = s * 134775813u + 1;
        // The top two bits give an index from 0 to 3, so it cannot leave the table.
        return kLevels[s >> 30];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img(x, y) = TRGBTriple{next(), next(), next()};
    return img;
}

namespace {

double Distance(TDistanceNorm norm, TRGBTriple a, TRGBTriple b) { return RawDistanceFunc(norm)(a, b); }

// The window member: candidates and members in row order, Double sums, the
// first candidate sets the best sum and only a strictly smaller one replaces it.
TRGBTriple WindowMedian(const Image& in, int cx, int cy, int m, TDistanceNorm norm,
                        int (*clampX)(int, const void*), int (*clampY)(int, const void*), const void* ctx) {
    TRGBTriple result{};
    double best = 0;
    bool first = true;
    for (int ky = -m; ky <= m; ++ky) {
        for (int kx = -m; kx <= m; ++kx) {
            // With clamping, an edge pixel can turn up several times, both as a candidate and as a
            // member, and each copy counts in the sums.
            const TRGBTriple k = in(clampX(cx + kx, ctx), clampY(cy + ky, ctx));
            double s = 0;
            for (int wy = -m; wy <= m; ++wy)
                for (int wx = -m; wx <= m; ++wx) s += Distance(norm, k, in(clampX(cx + wx, ctx), clampY(cy + wy, ctx)));
            if (first || s < best) {
                best = s;
                result = k;
                first = false;
            }
        }
    }
    return result;
}

// Enough for VMF, whose border is as wide as the window radius: x + m - m is never below 0.
int NoClamp(int v, const void*) { return v; }

struct Rect {
    int x1, y1, x2, y2;
};
int ClampX(int v, const void* r) { return std::clamp(v, static_cast<const Rect*>(r)->x1, static_cast<const Rect*>(r)->x2); }
int ClampY(int v, const void* r) { return std::clamp(v, static_cast<const Rect*>(r)->y1, static_cast<const Rect*>(r)->y2); }

} // namespace

void VMF(Image& img, int passes, TDistanceNorm norm, int maskSize) {
    // Only the low byte counts, so 257 acts as 1. A radius of 0 leaves a window of one pixel,
    // which returns itself.
    const int m = maskSize & 0xFF;
    const int w = img.Cols(), h = img.Rows();
    // Both buffers need the border, since in = out copies it along with the pixels for the next
    // pass.
    Image in(w + 2 * m, h + 2 * m), out(w + 2 * m, h + 2 * m); // black borders
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) in(x + m, y + m) = img(x, y);
    for (int pass = 1; pass <= passes; ++pass) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out(x + m, y + m) = WindowMedian(in, x + m, y + m, m, norm, NoClamp, NoClamp, nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img(x, y) = out(x + m, y + m);
        in = out;
    }
}

void VMFRect(Image& img, int x1, int y1, int x2, int y2, int passes, TDistanceNorm norm, int maskSize) {
    const int m = maskSize & 0xFF;
    const int w = x2 - x1 + 1, h = y2 - y1 + 1;
    Image in(w, h), out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) in(x, y) = img(x1 + x, y1 + y);
    // The limits are in the coordinates of the copied rectangle, so image pixels outside it never
    // enter a window.
    const Rect r{0, 0, w - 1, h - 1};
    for (int pass = 1; pass <= passes; ++pass) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out(x, y) = WindowMedian(in, x, y, m, norm, ClampX, ClampY, &r);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img(x1 + x, y1 + y) = out(x, y);
        in = out;
    }
}

namespace {

// The nine window positions of the fast bodies, in column order.
constexpr int kDx[9] = {-1, -1, -1, 0, 0, 0, 1, 1, 1};
// Index 4 is the centre, and VMF_ND relies on that. Index 1 is the left neighbour and index 3 the
// upper one, so on equal sums left wins here, whereas WindowMedian meets the upper one first.
constexpr int kDy[9] = {-1, 0, 1, -1, 0, 1, -1, 0, 1};

uint32_t Quad(TRGBTriple p) { return p.rgbtBlue | p.rgbtGreen << 8 | p.rgbtRed << 16; }

// The table of one window, computed in full: the filters slide it from the
// previous pixel, which gives the same entries.
template <class T, class F> void Table(const TRGBTriple* px, T t[9][9], F dist) {
    // Each pair is measured once and mirrored, which needs a symmetric distance; the diagonal is
    // set to 0 without a call.
    for (int i = 0; i < 9; ++i) {
        t[i][i] = 0;
        for (int j = i + 1; j < 9; ++j) t[i][j] = t[j][i] = dist(px[i], px[j]);
    }
}

template <class T> int Choose(const T t[9][9], T start) {
    T best = start;
    // The centre is kept if no sum is below start. The sums are built in T, so its precision can
    // decide a near tie.
    int k = 4;
    for (int i = 0; i < 9; ++i) {
        T s = t[i][0];
        for (int j = 1; j < 9; ++j) s = s + t[i][j];
        if (s < best) {
            best = s;
            k = i;
        }
    }
    return k;
}

int L1Median(const TRGBTriple px[9]) {
    int t[9][9];
    Table(px, t, [](TRGBTriple a, TRGBTriple b) {
        int s;
        MMXSumAbsDiff32(Quad(a), Quad(b), s);
        return s;
    });
    return Choose(t, 2147483647);
}

int FastMedian(const TRGBTriple px[9], TDistanceNorm norm) {
    switch (norm) {
    case 0: return L1Median(px);
    case 1: {
        float t[9][9];
        // Rounded to float before summing, so the choice can differ from one made in double.
        Table(px, t, [](TRGBTriple a, TRGBTriple b) { return static_cast<float>(DistL2(a, b)); });
        return Choose(t, 3.4e38f);
    }
    case 2: {
        int t[9][9];
        Table(px, t, DistLmax);
        return Choose(t, 2147483647);
    }
    default: {
        double t[9][9];
        Table(px, t, [norm](TRGBTriple a, TRGBTriple b) { return Distance(norm, a, b); });
        return Choose(t, 1e99);
    }
    }
}

// Runs a 3 x 3 pixel rule over the image inside a one-pixel black border.
template <class F> void Padded3x3(Image& img, int passes, F rule) {
    const int w = img.Cols(), h = img.Rows();
    Image in(w + 2, h + 2), out(w + 2, h + 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) in(x + 1, y + 1) = img(x, y);
    for (int pass = 1; pass <= passes; ++pass) {
        for (int y = 1; y <= h; ++y) {
            for (int x = 1; x <= w; ++x) {
                TRGBTriple px[9];
                for (int i = 0; i < 9; ++i) px[i] = in(x + kDx[i], y + kDy[i]);
                out(x, y) = px[rule(px)];
            }
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img(x, y) = out(x + 1, y + 1);
        in = out;
    }
}

} // namespace

void VMF3x3(Image& img, int passes, TDistanceNorm norm) {
    Padded3x3(img, passes, [norm](const TRGBTriple* px) { return FastMedian(px, norm); });
}

void VMF_ND(Image& img, int passes, int kappa, int thr) {
    Padded3x3(img, passes, [kappa, thr](const TRGBTriple* px) {
        int n = 0;
        for (int i = 0; i < 9; ++i) {
            int d;
            MMXSumAbsDiff32(Quad(px[i]), Quad(px[4]), d);
            if (d > thr) ++n;
        }
        // The centre's distance to itself is 0, so for thr >= 0 n is at most 8 and a kappa of 8
        // changes nothing. With kappa 3 and thr 50, a bright flat image has 5 black neighbours at
        // a corner, which is replaced, but 3 along an edge, which stays.
        return n > kappa ? L1Median(px) : 4;
    });
}

} // namespace sx::oracle
