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

template <int N, bool SquaredTable>
void JumpingParticleRow(const TJumpingParticlePass& p, const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out,
                        int y, std::vector<const TRGBTriple*>& rows) {
    const int m = p.MaskSize, w = in.Cols();
    WindowRows(in, y, m, rows);
    const TRGBTriple* centreRow = in.Row(y);
    TRGBTriple* target = out.Row(y);
    for (int x = 0; x < w; ++x) {
        const TRGBTriple c = centreRow[x];
        TPathSums s;
        const bool inside = x >= m && x + m < w;
        for (int dy = -m; dy <= m; ++dy) {
            const TRGBTriple* r = rows[static_cast<size_t>(dy + m)];
            if (inside) {
                for (int dx = -m; dx <= m; ++dx) {
                    if (dy == 0 && dx == 0) continue;
                    const TRGBTriple n = r[x + dx];
                    s.Add(Weight<N, SquaredTable>(p, n, c), n);
                }
            } else {
                for (int dx = -m; dx <= m; ++dx) {
                    if (dy == 0 && dx == 0) continue;
                    const TRGBTriple n = r[std::clamp(x + dx, 0, w - 1)];
                    s.Add(Weight<N, SquaredTable>(p, n, c), n);
                }
            }
        }
        target[x] = PathMean(s, TZeroWeight::Stop);
    }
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

std::array<double, 256> ChannelWeights(double beta) {
    std::array<double, 256> t{};
    for (int d = 0; d < 256; ++d) t[static_cast<size_t>(d)] = ChannelWeight(beta, d);
    return t;
}

namespace {

// One channel's mean; a zero (or NaN) weight sum is the division's failure.
inline uint8_t ChannelMean(double s, double w) {
    if (!(w > 0)) throw EFloatError("Invalid floating point operation");
    if (!std::isfinite(w) || !std::isfinite(s)) PathOverflow();
    return RoundByte(s / w);
}

void JumpingParticleRGBRow(const std::array<double, 256>& t, int m, const TRGBTripleDynamicArray& in,
                           TRGBTripleDynamicArray& out, int y, std::vector<const TRGBTriple*>& rows) {
    const int w = in.Cols();
    WindowRows(in, y, m, rows);
    const TRGBTriple* centreRow = in.Row(y);
    TRGBTriple* target = out.Row(y);
    auto diff = [](int a, int b) { return static_cast<size_t>(a > b ? a - b : b - a); };
    for (int x = 0; x < w; ++x) {
        const TRGBTriple c = centreRow[x];
        double wr = 0, wg = 0, wb = 0, sr = 0, sg = 0, sb = 0;
        const bool inside = x >= m && x + m < w;
        for (int dy = -m; dy <= m; ++dy) {
            const TRGBTriple* r = rows[static_cast<size_t>(dy + m)];
            for (int dx = -m; dx <= m; ++dx) {
                if (dy == 0 && dx == 0) continue;
                const TRGBTriple n = r[inside ? x + dx : std::clamp(x + dx, 0, w - 1)];
                const double tr = t[diff(n.rgbtRed, c.rgbtRed)];
                const double tg = t[diff(n.rgbtGreen, c.rgbtGreen)];
                const double tb = t[diff(n.rgbtBlue, c.rgbtBlue)];
                wr += tr;
                sr += n.rgbtRed * tr;
                wg += tg;
                sg += n.rgbtGreen * tg;
                wb += tb;
                sb += n.rgbtBlue * tb;
            }
        }
        const uint8_t red = ChannelMean(sr, wr), green = ChannelMean(sg, wg);
        target[x] = TRGBTriple{ChannelMean(sb, wb), green, red};
    }
}

} // namespace

void JumpingParticleRGBRows(const std::array<double, 256>& weights, int maskSize, const TRGBTripleDynamicArray& in,
                            TRGBTripleDynamicArray& out, int y0, int y1) {
    ParallelRows(y0, y1, [&](int y, int) {
        thread_local std::vector<const TRGBTriple*> rows;
        JumpingParticleRGBRow(weights, maskSize, in, out, y, rows);
    });
}

} // namespace sx
