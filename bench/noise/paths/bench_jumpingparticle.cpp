// The one-step path filters against their references on a ramp with
// impulses: the vector member with the table-driven L1, the squared-table
// L2 and the exponential-per-neighbour Canberra; the per-channel member.
// Each as a whole run of the member (working copies, write-back) and as its
// rows alone, tables of the pass included.
#include "noise/filterbench.h"

#include "noise/distances.h"
#include "noise/paths/jumpingparticle.h"
#include "noise/paths/jumpingparticle_oracle.h"

using namespace sx;

int main(int argc, char** argv) {
    static const sxbench::Image img = sxbench::RampWithImpulses(512);
    const double beta = 2.0;
    std::vector<sxbench::FilterCase> cases;
    for (int norm : {NormL1, NormL2, NormCanberra})
        for (int m : {1, 2}) {
            const std::string name = std::string("JumpingParticle ") + DistanceNormNames[norm] + " mask " +
                                     std::to_string(m);
            auto reference = [=](sxbench::Image& a) {
                a = oracle::JumpingParticlePass(a, m, norm, RawToNormScale(norm, beta));
            };
            cases.push_back({name, &img, reference, [=](TImagingProcNoise& p) {
                                 p.JumpingParticle(1, uint8_t(m), 1, beta, false, true, "", norm, false, "");
                             }});
            cases.push_back({name + " rows", &img, reference, {}, [=](const sxbench::Image& in, sxbench::Image& out) {
                                 TJumpingParticlePass pass;
                                 pass.Begin(m, norm, RawToNormScale(norm, beta), 512LL * 512);
                                 JumpingParticleRows(pass, in, out, 0, in.Rows() - 1);
                             }});
        }
    for (int m : {1, 2}) {
        const std::string name = "JumpingParticleRGBChannels mask " + std::to_string(m);
        auto reference = [=](sxbench::Image& a) { a = oracle::JumpingParticleRGBPass(a, m, beta); };
        cases.push_back({name, &img, reference, [=](TImagingProcNoise& p) {
                             p.JumpingParticleRGBChannels(1, uint8_t(m), 1, beta, false, true, "");
                         }});
        cases.push_back({name + " rows", &img, reference, {}, [=](const sxbench::Image& in, sxbench::Image& out) {
                             TChannelWeights weights;
                             weights.Fill(beta);
                             JumpingParticleRGBRows(weights, m, in, out, 0, in.Rows() - 1);
                         }});
    }
    return sxbench::RunFilterBenchmarks(argc, argv, cases);
}
