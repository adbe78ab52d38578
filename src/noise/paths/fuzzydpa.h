#pragma once
// The fuzzy-DPA test filters: every pixel becomes the weighted mean of its
// (2r + 1)^2 window (r = 2 or 3 steps), a window pixel weighing
// PathWeight(beta', c), c the least cost of the self-avoiding paths filed
// under its position (the sum of their offsets, not their clamped end). The
// four tests differ in the cost of a path: 1 the sum of its step distances,
// 2 the largest step, 3 the sum of its pixels' distances from the centre,
// 4 the sums of its prefixes, each filed under its own displacement.
//
// How it stays exact and fast, on the path engine's scheme
// (pathengine.h): the paths of a pixel depend only on how far it lies from
// each border, so each class of pixels gets its paths once per run as a
// prefix tree in loop order, each node holding where its step's distance
// lies in the band's four distance planes (or, for test 3, which window
// position it reaches) and the cell it files under. Per pixel the costs grow
// down the tree, one look-up per node, in the order the literal loops form
// them; integer costs (L1, Lmax) weigh through a table of the pass.
#include "noise/paths/pathframe.h"
#include "noise/paths/pathplanes.h"

#include <cstdint>
#include <vector>

namespace sx {

struct TFuzzyDpaFilter {
    int Test = 1;  // 1..4
    int Steps = 2; // 2 or 3
    TDistanceNorm Norm = NormL1;
    TZeroWeight ZeroWeight = TZeroWeight::Stop;
};

class TFuzzyDpa {
public:
    static constexpr int kBandRows = 8;

    // The paths of every class of pixel of a cols x rows image (both at least 2).
    void Prepare(const TFuzzyDpaFilter& filter, int cols, int rows);
    // beta' of the coming pass.
    void BeginPass(double rawBeta);
    // Rows y0..y1 of `in` into `out` on the filter threads; may run ahead of
    // y1 (rows done are skipped when they come). Throws the zero-weight
    // policy's stop, "Sorry :(, not implemented yet" for a norm outside the
    // list and EFloatError for an overflowing weight; the lowest such row
    // decides.
    void Rows(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1);

    // One node of a class's tree: a step of a path, in loop order.
    struct TNode {
        int8_t Depth;   // 1..Steps
        int8_t Cell;    // the displacement it files under, -1: none
        int8_t Window;  // the window position it reaches (test 3)
        int32_t Step;   // where its step's distance lies in a band's planes
    };
    struct TClass {
        std::vector<TNode> Nodes;
        std::vector<int8_t> Windows; // the positions test 3 measures
        std::vector<int32_t> Reads;  // per cell, dx outer: the clamped pixel, in a band's rows
    };
    const TClass& ClassOf(int x, int y) const;

private:
    template <int N>
    void Band(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1) const;

    struct TRun {
        int X0, X1, Class;
    };
    TFuzzyDpaFilter FFilter;
    int FCols = 0, FRows = 0, FPlaneSize = 0;
    std::vector<TClass> FClasses; // by x class, then y class
    std::vector<TRun> FRuns;
    std::vector<int> FRowClass;
    int FYClasses = 0;
    double FRawBeta = 0;
    std::vector<double> FIntWeights; // integer costs, then the weight of an unreached cell
    TBandsAhead FAhead;
};

} // namespace sx
