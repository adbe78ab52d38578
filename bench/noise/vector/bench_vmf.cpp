// Vector median filters: the production kernels against the reference filters
// of the tests on the same 512 x 512 noisy image; the workbench's two timing
// tests of the 3 x 3 L1 median (one thread, one pass a run) against the same
// reference and the production VMF3x3 on 1024 x 768 random colours.
#include "noise/filterbench.h"

#include "noise/vector/vmf_oracle.h"
#include "noise/vmftiming.h"
#include "platform/cpu.h"

namespace {

// One pass a run on matrices kept from run to run, as the workbench's
// passes do: the rows copied in and out, no allocation.
std::function<void(const sxbench::Image&, sxbench::Image&)> TimingPass(sx::TVmfTimingCells cells) {
    return [cells, work = std::shared_ptr<sx::TVmfTiming>()](const sxbench::Image& in, sxbench::Image& out) mutable {
        if (!work) work = std::make_shared<sx::TVmfTiming>(cells, in.Cols(), in.Rows());
        work->Load([&in](int y) { return const_cast<sx::TRGBTriple*>(in.Row(y)); });
        work->RunPass();
        work->Store([&out](int y) { return out.Row(y); });
    };
}

// A pass of the AVX2 kernels, as processors without AVX-512 run them.
std::function<void(const sxbench::Image&, sxbench::Image&)> OnAvx2(const sx::TVmfKernel& k) {
    return [pass = sxbench::VmfPasses(k)](const sxbench::Image& in, sxbench::Image& out) {
        const sx::TIsa before = sx::LimitIsa(sx::TIsa::Avx2);
        pass(in, out);
        sx::LimitIsa(before);
    };
}

// Every norm of the list for the fast 3 x 3 body and the window body at
// radius 1 and 2, on a smaller image: the references of the costly norms
// take seconds a pass. The same on the AVX2 kernels.
void AddNormRows(std::vector<sxbench::FilterCase>& cases) {
    static const sxbench::Image small = sxbench::RampWithImpulses(256);
    static const char* const names[sx::kDistanceNormCount] = {"L1",  "L2",  "Lmax", "Canb",
                                                              "SqL2", "Chi2", "Chord", "Czek"};
    for (int norm = 0; norm < sx::kDistanceNormCount; ++norm) {
        const std::string name = std::string(" ") + names[norm];
        cases.push_back({"VMF3x3" + name, &small, [norm](sxbench::Image& m) { sx::oracle::VMF3x3(m, 1, norm); }, {},
                         sxbench::VmfPasses(sx::Vmf3x3Kernel(norm))});
        for (int mask : {1, 2})
            cases.push_back({"VMF " + std::to_string(mask) + name, &small,
                             [norm, mask](sxbench::Image& m) { sx::oracle::VMF(m, 1, norm, mask); }, {},
                             sxbench::VmfPasses(sx::VmfWindowKernel(norm, mask))});
        cases.push_back({"VMF3x3" + name + " avx2", &small, [norm](sxbench::Image& m) { sx::oracle::VMF3x3(m, 1, norm); },
                         {}, OnAvx2(sx::Vmf3x3Kernel(norm))});
        for (int mask : {1, 2})
            cases.push_back({"VMF " + std::to_string(mask) + name + " avx2", &small,
                             [norm, mask](sxbench::Image& m) { sx::oracle::VMF(m, 1, norm, mask); }, {},
                             OnAvx2(sx::VmfWindowKernel(norm, mask))});
    }
}

} // namespace

int main(int argc, char** argv) {
    static const sxbench::Image img = sxbench::RampWithImpulses(512);
    static const sxbench::Image random = sxbench::RandomColours(1024, 768);
    const auto l1 = [](sxbench::Image& m) { sx::oracle::VMF3x3(m, 1, 0); };
    std::vector<sxbench::FilterCase> cases = {
        {"VMF3x3 L1", &img, l1, {}, sxbench::VmfPasses(sx::Vmf3x3Kernel(0))},
        {"VMF3x3 L2", &img, [](sxbench::Image& m) { sx::oracle::VMF3x3(m, 1, 1); }, {}, sxbench::VmfPasses(sx::Vmf3x3Kernel(1))},
        {"VMF 5x5 L1", &img, [](sxbench::Image& m) { sx::oracle::VMF(m, 1, 0, 2); }, {}, sxbench::VmfPasses(sx::VmfWindowKernel(0, 2))},
        {"VMF 5x5 L2", &img, [](sxbench::Image& m) { sx::oracle::VMF(m, 1, 1, 2); }, {}, sxbench::VmfPasses(sx::VmfWindowKernel(1, 2))},
        {"VMF_ND", &img, [](sxbench::Image& m) { sx::oracle::VMF_ND(m, 1, 3, 50); }, {}, sxbench::VmfPasses(sx::VmfNdKernel(3, 50))},
        {"VMF3x3 L1 random", &random, l1, {}, sxbench::VmfPasses(sx::Vmf3x3Kernel(0))},
        {"VmfTimingBytes", &random, l1, {}, TimingPass(sx::TVmfTimingCells::Bytes)},
        {"VmfTimingPacked", &random, l1, {}, TimingPass(sx::TVmfTimingCells::Packed)},
    };
    AddNormRows(cases);
    return sxbench::RunFilterBenchmarks(argc, argv, cases);
}
