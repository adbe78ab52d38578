// The walks, the triangle paths and the escaping paths against their literal
// loops, on a ramp with impulses: L1 (integer costs, a weight table) and L2
// (an exponential per path).
#include "noise/filterbench.h"

#include "noise/distances.h"
#include "noise/paths/walks_oracle.h"

using namespace sx;

// Pairs each walk's enum value with the member that implements it, then crosses the eight pairs
// with two norms to give sixteen cases. One generic reference selects the walk by enum value, and
// the member is called through its pointer.
int main(int argc, char** argv) {
    static const sxbench::Image img = sxbench::RampWithImpulses(512);
    const double beta = 2.0;
    using W = oracle::Walk;
    using TBody = void (TImagingProcNoise::*)(int, bool, double, double, bool, const std::string&, TDistanceNorm);
    // All eight members must share the exact TBody signature to fit in this table.
    const std::pair<W, TBody> bodies[] = {
        {W::NormalWalk2Steps, &TImagingProcNoise::NormalWalk2Steps},
        {W::NormalWalk3Steps, &TImagingProcNoise::NormalWalk3Steps},
        {W::NonReturningWalk, &TImagingProcNoise::NonReturningWalk},
        {W::NonReversingWalk, &TImagingProcNoise::NonReversingWalk},
        {W::DPARunAway, &TImagingProcNoise::DPARunAway},
        {W::TrianglePath, &TImagingProcNoise::TrianglePath},
        {W::EscapingPath2Steps, &TImagingProcNoise::EscapingPath2Steps},
        {W::EscapingPath3Steps, &TImagingProcNoise::EscapingPath3Steps},
    };
    // Indexed by the numeric value of the walk, not by position in bodies, so the order must
    // follow the enum's declaration.
    const char* names[] = {"NormalWalk2Steps", "NormalWalk3Steps", "NonReturningWalk",   "NonReversingWalk",
                           "DPARunAway",       "TrianglePath",     "EscapingPath2Steps", "EscapingPath3Steps"};
    std::vector<sxbench::FilterCase> cases;
    for (const auto& [walk, body] : bodies)
        for (int norm : {NormL1, NormL2}) {
            const std::string name = std::string(names[static_cast<int>(walk)]) + " " + DistanceNormNames[norm];
            // Structured bindings cannot be captured by a plain copy default before C++20, hence
            // the explicit walk = walk, and body = body below.
            auto reference = [=, walk = walk](sxbench::Image& a) {
                a = oracle::WalkPass(a, walk, norm, RawToNormScale(norm, beta));
            };
            cases.push_back({name, &img, reference, [=, body = body](TImagingProcNoise& p) {
                                 (p.*body)(1, false, 1, beta, true, "", norm);
                             }});
        }
    return sxbench::RunFilterBenchmarks(argc, argv, cases);
}
