// The fuzzy-DPA test filters on three steps against the literal loops, on a
// ramp with impulses: L1 (integer costs, a weight table) and L2 (an
// exponential per window cell). Two-step cases for comparison. The loops
// take about a second a pass on 256 x 256 pixels.
#include "noise/filterbench.h"

#include "noise/distances.h"
#include "noise/paths/fuzzydpa_oracle.h"

using namespace sx;

int main(int argc, char** argv) {
    static const sxbench::Image image = sxbench::RampWithImpulses(256);
    const double beta = 2.0;
    using TDispatch = void (TImagingProcNoise::*)(int, uint8_t, double, double, bool, bool, const std::string&,
                                                  TDistanceNorm, bool, const std::string&);
    const TDispatch tests[] = {&TImagingProcNoise::FuzzyTest1, &TImagingProcNoise::FuzzyTest2,
                               &TImagingProcNoise::FuzzyTest3, &TImagingProcNoise::FuzzyTest4};
    std::vector<sxbench::FilterCase> cases;
    for (int steps : {3, 2})
        for (int test = 1; test <= 4; ++test)
            for (int norm : {NormL1, NormL2}) {
                const std::string name = "Fuzzy" + std::to_string(test) + " " + std::to_string(steps) + " steps " +
                                         (norm == NormL1 ? "L1" : "L2");
                const TDispatch run = tests[test - 1];
                cases.push_back({name, &image,
                                 [=](sxbench::Image& a) {
                                     a = oracle::FuzzyDpaPass(a, test, steps, norm, RawToNormScale(norm, beta));
                                 },
                                 [=](TImagingProcNoise& p) {
                                     (p.*run)(1, uint8_t(steps), 1, beta, false, true, "", norm, false, "");
                                 }});
            }
    return sxbench::RunFilterBenchmarks(argc, argv, cases);
}
