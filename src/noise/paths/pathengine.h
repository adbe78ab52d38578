#pragma once
// The path engine: every path of one to four 8-neighbour steps from every
// pixel, weighed by PathWeight of its cost, the weights attached to one pixel
// of each path. A member is a TPathFilter record (its rule, steps, attached
// pixel, norm and zero-weight policy) run through one kernel.
//
// How it stays exact and fast:
// - The paths of a pixel depend only on how far it lies from each border,
//   capped at the step count, so the pixels fall into at most (2k + 1)^2
//   classes. Each class gets a table built once per run from the rule: its
//   paths as a prefix tree in loop order (dy1, dx1, .., dyk, dxk), a node
//   holding its depth and where the distance of its step lies.
// - Every step joins 8-neighbours, so every distance of a pass is one of four
//   planes (to the east, south-east, south and south-west neighbour; the
//   other four directions read the plane at the step's far end). A thread
//   computes the planes of its band of rows with a margin of k rows, never of
//   the whole image.
// - Per pixel the costs grow from the centre outward, one plane look-up per
//   node, each cost summed in path order as the literal loops sum it; integer
//   costs (L1, Lmax) index a weight table of the pass, Double costs go
//   through PathWeight. The sums take the paths in loop order, four pixels
//   of a class side by side in the lanes of a vector (pathkernel.inc, built
//   per instruction set), the band's colours read as Doubles.
// - Double costs take PathWeight's exponential four or eight lanes at a
//   time with the C library's own steps (pathkernel.inc), which checks
//   itself against std::exp at first use; where it differs on any input of
//   its check, each path calls std::exp.
#include "noise/paths/pathframe.h"
#include "noise/paths/pathplanes.h"

#include <cstdint>
#include <vector>

namespace sx {

constexpr int kMaxPathSteps = 4;

// Which step sequences a member enumerates.
enum class TPathRule {
    // The paths of DPA: the first step reflected at the border (a step to
    // column -1 lands on column 1, past the last column on the one before
    // it), later steps clamped onto the edge, a step onto any earlier pixel
    // of the path skipped, duplicate sequences kept.
    SelfAvoiding,
    // ---- window-restricted paths (FDPA, GFDPA)
    // The SelfAvoiding paths whose steps from the second on stay within
    // MaskSize columns and rows of the centre: a row offset outside the
    // window cuts all its column offsets. With MaskSize at least the step
    // count nothing is cut.
    Window,
    // ----
    // ---- walks, triangles and escaping paths
    // The steps of TPathFilter::Walk: the first reflected (or clamped), later
    // ones clamped, each tested by its own refusals; pixels may repeat.
    Walk,
    // ---- end of walks
};

// Which pixel of a path contributes its colour.
enum class TPathAttach {
    First, // the first pixel after the centre
    Last,  // the path's last pixel
};

// ---- walks, triangles and escaping paths
// What a step of a walk may not land on, tested after reflection and clamping.
enum TWalkRefusal : uint8_t {
    kRefuseStill = 1,       // the pixel it leaves
    kRefuseCentre = 2,      // the centre
    kRefuseFirst = 4,       // the path's first pixel after the centre
    kRefuseNotFarther = 8,  // a squared distance from the centre no greater than the previous pixel's
    kRefuseOutside3 = 16,   // a pixel outside the centre's 3 x 3 window
    kRefuseInside3 = 32,    // a pixel inside the centre's 3 x 3 window
    kRefuseInside5 = 64,    // a pixel inside the centre's 5 x 5 window
};

// A walk member's rule. Every admitted step joins 8-neighbours, as every
// rule refuses a step that stays put (kRefuseStill, or a window the previous
// pixel lies in).
struct TWalkRule {
    bool ClampFirst = false;                 // step 1 clamped onto the image instead of reflected
    uint8_t Refuse[kMaxPathSteps + 1] = {};  // TWalkRefusal bits of steps 1..Steps
    bool Closed = false;                     // step Steps is the one leg back to the centre
};

constexpr int SquaredPixelDistance(int X1, int Y1, int X2, int Y2) {
    return (X2 - X1) * (X2 - X1) + (Y2 - Y1) * (Y2 - Y1);
}
// ---- end of walks

struct TPathFilter {
    TPathRule Rule = TPathRule::SelfAvoiding;
    int Steps = 2; // 1..kMaxPathSteps
    TPathAttach Attach = TPathAttach::Last;
    TDistanceNorm Norm = NormL1;
    TZeroWeight ZeroWeight = TZeroWeight::Stop;
    // ---- window-restricted paths: the window radius of the Window rule
    int MaskSize = 0;
    // ----
    // ---- Anisotropic members: each pixel becomes (1 - Lambda) x itself +
    // Lambda x the weighted mean (PathBlend) instead of the mean.
    bool Blend = false;
    double Lambda = 1;
    // ---- end of the anisotropic members
    TWalkRule Walk{}; // TPathRule::Walk
};

// Where the distance of one step lies: a plane (0 east, 1 south-east,
// 2 south, 3 south-west) at a position relative to the centre, and that
// position as an offset into a band's planes.
struct TPathStep {
    int8_t Plane = 0, X = 0, Y = 0;
    int32_t Offset = 0;
};

// The paths of one class of pixels. Nodes[0] is the centre; the others
// follow in pre-order (loop order), and the leaves of each node (the
// complete paths through it, in loop order) are Leaves[LeafBegin..LeafEnd).
struct TPathTable {
    struct TNode {
        int Depth = 0;
        TPathStep Step;
        int LeafBegin = 0, LeafEnd = 0;
    };
    struct TLeaf {
        TPathStep Step;
        int8_t AttachX = 0, AttachY = 0; // the attached pixel, relative to the centre
        int32_t AttachOffset = 0;        // the same as an offset into the image's rows
    };
    std::vector<TNode> Nodes;
    std::vector<TLeaf> Leaves;
    int PathCount() const { return static_cast<int>(Leaves.size()); }
};

class TPathEngine {
public:
    // Rows of a band, and its planes' margin above and below.
    static constexpr int kBandRows = 8;

    // The tables of every class of pixel of a cols x rows image (both at
    // least 2).
    void Prepare(const TPathFilter& filter, int cols, int rows);
    // beta' of the coming pass.
    void BeginPass(double rawBeta);

    // Rows y0..y1 of `in` into `out` on the filter threads. Throws
    // EFilterStop "Process stopped" (EFilterEnd with the StopReturn policy)
    // for a pixel without weight, "Sorry :(, not implemented yet" for a norm
    // outside the list, EFloatError for an overflowing weight; the lowest
    // such row decides. Rows past y1 may be done already (they are skipped
    // when they come).
    void Rows(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1);

    // The table of pixel (x, y).
    const TPathTable& Table(int x, int y) const;

private:
    void Band(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1) const;
    template <int N>
    void BandOf(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1) const;

    // Pixels x0..x1 of a row with the same class.
    struct TRun {
        int X0, X1, Class;
    };

    TPathFilter FFilter;
    int FCols = 0, FRows = 0;
    int FPlaneSize = 0; // elements of one plane (and one colour) of a band
    std::vector<TPathTable> FTables; // by x class, then y class
    std::vector<TRun> FRuns;         // the x classes of a row, left to right
    std::vector<int> FRowClass;      // the y class of each row
    int FYClasses = 0;
    double FRawBeta = 0;
    TBandsAhead FAhead;
    TCostWeights FWeights; // integer costs
};

} // namespace sx

namespace sx {

// A whole-image run of a member on the engine: its row and the values of
// the call in declared order, the frame's Beta schedule, the refusal of an
// image below 2 x 2 pixels.
// `more` changes the run before it starts (a member's own batch prefix).
void RunPathFilter(TImagingProcNoise& proc, const TMemberDesc& member, std::vector<double> values,
                   const TPathFilter& filter, const TPathParams& params,
                   const std::function<void(TFilterRun&, TBetaSchedule&)>& more = {});

} // namespace sx
