#include "core/resample/interpolating.h"

#include "core/pxbitmap.h"
#include "core/resample/rows.h"
#include "platform/rowpool.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace sx {

namespace {

constexpr double kTolerance = 1e-4;

// The kernel of the inner samples (b, c) and of the outer ones (a, d).
inline double Inner(double u) { return u * u * u - 2 * u * u + 1; }
inline double Outer(double u) { return -u * u * u + 5 * u * u - 8 * u + 4; }

struct TCubic {
    double W[4];
    explicit TCubic(double x)
        : W{Outer(std::fabs(x + 1)), Inner(std::fabs(x)), Inner(std::fabs(x - 1)), Outer(std::fabs(x - 2))} {}
    double operator()(double a, double b, double c, double d) const {
        const double t = a * W[0] + b * W[1] + c * W[2] + d * W[3];
        return t < 0 ? 0 : (t > 255 ? 255 : t);
    }
};

} // namespace

double CubicInterpolate4(double a, double b, double c, double d, double x) { return TCubic(x)(a, b, c, d); }

namespace resample {

std::vector<TPiece> AxisPieces(int src, int dst) {
    std::vector<TPiece> pieces;
    const double g = static_cast<double>(src) / dst;
    double pos = 0;
    int l = 0;
    for (int x = 0; x < dst;) {
        const double sourceEnd = l + 1;
        const double destEnd = (x + 1) * g;
        const int pixel = std::min(l, src - 1);
        if (destEnd <= sourceEnd + kTolerance) {
            pieces.push_back({pixel, x, destEnd - pos, destEnd - l});
            pos = destEnd;
            ++x;
            if (destEnd + kTolerance >= sourceEnd) ++l;
        } else {
            pieces.push_back({pixel, x, sourceEnd - pos, 1});
            pos = sourceEnd;
            ++l;
        }
    }
    return pieces;
}

} // namespace resample

using namespace resample;

namespace {

// Source rows with one column more on the left and two on the right, each
// repeating the edge, so that columns l - 1 .. l + 2 are always there. Four
// slots: a row stays while the rows around it are drawn.
struct TPaddedRows {
    int Width;
    std::vector<uint8_t> Cells; // four rows of (Width + 3) x 3 bytes and slack for 4-byte reads
    std::array<int, 4> Loaded{-1, -1, -1, -1};
    uint8_t* Slot(int k) { return Cells.data() + size_t(k) * (size_t(Width + 3) * 3 + 4); }

    // Pointers rows[k] to source row j - 1 + k, limited to the image, for k = lo..hi.
    void Get(int j, int lo, int hi, int height, const TRowSource& source, std::vector<uint8_t>& raw,
             const uint8_t* rows[4]) {
        int want[4] = {-1, -1, -1, -1};
        bool taken[4] = {false, false, false, false};
        for (int k = lo; k <= hi; ++k) {
            want[k] = std::clamp(j - 1 + k, 0, height - 1);
            rows[k] = nullptr;
            for (int s = 0; s < 4; ++s)
                if (Loaded[size_t(s)] == want[k]) {
                    rows[k] = Slot(s);
                    taken[s] = true;
                }
        }
        for (int k = lo; k <= hi; ++k) {
            if (rows[k]) continue;
            int s = 0;
            while (taken[s]) ++s;
            taken[s] = true;
            source(want[k], raw.data());
            uint8_t* row = Slot(s);
            const size_t bytes = size_t(Width) * 3;
            std::memcpy(row + 3, raw.data(), bytes);
            std::memcpy(row, raw.data(), 3);
            std::memcpy(row + 3 + bytes, raw.data() + bytes - 3, 3);
            std::memcpy(row + 6 + bytes, raw.data() + bytes - 3, 3);
            Loaded[size_t(s)] = want[k];
            // A later row of the same set may name this one too (at the edges).
            for (int m = k; m <= hi; ++m)
                if (want[m] == want[k]) rows[m] = row;
        }
    }
};

// Kind of the walk: 0 both axes grow, 1 only the horizontal, 2 only the
// vertical, 3 neither.
int KindOf(double gx, double gy) {
    if (gx < 1 && gy < 1) return 0;
    if (gx < 1) return 1;
    if (gy < 1) return 2;
    return 3;
}

// The value of one piece in one channel; p(k, dx) is row j - 1 + k (k = 0..3)
// at column l + dx.
// Two channels at once with the very operations of the scalar code (each lane
// rounds as a double would), for the bilinear values.
struct TPair {
    __m128d V;
    TPair(__m128d v) : V(v) {}
    TPair(double d) : V(_mm_set1_pd(d)) {}
    friend TPair operator+(TPair a, TPair b) { return _mm_add_pd(a.V, b.V); }
    friend TPair operator*(TPair a, TPair b) { return _mm_mul_pd(a.V, b.V); }
};

template <int Kind, int Mode, typename T = double, typename P>
inline T PieceValue(const P& p, double fx, double fy, const TCubic& cx, const TCubic& cy) {
    if constexpr (Kind == 3) {
        return p(1, 0);
    } else if constexpr (Mode == 0) {
        if constexpr (Kind == 0)
            return ((1 - fx) * p(1, 0) + fx * p(1, 1)) * (1 - fy) + fy * ((1 - fx) * p(2, 0) + fx * p(2, 1));
        else if constexpr (Kind == 1)
            return (1 - fx) * p(1, 0) + fx * p(1, 1);
        else
            return p(1, 0) * (1 - fy) + fy * p(2, 0);
    } else {
        if constexpr (Kind == 0) {
            double r[4];
            for (int k = 0; k < 4; ++k) r[k] = std::trunc(cx(p(k, -1), p(k, 0), p(k, 1), p(k, 2)));
            return cy(r[0], r[1], r[2], r[3]);
        } else if constexpr (Kind == 1) {
            return cx(p(1, -1), p(1, 0), p(1, 1), p(1, 2));
        } else {
            return cy(p(0, 0), p(1, 0), p(2, 0), p(3, 0));
        }
    }
}

template <int Kind, int Mode>
void DestRow(const std::vector<TPiece>& across, const std::vector<TCubic>& cubicAcross, const TPiece* down, int downCount,
             int sh, const TRowSource& source, TPaddedRows& rows, std::vector<uint8_t>& raw, double* acc) {
    const TPiece* pieces = across.data();
    const size_t count = across.size();
    for (int v = 0; v < downCount; ++v) {
        const TPiece& piece = down[v];
        // Only the rows the kind reads: j alone, j and j + 1, or j - 1 .. j + 2.
        constexpr bool vertical = Kind == 0 || Kind == 2;
        const uint8_t* r[4] = {nullptr, nullptr, nullptr, nullptr};
        rows.Get(piece.Source, vertical && Mode == 1 ? 0 : 1, vertical ? (Mode == 1 ? 3 : 2) : 1, sh, source, raw, r);
        const double height = piece.Length, fy = piece.Fraction;
        const TCubic cy(Mode == 1 && (Kind == 0 || Kind == 2) ? fy : 0);
        // The pieces of one destination pixel follow each other: its sums stay
        // in registers until the next pixel begins (the order of the additions is kept).
        for (size_t h = 0; h < count;) {
            const int X = pieces[h].Dest;
            double* d = acc + 3 * X;
            TPair sum01(_mm_loadu_pd(d));
            double sum[3] = {d[0], d[1], d[2]};
            for (; h < count && pieces[h].Dest == X; ++h) {
                const TPiece& a = pieces[h];
                const double area = a.Length * height;
                const int base = 3 * (a.Source + 1);
                const TCubic& cx = cubicAcross[Mode == 1 ? h : 0];
                int c = 0;
                if constexpr (Mode == 0) {
                    // Blue and green together, red alone below.
                    auto p2 = [&](int k, int dx) {
                        uint16_t two;
                        std::memcpy(&two, r[k] + base + 3 * dx, 2);
                        const __m128i z = _mm_setzero_si128();
                        return TPair(_mm_cvtepi32_pd(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(two), z), z)));
                    };
                    sum01 = sum01 + TPair(area) * PieceValue<Kind, Mode, TPair>(p2, a.Fraction, fy, cx, cy);
                    c = 2;
                }
                for (; c < 3; ++c) {
                    auto p = [&](int k, int dx) { return static_cast<double>(r[k][base + 3 * dx + c]); };
                    sum[c] += area * PieceValue<Kind, Mode>(p, a.Fraction, fy, cx, cy);
                }
            }
            if constexpr (Mode == 0) _mm_storeu_pd(sum, sum01.V);
            d[0] = sum[0];
            d[1] = sum[1];
            d[2] = sum[2];
        }
    }
}

} // namespace

void InterpolatingResample(TPxBitmap& source, TPxBitmap& dest, int mode, void* sender,
                           const TPxProgressEvent& onProgress) {
    if (source.GetPixelFormat() != Pixel24RGB || dest.GetPixelFormat() != Pixel24RGB || &source == &dest) return;
    const int sw = source.GetWidth(), sh = source.GetHeight(), dw = dest.GetWidth(), dh = dest.GetHeight();
    if (dw <= 0 || dh <= 0) return;
    TSharedRows in(source), out(dest);
    const TRowSource rowsOf = Rows24(in, sw);
    const TRowSink sink = Sink24(out, dw);
    if (sw <= 0 || sh <= 0) return FillBlack(dest);
    if (sw < 2 && sh < 2) return StretchPasses(sw, sh, dw, dh, 3, rowsOf, sink);

    const double gx = static_cast<double>(sw) / dw, gy = static_cast<double>(sh) / dh;
    const int kind = KindOf(gx, gy);
    const std::vector<TPiece> across = AxisPieces(sw, dw), down = AxisPieces(sh, dh);
    std::vector<TCubic> cubicAcross;
    if (mode == 1)
        for (const TPiece& a : across) cubicAcross.emplace_back(a.Fraction);
    else
        cubicAcross.emplace_back(0.0);
    std::vector<int> firstDown(size_t(dh) + 1, static_cast<int>(down.size()));
    for (size_t i = down.size(); i-- > 0;) firstDown[size_t(down[i].Dest)] = static_cast<int>(i);

    const int workers = FilterThreadCount();
    std::vector<TPaddedRows> rowSets(static_cast<size_t>(workers), TPaddedRows{sw, std::vector<uint8_t>((size_t(sw + 3) * 3 + 4) * 4)});
    std::vector<std::vector<uint8_t>> raws(static_cast<size_t>(workers), std::vector<uint8_t>(size_t(sw) * 3));
    std::vector<std::vector<double>> accs(static_cast<size_t>(workers), std::vector<double>(size_t(dw) * 3));
    std::vector<std::vector<uint8_t>> outs(static_cast<size_t>(workers), std::vector<uint8_t>(size_t(dw) * 3));
    const double area = gx * gy;

    using TRow = void (*)(const std::vector<TPiece>&, const std::vector<TCubic>&, const TPiece*, int, int,
                          const TRowSource&, TPaddedRows&, std::vector<uint8_t>&, double*);
    static constexpr TRow kRows[2][4] = {{DestRow<0, 0>, DestRow<1, 0>, DestRow<2, 0>, DestRow<3, 0>},
                                         {DestRow<0, 1>, DestRow<1, 1>, DestRow<2, 1>, DestRow<3, 1>}};
    const TRow row = kRows[mode == 1 ? 1 : 0][kind];

    TPassProgress progress;
    if (onProgress) progress = [&](int done) { onProgress(sender, static_cast<int>(static_cast<double>(done) / dh * 100)); };
    RunRows(dh, [&](int y, int worker) {
        std::vector<double>& acc = accs[size_t(worker)];
        std::fill(acc.begin(), acc.end(), 0.0);
        const int first = firstDown[size_t(y)];
        int last = first;
        while (last < static_cast<int>(down.size()) && down[size_t(last)].Dest == y) ++last;
        row(across, cubicAcross, down.data() + first, last - first, sh, rowsOf, rowSets[size_t(worker)],
            raws[size_t(worker)], acc.data());
        uint8_t* o = outs[size_t(worker)].data();
        for (size_t i = 0; i < acc.size(); ++i) {
            const double v = std::trunc(acc[i] / area);
            o[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
        sink(y, o);
    }, progress);
}

} // namespace sx
