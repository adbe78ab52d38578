// The thresholded, centre-weighted, weighted and fast modified vector median
// members of the noise processor: one clamped-window engine, different rules,
// run in the filter frame.
#include "noise/imagingprocnoise.h"

#include "noise/vector/clampedwindow.h"
#include "noise/rowpool.h"

#include <memory>
#include <vector>

namespace sx {

void TImagingProcNoise::RunWindowFilter(const TFilterArea& area, const TWindowFilter& filter, int passes,
                                        const std::string& caption, bool toFile, const std::string& outFileName,
                                        const std::function<std::string(int)>& nameParts) {
    TRGBTripleDynamicArray in, out;
    std::vector<TClampedWindow> scratch;
    TFilterRun run(area, passes, toFile, outFileName, caption);
    run.ParallelRows = true;
    // The fast modified medians count their reporting rows from the top of the rectangle.
    run.RelativeRows = filter.Rule == TWindowRule::Fast || filter.Rule == TWindowRule::FastCentre;
    run.Setup = [&](const TFilterArea&) { scratch.resize(static_cast<size_t>(FilterThreadCount())); };
    run.Row = [&](int, int y, int worker) {
        scratch[static_cast<size_t>(worker)].Row(filter, in, out, y - run.Area.Y1);
    };
    run.NameParts = nameParts;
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

// "_A=" r "_Iter=" p "_Beta=" beta: the weight follows the pass number.
std::function<std::string(int)> IterThenBeta(uint8_t maskSize, double beta) {
    return [=](int pass) { return NamePart("_A=", int{maskSize}) + IterPart(pass) + NamePart("_Beta=", beta); };
}
// "_Beta=" beta "_A=" r "_Iter=" p.
std::function<std::string(int)> BetaThenIter(uint8_t maskSize, double beta) {
    return [=](int pass) { return NamePart("_Beta=", beta) + NamePart("_A=", int{maskSize}) + IterPart(pass); };
}

} // namespace

// ---- Thresholded vector median.

void TImagingProcNoise::TVMFRect(int X1, int Y1, int X2, int Y2, int Passes, TDistanceNorm Norm, uint8_t MaskSize,
                                 bool ToFile, const std::string& OutFileName, double Beta) {
    if (!IsValidNorm(Norm)) return;
    const double t = NormToRawScale(Norm, Beta) / 100;
    RunWindowFilter(TFilterArea::Rect(X1, Y1, X2, Y2), Filter(TWindowRule::Thresholded, Norm, MaskSize, 1, t),
                    Passes, "TVMF", ToFile, OutFileName, IterThenBeta(MaskSize, Beta));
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
    RunWindowFilter(TFilterArea::Rect(X1, Y1, X2, Y2), Filter(TWindowRule::CentreWeight, Norm, MaskSize, Beta, 0),
                    Passes, "CWVMF", ToFile, OutFileName, IterThenBeta(MaskSize, Beta));
}

void TImagingProcNoise::CWVMF(int Passes, TDistanceNorm Norm, uint8_t MaskSize, bool ToFile,
                              const std::string& OutFileName, double Beta) {
    if (!PrepareRGB24()) return;
    CWVMFRect(0, 0, MaxX(), MaxY(), Passes, Norm, MaskSize, ToFile, OutFileName, Beta);
}

void TImagingProcNoise::WVMFRect(int X1, int Y1, int X2, int Y2, int Passes, TDistanceNorm Norm, uint8_t MaskSize,
                                 bool ToFile, const std::string& OutFileName, double Beta) {
    if (!IsValidNorm(Norm)) return;
    RunWindowFilter(TFilterArea::Rect(X1, Y1, X2, Y2), Filter(TWindowRule::MemberWeight, Norm, MaskSize, Beta, 0),
                    Passes, "WVMF", ToFile, OutFileName, IterThenBeta(MaskSize, Beta));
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
    RunWindowFilter(TFilterArea::Rect(X1, Y1, X2, Y2),
                    Filter(TWindowRule::Fast, Norm, MaskSize, 1, NormToRawScale(Norm, Beta)), Passes, "FMVMF",
                    ToFile, OutFileName, BetaThenIter(MaskSize, Beta));
}

void TImagingProcNoise::FMVMF(int Passes, uint8_t MaskSize, double Beta, bool ToFile, const std::string& OutFileName,
                              TDistanceNorm Norm) {
    if (!PrepareRGB24()) return;
    FMVMFRect(0, 0, MaxX(), MaxY(), Passes, Beta, MaskSize, ToFile, OutFileName, Norm);
}

void TImagingProcNoise::CWFMVMFRect(int X1, int Y1, int X2, int Y2, int Passes, double Beta, uint8_t MaskSize,
                                    bool ToFile, const std::string& OutFileName, TDistanceNorm Norm) {
    if (!IsValidNorm(Norm)) return;
    RunWindowFilter(TFilterArea::Rect(X1, Y1, X2, Y2), Filter(TWindowRule::FastCentre, Norm, MaskSize, Beta, 0),
                    Passes, "CWFMVMF", ToFile, OutFileName, BetaThenIter(MaskSize, Beta));
}

void TImagingProcNoise::CWFMVMF(int Passes, uint8_t MaskSize, double Beta, bool ToFile,
                                const std::string& OutFileName, TDistanceNorm Norm) {
    if (!PrepareRGB24()) return;
    CWFMVMFRect(0, 0, MaxX(), MaxY(), Passes, Beta, MaskSize, ToFile, OutFileName, Norm);
}

} // namespace sx
