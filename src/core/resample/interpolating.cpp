#include "core/resample/interpolating.h"

#include "core/pxbitmap.h"
#include "core/resample/rows.h"
#include "platform/rowpool.h"

#include <algorithm>
#include <array>
#include <cmath>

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
// repeating the edge, so that columns l - 1 .. l + 2 are always there.
struct TPaddedRows {
    int Width;
    std::vector<double> Cells; // four rows of (Width + 3) x 3 values
    std::array<int, 4> Loaded{-2, -2, -2, -2};
    const double* Row(int k) const { return Cells.data() + size_t(k) * size_t(Width + 3) * 3; }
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
template <int Kind, int Mode, typename P>
inline double PieceValue(const P& p, double fx, double fy, const TCubic& cx, const TCubic& cy) {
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
    const int sw = rows.Width;
    for (int v = 0; v < downCount; ++v) {
        const TPiece& piece = down[v];
        const int j = piece.Source;
        // Rows j - 1 .. j + 2, the top one repeating row j, the ones past the bottom the last.
        for (int k = 0; k < 4; ++k) {
            const int want = std::clamp(j - 1 + k, 0, sh - 1);
            if (rows.Loaded[size_t(k)] == want) continue;
            source(want, raw.data());
            double* row = const_cast<double*>(rows.Row(k));
            for (int x = -1; x <= sw + 1; ++x) {
                const uint8_t* s = raw.data() + 3 * std::clamp(x, 0, sw - 1);
                row[3 * (x + 1)] = s[0];
                row[3 * (x + 1) + 1] = s[1];
                row[3 * (x + 1) + 2] = s[2];
            }
            rows.Loaded[size_t(k)] = want;
        }
        const double height = piece.Length, fy = piece.Fraction;
        const TCubic cy(Mode == 1 && (Kind == 0 || Kind == 2) ? fy : 0);
        for (size_t h = 0; h < across.size(); ++h) {
            const TPiece& a = across[h];
            const double area = a.Length * height;
            const int base = 3 * (a.Source + 1);
            double* d = acc + 3 * a.Dest;
            for (int c = 0; c < 3; ++c) {
                auto p = [&](int k, int dx) { return rows.Row(k)[base + 3 * dx + c]; };
                d[c] += area * PieceValue<Kind, Mode>(p, a.Fraction, fy, cubicAcross[Mode == 1 ? h : 0], cy);
            }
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
    std::vector<TPaddedRows> rowSets(static_cast<size_t>(workers), TPaddedRows{sw, std::vector<double>(size_t(sw + 3) * 12)});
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
