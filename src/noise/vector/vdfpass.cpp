/*
 * Filters an image by vector direction, pass by pass, through a band of rows where the measure of
 * two nearby pixels is stored once and read by the windows that hold both. Begin sizes the band,
 * builds the offset tables and marks every row unmeasured. Rows then goes down the image in steps,
 * first measuring the rows a step still lacks, then summing the windows of its output rows, each
 * half spread over the threads. Begin has to precede each pass, and rows must be asked for from
 * top to bottom, since the band forgets the upper ones.
 */
#include "noise/vector/vdf.h"

#include "noise/floaterror.h"
#include "noise/rowpool.h"

#include <algorithm>

namespace sx {

namespace {

// Rows summed per step; the band holds their measures and those of the
// window rows above and below. Each step is a hand-off to the threads and a
// wait for its last row: steps of many rows where the band fits.
constexpr int kChunkRows = 16, kMostChunkRows = 64;
constexpr double kMaxBandBytes = 128.0 * 1024 * 1024;

// Entries per pixel: itself, then the partners below it and to its right.
int PerPixel(int r) { return 1 + 2 * r * (4 * r + 1) + 2 * r; }

template <TDirectionKind K>
inline double Measure(TRGBTriple a, TRGBTriple b, double beta) {
    if constexpr (K == TDirectionKind::BVDF || K == TDirectionKind::DDF) return VectorAngle(a, b);
    else if constexpr (K == TDirectionKind::OtherDDF) return VectorAngleMagnitude(a, b);
    else return VectorDirectionWeight(a, b, beta);
}

// The factor 2 counts FBand and FBand2 together, also for the kinds that fill only the first.
// Working in double keeps wide images from overflowing an int.
double BandBytes(int chunk, int r, int w) { return double(chunk + 2 * r) * w * PerPixel(r) * sizeof(double) * 2; }

} // namespace

// Judged with the smallest step, as Begin can shrink to it. With r = 3 a pixel has 85 entries, so
// a column takes 22 * 85 * 16 = 29920 bytes and widths up to 4485 pass. The limit on r also
// matches the 7 row pointers in MeasureRow, which are 2r + 1 for r = 3.
bool TDirectionPass::Serves(int r, int w) {
    if (r < 1 || r > 3) return false;
    return BandBytes(kChunkRows, r, w) <= kMaxBandBytes;
}

void TDirectionPass::Begin(TDirectionKind kind, int r, double beta, int width, int height) {
    FKind = kind;
    FR = r;
    FBeta = beta;
    FWidth = width;
    FHeight = height;
    // Halved until the band fits: for r = 3 and 2000 columns, 64 rows would take about 190 million
    // bytes and 32 rows take about 103 million, so the step becomes 32.
    FChunk = kMostChunkRows;
    while (FChunk > kChunkRows && BandBytes(FChunk, r, width) > kMaxBandBytes) FChunk /= 2;
    FSlots = FChunk + 2 * r;
    FPer = PerPixel(r);
    // Without this reset Rows would take the measures of the pass before, made from other pixels
    // and perhaps another beta, for current ones.
    FDone = -1;
    const int span = 4 * r + 1;
    FIndex.assign(static_cast<size_t>(span * span), 0);
    FOffsets.assign(1, {0, 0});
    for (int dy = 0; dy <= 2 * r; ++dy)
        for (int dx = -2 * r; dx <= 2 * r; ++dx) {
            // Pairs with a partner above or to the left are stored with that partner instead, and
            // their FIndex stays 0. For r = 1 the entries run 1 (1,0), 2 (2,0), 3 (-2,1), 4 (-1,1)
            // up to 12 (2,2).
            if (dy == 0 && dx <= 0) continue;
            FIndex[static_cast<size_t>((dy + 2 * r) * span + dx + 2 * r)] = static_cast<int>(FOffsets.size());
            FOffsets.emplace_back(dx, dy);
        }
    // The band starts at zero, cleared on the threads by pages; a band of
    // the same size keeps the measures of the pass before, as ever.
    const size_t n = static_cast<size_t>(FSlots) * static_cast<size_t>(FWidth) * static_cast<size_t>(FPer);
    const size_t rowBytes = static_cast<size_t>(FWidth) * static_cast<size_t>(FPer) * sizeof(double);
    auto clear = [&](std::vector<double, TWorkAllocator<double>>& band) {
        if (band.size() == n) return;
        band.clear();
        band.resize(n);
        double* const p = band.data();
        ForWorkPageRows({{p, static_cast<size_t>(FSlots), rowBytes}}, [&](size_t, size_t y0, size_t y1) {
            std::fill(p + y0 * (rowBytes / sizeof(double)), p + y1 * (rowBytes / sizeof(double)), 0.0);
        });
    };
    clear(FBand);
    if (kind == TDirectionKind::DDF) clear(FBand2);
    FWorkers.resize(static_cast<size_t>(FilterThreadCount()));
}

void TDirectionPass::Clear() {
    // Swapping with an empty vector gives the memory back, which clear() would not.
    decltype(FBand)().swap(FBand);
    decltype(FBand2)().swap(FBand2);
    FWorkers.clear();
}

// Finds the entry of two pixels whichever comes first. Index 0 means that the second pixel owns
// the pair, so it is looked up from there with both signs turned: for r = 1, a partner one row up
// and one column right has index 0, and the mirrored offset (-1,1) gives its entry 4. Offsets
// beyond 2r would fall outside the table.
ptrdiff_t TDirectionPass::PairAt(int a, int c, int b, int d) const {
    const int span = 4 * FR + 1, dy = b - a, dx = d - c;
    if (dy == 0 && dx == 0) return At(a, c, 0);
    const int i = FIndex[static_cast<size_t>((dy + 2 * FR) * span + dx + 2 * FR)];
    if (i > 0) return At(a, c, i);
    return At(b, d, FIndex[static_cast<size_t>((2 * FR - dy) * span + 2 * FR - dx)]);
}

template <TDirectionKind K>
void TDirectionPass::MeasureRow(const TRGBTripleDynamicArray& in, int a) {
    const TRGBTriple* below[7];
    for (int dy = 0; dy <= 2 * FR; ++dy) below[dy] = a + dy < FHeight ? in.Row(a + dy) : nullptr;
    double* v = FBand.data() + At(a, 0, 0);
    double* v2 = K == TDirectionKind::DDF ? FBand2.data() + At(a, 0, 0) : nullptr;
    for (int c = 0; c < FWidth; ++c) {
        const TRGBTriple p = below[0][c];
        double* e = v + static_cast<ptrdiff_t>(c) * FPer;
        // The impulse filter never weighs a pixel against itself: its own
        // entry is the 0.0 that the left-out terms add.
        e[0] = K == TDirectionKind::Impulse ? 0.0 : Measure<K>(p, p, FBeta);
        if constexpr (K == TDirectionKind::DDF) v2[static_cast<ptrdiff_t>(c) * FPer] = 0.0;
        for (int i = 1; i < FPer; ++i) {
            const auto [dx, dy] = FOffsets[static_cast<size_t>(i)];
            const int d = c + dx;
            // The entry keeps its old value and is not read, because the windows in SumRow are
            // clamped to pixels of the image.
            if (d < 0 || d >= FWidth || !below[dy]) continue; // no such pair
            const TRGBTriple q = below[dy][d];
            e[i] = Measure<K>(p, q, FBeta);
            if constexpr (K == TDirectionKind::DDF) v2[static_cast<ptrdiff_t>(c) * FPer + i] = DistL2(p, q);
        }
    }
}

template <TDirectionKind K>
void TDirectionPass::SumRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, Worker& w) {
    const int r = FR, m = 2 * r + 1, n = m * m, centre = n / 2;
    w.RowAt.resize(static_cast<size_t>(m));
    w.ColAt.resize(static_cast<size_t>(m));
    w.Inner.resize(static_cast<size_t>(n) * n);
    w.Edge.resize(static_cast<size_t>(n) * n);
    int* rowAt = w.RowAt.data();
    int* colAt = w.ColAt.data();
    for (int e = 0; e < m; ++e) rowAt[e] = std::clamp(y + e - r, 0, FHeight - 1);
    // The band offset of every (candidate, window member) pair.
    auto build = [&](ptrdiff_t* t) {
        for (int k = 0; k < n; ++k) {
            const int rk = rowAt[k / m], ck = colAt[k % m];
            for (int j = 0; j < n; ++j) {
                const int rj = rowAt[j / m], cj = colAt[j % m];
                // Entry 0 holds 0.0 for this kind and replaces the terms with the centre and with
                // the candidate itself. Away from the edges, if every weight were 1 and r = 1, the
                // centre would sum 8 terms and each other candidate 7.
                if (K == TDirectionKind::Impulse && (j == centre || (rk == rj && ck == cj)))
                    t[k * n + j] = At(rk, ck, 0);
                else
                    t[k * n + j] = PairAt(rk, ck, rj, cj);
            }
        }
    };
    // Columns r..width-1-r see no edge: one table, shifted along the row.
    for (int e = 0; e < m; ++e) colAt[e] = e - r;
    build(w.Inner.data());
    const double* band = FBand.data();
    const double* band2 = FBand2.data();
    TRGBTriple* dst = out.Row(y);
    for (int x = 0; x < FWidth; ++x) {
        const ptrdiff_t* t;
        ptrdiff_t shift;
        if (x >= r && x < FWidth - r) {
            t = w.Inner.data();
            shift = static_cast<ptrdiff_t>(x) * FPer;
        } else {
            for (int e = 0; e < m; ++e) colAt[e] = std::clamp(x + e - r, 0, FWidth - 1);
            build(w.Edge.data());
            t = w.Edge.data();
            shift = 0;
        }
        const double* v = band + shift;
        int win = 0;
        if constexpr (K == TDirectionKind::Impulse) {
            double best = -100.0;
            win = centre;
            for (int k = 0; k < n; ++k) {
                const ptrdiff_t* tk = t + k * n;
                double s = 0.0;
                for (int j = 0; j < n; ++j) s += v[tk[j]];
                CheckFinite(s, "vector direction weight overflow");
                if (s > best) {
                    best = s;
                    win = k;
                }
            }
        } else {
            const double* v2 = band2 + shift;
            double best = 0;
            for (int k = 0; k < n; ++k) {
                const ptrdiff_t* tk = t + k * n;
                double a = 0.0, l = 0.0;
                for (int j = 0; j < n; ++j) {
                    a += v[tk[j]];
                    if constexpr (K == TDirectionKind::DDF) l += v2[tk[j]];
                }
                // The finished sums are multiplied, not the single terms: angles 0.2 and 0.3 with
                // distances 10 and 30 give 0.5 * 40 = 20, not 11.
                if constexpr (K == TDirectionKind::DDF) a = a * l;
                // The first candidate is always taken, so the initial best never counts; a later
                // one must be strictly smaller, which leaves ties to the earliest in row order.
                if (k == 0 || a < best) {
                    best = a;
                    win = k;
                }
            }
        }
        dst[x] = in.Row(rowAt[win / m])[std::clamp(x + win % m - r, 0, FWidth - 1)];
    }
}

void TDirectionPass::Rows(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1) {
    auto dispatch = [&](auto&& f) {
        switch (FKind) {
        case TDirectionKind::BVDF: f(std::integral_constant<TDirectionKind, TDirectionKind::BVDF>{}); break;
        case TDirectionKind::DDF: f(std::integral_constant<TDirectionKind, TDirectionKind::DDF>{}); break;
        case TDirectionKind::OtherDDF: f(std::integral_constant<TDirectionKind, TDirectionKind::OtherDDF>{}); break;
        case TDirectionKind::Impulse: f(std::integral_constant<TDirectionKind, TDirectionKind::Impulse>{}); break;
        }
    };
    dispatch([&](auto kc) {
        constexpr TDirectionKind K = decltype(kc)::value;
        for (int c0 = y0; c0 <= y1; c0 += FChunk) {
            const int c1 = std::min(y1, c0 + FChunk - 1);
            // The band keeps the last FChunk + 2r measured rows: enough
            // for the windows of the rows c0..c1.
            const int from = std::max({FDone + 1, c0 - FR, 0}), to = std::min(FHeight - 1, c1 + FR);
            if (from <= to) {
                // Measuring must finish before summing starts, since windows read entries of rows
                // up to r below. With r = 1 and steps of 64, the first step measures rows 0..64
                // and the second only 65..128, as row 63 and row 64 are still in the band.
                ParallelRows(from, to, [&](int a, int) { MeasureRow<K>(in, a); });
                FDone = to;
            }
            ParallelRows(c0, c1, [&](int y, int wk) { SumRow<K>(in, out, y, FWorkers[static_cast<size_t>(wk)]); });
        }
    });
}

} // namespace sx
