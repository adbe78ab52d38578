// The escaping-path sharpening filters against the literal loops on a ramp
// with impulses: SHARK2 and SHARK-VMF (both merges) on three steps and SHARK1,
// with L1 (integer costs) and L2 (extended sums of Double distances).
#include "noise/filterbench.h"

#include "noise/distances.h"
#include "noise/paths/shark_oracle.h"

using namespace sx;

int main(int argc, char** argv) {
    static const sxbench::Image img = sxbench::RampWithImpulses(512);
    struct Body {
        const char* name;
        TSharkBody body;
        bool useMean;
    };
    const Body bodies[] = {{"SHARK2_3Steps", TSharkBody::Shark2, false},
                           {"SHARKVMF_3Steps", TSharkBody::SharkVmf, false},
                           {"SHARKVMF_3Steps mean", TSharkBody::SharkVmf, true},
                           {"SHARK1", TSharkBody::Shark1, false}};
    std::vector<sxbench::FilterCase> cases;
    for (const Body& b : bodies)
        for (int norm : {NormL1, NormL2}) {
            const std::string name = std::string(b.name) + (norm == NormL1 ? " L1" : " L2");
            auto reference = [=](sxbench::Image& a) { a = oracle::SharkPass(a, b.body, 3, norm, b.useMean); };
            cases.push_back({name, &img, reference, [=](TImagingProcNoise& p) {
                                 if (b.body == TSharkBody::Shark1) p.SHARK1(1, false, "", norm);
                                 else if (b.body == TSharkBody::Shark2) p.SHARK2_3Steps(1, false, "", norm);
                                 else p.SHARKVMF_3Steps(1, false, "", norm, b.useMean);
                             }});
        }
    return sxbench::RunFilterBenchmarks(argc, argv, cases);
}
