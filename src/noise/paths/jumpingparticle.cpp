#include "noise/paths/jumpingparticle.h"

#include "noise/floaterror.h"
#include "noise/rowpool.h"

#include <algorithm>
#include <cstring>

namespace sx {

namespace {

constexpr int kSquaredCount = 195076; // 0..3 x 255^2

int Neighbours(int m) { return (2 * m + 1) * (2 * m + 1) - 1; }

// The window rows of row y, clamped to the image: rows[dy + m].
void WindowRows(const TRGBTripleDynamicArray& in, int y, int m, std::vector<const TRGBTriple*>& rows) {
    rows.resize(static_cast<size_t>(2 * m + 1));
    for (int dy = -m; dy <= m; ++dy) rows[static_cast<size_t>(dy + m)] = in.Row(std::clamp(y + dy, 0, in.Rows() - 1));
}

template <int N, bool SquaredTable>
inline double Weight(const TJumpingParticlePass& p, TRGBTriple n, TRGBTriple c) {
    if constexpr (N == NormL1) return p.Costs[DistL1(n, c)];
    else if constexpr (N == NormLmax) return p.Costs[DistLmax(n, c)];
    else if constexpr ((N == NormL2 || N == NormSquaredL2) && SquaredTable)
        return p.Squared[static_cast<size_t>(SquaredL2Int(n, c))];
    else return PathWeight(p.RawBeta, Dist<N>(n, c));
}

// Pixels x .. x + K - 1, all at least m from the left and right borders.
// Their sums are independent, so the K chains of additions overlap; each
// pixel still adds its paths in window order.
template <int N, bool SquaredTable, int K>
inline void InsidePixels(const TJumpingParticlePass& p, const TRGBTriple* const* rows, const TRGBTriple* centre,
                         TRGBTriple* target, int x) {
    const int m = p.MaskSize;
    TPathSums s[K];
    for (int dy = -m; dy <= m; ++dy) {
        const TRGBTriple* r = rows[dy + m] + x;
        for (int dx = -m; dx <= m; ++dx) {
            if (dy == 0 && dx == 0) continue;
            for (int k = 0; k < K; ++k) {
                const TRGBTriple n = r[k + dx];
                s[k].Add(Weight<N, SquaredTable>(p, n, centre[x + k]), n);
            }
        }
    }
    for (int k = 0; k < K; ++k) target[x + k] = PathMean(s[k], TZeroWeight::Stop);
}

template <int N, bool SquaredTable>
void BorderPixel(const TJumpingParticlePass& p, const TRGBTriple* const* rows, const TRGBTriple* centre,
                 TRGBTriple* target, int x, int w) {
    const int m = p.MaskSize;
    const TRGBTriple c = centre[x];
    TPathSums s;
    for (int dy = -m; dy <= m; ++dy) {
        const TRGBTriple* r = rows[dy + m];
        for (int dx = -m; dx <= m; ++dx) {
            if (dy == 0 && dx == 0) continue;
            const TRGBTriple n = r[std::clamp(x + dx, 0, w - 1)];
            s.Add(Weight<N, SquaredTable>(p, n, c), n);
        }
    }
    target[x] = PathMean(s, TZeroWeight::Stop);
}

template <int N, bool SquaredTable>
void JumpingParticleRowOf(const TJumpingParticlePass& p, const TRGBTripleDynamicArray& in,
                          TRGBTripleDynamicArray& out, int y, std::vector<const TRGBTriple*>& rows) {
    const int m = p.MaskSize, w = in.Cols();
    WindowRows(in, y, m, rows);
    const TRGBTriple* centre = in.Row(y);
    TRGBTriple* target = out.Row(y);
    // Scan order decides which failing pixel reports: left border, inside, right border.
    const int leftEnd = std::min(m, w), insideEnd = std::max(leftEnd, w - m);
    int x = 0;
    for (; x < leftEnd; ++x) BorderPixel<N, SquaredTable>(p, rows.data(), centre, target, x, w);
    for (; x + 2 <= insideEnd; x += 2) InsidePixels<N, SquaredTable, 2>(p, rows.data(), centre, target, x);
    for (; x < insideEnd; ++x) InsidePixels<N, SquaredTable, 1>(p, rows.data(), centre, target, x);
    for (; x < w; ++x) BorderPixel<N, SquaredTable>(p, rows.data(), centre, target, x, w);
}

} // namespace

void TJumpingParticlePass::Begin(int maskSize, TDistanceNorm norm, double rawBeta, long long pixels) {
    MaskSize = maskSize;
    Norm = norm;
    RawBeta = rawBeta;
    const bool squared = (norm == NormL2 || norm == NormSquaredL2) && pixels * Neighbours(maskSize) > kSquaredCount;
    if (!squared) Squared.reset();
    if (IntegerCostNorm(norm)) {
        Costs.Fill(rawBeta, MaxStepCost(norm));
    } else if (squared) {
        // Some 195000 exponentials and extended roots: on one thread they
        // took a tenth of a pass at mask 2 and held all cores to 4.7 x one.
        // Left uninitialised, the threads touch the pages first.
        if (!Squared) Squared = std::make_unique_for_overwrite<double[]>(kSquaredCount);
        constexpr int kChunk = 4096;
        ParallelRows(0, (kSquaredCount - 1) / kChunk, [&](int chunk, int) {
            const int end = std::min(kSquaredCount, (chunk + 1) * kChunk);
            for (int s = chunk * kChunk; s < end; ++s)
                Squared[static_cast<size_t>(s)] = PathWeight(rawBeta, norm == NormL2 ? L2FromSquared(s) : double(s));
        });
    }
}

void JumpingParticleRow(const TJumpingParticlePass& pass, const TRGBTripleDynamicArray& in,
                        TRGBTripleDynamicArray& out, int y) {
    // The first path costed meets the unknown norm; with no window there is none.
    if (!IsValidNorm(pass.Norm) && pass.MaskSize > 0) throw EFilterStop(kNotImplementedShort);
    if (pass.MaskSize == 0) throw EFilterStop(kProcessStopped);
    thread_local std::vector<const TRGBTriple*> rows;
    DispatchNorm(pass.Norm, [&](auto n) {
        constexpr int N = decltype(n)::value;
        if constexpr (N == NormL2 || N == NormSquaredL2) {
            if (pass.Squared) return JumpingParticleRowOf<N, true>(pass, in, out, y, rows);
        }
        JumpingParticleRowOf<N, false>(pass, in, out, y, rows);
    });
}

void JumpingParticleRows(const TJumpingParticlePass& pass, const TRGBTripleDynamicArray& in,
                         TRGBTripleDynamicArray& out, int y0, int y1) {
    ParallelRows(y0, y1, [&](int y, int) { JumpingParticleRow(pass, in, out, y); });
}

void TChannelWeights::Fill(double beta) {
    std::array<double, 256> weight;
    for (int d = 0; d < 256; ++d) weight[static_cast<size_t>(d)] = ChannelWeight(beta, d);
    // A megabyte per pass: on the filter threads, the pages touched first there.
    if (!Pairs) Pairs = std::make_unique_for_overwrite<TPair[]>(256 * 256);
    ParallelRows(0, 255, [&](int c, int) {
        for (int n = 0; n < 256; ++n) {
            const double w = weight[static_cast<size_t>(c > n ? c - n : n - c)];
            Pairs[static_cast<size_t>(c * 256 + n)] = TPair{w, n * w};
        }
    });
}

namespace {

// A channel's weight sum and weighted sum side by side: each lane adds its
// terms in window order, as the two sums would alone.
using TSums = double __attribute__((vector_size(16)));

// One channel's mean; a zero (or NaN) weight sum is the division's failure.
inline uint8_t ChannelMean(TSums s) {
    const double w = s[0], v = s[1];
    if (!(w > 0)) throw EFloatError("Invalid floating point operation");
    if (!std::isfinite(w) || !std::isfinite(v)) PathOverflow();
    return RoundByte(v / w);
}

// The sums of one pixel, with the table rows of its centre's values.
struct TChannelSums {
    TSums R{}, G{}, B{};
    const TChannelWeights::TPair *RowR = nullptr, *RowG = nullptr, *RowB = nullptr;
    void Begin(const TChannelWeights& t, TRGBTriple c) {
        RowR = &t.Pairs[size_t{c.rgbtRed} * 256];
        RowG = &t.Pairs[size_t{c.rgbtGreen} * 256];
        RowB = &t.Pairs[size_t{c.rgbtBlue} * 256];
    }
    static TSums Load(const TChannelWeights::TPair* p) {
        TSums v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    void Add(TRGBTriple n) {
        R += Load(RowR + n.rgbtRed);
        G += Load(RowG + n.rgbtGreen);
        B += Load(RowB + n.rgbtBlue);
    }
    TRGBTriple Mean() const {
        const uint8_t red = ChannelMean(R), green = ChannelMean(G);
        return TRGBTriple{ChannelMean(B), green, red};
    }
};

// As the vector member's: K pixels inside the borders at once, or one at a border.
template <int K>
inline void InsideChannels(const TChannelWeights& t, int m, const TRGBTriple* const* rows,
                           const TRGBTriple* centre, TRGBTriple* target, int x) {
    TChannelSums s[K];
    for (int k = 0; k < K; ++k) s[k].Begin(t, centre[x + k]);
    for (int dy = -m; dy <= m; ++dy) {
        const TRGBTriple* r = rows[dy + m] + x;
        for (int dx = -m; dx <= m; ++dx) {
            if (dy == 0 && dx == 0) continue;
            for (int k = 0; k < K; ++k) s[k].Add(r[k + dx]);
        }
    }
    for (int k = 0; k < K; ++k) target[x + k] = s[k].Mean();
}

void BorderChannels(const TChannelWeights& t, int m, const TRGBTriple* const* rows, const TRGBTriple* centre,
                    TRGBTriple* target, int x, int w) {
    TChannelSums s;
    s.Begin(t, centre[x]);
    for (int dy = -m; dy <= m; ++dy)
        for (int dx = -m; dx <= m; ++dx) {
            if (dy == 0 && dx == 0) continue;
            s.Add(rows[dy + m][std::clamp(x + dx, 0, w - 1)]);
        }
    target[x] = s.Mean();
}

void ChannelsRow(const TChannelWeights& t, int m, const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out,
                 int y, std::vector<const TRGBTriple*>& rows) {
    const int w = in.Cols();
    WindowRows(in, y, m, rows);
    const TRGBTriple* centre = in.Row(y);
    TRGBTriple* target = out.Row(y);
    const int leftEnd = std::min(m, w), insideEnd = std::max(leftEnd, w - m);
    int x = 0;
    for (; x < leftEnd; ++x) BorderChannels(t, m, rows.data(), centre, target, x, w);
    for (; x + 2 <= insideEnd; x += 2) InsideChannels<2>(t, m, rows.data(), centre, target, x);
    for (; x < insideEnd; ++x) InsideChannels<1>(t, m, rows.data(), centre, target, x);
    for (; x < w; ++x) BorderChannels(t, m, rows.data(), centre, target, x, w);
}

} // namespace

void JumpingParticleRGBRow(const TChannelWeights& weights, int maskSize, const TRGBTripleDynamicArray& in,
                           TRGBTripleDynamicArray& out, int y) {
    thread_local std::vector<const TRGBTriple*> rows;
    ChannelsRow(weights, maskSize, in, out, y, rows);
}

void JumpingParticleRGBRows(const TChannelWeights& weights, int maskSize, const TRGBTripleDynamicArray& in,
                            TRGBTripleDynamicArray& out, int y0, int y1) {
    ParallelRows(y0, y1, [&](int y, int) { JumpingParticleRGBRow(weights, maskSize, in, out, y); });
}

} // namespace sx
