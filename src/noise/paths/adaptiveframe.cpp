/*
 * Builds the filter run of the Gamma members and computes a row of betas from sliding window sums.
 * BetaRow first adds up each image column over the window's rows, then moves the window along the
 * row by adding one column and dropping another. The two public row functions differ only in
 * window radius. The column sums are scratch kept per thread and rebuilt for each row.
 */
#include "noise/paths/adaptiveframe.h"

#include "noise/numformat.h"
#include "noise/pixelstats.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace sx {

TFilterRun AdaptiveRun(const TMemberDesc& member, std::vector<double> values, const TAdaptiveParams& p,
                       int minSide) {
    TFilterRun run(member, std::move(values), TFilterArea::Whole(), p.ToFile, p.OutFileName);
    run.CalcStat = p.CalcStat;
    run.OrgFileName = p.OrgFileName;
    if (minSide > 1) run.Setup = [minSide](const TFilterArea& a) { CheckPathImageSize(a, minSide); };
    // Gamma is copied because the run outlives this call and p may not.
    run.BatchPrefix = [gamma = p.Gamma](int pass) { return FormatNameNumber(gamma) + "; " + std::to_string(pass); };
    return run;
}

namespace {

// The sums of one column of the window: per channel (red, green, blue) the
// values and their squares.
struct TColumnSums {
    // 32 bits are enough: a 5 x 5 window's Q is at most 25 * 255 * 255 = 1625625.
    std::array<int32_t, 3> S{}, Q{};
    void Add(const TRGBTriple& p) {
        const int v[3] = {p.rgbtRed, p.rgbtGreen, p.rgbtBlue};
        for (int c = 0; c < 3; ++c) {
            S[c] += v[c];
            Q[c] += v[c] * v[c];
        }
    }
    void Add(const TColumnSums& o, int sign) {
        for (int c = 0; c < 3; ++c) {
            S[c] += sign * o.S[c];
            Q[c] += sign * o.Q[c];
        }
    }
};

template <int R>
void BetaRow(const TRGBTripleDynamicArray& img, int y, double gamma, double* beta) {
    constexpr int kCount = (2 * R + 1) * (2 * R + 1);
    const int cols = img.Cols(), maxY = img.Rows() - 1;
    thread_local std::vector<TColumnSums> columns;
    columns.assign(static_cast<size_t>(cols), TColumnSums{});
    for (int j = -R; j <= R; ++j) {
        const TRGBTriple* row = img.Row(std::clamp(y + j, 0, maxY));
        for (int x = 0; x < cols; ++x) columns[static_cast<size_t>(x)].Add(row[x]);
    }
    // Clamping repeats the edge columns, as the row clamp above does for edge rows.
    auto column = [&](int x) -> const TColumnSums& { return columns[static_cast<size_t>(std::clamp(x, 0, cols - 1))]; };
    TColumnSums w;
    for (int i = -R; i <= R; ++i) w.Add(column(i), 1);
    for (int x = 0; x < cols; ++x) {
        if (x > 0) {
            w.Add(column(x + R), 1);
            // Drops the column by the same clamp that added it, so the sums stay exact: at x = 1
            // with R = 2, column 3 enters and column -2, read as 0, leaves.
            w.Add(column(x - R - 1), -1);
        }
        // Sum of (v - m)^2 over the window = Q - 2 m S + n m^2, m the mean
        // rounded halves to even; n is odd, so S / n is never a half.
        int64_t spread = 0;
        for (int c = 0; c < 3; ++c) {
            // With 9 pixels and s = 14, the quotient is 1 and the remainder 5; 10 > 9 rounds m up
            // to 2.
            const int s = w.S[c], m = s / kCount + (2 * (s % kCount) > kCount ? 1 : 0);
            spread += w.Q[c] - 2 * int64_t(m) * s + int64_t(kCount) * m * m;
        }
        beta[x] = AdaptiveBetaOfSpread(static_cast<double>(spread), kCount, gamma);
    }
}

} // namespace

void AdaptiveBetaRow(const TRGBTripleDynamicArray& img, int y, double gamma, double* beta) {
    BetaRow<2>(img, y, gamma, beta);
}

void AdaptiveBetaFDPARow(const TRGBTripleDynamicArray& img, int y, double gamma, double* beta) {
    BetaRow<1>(img, y, gamma, beta);
}

} // namespace sx
