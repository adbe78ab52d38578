#pragma once
// The one-step path filters: every pixel becomes the weighted mean of its
// (2 MaskSize + 1)-square window without the centre offset, positions outside
// the image clamped to the edge (an offset that lands on the centre counts it
// with weight 1). The vector member weighs a neighbour by PathWeight of its
// colour distance to the centre, the per-channel member each channel by
// ChannelWeight of the channel difference.
#include "noise/paths/pathframe.h"

#include <array>
#include <memory>
#include <vector>

namespace sx {

// What one pass of the vector member needs: the window radius, the norm,
// beta' of the pass and its weight tables.
//
// Where the cost is a function of a small integer, the weights are looked up
// instead of taking an exponential per neighbour: L1 and Lmax by their cost,
// L2 and squared L2 by the summed squared differences (0..195075, filled only
// for an image with enough neighbours to repay the table). The table entries
// are PathWeight of the same Double cost, so the bytes do not change.
class TJumpingParticlePass {
public:
    // pixels: the image's pixel count, which decides whether the squared table pays.
    void Begin(int maskSize, TDistanceNorm norm, double rawBeta, long long pixels);

    int MaskSize = 1;
    TDistanceNorm Norm = NormL1;
    double RawBeta = 0;
    TCostWeights Costs;           // L1, Lmax
    std::unique_ptr<double[]> Squared; // L2, squared L2; null when not worth it
};

// Row y of `in` into `out`. Throws EFilterStop "Process stopped" for a pixel
// without weight, "Sorry, Not implemented yet" for a norm outside the list,
// EFloatError for an overflowing weight.
void JumpingParticleRow(const TJumpingParticlePass& pass, const TRGBTripleDynamicArray& in,
                        TRGBTripleDynamicArray& out, int y);
// Rows y0..y1 on the filter threads; the lowest failing row decides.
void JumpingParticleRows(const TJumpingParticlePass& pass, const TRGBTripleDynamicArray& in,
                         TRGBTripleDynamicArray& out, int y0, int y1);

// The per-channel member's table of one pass: at [c x 256 + n] the pair
// ChannelWeight(|c - n|), n x ChannelWeight(|c - n|), the very terms that a
// channel's weight sum and weighted sum add for centre value c and neighbour
// value n, so that one look-up and one two-lane addition serve both sums.
struct TChannelWeights {
    struct alignas(16) TPair {
        double Weight, Product;
    };
    void Fill(double beta);
    std::unique_ptr<TPair[]> Pairs;
};

// One row of the per-channel member. Raises EFloatError "Invalid floating
// point operation" for a channel without weight and "Floating point
// overflow" for an infinite sum.
void JumpingParticleRGBRow(const TChannelWeights& weights, int maskSize, const TRGBTripleDynamicArray& in,
                           TRGBTripleDynamicArray& out, int y);
// Rows y0..y1 on the filter threads; the lowest failing row decides.
void JumpingParticleRGBRows(const TChannelWeights& weights, int maskSize, const TRGBTripleDynamicArray& in,
                            TRGBTripleDynamicArray& out, int y0, int y1);

} // namespace sx
