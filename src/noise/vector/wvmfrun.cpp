// The thresholded, centre-weighted, weighted and fast modified vector median
// members of the noise processor: one clamped-window engine, different rules,
// run in the filter frame.
#include "noise/imagingprocnoise.h"

#include "noise/memberaliases.h"
#include "noise/vector/clampedwindow.h"
#include "noise/rowpool.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace sx {

namespace {

// A call of the rows computes at least this many rows a thread, and bands
// have at least kMinBandRows rows (where there are so many).
constexpr int kRowsAheadPerThread = 64;
// The division by this rounds down: 40 rows allow two bands of 20, and fewer than 32 rows stay in
// one band.
constexpr int kMinBandRows = 16;

// Thresholded and weighted medians: (X1, Y1, X2, Y2,) Passes, Norm, MaskSize, Beta;
// the weight or threshold follows the pass number in the file names. Beta
// means something else in each.
constexpr TParamDesc kTvmfBeta = WithHelp(
    kParamBeta, "threshold in percent of the norm's scale: a pixel is replaced by its window's vector median "
                "only when they lie farther apart; 0 is the plain vector median, 100 leaves the image unchanged");
// The weight multiplies one sum, the centre's own: at 0.8 a centre sum of 120 is compared as 96
// and beats a neighbour's 100, which would win at weight 1.
constexpr TParamDesc kCwvmfBeta = WithHelp(
    kParamBeta, "weight of the centre pixel's summed distance: below 1 keeps the pixel more often, above 1 "
                "replaces it more often; 1 is the plain vector median");
// Unlike the weight of CWVMF, this one changes a term inside every candidate's sum, so it can also
// change the order among the neighbours.
constexpr TParamDesc kWvmfBeta = WithHelp(
    kParamBeta, "how many times the distance to the centre pixel counts in every candidate's summed distance; "
                "1 is the plain vector median");
constexpr TParamDesc kFmvmfBeta = WithHelp(
    kParamBeta, "threshold on the norm's 0..1 scale: a neighbour replaces the centre only when its summed "
                "distance falls short of the centre's by more than this");
constexpr TParamDesc kCwfmvmfBeta = WithHelp(
    kParamBeta, "weight of the centre pixel's summed normalised distance: below 1 keeps the pixel more often, "
                "above 1 replaces it more often");
// Beta is a reference parameter, so each member gets an array of its own that differs only in the
// last description. The order is a contract with RectEntry, which reads the arguments by position:
// the norm at 5, the mask size at 6, Beta at 7.
template <const TParamDesc& Beta>
constexpr TParamDesc kWeightedRectParams[] = {kParamX1,     kParamY1,   kParamX2,       kParamY2,
                                              kParamPasses, kParamNorm, kParamMaskSize, Beta};
// The same list without the four coordinates, so each index in WholeEntry is four lower than in
// RectEntry: Beta moves from 7 to 3.
template <const TParamDesc& Beta>
constexpr TParamDesc kWeightedWholeParams[] = {kParamPasses, kParamNorm, kParamMaskSize, Beta};
constexpr TNamePartDesc kMaskIterBeta[] = {{"_A=", "MaskSize"}, kPartIter, {"_Beta=", "Beta"}};
// Fast modified medians: (X1, Y1, X2, Y2,) Passes, Beta, MaskSize, Norm
// (whole image: Passes, MaskSize, Beta, Norm); the weight comes first in the
// file names.
template <const TParamDesc& Beta>
constexpr TParamDesc kFastRectParams[] = {kParamX1,     kParamY1, kParamX2,       kParamY2,
                                          kParamPasses, Beta,     kParamMaskSize, kParamNorm};
// Mask size comes before Beta here but after it in the rectangle's list, following the signatures
// of the two members. FastWholeEntry therefore reads a byte at 1 and a real at 2.
template <const TParamDesc& Beta>
constexpr TParamDesc kFastWholeParams[] = {kParamPasses, kParamMaskSize, Beta, kParamNorm};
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
// Position 5 is read as a real and 7 as an integer, the reverse of RectEntry, because Beta and the
// norm trade places in this family. Pairing a member with the wrong list would read its arguments
// under the wrong types.
template <auto Member>
void FastRectEntry(P& p, const C& c) {
    (p.*Member)(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Real(5), c.Byte(6), c.ToFile, c.OutFileName,
                c.Int(7));
}
template <auto Member>
void FastWholeEntry(P& p, const C& c) {
    (p.*Member)(c.Int(0), c.Byte(1), c.Real(2), c.ToFile, c.OutFileName, c.Int(3));
}

// TVMF forwards to TVMFRect, so RunWindowFilter is given this description for whole-image calls as
// well.
constexpr TMemberDesc kTVMFRect{"TVMFRect", "TVMF",
                                "TVMF on a rectangle only (ends included), the rest of the image left as it was",
                                kWeightedRectParams<kTvmfBeta>, kMaskIterBeta, RectEntry<&P::TVMFRect>, true};
constexpr TMemberDesc kTVMF{"TVMF", "TVMF",
                            "thresholded vector median: a pixel takes its window's vector median only when the two "
                            "differ by more than a threshold (BETA 0..100)",
                            kWeightedWholeParams<kTvmfBeta>, kMaskIterBeta, WholeEntry<&P::TVMF>};
constexpr TMemberDesc kCWVMFRect{"CWVMFRect", "CWVMF",
                                 "CWVMF on a rectangle only (ends included), the rest of the image left as it was",
                                 kWeightedRectParams<kCwvmfBeta>, kMaskIterBeta, RectEntry<&P::CWVMFRect>, true};
constexpr TMemberDesc kCWVMF{"CWVMF", "CWVMF",
                             "centre-weighted vector median: the centre pixel's summed distance is weighted by BETA "
                             "before the candidates are compared",
                             kWeightedWholeParams<kCwvmfBeta>, kMaskIterBeta, WholeEntry<&P::CWVMF>};
constexpr TMemberDesc kWVMFRect{"WVMFRect", "WVMF",
                                "WVMF on a rectangle only (ends included), the rest of the image left as it was",
                                kWeightedRectParams<kWvmfBeta>, kMaskIterBeta, RectEntry<&P::WVMFRect>, true};
constexpr TMemberDesc kWVMF{"WVMF", "WVMF",
                            "weighted vector median: in every candidate's summed distance the distance to the "
                            "centre counts BETA times",
                            kWeightedWholeParams<kWvmfBeta>, kMaskIterBeta, WholeEntry<&P::WVMF>};
constexpr TMemberDesc kFMVMFRect{"FMVMFRect", "FMVMF",
                                 "FMVMF on a rectangle only (ends included), the rest of the image left as it was",
                                 kFastRectParams<kFmvmfBeta>, kBetaMaskIter, FastRectEntry<&P::FMVMFRect>, true};
constexpr TMemberDesc kFMVMF{"FMVMF", "FMVMF",
                             "fast modified vector median: the centre is replaced only when a neighbour's summed "
                             "distance is smaller by more than the threshold BETA",
                             kFastWholeParams<kFmvmfBeta>, kBetaMaskIter, FastWholeEntry<&P::FMVMF>};
constexpr TMemberDesc kCWFMVMFRect{"CWFMVMFRect", "CWFMVMF",
                                   "CWFMVMF on a rectangle only (ends included), the rest of the image left as it was",
                                   kFastRectParams<kCwfmvmfBeta>, kBetaMaskIter, FastRectEntry<&P::CWFMVMFRect>, true};
constexpr TMemberDesc kCWFMVMF{"CWFMVMF", "CWFMVMF",
                               "centre-weighted fast modified vector median: FMVMF without its threshold, on distances normalised to 0..1, the centre's summed distance multiplied by BETA before the candidates are compared (below 1 the centre wins more often)",
                               kFastWholeParams<kCwfmvmfBeta>, kBetaMaskIter, FastWholeEntry<&P::CWFMVMF>};

} // namespace

// Runs one filter over an area for all the rules: it sets the pass and row callbacks of a
// TFilterRun, then lets RunFilterOnCopies drive them. The callbacks hold references to the locals
// here, so they must not be called after this method returns.
void TImagingProcNoise::RunWindowFilter(const TMemberDesc& member, std::vector<double> values,
                                        const TFilterArea& area, const TWindowFilter& filter, bool toFile,
                                        const std::string& outFileName) {
    TRGBTripleDynamicArray in, out;
    TFilterRun run(member, std::move(values), area, toFile, outFileName);
    // The fast modified medians count their reporting rows from the top of the rectangle.
    run.RelativeRows = filter.Rule == TWindowRule::Fast || filter.Rule == TWindowRule::FastCentre;
    // Rows go in tall bands, one thread each: a band shares the distances of
    // its pixel pairs between its rows, and computes those of the rows above
    // it again. Between reporting rows the pass runs ahead by some rows per
    // thread, so that bands stay tall; rows land in the working copy.
    int doneTo = -1; // rows of the area done in this pass
    // Without this reset a second pass would find doneTo at the last row and skip all its work.
    run.BeginPass = [&](int) { doneTo = -1; };
    // Takes rows y0 to y1, both included, in image coordinates, and turns them into rows of the
    // area, by which the working copies are indexed. Calls must come one after another and from
    // the top without gaps, since doneTo is a plain shared variable that stands for all rows up to
    // it.
    run.Rows = [&](int, int y0, int y1) {
        const int h = run.Area.Height();
        y0 -= run.Area.Y1;
        y1 -= run.Area.Y1;
        // An earlier call that ran ahead has computed these rows already; the next line drops the
        // part of a request that is done.
        if (y1 <= doneTo) return;
        y0 = std::max(y0, doneTo + 1);
        const int threads = FilterThreadCount();
        // With 4 threads, a request for rows 0..9 of 1000 is stretched to 0..255, and later
        // requests up to row 255 return at once. The outer max keeps a request that is longer than
        // the run-ahead whole.
        const int end = std::max(y1, std::min(h - 1, y0 + kRowsAheadPerThread * threads - 1));
        const int rows = end - y0 + 1;
        // Normally one band a thread: 256 rows on 4 threads allow 16 bands by height, but the
        // upper limit is 4, so each has 64 rows. Long requests get up to four bands a thread: 2048
        // rows on 4 threads make 16 bands of 128. The thread count is a divisor here and must be
        // at least 1.
        const int count = std::clamp(rows / kMinBandRows, 1, threads * std::clamp(rows / (128 * threads), 1, 4));
        ParallelBands(count, [&](int b) {
            // Each band has its own window object, so the bands share no scratch state through it.
            TClampedWindow window;
            // The end of one band is computed as the start of the next, so the bands meet without
            // gap or overlap, and the remainder is spread: 100 rows in 3 bands split at 33 and 66.
            // The end is exclusive, and the product is formed in 64 bits so that it can't
            // overflow.
            window.Rows(filter, in, out, y0 + static_cast<int>(static_cast<long long>(rows) * b / count),
                        y0 + static_cast<int>(static_cast<long long>(rows) * (b + 1) / count));
        });
        // Set only after the bands, which read from y0 and not from doneTo.
        doneTo = end;
    };
    // The callbacks must be in place before this call, which fills the copies and runs the passes.
    RunFilterOnCopies(run, in, out);
}

namespace {

// Packs the settings for the engine. MaskSize is the radius and not the width: 1 means 3 x 3, 2
// means 5 x 5. Callers pass weight 1 or threshold 0 for the setting their rule has no use for.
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
    // Checked before the norm is used to scale the threshold; an invalid norm ends the call
    // without a report.
    if (!IsValidNorm(Norm)) return;
    // Beta is a percentage, hence the division; FMVMFRect takes its threshold on the 0..1 scale
    // and scales it without one.
    const double t = NormToRawScale(Norm, Beta) / 100;
    RunWindowFilter(kTVMFRect, ParamValues(X1, Y1, X2, Y2, Passes, Norm, MaskSize, Beta),
                    TFilterArea::Rect(X1, Y1, X2, Y2), Filter(TWindowRule::Thresholded, Norm, MaskSize, 1, t), ToFile,
                    OutFileName);
}

// The image is prepared first because MaxX and MaxY are read for the rectangle, whose ends are
// included. The norm is checked only later, in TVMFRect.
void TImagingProcNoise::TVMF(int Passes, TDistanceNorm Norm, uint8_t MaskSize, bool ToFile,
                             const std::string& OutFileName, double Beta) {
    if (!PrepareRGB24()) return;
    TVMFRect(0, 0, MaxX(), MaxY(), Passes, Norm, MaskSize, ToFile, OutFileName, Beta);
}

// ---- Weighted vector medians.

void TImagingProcNoise::CWVMFRect(int X1, int Y1, int X2, int Y2, int Passes, TDistanceNorm Norm, uint8_t MaskSize,
                                  bool ToFile, const std::string& OutFileName, double Beta) {
    if (!IsValidNorm(Norm)) return;
    // Beta goes in as a plain factor, not scaled to the norm, since it multiplies a sum of
    // distances and is no distance itself. The values are listed in the order of
    // kWeightedRectParams.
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
    // Differs from CWVMFRect in the rule alone: MemberWeight applies Beta to the distance to the
    // centre within each sum.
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
    // Beta stands before MaskSize and Norm in the values, as in kFastRectParams. The values keep
    // Beta as the caller gave it, while the filter gets it on the norm's raw scale.
    RunWindowFilter(kFMVMFRect, ParamValues(X1, Y1, X2, Y2, Passes, Beta, MaskSize, Norm),
                    TFilterArea::Rect(X1, Y1, X2, Y2),
                    Filter(TWindowRule::Fast, Norm, MaskSize, 1, NormToRawScale(Norm, Beta)), ToFile, OutFileName);
}

// MaskSize and Beta are in the opposite order to FMVMFRect. Both are numbers that convert
// silently, so a swap in the forwarding call would still compile.
void TImagingProcNoise::FMVMF(int Passes, uint8_t MaskSize, double Beta, bool ToFile, const std::string& OutFileName,
                              TDistanceNorm Norm) {
    if (!PrepareRGB24()) return;
    FMVMFRect(0, 0, MaxX(), MaxY(), Passes, Beta, MaskSize, ToFile, OutFileName, Norm);
}

void TImagingProcNoise::CWFMVMFRect(int X1, int Y1, int X2, int Y2, int Passes, double Beta, uint8_t MaskSize,
                                    bool ToFile, const std::string& OutFileName, TDistanceNorm Norm) {
    if (!IsValidNorm(Norm)) return;
    // The threshold is 0 and Beta is the centre's weight, so unlike in FMVMFRect it isn't scaled
    // to the norm.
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

// The array is static because the returned span only points to it; a local array would be gone on
// return. A new member of this family needs its description added here to be part of the list.
std::span<const TMemberDesc* const> Wvmf() {
    static constexpr const TMemberDesc* rows[] = {&kTVMFRect,  &kTVMF,  &kCWVMFRect,   &kCWVMF,  &kWVMFRect,
                                                  &kWVMF,      &kFMVMFRect, &kFMVMF, &kCWFMVMFRect, &kCWFMVMF};
    return rows;
}

} // namespace memberrows

} // namespace sx
