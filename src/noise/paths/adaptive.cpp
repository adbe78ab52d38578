// DPA (last) and DPA (1st) on two steps with a beta per pixel: the paths of
// the path engine's tables, each weighed by Exp(-beta x normalised cost), beta
// from the colour spread around the pixel on the pass's input. With no table
// of weights, a pixel takes one exponential per path; on L1 and Lmax an
// integer cost met before at the same pixel reuses its weight.
#include "noise/imagingprocnoise.h"
#include "noise/memberaliases.h"
#include "noise/paths/adaptiveframe.h"
#include "noise/paths/pathengine.h"
#include "noise/paths/pathplanes.h"
#include "noise/rowpool.h"

#include <algorithm>
#include <array>

namespace sx {

namespace {

// The weights of the integer costs met at one pixel, by cost: a pixel's
// paths share few distinct costs on images with smooth parts.
class TWeightMemo {
public:
    // The stamp is part of each key, so raising it makes every weight of the previous pixel stale
    // without clearing the 256 slots. Call it before a pixel's first Get: beta, and with it the
    // weight of a cost, changes from pixel to pixel.
    void NextPixel() {
        if (++FStamp == 0) { // wrapped: forget everything
            FKeys.fill(0);
            // Stamp 0 stays unused, because an empty slot's key is 0 and would pass for a stored
            // weight of cost 0.
            FStamp = 1;
        }
    }
    // The low 8 bits of the cost pick the slot and the whole key decides whether it is a hit;
    // weight runs only on a miss. Costs 5 and 261 both land in slot 5, so they evict each other,
    // which costs another exponential but never returns the wrong weight.
    template <class F>
    double Get(int cost, F weight) {
        const size_t slot = static_cast<size_t>(cost) & (kSlots - 1);
        const uint64_t key = (uint64_t(FStamp) << 32) | uint32_t(cost);
        if (FKeys[slot] != key) {
            FKeys[slot] = key;
            FWeights[slot] = weight();
        }
        return FWeights[slot];
    }

private:
    static constexpr size_t kSlots = 256;
    std::array<uint64_t, kSlots> FKeys{};
    std::array<double, kSlots> FWeights{};
    uint32_t FStamp = 0;
};

// The kernel of both two-step members, which differ here only in the pixel a path attaches.
// Prepare must run before any Rows, and BeginPass at the start of each pass.
class TAdaptiveDpa {
public:
    TAdaptiveDpa(TPathAttach attach, TDistanceNorm norm, double gamma)
        : FFilter{TPathRule::SelfAvoiding, 2, attach, norm, TZeroWeight::Black}, FGamma(gamma) {}

    void Prepare(int cols, int rows) {
        FEngine.Prepare(FFilter, cols, rows);
        // Costs are summed over at most Steps steps, so the table reaches Steps times the largest
        // step cost. Other norms have no integer cost to index it with and leave it empty.
        if (IntegerCostNorm(FFilter.Norm)) FCosts.Fill(FFilter.Norm, FFilter.Steps * MaxStepCost(FFilter.Norm));
    }

    void BeginPass() { FAhead.BeginPass(); }

    void Rows(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1) {
        if (!IsValidNorm(FFilter.Norm)) throw EFilterStop(kNotImplemented);
        // The bands handed back have an inclusive last row, as the loop in Band expects.
        FAhead.Rows(in.Rows(), y0, y1, [&](int first, int last) {
            DispatchNorm(FFilter.Norm, [&](auto n) { Band<decltype(n)::value>(in, out, first, last); });
        });
    }

private:
    template <int N>
    void Band(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1) const {
        using Cost = TPlaneCost<N>;
        const int k = FFilter.Steps, cols = in.Cols();
        thread_local TThreadScratchVector<Cost> planes;
        thread_local TThreadScratchVector<double> beta;
        // The memo outlives the band on its thread. Only the new stamp from NextPixel keeps
        // weights of an earlier pass or another Gamma from being reused.
        thread_local TWeightMemo memo;
        // A path of k steps can leave the band by k rows, so the planes cover that many more on
        // either side.
        FillPathPlanes<N>(in, y0 - k, y1 + k, static_cast<ptrdiff_t>(TPathEngine::kBandRows + 2 * k) * cols, planes);
        beta.resize(static_cast<size_t>(cols));
        for (int y = y0; y <= y1; ++y) {
            CheckRowStop();
            AdaptiveBetaRow(in, y, FGamma, beta.data());
            // The planes start k rows above the band: with k = 2, row y0 begins at 2 * cols.
            const Cost* rowPlanes = planes.data() + static_cast<ptrdiff_t>(y - y0 + k) * cols;
            const TRGBTriple* src = in.Row(y);
            TRGBTriple* dst = out.Row(y);
            for (int x = 0; x < cols; ++x) {
                const TPathTable& t = FEngine.Table(x, y);
                const Cost* p = rowPlanes + x;
                const double b = beta[static_cast<size_t>(x)];
                memo.NextPixel();
                // c[d] is the cost of the current path's first d steps; c[0] stays 0, for the
                // pixel itself.
                Cost c[kMaxPathSteps + 1] = {};
                TPathSums s;
                for (const TPathTable::TNode& n : t.Nodes) {
                    const int d = n.Depth;
                    // Relies on a node coming after its parent with no other node of the parent's
                    // depth between them, so that c[d - 1] still holds the parent's sum. A first
                    // step of cost 7 sets c[1] to 7, and a leaf step of cost 5 then gives a path
                    // cost of 12.
                    if (d > 0) c[d] = c[d - 1] + p[n.Step.Offset];
                    for (int i = n.LeafBegin; i < n.LeafEnd; ++i) {
                        const TPathTable::TLeaf& leaf = t.Leaves[static_cast<size_t>(i)];
                        const Cost cost = c[d] + p[leaf.Step.Offset];
                        double w;
                        // An integer cost can index FCosts and key the memo; any other norm has to
                        // normalise and weigh each path afresh.
                        if constexpr (IntegerCostNorm(N)) w = memo.Get(cost, [&] { return PathWeight(b, FCosts[cost]); });
                        else w = PathWeight(b, NormalisedCost(N, cost));
                        // The weight comes from the cost of the whole path, but the colour is that
                        // of the one pixel the leaf attaches.
                        s.Add(w, src[x + leaf.AttachOffset]);
                    }
                }
                // Results go to out while paths and betas read in, so no pixel depends on
                // another's result from the same pass.
                dst[x] = PathMean(s, FFilter.ZeroWeight);
            }
        }
    }

    TPathFilter FFilter;
    double FGamma;
    TPathEngine FEngine;
    TNormalisedCosts FCosts;
    TBandsAhead FAhead;
};

// The run's callbacks hold in, out and kernel by reference, so these must stay alive until
// RunFilterOnCopies returns.
void RunAdaptiveDpa(P& proc, const TMemberDesc& member, TPathAttach attach, const TAdaptiveParams& p) {
    TRGBTripleDynamicArray in, out;
    TAdaptiveDpa kernel(attach, p.Norm, p.Gamma);
    TFilterRun run = AdaptiveRun(member, ParamValues(p.Passes, p.Gamma, p.Norm), p, 2);
    run.BeginPass = [&](int pass) {
        // The image arrays are still empty when the run is built, so the tables wait for the first
        // pass. They depend on size and norm, not on colours, and serve the later passes
        // unchanged.
        if (pass == 1) kernel.Prepare(in.Cols(), in.Rows());
        kernel.BeginPass();
    };
    run.Rows = [&](int, int y0, int y1) { kernel.Rows(in, out, y0, y1); };
    proc.RunFilterOnCopies(run, in, out);
}

// The position in these lists is the index the member rows read with c.Int and c.Real. Steps in
// the second list moves Gamma from 1 to 2 and Norm from 2 to 3, so a change of order here needs
// the same change in the lambdas below.
constexpr TParamDesc kGammaBodyParams[] = {kParamPasses, kParamGamma, kParamNorm};
constexpr TParamDesc kGammaDispatchParams[] = {kParamPasses, kParamSteps, kParamGamma, kParamNorm};
constexpr TNamePartDesc kLastParts[] = {kPartGamma, kPartIter};
// The first body names Gamma "_Beta=".
constexpr TNamePartDesc kFirstParts[] = {{"_Beta=", "Gamma"}, kPartIter};

constexpr TMemberDesc kDPALast2StepsAdaptive{
    "DPALast2StepsAdaptive", "DPA Last 2 Adaptive", "DPALast2Steps with a beta of each pixel's own in place of ALPHA and BETA: GAMMA times a measure that grows as the colours of the pixel's 3 x 3 window spread less, on path costs normalised to 0..1",
    kGammaBodyParams, kLastParts, [](P& p, const C& c) {
        p.DPALast2StepsAdaptive(c.Int(0), c.ToFile, c.Real(1), c.OutFileName, c.Int(2), c.CalcStat, c.OrgFileName);
    }};
constexpr TMemberDesc kDPA1st2StepsAdaptive{
    "DPA1st2StepsAdaptive", "DPA first 2 steps", "DPA1st2Steps with a beta of each pixel's own in place of ALPHA and BETA: GAMMA times a measure that grows as the colours of the pixel's 3 x 3 window spread less, on path costs normalised to 0..1",
    kGammaBodyParams, kFirstParts,
    [](P& p, const C& c) { p.DPA1st2StepsAdaptive(c.Int(0), c.ToFile, c.Real(1), c.OutFileName, c.Int(2)); }};
constexpr TMemberDesc kDPA1stAdaptive{
    "DPA1stAdaptive", "DPA first 2 steps", "DPA1st2StepsAdaptive with the path length as a parameter (STEPS 2 only)",
    kGammaDispatchParams, kFirstParts, [](P& p, const C& c) {
        p.DPA1stAdaptive(c.Int(0), c.Byte(1), c.Real(2), c.ToFile, c.OutFileName, c.Int(3));
    }};

} // namespace

// A pixel whose weights all underflow turns black silently.
void TImagingProcNoise::DPALast2StepsAdaptive(int Passes, bool ToFile, double Gamma, const std::string& OutFileName,
                                              TDistanceNorm Norm, bool CalcStat, const std::string& OrgFileName) {
    RunAdaptiveDpa(*this, kDPALast2StepsAdaptive, TPathAttach::Last,
                   {Passes, ToFile, Gamma, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::DPA1st2StepsAdaptive(int Passes, bool ToFile, double Gamma, const std::string& OutFileName,
                                             TDistanceNorm Norm) {
    // This member takes no statistics arguments, so CalcStat and OrgFileName keep the defaults of
    // TAdaptiveParams, false and empty.
    RunAdaptiveDpa(*this, kDPA1st2StepsAdaptive, TPathAttach::First, {Passes, ToFile, Gamma, OutFileName, Norm});
}

void TImagingProcNoise::DPA1stAdaptive(int Passes, uint8_t Steps, double Gamma, bool ToFile,
                                       const std::string& OutFileName, TDistanceNorm Norm) {
    // Only two steps have a body; the null entries stand for 1, 3 and 4.
    DispatchSteps(Steps, {nullptr, [&] { DPA1st2StepsAdaptive(Passes, ToFile, Gamma, OutFileName, Norm); }, nullptr, nullptr},
                  "Sorry Not implemented yet");
}

namespace memberrows {

// The array is static because the returned span only points at it.
std::span<const TMemberDesc* const> AdaptiveDpa() {
    static constexpr const TMemberDesc* rows[] = {&kDPALast2StepsAdaptive, &kDPA1st2StepsAdaptive, &kDPA1stAdaptive};
    return rows;
}

} // namespace memberrows

} // namespace sx
