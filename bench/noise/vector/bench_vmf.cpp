// Vector median filters: the production kernels against the reference filters
// of the tests on the same 512 x 512 noisy image.
#include "noise/filterbench.h"

#include "noise/vector/vmf_oracle.h"

int main(int argc, char** argv) {
    static const sxbench::Image img = sxbench::RampWithImpulses(512);
    const std::vector<sxbench::FilterCase> cases = {
        {"VMF3x3 L1", &img, [](sxbench::Image& m) { sx::oracle::VMF3x3(m, 1, 0); }, {}, sxbench::VmfPasses(sx::Vmf3x3Kernel(0))},
        {"VMF3x3 L2", &img, [](sxbench::Image& m) { sx::oracle::VMF3x3(m, 1, 1); }, {}, sxbench::VmfPasses(sx::Vmf3x3Kernel(1))},
        {"VMF 5x5 L1", &img, [](sxbench::Image& m) { sx::oracle::VMF(m, 1, 0, 2); }, {}, sxbench::VmfPasses(sx::VmfWindowKernel(0, 2))},
        {"VMF 5x5 L2", &img, [](sxbench::Image& m) { sx::oracle::VMF(m, 1, 1, 2); }, {}, sxbench::VmfPasses(sx::VmfWindowKernel(1, 2))},
        {"VMF_ND", &img, [](sxbench::Image& m) { sx::oracle::VMF_ND(m, 1, 3, 50); }, {}, sxbench::VmfPasses(sx::VmfNdKernel(3, 50))},
    };
    return sxbench::RunFilterBenchmarks(argc, argv, cases);
}
