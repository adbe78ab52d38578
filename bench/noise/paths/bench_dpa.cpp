// DPA (last) and DPA (1st) on two, three and four steps against the literal
// loops, on a ramp with impulses: L1 and Lmax (integer costs, a weight table)
// and L2 and Canberra (an exponential per path). The four-step cases run on
// a quarter of the pixels, the loops taking seconds a pass there.
#include "noise/filterbench.h"

#include "noise/distances.h"
#include "noise/paths/dpa_oracle.h"

using namespace sx;

int main(int argc, char** argv) {
    static const sxbench::Image large = sxbench::RampWithImpulses(512), small = sxbench::RampWithImpulses(256);
    const double beta = 2.0;
    std::vector<sxbench::FilterCase> cases;
    for (bool last : {true, false})
        for (int steps = 2; steps <= 4; ++steps)
            for (int norm : {NormL1, NormLmax, NormL2, NormCanberra}) {
                const char* norms[] = {"L1", "L2", "Lmax", "Canberra"};
                const std::string name =
                    std::string(last ? "DPALast" : "DPA1st") + std::to_string(steps) + " " + norms[norm];
                auto reference = [=](sxbench::Image& a) {
                    a = oracle::DpaPass(a, steps, last, norm, RawToNormScale(norm, beta));
                };
                cases.push_back({name, steps == 4 ? &small : &large, reference, [=](TImagingProcNoise& p) {
                                     if (last) p.DPALast(1, uint8_t(steps), 1, beta, false, true, "", norm, false, "");
                                     else p.DPA1st(1, uint8_t(steps), 1, beta, false, true, "", norm, false, "");
                                 }});
            }
    return sxbench::RunFilterBenchmarks(argc, argv, cases);
}
