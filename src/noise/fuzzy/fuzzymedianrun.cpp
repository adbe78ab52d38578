// The fuzzy vector median members of the noise processor.
#include "noise/fuzzy/fuzzyfield.h"
#include "noise/fuzzy/fuzzymedian.h"
#include "noise/imagingprocnoise.h"
#include "noise/memberaliases.h"
#include "noise/rowpool.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace sx {

namespace {

// The order is a contract: the lambda of the descriptor reads its arguments by these indices, and
// ParamValues must list the values alike. TFilterRun checks only that the counts agree, so two
// swapped entries would pass unnoticed.
constexpr TParamDesc kMedianRectParams[] = {kParamX1,     kParamY1, kParamX2,       kParamY2,
                                            kParamPasses, kParamTemp,    kParamMaskSize, kParamNorm};
// MaskSize comes before Temp here, but after it in the rectangle's list.
constexpr TParamDesc kMedianWholeParams[] = {kParamPasses, kParamMaskSize, kParamTemp, kParamNorm};
constexpr TNamePartDesc kMedianParts[] = {{"_Temp=", "Temp"}, {"_A=", "MaskSize"}, kPartIter};

constexpr TMemberDesc kFuzzyVectorMedian{
    "FuzzyVectorMedian", "Fuzzy Vector Median ", "fuzzy vector median: each pixel becomes the colour of its window with the highest summed fuzzy similarity to the others, for impulsive noise", kMedianWholeParams, kMedianParts,
    [](P& p, const C& c) { p.FuzzyVectorMedian(c.Int(0), c.Byte(1), c.Real(2), c.ToFile, c.OutFileName, c.Int(3)); }};
constexpr TMemberDesc kFuzzyVectorMedianRect{
    "FuzzyVectorMedianRect", "Fuzzy Vector Median", "FuzzyVectorMedian on a rectangle only (ends included), the rest of the image left as it was", kMedianRectParams,
    kMedianParts,
    [](P& p, const C& c) {
        // Indices 5, 6 and 7 are Temp, MaskSize and Norm; the norm goes last because the method
        // takes it after the file name.
        p.FuzzyVectorMedianRect(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Real(5), c.Byte(6), c.ToFile,
                                c.OutFileName, c.Int(7));
    },
    true};

// Both members end here. RunFilterOnCopies fills the two copies with the area, stores the result
// after each pass and swaps them, so a pass reads what the previous one wrote.
void RunFuzzyVectorMedian(TImagingProcNoise& proc, const TMemberDesc& member, std::vector<double> values,
                          const TFilterArea& area, uint8_t MaskSize, double Temp, bool ToFile,
                          const std::string& OutFileName, TDistanceNorm Norm) {
    TRGBTripleDynamicArray in, out;
    const int m = MaskSize;
    // The memberships of a keyed norm, made once for every pass of the call.
    std::unique_ptr<TFuzzyKeyTable> table;
    // Stays null for mask size 0, an unknown norm or a norm without keys; the validity test comes
    // first so that FuzzyKeyed sees known norms only.
    if (m > 0 && IsValidNorm(Norm) && FuzzyKeyed(Norm)) table = std::make_unique<TFuzzyKeyTable>(Norm, Temp);
    TFilterRun run(member, std::move(values), area, ToFile, OutFileName);
    SetFuzzyBands(run, [&](int b0, int b1) {
        // A membership is due only where a window holds two positions:
        // with mask size 0 or on one pixel every voter is the candidate,
        // each pixel stays, and an unknown norm goes unnoticed.
        if (m == 0 || (in.Cols() == 1 && in.Rows() == 1)) {
            // Written out in full because the pass's result is taken from out, whatever it held
            // before.
            for (int y = b0; y < b1; ++y) std::copy(in.Row(y), in.Row(y) + in.Cols(), out.Row(y));
            return;
        }
        // Tested here because the size of the clipped area is known only once the run has begun.
        // RunFilter answers EFilterStop with this message, its clean-up and EAbort; with no
        // passes, or a rectangle wholly outside the image, the norm is never tested.
        if (!IsValidNorm(Norm)) throw EFilterStop("Sorry, Not implemented yet");
        FuzzyVectorMedianRows(in, out, b0, b1, m, Norm, Temp, table.get());
    });
    // The band body holds references to in, out and table, so these locals must outlive this call.
    proc.RunFilterOnCopies(run, in, out);
}

} // namespace

void TImagingProcNoise::FuzzyVectorMedian(int Passes, uint8_t MaskSize, double Temp, bool ToFile,
                                          const std::string& OutFileName, TDistanceNorm Norm) {
    RunFuzzyVectorMedian(*this, kFuzzyVectorMedian, ParamValues(Passes, MaskSize, Temp, Norm), TFilterArea::Whole(),
                         MaskSize, Temp, ToFile, OutFileName, Norm);
}

void TImagingProcNoise::FuzzyVectorMedianRect(int X1, int Y1, int X2, int Y2, int Passes, double Temp,
                                              uint8_t MaskSize, bool ToFile, const std::string& OutFileName,
                                              TDistanceNorm Norm) {
    // Values in the order of kMedianRectParams, Temp before MaskSize. RunFilter later clips the
    // rectangle to the image.
    RunFuzzyVectorMedian(*this, kFuzzyVectorMedianRect, ParamValues(X1, Y1, X2, Y2, Passes, Temp, MaskSize, Norm),
                         TFilterArea::Rect(X1, Y1, X2, Y2), MaskSize, Temp, ToFile, OutFileName, Norm);
}

namespace memberrows {

std::span<const TMemberDesc* const> FuzzyMedian() {
    // Static, so the span returned still points at live storage after the function ends.
    static constexpr const TMemberDesc* rows[] = {&kFuzzyVectorMedian, &kFuzzyVectorMedianRect};
    return rows;
}

} // namespace memberrows

} // namespace sx
