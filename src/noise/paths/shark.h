#pragma once
// The escaping-path sharpening filters (SHARK). Every pixel looks for the
// least costly of its counted paths of two or three 8-neighbour steps, the
// cost being the sum of the raw step distances, without weights:
// - escaping paths (SHARK2, SHARK-VMF): step i must end on ring i around the
//   centre (Chebyshev distance at least i);
// - run-away paths (SHARK1, three steps): each step ends strictly farther
//   from the centre (squared Euclidean distance) than the one before.
// SHARK2 and SHARK1 take the colour of the best path's first step, SHARK-VMF
// merges the centre and the path's pixels by vector median or channel mean.
// A pixel without a counted path keeps its colour in SHARK2 and SHARK1;
// SHARK-VMF merges it with the path pixels of its candidate list, which
// lives for the whole run (black at its start) and keeps those of the last
// pixel that had a path.
//
// How it stays exact and fast: as on the path engine, the paths of a pixel
// depend only on its capped distances from the borders, so each class of
// pixels gets a table built once per run holding its counted paths only, as
// a prefix tree in enumeration order (dy1, dx1, dy2, dx2, ..); every step
// distance comes from a plane of the band's 8-neighbour distances. Costs are
// summed from the centre outward as the literal loops sum them, and a path
// replaces the best one only when strictly cheaper, so the first path met
// wins a tie.
#include "noise/paths/pathbands.h"
#include "noise/paths/pathengine.h"
#include "noise/paths/pathplanes.h"

#include <array>
#include <vector>

namespace sx {

enum class TSharkBody {
    Shark2,   // escaping, the first step's colour
    SharkVmf, // escaping, the path merged with its centre
    Shark1,   // run-away on three steps, the first step's colour
};

struct TSharkFilter {
    TSharkBody Body = TSharkBody::Shark2;
    int Steps = 2; // 2 or 3; Shark1 always 3
    TDistanceNorm Norm = NormL1;
    bool UseMean = false; // SharkVmf: the channel mean instead of the vector median
};

// The counted paths of one class of pixels: the prefix tree (a leaf's
// AttachOffset is its first step), and for each leaf its steps' pixels as
// offsets into the image's rows.
struct TSharkTable {
    TPathTable Paths;
    std::vector<std::array<int32_t, 3>> Pixels;
};

class TSharkEngine {
public:
    // The tables of every class of pixel of a cols x rows image (both at least 2).
    void Prepare(const TSharkFilter& filter, int cols, int rows);
    void BeginPass() { FAhead.BeginPass(); }
    // Rows y0..y1 of `in` into `out` at least, in bands on the filter threads
    // and ahead of y1 (TBandsAhead). Throws EFilterStop "Sorry :(, not
    // implemented yet" for a norm outside the list when a path is to be costed.
    void Rows(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1);
    // Rows y0..y1 as one band on the calling thread, in any order of bands;
    // a valid norm. A pass's rows, all done, are those of Rows.
    void Band(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1) const;

    const TSharkTable& Table(int x, int y) const { return FTables[static_cast<size_t>(FClasses.Index(x, y))]; }

private:
    template <int N>
    void BandOf(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1) const;
    // SHARK-VMF: the path pixels the candidate list holds before pixel
    // (x, y) of a pass.
    template <int N>
    std::array<TRGBTriple, 3> CarriedBefore(const TRGBTripleDynamicArray& in, int x, int y) const;

    TSharkFilter FFilter;
    int FCols = 0, FRows = 0;
    bool FAnyPath = false;
    TBandsAhead FAhead;
    pathbands::TBandPlanes FPlanes;
    pathbands::TBorderClasses FClasses;
    std::vector<TSharkTable> FTables;
};

} // namespace sx
