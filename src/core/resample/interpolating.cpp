#include "core/resample/interpolating.h"

#include "core/pxbitmap.h"
#include "core/resample/bilinearrows.h"
#include "core/resample/rows.h"
#include "platform/cpu.h"
#include "platform/rowpool.h"

#include <algorithm>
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
// repeating the edge, so that columns l - 1 .. l + 2 are always there. A row
// stays in its slot while the rows around it are drawn.
struct TPaddedRows {
    int Width = 0;
    uint8_t* Cells = nullptr; // the slots, (Width + 3) x 3 bytes and slack for 8-byte reads
    std::vector<int> Loaded;
    // Empty slots in cells, a worker's scratch.
    void Start(int width, int slots, std::vector<uint8_t>& cells) {
        Width = width;
        cells.resize(SlotBytes() * size_t(slots));
        Cells = cells.data();
        Loaded.assign(size_t(slots), -1);
    }
    size_t SlotBytes() const { return size_t(Width + 3) * 3 + 4; }
    uint8_t* Slot(int s) { return Cells + size_t(s) * SlotBytes(); }

    // Pointers rows[k] to source rows want[k] for k < n (n distinct rows at
    // most the slot count); a wanted row already loaded stays where it is.
    void Get(const int* want, int n, const TRowSource& source, const uint8_t** rows) {
        uint32_t taken = 0; // a bit per slot (a few slots)
        for (int k = 0; k < n; ++k) {
            rows[k] = nullptr;
            for (size_t s = 0; s < Loaded.size(); ++s)
                if (Loaded[s] == want[k]) {
                    rows[k] = Slot(static_cast<int>(s));
                    taken |= 1u << s;
                }
        }
        for (int k = 0; k < n; ++k) {
            if (rows[k]) continue;
            size_t s = 0;
            while (taken >> s & 1) ++s;
            taken |= 1u << s;
            uint8_t* row = Slot(static_cast<int>(s));
            const size_t bytes = size_t(Width) * 3;
            source(want[k], row + 3);
            std::memcpy(row, row + 3, 3);
            std::memcpy(row + 3 + bytes, row + bytes, 3);
            std::memcpy(row + 6 + bytes, row + bytes, 3);
            Loaded[s] = want[k];
            // A later row of the same set may name this one too (at the edges).
            for (int m = k; m < n; ++m)
                if (want[m] == want[k]) rows[m] = row;
        }
    }

    // Pointers rows[k] to source row j - 1 + k, limited to the image, for k = lo..hi.
    void Around(int j, int lo, int hi, int height, const TRowSource& source, const uint8_t* rows[4]) {
        int want[4];
        for (int k = lo; k <= hi; ++k) want[k - lo] = std::clamp(j - 1 + k, 0, height - 1);
        Get(want, hi - lo + 1, source, rows + lo);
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

// The bicubic value of one piece in one channel; p(k, dx) is row j - 1 + k
// (k = 0..3) at column l + dx.
template <int Kind, typename P>
inline double PieceValue(const P& p, const TCubic& cx, const TCubic& cy) {
    if constexpr (Kind == 3) {
        return p(1, 0);
    } else if constexpr (Kind == 0) {
        double r[4];
        for (int k = 0; k < 4; ++k) r[k] = std::trunc(cx(p(k, -1), p(k, 0), p(k, 1), p(k, 2)));
        return cy(r[0], r[1], r[2], r[3]);
    } else if constexpr (Kind == 1) {
        return cx(p(1, -1), p(1, 0), p(1, 1), p(1, 2));
    } else {
        return cy(p(0, 0), p(1, 0), p(2, 0), p(3, 0));
    }
}

// The bicubic sums of one destination row (three doubles a pixel).
template <int Kind>
void BicubicRow(const std::vector<TPiece>& across, const std::vector<TCubic>& cubicAcross, const TPiece* down,
                int downCount, int sh, const TRowSource& source, TPaddedRows& rows, double* acc) {
    const TPiece* pieces = across.data();
    const size_t count = across.size();
    for (int v = 0; v < downCount; ++v) {
        const TPiece& piece = down[v];
        // Only the rows the kind reads: j alone or j - 1 .. j + 2.
        constexpr bool vertical = Kind == 0 || Kind == 2;
        const uint8_t* r[4] = {nullptr, nullptr, nullptr, nullptr};
        rows.Around(piece.Source, vertical ? 0 : 1, vertical ? 3 : 1, sh, source, r);
        const double height = piece.Length;
        const TCubic cy(vertical ? piece.Fraction : 0);
        for (size_t h = 0; h < count; ++h) {
            const TPiece& a = pieces[h];
            const double area = a.Length * height;
            const int base = 3 * (a.Source + 1);
            double* d = acc + 3 * a.Dest;
            for (int c = 0; c < 3; ++c) {
                auto p = [&](int k, int dx) { return static_cast<double>(r[k][base + 3 * dx + c]); };
                d[c] += area * PieceValue<Kind>(p, cubicAcross[h], cy);
            }
        }
    }
}

// Steps of the bilinear kernel taken at once: their rows stay loaded together.
constexpr int kBilinearGroup = 4;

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
    const bool vertical = kind == 0 || kind == 2;
    const std::vector<TPiece> across = AxisPieces(sw, dw), down = AxisPieces(sh, dh);
    std::vector<TCubic> cubicAcross;
    if (mode == 1)
        for (const TPiece& a : across) cubicAcross.emplace_back(a.Fraction);
    std::vector<int> firstDown(size_t(dh) + 1, static_cast<int>(down.size()));
    for (size_t i = down.size(); i-- > 0;) firstDown[size_t(down[i].Dest)] = static_cast<int>(i);

    const int workers = FilterThreadCount();
    std::vector<TPaddedRows> rowSets(static_cast<size_t>(workers));
    TScratchSets sets(workers);
    const double area = gx * gy;

    using TBicubicRow = void (*)(const std::vector<TPiece>&, const std::vector<TCubic>&, const TPiece*, int, int,
                                 const TRowSource&, TPaddedRows&, double*);
    static constexpr TBicubicRow kBicubic[4] = {BicubicRow<0>, BicubicRow<1>, BicubicRow<2>, BicubicRow<3>};
    TBilinearRowFn* const bilinear = PickIsa(baseline::BilinearRow, avx2::BilinearRow);

    TPassProgress progress;
    if (onProgress) progress = [&](int done) { onProgress(sender, static_cast<int>(static_cast<double>(done) / dh * 100)); };
    RunRows(dh, [&](int y, int worker) {
        TWorkerScratch& w = sets.Get(worker, [&](TWorkerScratch& s) {
            rowSets[size_t(worker)].Start(sw, mode == 1 ? 4 : 2 * kBilinearGroup, s.In);
            s.Acc.resize(size_t(dw) * (mode == 1 ? 3 : 4));
            s.Out.resize(size_t(dw) * 3 + 1);
        });
        std::vector<double>& acc = w.Acc;
        TPaddedRows& rows = rowSets[size_t(worker)];
        uint8_t* o = w.Out.data();
        const int first = firstDown[size_t(y)], last = firstDown[size_t(y) + 1];
        if (mode == 1) {
            std::fill(acc.begin(), acc.end(), 0.0);
            kBicubic[kind](across, cubicAcross, down.data() + first, last - first, sh, rowsOf, rows, acc.data());
            for (size_t i = 0; i < acc.size(); ++i) {
                const double v = std::trunc(acc[i] / area);
                o[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
        for (int g = first; mode != 1 && g < last; g += kBilinearGroup) {
            const int n = std::min(kBilinearGroup, last - g);
            int want[2 * kBilinearGroup];
            const uint8_t* r[2 * kBilinearGroup];
            TBilinearStep steps[kBilinearGroup];
            // Rows j and j + 1 of each step where the kind reads both, else row j.
            const int per = vertical ? 2 : 1;
            for (int k = 0; k < n; ++k) {
                want[per * k] = down[size_t(g + k)].Source;
                if (vertical) want[per * k + 1] = std::min(down[size_t(g + k)].Source + 1, sh - 1);
            }
            rows.Get(want, per * n, rowsOf, r);
            for (int k = 0; k < n; ++k)
                steps[k] = {r[per * k], r[per * k + per - 1], down[size_t(g + k)].Length, down[size_t(g + k)].Fraction};
            bilinear(kind, across.data(), static_cast<int>(across.size()), steps, n, acc.data(), g == first,
                     g + n == last, area, o);
        }
        sink(y, o);
    }, progress);
}

} // namespace sx
