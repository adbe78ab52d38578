// The adaptive-beta DPA members and the directional members (with Beta and
// with a beta per pixel) against their literal loops, on a ramp with
// impulses, L1 (integer costs) and L2 (an exponential per path).
#include "noise/filterbench.h"

#include "noise/distances.h"
#include "noise/paths/adaptive_oracle.h"
#include "noise/paths/directional_oracle.h"

using namespace sx;

// Collects twelve cases and runs them in one call. Each norm adds two adaptive DPA cases, then a
// fixed-beta and an adaptive directional case for each of the two modes. A case joins a reference,
// which replaces the image it is given, to a member call with the same settings, so a parameter
// changed on one side must change on the other.
int main(int argc, char** argv) {
    static const sxbench::Image image = sxbench::RampWithImpulses(512);
    const double beta = 2.0, gamma = 0.5;
    std::vector<sxbench::FilterCase> cases;
    for (int norm : {NormL1, NormL2}) {
        const std::string n = norm == NormL1 ? " L1" : " L2";
        for (bool last : {true, false})
            cases.push_back({(last ? "DPALast2StepsAdaptive" : "DPA1st2StepsAdaptive") + n, &image,
                             [=](sxbench::Image& a) { a = oracle::AdaptiveDpaPass(a, last, norm, gamma); },
                             [=](TImagingProcNoise& p) {
                                 // The flag picks the member here, while the reference takes it as
                                 // an argument.
                                 if (last) p.DPALast2StepsAdaptive(1, false, gamma, "", norm, false, "non");
                                 else p.DPA1st2StepsAdaptive(1, false, gamma, "", norm);
                             }});
        for (int mode : {1, 2}) {
            const std::string m = mode == 1 ? " first" : " last";
            cases.push_back({"DirDPA2Steps" + m + n, &image,
                             [=](sxbench::Image& a) {
                                 // The reference expects beta already converted for the norm,
                                 // while the member is passed the plain 2.0. The adaptive cases
                                 // hand the same gamma to both sides.
                                 a = oracle::DirectionalPass(a, mode, norm, RawToNormScale(norm, beta));
                             },
                             [=](TImagingProcNoise& p) {
                                 p.DirDPA2Steps(1, false, 1, beta, true, "", norm, uint8_t(mode), false, "non");
                             }});
            cases.push_back({"DirDPA2StepsAdaptive" + m + n, &image,
                             [=](sxbench::Image& a) { a = oracle::DirectionalAdaptivePass(a, mode, norm, gamma); },
                             [=](TImagingProcNoise& p) {
                                 p.DirDPA2StepsAdaptive(1, false, gamma, "", norm, uint8_t(mode));
                             }});
        }
    }
    return sxbench::RunFilterBenchmarks(argc, argv, cases);
}
