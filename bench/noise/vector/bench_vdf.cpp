// Vector directional and vector angle impulse filters against their
// reference, on the 512 x 512 noisy image.
#include "noise/filterbench.h"

#include "noise/vector/vdf.h"
#include "noise/vector/vdf_oracle.h"

using namespace sx;

// Builds six cases, four at mask 1 and two at mask 2, and runs them together. Kinds 0 to 2 go
// through the VDF member and kind 3 through the impulse filter.
int main(int argc, char** argv) {
    static const sxbench::Image img = sxbench::RampWithImpulses(512);
    constexpr double kBeta = 10;
    const char* kinds[] = {"BVDF", "DDF", "OtherDDF", "Impulse"};
    std::vector<sxbench::FilterCase> cases;
    for (int mask : {1, 2})
        for (int kind = 0; kind < 4; ++kind) {
            // At mask 2 only BVDF and Impulse remain.
            if (mask == 2 && (kind == 1 || kind == 2)) continue; // as BVDF, one more term
            const std::string name = std::string(kinds[kind]) + (mask == 1 ? " 3x3" : " 5x5");
            // The kind is also cast to TVDFType, so the first three names must keep that enum's
            // order.
            if (kind < 3)
                cases.push_back({name, &img, [=](sxbench::Image& m) { oracle::VDFRun(m, 1, mask, kind); },
                                 [=](TImagingProcNoise& p) { p.VDF(1, uint8_t(mask), TVDFType(kind), false, ""); }});
            else
                cases.push_back(
                    {name, &img,
                     [=](sxbench::Image& m) {
                         // The rectangle's corners are inclusive, 0 to 511 each way on this image.
                         oracle::VectorDirectionImpulseRun(m, 0, 0, m.Cols() - 1, m.Rows() - 1, 1, 1, kBeta, mask, true);
                     },
                     [=](TImagingProcNoise& p) { p.VectorDirectionImpulse(1, uint8_t(mask), 1, kBeta, false, true, ""); }});
        }
    return sxbench::RunFilterBenchmarks(argc, argv, cases);
}
