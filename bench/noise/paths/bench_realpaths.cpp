// The real-valued DPA (last) on three steps against the literal loops on a
// ramp with impulses, L1 and L2: one exponential per path either way, so the
// gain is in the distances (one plane look-up per step) and the loops.
#include "noise/filterbench.h"

#include "noise/distances.h"
#include "noise/paths/realpaths_oracle.h"

using namespace sx;

int main(int argc, char** argv) {
    static const sxbench::Image img = sxbench::RampWithImpulses(512);
    const double beta = 2.0;
    std::vector<sxbench::FilterCase> cases;
    for (int norm : {NormL1, NormL2}) {
        const std::string name = std::string("DPALastRealData3Steps") + (norm == NormL1 ? " L1" : " L2");
        auto reference = [=](sxbench::Image& a) {
            a = oracle::Rounded(oracle::DpaLastRealPass(oracle::ToReal(a), 3, norm, RawToNormScale(norm, beta)));
        };
        cases.push_back({name, &img, reference, [=](TImagingProcNoise& p) {
                             p.DPALastRealData3Steps(1, false, 1, beta, true, "", norm, false, "");
                         }});
    }
    return sxbench::RunFilterBenchmarks(argc, argv, cases);
}
