// The window-restricted path filters against their literal loops on a ramp
// with impulses: GFDPA with MaskSize 2 on four steps and FDPA (MaskSize 1) on
// three, on L1 (a weight table) and L2 (an exponential per path); the
// adaptive FDPA on three steps; the unrolled two-step filter and its
// noise-detecting form.
#include "noise/filterbench.h"

#include "noise/distances.h"
#include "noise/paths/fdpa_oracle.h"

using namespace sx;

int main(int argc, char** argv) {
    static const sxbench::Image image = sxbench::RampWithImpulses(512);
    const double beta = 2.0;
    std::vector<sxbench::FilterCase> cases;
    for (auto [steps, mask] : {std::pair{4, 2}, std::pair{3, 1}})
        for (int norm : {NormL1, NormL2}) {
            const std::string name = std::string(mask == 1 ? "FDPA" : "GFDPA2 ") + std::to_string(steps) + " steps " +
                                     (norm == NormL1 ? "L1" : "L2");
            auto reference = [=](sxbench::Image& a) {
                a = oracle::FdpaPass(a, steps, mask, norm, RawToNormScale(norm, beta));
            };
            cases.push_back({name, &image, reference, [=](TImagingProcNoise& p) {
                                 p.FDPA(1, uint8_t(steps), 1, beta, false, true, "", norm, uint8_t(mask), false, "");
                             }});
        }
    for (int norm : {NormL1, NormL2}) {
        const double gamma = 1;
        cases.push_back({std::string("FDPAAdaptive3 ") + (norm == NormL1 ? "L1" : "L2"), &image,
                         [=](sxbench::Image& a) { a = oracle::FdpaAdaptivePass(a, 3, 1, norm, gamma); },
                         [=](TImagingProcNoise& p) { p.FDPAAdaptive(1, 3, gamma, false, "", norm, 1, false, ""); }});
    }
    const double rawBeta = RawToNormScale(NormL1, beta);
    cases.push_back({"FDPA2StepsTest", &image,
                     [=](sxbench::Image& a) { a = oracle::FdpaNdPass(a, false, 0, 0, rawBeta); },
                     [=](TImagingProcNoise& p) { p.FDPA2StepsTest(1, false, 1, beta, true, "", NormL1, false, ""); }});
    cases.push_back({"FDPA_ND 3 50", &image, [=](sxbench::Image& a) { a = oracle::FdpaNdPass(a, true, 3, 50, rawBeta); },
                     [=](TImagingProcNoise& p) { p.FDPA_ND(3, 50, 1, beta, 1, false, true, "", NormL1, false, ""); }});
    return sxbench::RunFilterBenchmarks(argc, argv, cases);
}
