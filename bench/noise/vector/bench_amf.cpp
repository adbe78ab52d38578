// Mean and crossing level median mean filters against their reference, on
// random colours (Beta 2 for the crossing level filter).
#include "noise/filterbench.h"

#include "noise/vector/amf_oracle.h"

using namespace sx;

int main(int argc, char** argv) {
    static const sxbench::Image img = sxbench::RandomColours(96, 64);
    std::vector<sxbench::FilterCase> cases;
    for (int r : {1, 2}) {
        const std::string size = r == 1 ? " 3x3" : " 5x5";
        cases.push_back({"AMF" + size, &img, [=](sxbench::Image& m) { m = oracle::AMFPass(m, r); },
                         [=](TImagingProcNoise& p) { p.AMF(1, uint8_t(r), false, ""); }});
        for (int norm : {0, 1})
            cases.push_back({"CLMMF L" + std::to_string(norm + 1) + size, &img,
                             [=](sxbench::Image& m) { m = oracle::CLMMFPass(m, r, norm, 2.0); },
                             [=](TImagingProcNoise& p) { p.CLMMF(true, 1, 1.0, 2.0, norm, uint8_t(r), false, ""); }});
    }
    return sxbench::RunFilterBenchmarks(argc, argv, cases);
}
