// Fuzzy vector and per-channel medians against their reference, on random
// colours (Temp 2, L1 for the vector form).
#include "noise/filterbench.h"

#include "noise/fuzzy/fuzzymedian_oracle.h"

using namespace sx;

// Builds four cases, the vector and the per-channel filter at mask 1 and 5, each pairing a
// reference that overwrites its image with one pass of the member, then hands them all to the
// runner.
int main(int argc, char** argv) {
    static const sxbench::Image img = sxbench::RandomColours(48, 32);
    std::vector<sxbench::FilterCase> cases;
    for (int m : {1, 5}) {
        const std::string mask = " mask " + std::to_string(m);
        // The lambdas run after the loop has moved on, so m is captured by copy.
        cases.push_back({"FuzzyVectorMedian" + mask, &img,
                         [=](sxbench::Image& a) { a = oracle::FuzzyVectorMedianPass(a, m, NormL1, 2.0); },
                         [=](TImagingProcNoise& p) { p.FuzzyVectorMedian(1, uint8_t(m), 2.0, false, "", NormL1); }});
        cases.push_back({"FuzzyMedianRGB" + mask, &img, [=](sxbench::Image& a) { a = oracle::FuzzyMedianRGBPass(a, m, 2.0); },
                         [=](TImagingProcNoise& p) { p.FuzzyMedianRGBChannels(1, uint8_t(m), 2.0, false, ""); }});
    }
    return sxbench::RunFilterBenchmarks(argc, argv, cases);
}
