// Thresholded, weighted and fast modified vector medians: the production
// engine against the reference filters of the tests on the same 512 x 512
// noisy image, and the 3 x 3 test form against its reference.
#include "noise/filterbench.h"

#include "noise/vector/clampedwindow.h"
#include "noise/vector/wvmf_oracle.h"

namespace {

using sx::oracle::WImage;
using sx::oracle::WRule;

// Translates a reference rule and its beta into the settings of the production engine. Beta is
// always stored, but only the thresholded and fast rules also set Threshold; the others keep its
// default.
sx::TWindowFilter Production(WRule rule, int norm, int mask, double beta) {
    sx::TWindowFilter w;
    w.Norm = norm;
    w.Radius = mask;
    w.Beta = beta;
    switch (rule) {
    case WRule::TVMF:
        w.Rule = sx::TWindowRule::Thresholded;
        // Beta counts in hundredths here: 10 gives the scaled value of 10 divided by 100. The fast
        // rule below uses the scaled value undivided.
        w.Threshold = sx::NormToRawScale(norm, beta) / 100;
        break;
    case WRule::CWVMF: w.Rule = sx::TWindowRule::CentreWeight; break;
    case WRule::WVMF: w.Rule = sx::TWindowRule::MemberWeight; break;
    case WRule::FMVMF:
        w.Rule = sx::TWindowRule::Fast;
        w.Threshold = sx::NormToRawScale(norm, beta);
        break;
    case WRule::CWFMVMF: w.Rule = sx::TWindowRule::FastCentre; break;
    }
    return w;
}

// Filters all rows in parallel. Each worker uses its own scratch window, picked by worker number,
// so rows handled at the same time share no working state; the vector needs one entry per possible
// worker.
void RunProduction(const sx::TWindowFilter& f, const WImage& in, WImage& out) {
    std::vector<sx::TClampedWindow> scratch(static_cast<size_t>(sx::FilterThreadCount()));
    sx::ParallelRows(0, in.Rows() - 1, [&](int y, int worker) { scratch[static_cast<size_t>(worker)].Row(f, in, out, y); });
}

} // namespace

// Crosses five rules with two norms and two masks for twenty cases, then adds the test form.
int main(int argc, char** argv) {
    static const WImage img = sxbench::RampWithImpulses(512);
    std::vector<sxbench::FilterCase> cases;
    const struct {
        const char* name;
        WRule rule;
        double beta;
    } rules[] = {{"TVMF", WRule::TVMF, 10}, {"CWVMF", WRule::CWVMF, 0.5}, {"WVMF", WRule::WVMF, 3},
                 {"FMVMF", WRule::FMVMF, 0.1}, {"CWFMVMF", WRule::CWFMVMF, 1.5}};
    for (const auto& r : rules)
        for (int norm : {0, 1})
            for (int mask : {1, 2}) {
                // Built once per case and copied into the lambda, so the translation is not
                // repeated in every pass.
                const sx::TWindowFilter w = Production(r.rule, norm, mask, r.beta);
                cases.push_back(
                    {std::string(r.name) + " " + (mask == 1 ? "3x3" : "5x5") + (norm == 0 ? " L1" : " L2"), &img,
                     [=](WImage& m) {
                         // The reference gets the unscaled beta, since the scaling in Production
                         // serves the engine alone.
                         sx::oracle::WindowRect(r.rule, m, 0, 0, m.Cols() - 1, m.Rows() - 1, 1, norm, mask, r.beta);
                     },
                     {}, [w](const WImage& in, WImage& out) { RunProduction(w, in, out); }});
            }
    // Always L2; the norm (L2 here) gives the scale of Beta.
    cases.push_back({"FMVMFTest 3x3 L2", &img, [](WImage& m) { sx::oracle::FMVMFTest(m, 1, 0.1, 1); }, {},
                     sxbench::VmfPasses(sx::FmvmfTestKernel(sx::NormToRawScale(1, 0.1)))});
    return sxbench::RunFilterBenchmarks(argc, argv, cases);
}
