// DPA (last) and DPA (1st) on two, three and four steps, the anisotropic and
// the fast DPA (1st) on four, against the literal loops, on a ramp with
// impulses: L1 and Lmax (integer costs, a weight table) and L2 and Canberra
// (an exponential per path). The four-step cases run on a quarter of the
// pixels, the loops taking seconds a pass there.
#include "noise/filterbench.h"

#include "noise/distances.h"
#include "noise/paths/anisodpa_oracle.h"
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
    // The anisotropic DPA (1st) (Lambda 0.5) and the fast DPA (1st) on four
    // steps, each beside its own reference: the fast one's forms every prefix
    // cost once, as the filter is described.
    for (int norm : {NormL1, NormL2}) {
        const std::string n = norm == NormL1 ? " L1" : " L2";
        const double raw = RawToNormScale(norm, beta);
        cases.push_back({"AnisoDPA1st4" + n, &small,
                         [=](sxbench::Image& a) { a = oracle::AnisoDpaPass(a, 4, norm, raw, 0.5); },
                         [=](TImagingProcNoise& p) {
                             p.AnisoDPA1st(1, 4, 1, beta, 0.5, false, true, "", norm, false, "");
                         }});
        cases.push_back({"DPA1stFast4" + n, &small,
                         [=](sxbench::Image& a) { a = oracle::DpaFastPass(a, 4, norm, raw); },
                         [=](TImagingProcNoise& p) { p.DPA1stFast(1, 4, 1, beta, false, true, "", norm, false, ""); }});
    }
    return sxbench::RunFilterBenchmarks(argc, argv, cases);
}
