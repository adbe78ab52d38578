// The thresholded, centre-weighted, weighted and fast modified vector median
// members of the noise processor: one clamped-window engine, different rules,
// run in the filter frame.
#include "noise/imagingprocnoise.h"

#include "noise/memberaliases.h"
#include "noise/vector/clampedwindow.h"
#include "noise/rowpool.h"

#include <memory>
#include <vector>

namespace sx {

namespace {

// Thresholded and weighted medians: (X1, Y1, X2, Y2,) Passes, Norm, MaskSize, Beta;
// the weight or threshold follows the pass number in the file names.
constexpr TParamDesc kWeightedRectParams[] = {kParamX1,   kParamY1,       kParamX2,      kParamY2,
                                              kParamPasses, kParamNorm, kParamMaskSize, kParamBeta};
constexpr TParamDesc kWeightedWholeParams[] = {kParamPasses, kParamNorm, kParamMaskSize, kParamBeta};
constexpr TNamePartDesc kMaskIterBeta[] = {{"_A=", "MaskSize"}, kPartIter, {"_Beta=", "Beta"}};
// Fast modified medians: (X1, Y1, X2, Y2,) Passes, Beta, MaskSize, Norm
// (whole image: Passes, MaskSize, Beta, Norm); the weight comes first in the
// file names.
constexpr TParamDesc kFastRectParams[] = {kParamX1,     kParamY1,   kParamX2,       kParamY2,
                                          kParamPasses, kParamBeta, kParamMaskSize, kParamNorm};
constexpr TParamDesc kFastWholeParams[] = {kParamPasses, kParamMaskSize, kParamBeta, kParamNorm};
constexpr TNamePartDesc kBetaMaskIter[] = {{"_Beta=", "Beta"}, {"_A=", "MaskSize"}, kPartIter};

// The entries of the two argument orders, by member.
template <auto Member>
void RectEntry(P& p, const C& c) {
    (p.*Member)(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5), c.Byte(6), c.ToFile, c.OutFileName,
                c.Real(7));
}
template <auto Member>
void WholeEntry(P& p, const C& c) {
    (p.*Member)(c.Int(0), c.Int(1), c.Byte(2), c.ToFile, c.OutFileName, c.Real(3));
}
template <auto Member>
void FastRectEntry(P& p, const C& c) {
    (p.*Member)(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Real(5), c.Byte(6), c.ToFile, c.OutFileName,
                c.Int(7));
}
template <auto Member>
void FastWholeEntry(P& p, const C& c) {
    (p.*Member)(c.Int(0), c.Byte(1), c.Real(2), c.ToFile, c.OutFileName, c.Int(3));
}

constexpr TMemberDesc kTVMFRect{"TVMFRect", "TVMF", "thresholded vector median of a rectangle (BETA 0..100)",
                                kWeightedRectParams, kMaskIterBeta, RectEntry<&P::TVMFRect>, true};
constexpr TMemberDesc kTVMF{"TVMF", "TVMF", "thresholded vector median (BETA 0..100)", kWeightedWholeParams, kMaskIterBeta,
                            WholeEntry<&P::TVMF>};
constexpr TMemberDesc kCWVMFRect{"CWVMFRect", "CWVMF", "centre-weighted vector median of a rectangle", kWeightedRectParams,
                                 kMaskIterBeta, RectEntry<&P::CWVMFRect>, true};
constexpr TMemberDesc kCWVMF{"CWVMF", "CWVMF", "centre-weighted vector median", kWeightedWholeParams, kMaskIterBeta,
                             WholeEntry<&P::CWVMF>};
constexpr TMemberDesc kWVMFRect{"WVMFRect", "WVMF", "weighted vector median of a rectangle", kWeightedRectParams,
                                kMaskIterBeta, RectEntry<&P::WVMFRect>, true};
constexpr TMemberDesc kWVMF{"WVMF", "WVMF", "weighted vector median", kWeightedWholeParams, kMaskIterBeta,
                            WholeEntry<&P::WVMF>};
constexpr TMemberDesc kFMVMFRect{"FMVMFRect", "FMVMF", "fast modified vector median of a rectangle",
                                 kFastRectParams, kBetaMaskIter, FastRectEntry<&P::FMVMFRect>, true};
constexpr TMemberDesc kFMVMF{"FMVMF", "FMVMF", "fast modified vector median", kFastWholeParams, kBetaMaskIter,
                             FastWholeEntry<&P::FMVMF>};
constexpr TMemberDesc kCWFMVMFRect{"CWFMVMFRect", "CWFMVMF",
                                   "centre-weighted fast modified vector median of a rectangle", kFastRectParams,
                                   kBetaMaskIter, FastRectEntry<&P::CWFMVMFRect>, true};
constexpr TMemberDesc kCWFMVMF{"CWFMVMF", "CWFMVMF", "centre-weighted fast modified vector median",
                               kFastWholeParams, kBetaMaskIter, FastWholeEntry<&P::CWFMVMF>};

} // namespace

void TImagingProcNoise::RunWindowFilter(const TMemberDesc& member, std::vector<double> values,
                                        const TFilterArea& area, const TWindowFilter& filter, bool toFile,
                                        const std::string& outFileName) {
    TRGBTripleDynamicArray in, out;
    std::vector<TClampedWindow> scratch;
    TFilterRun run(member, std::move(values), area, toFile, outFileName);
    run.ParallelRows = true;
    // The fast modified medians count their reporting rows from the top of the rectangle.
    run.RelativeRows = filter.Rule == TWindowRule::Fast || filter.Rule == TWindowRule::FastCentre;
    run.Setup = [&](const TFilterArea&) { scratch.resize(static_cast<size_t>(FilterThreadCount())); };
    run.Row = [&](int, int y, int worker) {
        scratch[static_cast<size_t>(worker)].Row(filter, in, out, y - run.Area.Y1);
    };
    run.Release = [&] { scratch.clear(); };
    RunFilterOnCopies(run, in, out);
}

namespace {

TWindowFilter Filter(TWindowRule rule, TDistanceNorm norm, uint8_t maskSize, double beta, double threshold) {
    TWindowFilter f;
    f.Rule = rule;
    f.Norm = norm;
    f.Radius = maskSize;
    f.Beta = beta;
    f.Threshold = threshold;
    return f;
}

} // namespace

// ---- Thresholded vector median.

void TImagingProcNoise::TVMFRect(int X1, int Y1, int X2, int Y2, int Passes, TDistanceNorm Norm, uint8_t MaskSize,
                                 bool ToFile, const std::string& OutFileName, double Beta) {
    if (!IsValidNorm(Norm)) return;
    const double t = NormToRawScale(Norm, Beta) / 100;
    RunWindowFilter(kTVMFRect, ParamValues(X1, Y1, X2, Y2, Passes, Norm, MaskSize, Beta),
                    TFilterArea::Rect(X1, Y1, X2, Y2), Filter(TWindowRule::Thresholded, Norm, MaskSize, 1, t), ToFile,
                    OutFileName);
}

void TImagingProcNoise::TVMF(int Passes, TDistanceNorm Norm, uint8_t MaskSize, bool ToFile,
                             const std::string& OutFileName, double Beta) {
    if (!PrepareRGB24()) return;
    TVMFRect(0, 0, MaxX(), MaxY(), Passes, Norm, MaskSize, ToFile, OutFileName, Beta);
}

// ---- Weighted vector medians.

void TImagingProcNoise::CWVMFRect(int X1, int Y1, int X2, int Y2, int Passes, TDistanceNorm Norm, uint8_t MaskSize,
                                  bool ToFile, const std::string& OutFileName, double Beta) {
    if (!IsValidNorm(Norm)) return;
    RunWindowFilter(kCWVMFRect, ParamValues(X1, Y1, X2, Y2, Passes, Norm, MaskSize, Beta),
                    TFilterArea::Rect(X1, Y1, X2, Y2), Filter(TWindowRule::CentreWeight, Norm, MaskSize, Beta, 0),
                    ToFile, OutFileName);
}

void TImagingProcNoise::CWVMF(int Passes, TDistanceNorm Norm, uint8_t MaskSize, bool ToFile,
                              const std::string& OutFileName, double Beta) {
    if (!PrepareRGB24()) return;
    CWVMFRect(0, 0, MaxX(), MaxY(), Passes, Norm, MaskSize, ToFile, OutFileName, Beta);
}

void TImagingProcNoise::WVMFRect(int X1, int Y1, int X2, int Y2, int Passes, TDistanceNorm Norm, uint8_t MaskSize,
                                 bool ToFile, const std::string& OutFileName, double Beta) {
    if (!IsValidNorm(Norm)) return;
    RunWindowFilter(kWVMFRect, ParamValues(X1, Y1, X2, Y2, Passes, Norm, MaskSize, Beta),
                    TFilterArea::Rect(X1, Y1, X2, Y2), Filter(TWindowRule::MemberWeight, Norm, MaskSize, Beta, 0),
                    ToFile, OutFileName);
}

void TImagingProcNoise::WVMF(int Passes, TDistanceNorm Norm, uint8_t MaskSize, bool ToFile,
                             const std::string& OutFileName, double Beta) {
    if (!PrepareRGB24()) return;
    WVMFRect(0, 0, MaxX(), MaxY(), Passes, Norm, MaskSize, ToFile, OutFileName, Beta);
}

// ---- Fast modified vector medians.

void TImagingProcNoise::FMVMFRect(int X1, int Y1, int X2, int Y2, int Passes, double Beta, uint8_t MaskSize,
                                  bool ToFile, const std::string& OutFileName, TDistanceNorm Norm) {
    if (!IsValidNorm(Norm)) return;
    RunWindowFilter(kFMVMFRect, ParamValues(X1, Y1, X2, Y2, Passes, Beta, MaskSize, Norm),
                    TFilterArea::Rect(X1, Y1, X2, Y2),
                    Filter(TWindowRule::Fast, Norm, MaskSize, 1, NormToRawScale(Norm, Beta)), ToFile, OutFileName);
}

void TImagingProcNoise::FMVMF(int Passes, uint8_t MaskSize, double Beta, bool ToFile, const std::string& OutFileName,
                              TDistanceNorm Norm) {
    if (!PrepareRGB24()) return;
    FMVMFRect(0, 0, MaxX(), MaxY(), Passes, Beta, MaskSize, ToFile, OutFileName, Norm);
}

void TImagingProcNoise::CWFMVMFRect(int X1, int Y1, int X2, int Y2, int Passes, double Beta, uint8_t MaskSize,
                                    bool ToFile, const std::string& OutFileName, TDistanceNorm Norm) {
    if (!IsValidNorm(Norm)) return;
    RunWindowFilter(kCWFMVMFRect, ParamValues(X1, Y1, X2, Y2, Passes, Beta, MaskSize, Norm),
                    TFilterArea::Rect(X1, Y1, X2, Y2), Filter(TWindowRule::FastCentre, Norm, MaskSize, Beta, 0),
                    ToFile, OutFileName);
}

void TImagingProcNoise::CWFMVMF(int Passes, uint8_t MaskSize, double Beta, bool ToFile,
                                const std::string& OutFileName, TDistanceNorm Norm) {
    if (!PrepareRGB24()) return;
    CWFMVMFRect(0, 0, MaxX(), MaxY(), Passes, Beta, MaskSize, ToFile, OutFileName, Norm);
}

namespace memberrows {

std::span<const TMemberDesc* const> Wvmf() {
    static constexpr const TMemberDesc* rows[] = {&kTVMFRect,  &kTVMF,  &kCWVMFRect,   &kCWVMF,  &kWVMFRect,
                                                  &kWVMF,      &kFMVMFRect, &kFMVMF, &kCWFMVMFRect, &kCWFMVMF};
    return rows;
}

} // namespace memberrows

} // namespace sx
