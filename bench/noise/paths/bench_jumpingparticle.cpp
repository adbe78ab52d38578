// The one-step path filters against their references on a ramp with
// impulses: the vector member with the table-driven L1, the squared-table
// L2 and the exponential-per-neighbour Canberra; the per-channel member.
#include "noise/filterbench.h"

#include "noise/distances.h"
#include "noise/paths/jumpingparticle_oracle.h"

using namespace sx;

int main(int argc, char** argv) {
    static const sxbench::Image img = sxbench::RampWithImpulses(512);
    std::vector<sxbench::FilterCase> cases;
    for (int norm : {NormL1, NormL2, NormCanberra})
        for (int m : {1, 2}) {
            const std::string name = std::string("JumpingParticle ") + DistanceNormNames[norm] + " mask " +
                                     std::to_string(m);
            cases.push_back({name, &img,
                             [=](sxbench::Image& a) {
                                 a = oracle::JumpingParticlePass(a, m, norm, RawToNormScale(norm, 2.0));
                             },
                             [=](TImagingProcNoise& p) {
                                 p.JumpingParticle(1, uint8_t(m), 1, 2.0, false, true, "", norm, false, "");
                             }});
        }
    for (int m : {1, 2})
        cases.push_back({"JumpingParticleRGBChannels mask " + std::to_string(m), &img,
                         [=](sxbench::Image& a) { a = oracle::JumpingParticleRGBPass(a, m, 2.0); },
                         [=](TImagingProcNoise& p) { p.JumpingParticleRGBChannels(1, uint8_t(m), 1, 2.0, false, true, ""); }});
    return sxbench::RunFilterBenchmarks(argc, argv, cases);
}
