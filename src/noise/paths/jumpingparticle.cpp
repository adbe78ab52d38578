#include "noise/paths/jumpingparticle.h"

#include "noise/floaterror.h"
#include "noise/rowpool.h"

#include <algorithm>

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
void JumpingParticleRow(const TJumpingParticlePass& p, const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out,
                        int y, std::vector<const TRGBTriple*>& rows) {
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
    Squared.clear();
    if (IntegerCostNorm(norm)) {
        Costs.Fill(rawBeta, MaxStepCost(norm));
    } else if ((norm == NormL2 || norm == NormSquaredL2) && pixels * Neighbours(maskSize) > kSquaredCount) {
        Squared.resize(kSquaredCount);
        for (int s = 0; s < kSquaredCount; ++s)
            Squared[static_cast<size_t>(s)] = PathWeight(rawBeta, norm == NormL2 ? L2FromSquared(s) : double(s));
    }
}

void JumpingParticleRows(const TJumpingParticlePass& pass, const TRGBTripleDynamicArray& in,
                         TRGBTripleDynamicArray& out, int y0, int y1) {
    // The first path costed meets the unknown norm; with no window there is none.
    if (!IsValidNorm(pass.Norm) && pass.MaskSize > 0) throw EFilterStop(kNotImplementedShort);
    if (pass.MaskSize == 0) throw EFilterStop(kProcessStopped);
    DispatchNorm(pass.Norm, [&](auto n) {
        constexpr int N = decltype(n)::value;
        const bool squared = !pass.Squared.empty();
        ParallelRows(y0, y1, [&](int y, int) {
            thread_local std::vector<const TRGBTriple*> rows;
            if constexpr (N == NormL2 || N == NormSquaredL2) {
                if (squared) return JumpingParticleRow<N, true>(pass, in, out, y, rows);
            }
            JumpingParticleRow<N, false>(pass, in, out, y, rows);
        });
    });
}

void TChannelWeights::Fill(double beta) {
    for (int d = 0; d < 256; ++d) Weight[static_cast<size_t>(d)] = ChannelWeight(beta, d);
    Product.resize(256 * 256);
    for (int c = 0; c < 256; ++c)
        for (int n = 0; n < 256; ++n)
            Product[static_cast<size_t>(c * 256 + n)] = n * Weight[static_cast<size_t>(c > n ? c - n : n - c)];
}

namespace {

// One channel's mean; a zero (or NaN) weight sum is the division's failure.
inline uint8_t ChannelMean(double s, double w) {
    if (!(w > 0)) throw EFloatError("Invalid floating point operation");
    if (!std::isfinite(w) || !std::isfinite(s)) PathOverflow();
    return RoundByte(s / w);
}

struct TChannelSums {
    double WR = 0, WG = 0, WB = 0, SR = 0, SG = 0, SB = 0;
    void Add(const TChannelWeights& t, TRGBTriple n, TRGBTriple c) {
        auto diff = [](int a, int b) { return static_cast<size_t>(a > b ? a - b : b - a); };
        auto product = [&](int cv, int nv) { return t.Product[static_cast<size_t>(cv * 256 + nv)]; };
        WR += t.Weight[diff(n.rgbtRed, c.rgbtRed)];
        SR += product(c.rgbtRed, n.rgbtRed);
        WG += t.Weight[diff(n.rgbtGreen, c.rgbtGreen)];
        SG += product(c.rgbtGreen, n.rgbtGreen);
        WB += t.Weight[diff(n.rgbtBlue, c.rgbtBlue)];
        SB += product(c.rgbtBlue, n.rgbtBlue);
    }
    TRGBTriple Mean() const {
        const uint8_t red = ChannelMean(SR, WR), green = ChannelMean(SG, WG);
        return TRGBTriple{ChannelMean(SB, WB), green, red};
    }
};

// As the vector member's: K pixels inside the borders at once, or one at a border.
template <int K>
inline void InsideChannels(const TChannelWeights& t, int m, const TRGBTriple* const* rows,
                           const TRGBTriple* centre, TRGBTriple* target, int x) {
    TChannelSums s[K];
    for (int dy = -m; dy <= m; ++dy) {
        const TRGBTriple* r = rows[dy + m] + x;
        for (int dx = -m; dx <= m; ++dx) {
            if (dy == 0 && dx == 0) continue;
            for (int k = 0; k < K; ++k) s[k].Add(t, r[k + dx], centre[x + k]);
        }
    }
    for (int k = 0; k < K; ++k) target[x + k] = s[k].Mean();
}

void BorderChannels(const TChannelWeights& t, int m, const TRGBTriple* const* rows, const TRGBTriple* centre,
                    TRGBTriple* target, int x, int w) {
    TChannelSums s;
    for (int dy = -m; dy <= m; ++dy)
        for (int dx = -m; dx <= m; ++dx) {
            if (dy == 0 && dx == 0) continue;
            s.Add(t, rows[dy + m][std::clamp(x + dx, 0, w - 1)], centre[x]);
        }
    target[x] = s.Mean();
}

void JumpingParticleRGBRow(const TChannelWeights& t, int m, const TRGBTripleDynamicArray& in,
                           TRGBTripleDynamicArray& out, int y, std::vector<const TRGBTriple*>& rows) {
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

void JumpingParticleRGBRows(const TChannelWeights& weights, int maskSize, const TRGBTripleDynamicArray& in,
                            TRGBTripleDynamicArray& out, int y0, int y1) {
    ParallelRows(y0, y1, [&](int y, int) {
        thread_local std::vector<const TRGBTriple*> rows;
        JumpingParticleRGBRow(weights, maskSize, in, out, y, rows);
    });
}

} // namespace sx
