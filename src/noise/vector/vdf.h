#pragma once
// Vector directional filters and the impulsive-noise vector angle filter:
// colours compared by the angle between their vectors.
//
// Both row kernels keep the measure of every pixel pair of the window band
// in a table that slides along the row (a step right computes only the pairs
// of the entering column); the per-candidate sums still read the table in the
// plain window order, so the results are those of computing every term.
#include "noise/distances.h"
#include "noise/noisetypes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

namespace sx {

// The filter-type index of the "Filter type:" list; any value above 1 acts
// as OtherDDF.
enum TVDFType : uint8_t {
    BVDF = 0,     // sum of vector angles
    DDF = 1,      // sum of angles times sum of L2 distances
    OtherDDF = 2, // sum of angle-times-magnitude distances
};

// The similarity of two colours under the impulse filter's Beta:
// Exp(-Beta * VectorAngleMagnitude / Pi / 255), in extended precision.
inline double VectorDirectionWeight(TRGBTriple a, TRGBTriple b, double beta) {
    const double vam = VectorAngleMagnitude(a, b);
    if (vam == 0 && std::isfinite(beta)) return 1.0; // Exp(-0) without the exponential
    const long double t = static_cast<long double>(vam) / std::numbers::pi_v<long double> / 255;
    return static_cast<double>(std::exp(-static_cast<long double>(beta) * t));
}

// Scratch of one worker (rows may run on several threads, each with its own).
struct TVDFScratch {
    std::vector<double> Pairs, Pairs2; // measure table; L2 table of DDF
    std::vector<double> Sums;
    std::vector<int> ColAt, Slots, Cols, Rows;
    std::vector<const TRGBTriple*> RowPtr;
    // Beyond this many pixel slots in the window band (huge windows) the
    // table would not fit the caches: the terms are then computed where
    // they are summed.
    int TableSlots = 1024;
};

// Row y of the copy, windows clamped to it.
void VDFRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int m, TVDFType type,
            TVDFScratch& scratch);
// Raises EFloatError when a weight leaves the range of a double (a negative
// Beta makes the terms grow with the distance).
void VectorDirectionImpulseRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int m,
                               double beta, TVDFScratch& scratch);

// The measures of one pass for every pixel pair closer than a window's width,
// each pair computed once (not once per row as in the row kernels), kept for
// a band of rows that slides down the image. Rows are summed in plain window
// order as the row kernels do, so the results are the same.
enum class TDirectionKind { BVDF, DDF, OtherDDF, Impulse };

class TDirectionPass {
public:
    // Whether windows of radius r on rows w pixels wide are served (small
    // radii; else the row kernels above).
    static bool Serves(int r, int w);
    // Before the rows of a pass.
    void Begin(TDirectionKind kind, int r, double beta, int width, int height);
    // Rows y0..y1 of `in` into `out` on all filter threads; the rows of one
    // pass come in ascending blocks. Raises EFloatError as the impulse row
    // kernel does.
    void Rows(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1);
    // Frees the band.
    void Clear();

private:
    struct Worker {
        std::vector<ptrdiff_t> Inner, Edge;
        std::vector<int> RowAt, ColAt;
    };
    template <TDirectionKind K>
    void MeasureRow(const TRGBTripleDynamicArray& in, int a);
    template <TDirectionKind K>
    void SumRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, Worker& w);
    // Offset of the pair of (row a, column c) and (row b, column d) in the band.
    ptrdiff_t PairAt(int a, int c, int b, int d) const;
    ptrdiff_t At(int a, int c, int i) const {
        return (static_cast<ptrdiff_t>(a % FSlots) * FWidth + c) * FPer + i;
    }

    TDirectionKind FKind = TDirectionKind::BVDF;
    int FR = 1, FWidth = 0, FHeight = 0, FSlots = 0, FPer = 0, FDone = -1;
    int FChunk = 0; // rows summed per step
    double FBeta = 0;
    std::vector<int> FIndex;              // offset (dx, dy) -> entry, 0 when held by the partner
    std::vector<std::pair<int, int>> FOffsets; // entry -> (dx, dy)
    std::vector<double, TWorkAllocator<double>> FBand, FBand2; // measures; L2 distances of DDF
    std::vector<Worker> FWorkers;
};

} // namespace sx
