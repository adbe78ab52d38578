#pragma once
// The real-valued path filters: the one-step filter and DPA (last) on two and
// three steps over colours kept as Doubles from pass to pass, so that a pass
// reads the unrounded result of the one before; only the bitmap gets rounded
// values. Costs are sums of the real distances (RealDist), each path weighed
// by PathWeight of its Double cost: no table of weights is possible.
#include "noise/paths/pathbands.h"
#include "noise/paths/pathengine.h"
#include "noise/paths/pathplanes.h"

#include <vector>

namespace sx {

// Row y of a pass of the real one-step filter: the (2 maskSize + 1)-square
// window, positions clamped. Throws EFilterStop "Process stopped" for a pixel
// without weight, "Sorry, Not implemented yet" for a norm outside the list,
// EFloatError for an overflowing weight.
void JumpingParticleRealRow(int maskSize, TDistanceNorm norm, double rawBeta, const TRGBDoubleTripleDynamicArray& in,
                            TRGBDoubleTripleDynamicArray& out, int y);
// Rows y0..y1 on the filter threads; the lowest failing row decides.
void JumpingParticleRealRows(int maskSize, TDistanceNorm norm, double rawBeta, const TRGBDoubleTripleDynamicArray& in,
                             TRGBDoubleTripleDynamicArray& out, int y0, int y1);

// The paths of one class of pixels, taken from the path engine's table of
// the class: each step as an offset into the band planes, each path's last
// pixel as an offset into the image's rows.
struct TRealPathTable {
    struct TNode {
        int Depth = 0;
        int32_t Step = 0;
        int LeafBegin = 0, LeafEnd = 0;
    };
    struct TLeaf {
        int32_t Step = 0, Last = 0;
    };
    std::vector<TNode> Nodes;
    std::vector<TLeaf> Leaves;
};

// DPA (last) on real colours.
class TRealPathEngine {
public:
    // The tables of every class of pixel of a cols x rows image (both at
    // least 2), steps 2 or 3.
    void Prepare(int steps, TDistanceNorm norm, int cols, int rows);
    void BeginPass() { FAhead.BeginPass(); }
    // Rows y0..y1 of `in` into `out` at least, with beta' of the pass, in
    // bands on the filter threads and ahead of y1 (TBandsAhead). Throws as
    // JumpingParticleRealRows, with the notice "Sorry :(, not implemented yet".
    void Rows(const TRGBDoubleTripleDynamicArray& in, TRGBDoubleTripleDynamicArray& out, int y0, int y1,
              double rawBeta);

    const TRealPathTable& Table(int x, int y) const { return FTables[static_cast<size_t>(FClasses.Index(x, y))]; }

private:
    template <int N>
    void Band(const TRGBDoubleTripleDynamicArray& in, TRGBDoubleTripleDynamicArray& out, int y0, int y1,
              double rawBeta) const;

    TDistanceNorm FNorm = NormL1;
    int FCols = 0, FRows = 0;
    TBandsAhead FAhead;
    pathbands::TBandPlanes FPlanes;
    pathbands::TBorderClasses FClasses;
    std::vector<TRealPathTable> FTables;
};

} // namespace sx
