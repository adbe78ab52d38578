#pragma once
// The clamped-window engine of the weighted and thresholded vector median
// filters: windows of radius r clamped into the working copy, candidates and
// window members in row order, per-candidate sums in that same order.
//
// The distance of each pixel pair is computed once per row and kept in a
// table indexed by the pixels' slots (row in the window, column modulo the
// window width), which slides along the row: moving one column computes only
// the pairs of the column that comes in. The sums then read the table in the
// defined order, so the result is bit for bit that of computing every term.
// Rows taken together (Rows) send the windows of radius 1 to 3 that need no
// clamping to the field body (windowfield.h), for the rules and weights it
// covers. Other windows of radius 1 and 2 that need no clamping go to the
// packed body (windowbody.h) or, for the norms it does not cover, to a table
// whose lanes advance the sums of all candidates together.
#include "noise/distances.h"
#include "noise/noisetypes.h"

#include <vector>

namespace sx {

// How a candidate's aggregated distance is formed and compared.
enum class TWindowRule {
    Median,       // plain sums, the first strictly smallest wins
    CentreWeight, // the sum of a candidate on the centre times Beta
    MemberWeight, // the term of a member on the centre times Beta
    Thresholded,  // the median replaces the centre only when farther than T
    Fast,         // terms less the candidate itself and the centre offset, each less T; start 1E26
    FastCentre,   // normalised terms as Fast, no T; the centre's sum times Beta; start 1E26
};

struct TWindowFilter {
    TWindowRule Rule = TWindowRule::Median;
    TDistanceNorm Norm = NormL1;
    int Radius = 1;
    double Beta = 1;      // CentreWeight, MemberWeight, FastCentre
    double Threshold = 0; // Thresholded, Fast: raw units
};

// Per-thread scratch of the engine; rows may run on several threads, each with
// its own scratch.
class TClampedWindow {
public:
    // Filters row y of `in` (all columns) into row y of `out`.
    void Row(const TWindowFilter& f, const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y);
    // Filters rows y0..y1 - 1 the same way; the rows share their pairs'
    // distances, so tall blocks of rows cost least. Tests the stop request
    // (CheckRowStop) before each row.
    void Rows(const TWindowFilter& f, const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1);

    // Kept from row to row, so that rows and pixels allocate nothing once
    // the first row has sized it.
    struct TScratch {
        std::vector<double> Pairs, Direct;
        std::vector<int> ColAt, Slots, Cols, Rows, First;
        std::vector<const TRGBTriple*> RowPtrs;
        std::vector<TRGBTriple> Pixels;
    };

private:
    TScratch FScratch;
};

} // namespace sx
