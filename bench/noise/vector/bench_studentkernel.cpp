// Heavy-tailed kernel test filters against their reference, on random colours.
#include "noise/filterbench.h"

#include "noise/vector/studentkernel_oracle.h"

using namespace sx;

// Runs two cases that differ in radius. The reference takes the radius as an argument, 1 or 2,
// while the production side has a separate member for each, so the two must be matched by hand.
int main(int argc, char** argv) {
    static const sxbench::Image img = sxbench::RandomColours(96, 64);
    const std::vector<sxbench::FilterCase> cases = {
        {"StudentKernel R1", &img, [](sxbench::Image& m) { m = oracle::StudentKernelTestPass(m, 1, 1.0); },
         [](TImagingProcNoise& p) { p.StudentKernelTestR1(1, false, 1.0, ""); }},
        {"StudentKernel R2", &img, [](sxbench::Image& m) { m = oracle::StudentKernelTestPass(m, 2, 1.0); },
         [](TImagingProcNoise& p) { p.StudentKernelTestR2(1, false, 1.0, ""); }},
    };
    return sxbench::RunFilterBenchmarks(argc, argv, cases);
}
