#pragma once
// The layer of the adaptive-beta path members over the path frame: Gamma in
// place of Alpha and Beta (it stays the same for every pass; only the image
// changes), the per-pixel beta of AdaptiveBeta (AdaptiveBetaFDPA) computed a
// row at a time from running sums, and the weight of that beta on the
// normalised path cost (normcost.h):
//
//     TFilterRun run = AdaptiveRun(kMyMember, ParamValues(Passes, Gamma, Norm), params, 2);
//     ... per row: AdaptiveBetaRow(in, y, Gamma, beta); per path:
//     w = PathWeight(beta[x], NormalisedCost(Norm, raw));
#include "noise/paths/normcost.h"
#include "noise/paths/pathframe.h"

#include <string>
#include <vector>

namespace sx {

constexpr TParamDesc kParamGamma{"Gamma", TParamKind::Real, -kAnyReal, kAnyReal, 1};
// "_Gamma=" and Gamma as given.
constexpr TNamePartDesc kPartGamma{"_Gamma=", "Gamma"};

// The parameters every adaptive member passes to the frame, in declared order.
struct TAdaptiveParams {
    int Passes;
    bool ToFile;
    double Gamma;
    std::string OutFileName;
    TDistanceNorm Norm;
    bool CalcStat = false;
    std::string OrgFileName = {};
};

// A whole-image run of an adaptive member from its row and the values of the
// call: the batch prefix "Gamma; pass" (members with statistics) and, for
// minSide above 1, the size refusal.
TFilterRun AdaptiveRun(const TMemberDesc& member, std::vector<double> values, const TAdaptiveParams& p,
                       int minSide);

// AdaptiveBeta (5 x 5) and AdaptiveBetaFDPA (3 x 3) of every pixel of row y
// of img, into beta[0 .. cols - 1]: the same Doubles as the helpers give.
// The window's channel sums and squared deviations are integers far below
// 2^53, so running sums of the values and of their squares give the
// helpers' spread exactly, the clamped border windows counting repeated
// pixels as the helpers do.
void AdaptiveBetaRow(const TRGBTripleDynamicArray& img, int y, double gamma, double* beta);
void AdaptiveBetaFDPARow(const TRGBTripleDynamicArray& img, int y, double gamma, double* beta);

} // namespace sx
