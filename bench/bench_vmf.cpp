// Vector median filters: the production kernels against the reference filters
// of the tests on the same 512 x 512 noisy image.
#include "filterbench.h"

#include "noise/vmf_oracle.h"
#include "noise/vmfrun.h"

namespace {

using sxbench::Image;

// A pass of the working copies, loaded from in and stored to out.
std::function<void(const Image&, Image&)> Passes(sx::TVmfKernel k) {
    return [k](const Image& in, Image& out) {
        sx::TVmfPasses run(k, in.Cols(), in.Rows(), false);
        run.LoadRows([&](int y) { return in.Row(y); });
        run.RunPass();
        run.StoreRows([&](int y) { return out.Row(y); });
    };
}

} // namespace

int main(int argc, char** argv) {
    static const Image img = sxbench::RampWithImpulses(512);
    const std::vector<sxbench::FilterCase> cases = {
        {"VMF3x3 L1", &img, [](Image& m) { sx::oracle::VMF3x3(m, 1, 0); }, {}, Passes(sx::Vmf3x3Kernel(0))},
        {"VMF3x3 L2", &img, [](Image& m) { sx::oracle::VMF3x3(m, 1, 1); }, {}, Passes(sx::Vmf3x3Kernel(1))},
        {"VMF 5x5 L1", &img, [](Image& m) { sx::oracle::VMF(m, 1, 0, 2); }, {}, Passes(sx::VmfWindowKernel(0, 2))},
        {"VMF 5x5 L2", &img, [](Image& m) { sx::oracle::VMF(m, 1, 1, 2); }, {}, Passes(sx::VmfWindowKernel(1, 2))},
        {"VMF_ND", &img, [](Image& m) { sx::oracle::VMF_ND(m, 1, 3, 50); }, {}, Passes(sx::VmfNdKernel(3, 50))},
    };
    return sxbench::RunFilterBenchmarks(argc, argv, cases);
}
