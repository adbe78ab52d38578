// The fuzzy vector median members of the noise processor.
#include "noise/fuzzy/fuzzymedian.h"
#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"

#include <algorithm>
#include <vector>

namespace sx {

namespace {

void RunFuzzyVectorMedian(TImagingProcNoise& proc, const TFilterArea& area, int Passes, uint8_t MaskSize,
                          double Temp, bool ToFile, const std::string& OutFileName, TDistanceNorm Norm,
                          const char* caption) {
    TRGBTripleDynamicArray in, out;
    std::vector<TFuzzyScratch> scratch(FilterThreadCount());
    TFilterRun run(area, Passes, ToFile, OutFileName, caption);
    run.ParallelRows = true;
    const int m = MaskSize;
    run.Row = [&](int, int y, int worker) {
        const int row = y - run.Area.Y1;
        // A membership is due only where a window holds two positions: with
        // mask size 0 or on one pixel every voter is the candidate, each pixel
        // stays, and an unknown norm goes unnoticed.
        if (m == 0 || (in.Cols() == 1 && in.Rows() == 1)) {
            std::copy(in.Row(row), in.Row(row) + in.Cols(), out.Row(row));
            return;
        }
        if (!IsValidNorm(Norm)) throw EFilterStop("Sorry, Not implemented yet");
        FuzzyVectorMedianRow(in, out, row, m, Norm, Temp, scratch[worker]);
    };
    run.NameParts = [&](int pass) { return NamePart("_Temp=", Temp) + NamePart("_A=", m) + IterPart(pass); };
    proc.RunFilterOnCopies(run, in, out);
}

} // namespace

void TImagingProcNoise::FuzzyVectorMedian(int Passes, uint8_t MaskSize, double Temp, bool ToFile,
                                          const std::string& OutFileName, TDistanceNorm Norm) {
    RunFuzzyVectorMedian(*this, TFilterArea::Whole(), Passes, MaskSize, Temp, ToFile, OutFileName, Norm,
                         "Fuzzy Vector Median ");
}

void TImagingProcNoise::FuzzyVectorMedianRect(int X1, int Y1, int X2, int Y2, int Passes, double Temp,
                                              uint8_t MaskSize, bool ToFile, const std::string& OutFileName,
                                              TDistanceNorm Norm) {
    RunFuzzyVectorMedian(*this, TFilterArea::Rect(X1, Y1, X2, Y2), Passes, MaskSize, Temp, ToFile, OutFileName,
                         Norm, "Fuzzy Vector Median");
}

} // namespace sx
