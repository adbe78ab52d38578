// FDPA2StepsTest and FDPA_ND: the unrolled two-step window filter of
// fdpand.h in the filter frame, on copies framed in black.
#include "noise/imagingprocnoise.h"
#include "noise/memberaliases.h"
#include "noise/paths/fdpand.h"

#include <utility>

namespace sx {

namespace {

constexpr TParamDesc kFdpandTestParams[] = {kParamPasses, kParamAlpha, kParamBeta, kParamAlphaMult, kParamNorm};
// The detector's defaults are those of its dialog and tool button.
constexpr TParamDesc kFdpandNdParams[] = {{"Kappa", TParamKind::Byte, 0, 255, 3},
                                          {"Thr", TParamKind::Int, 0, 4294967295.0, 50},
                                          kParamAlpha,
                                          kParamBeta,
                                          kParamPasses,
                                          kParamAlphaMult,
                                          kParamNorm};
constexpr TNamePartDesc kFdpandParts[] = {kPartBeta, kPartAlpha, kPartIter};

constexpr TMemberDesc kFDPA2StepsTest{
    "FDPA2StepsTest", "FDPA 2 steps", "test form of a two-step window filter: the 24 two-step paths of the 3 x 3 window written out, L1 distances whatever NORM (which only scales BETA), the weight on each path's first pixel and the image framed in black, so borders differ from FDPA2Steps's", kFdpandTestParams,
    kFdpandParts, [](P& p, const C& c) {
        p.FDPA2StepsTest(c.Int(0), c.ToFile, c.Real(1), c.Real(2), c.Bool(3), c.OutFileName, c.Int(4), c.CalcStat,
                         c.OrgFileName);
    }};
constexpr TMemberDesc kFDPA_ND{
    "FDPA_ND", "FDPA 2 steps", "FDPA2StepsTest with noise detection: only the pixels of which more than KAPPA window pixels lie farther than THR (L1) are filtered, the others keep their colour",
    kFdpandNdParams, kFdpandParts, [](P& p, const C& c) {
        p.FDPA_ND(c.Byte(0), static_cast<uint32_t>(c.Real(1)), c.Real(2), c.Real(3), c.Int(4), c.ToFile, c.Bool(5),
                  c.OutFileName, c.Int(6), c.CalcStat, c.OrgFileName);
    }};

void RunFdpaNd(P& proc, const TMemberDesc& member, std::vector<double> values, TFdpaNdPass& pass,
               const TPathParams& p) {
    // The distances are L1 whatever the norm; a norm outside the list
    // scales Beta as L1 does (it would otherwise weigh every path 1).
    TBetaSchedule beta(IsValidNorm(p.Norm) ? p.Norm : NormL1, p.Beta, p.Alpha, p.AlphaMult);
    TRGBTripleDynamicArray in, out;
    TFilterRun run = PathRun(member, std::move(values), p, beta);
    run.RowOffset = 1; // progress counts framed rows
    run.ParallelRows = true;
    // Both framed in black; every inner pixel of out is written each pass.
    run.Setup = [&](const TFilterArea& a) {
        in.SetSizeUnfilled(a.Width() + 2, a.Height() + 2);
        out.SetSizeUnfilled(a.Width() + 2, a.Height() + 2);
        FillArea(*proc.GetPxBitmap(), a, in, 1, 1, &out);
    };
    run.BeginPass = [&](int) { pass.Begin(beta.RawBeta); };
    run.Row = [&](int, int y, int) { FdpaNdRow(pass, in, out, y + 1); };
    run.EndPass = [&, next = std::move(run.EndPass)](int n) {
        next(n);
        StoreArea(out, 1, 1, *proc.GetPxBitmap(), run.Area);
        // Both frames stay black and every inner pixel is written each pass.
        std::swap(in, out);
    };
    run.Release = [&] {
        in.Clear();
        out.Clear();
    };
    proc.RunFilter(run);
}

} // namespace

void TImagingProcNoise::FDPA2StepsTest(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                       const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                       const std::string& OrgFileName) {
    TFdpaNdPass pass;
    RunFdpaNd(*this, kFDPA2StepsTest, ParamValues(Passes, Alpha, Beta, AlphaMult, Norm), pass,
              {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

void TImagingProcNoise::FDPA_ND(uint8_t Kappa, uint32_t Thr, double Alpha, double Beta, int Passes, bool ToFile,
                                bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                const std::string& OrgFileName) {
    TFdpaNdPass pass;
    pass.Detect = true;
    pass.Kappa = Kappa;
    pass.Thr = Thr;
    RunFdpaNd(*this, kFDPA_ND, ParamValues(Kappa, Thr, Alpha, Beta, Passes, AlphaMult, Norm), pass,
              {Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName});
}

namespace memberrows {

std::span<const TMemberDesc* const> FdpaNd() {
    static constexpr const TMemberDesc* rows[] = {&kFDPA2StepsTest, &kFDPA_ND};
    return rows;
}

} // namespace memberrows

} // namespace sx
