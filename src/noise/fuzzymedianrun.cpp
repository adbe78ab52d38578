// The fuzzy vector median members of the noise processor.
#include "noise/fuzzymedian.h"
#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"

#include <vector>

namespace sx {

namespace {

void RunFuzzyVectorMedian(TImagingProcNoise& proc, const TFilterArea& area, int Passes, uint8_t MaskSize,
                          double Temp, bool ToFile, const std::string& OutFileName, TDistanceNorm Norm,
                          const char* caption) {
    TRGBTripleDynamicArray in, out;
    // One scratch for each worker, since a row overwrites its cache and scores. Keeping them for
    // the whole call lets later rows and passes reuse the memberships already found for this norm
    // and Temp.
    std::vector<TFuzzyScratch> scratch(FilterThreadCount());
    TFilterRun run(area, Passes, ToFile, OutFileName, caption);
    run.ParallelRows = true;
    const int m = MaskSize;
    run.Row = [&](int, int y, int worker) {
        // Mask size 0 computes no membership, so an unknown norm goes unnoticed.
        if (m > 0 && !IsValidNorm(Norm)) throw EFilterStop("Sorry, Not implemented yet");
        // Both copies start as the same area and no pass changes them, so out is already right.
        if (m == 0) return; // the centre is the only candidate
        // Rows arrive in image coordinates while the copies start at row 0: with Y1 = 10, row 12
        // is row 2 of the copy. Y1 is read from run.Area because RunFilter clips it there.
        FuzzyVectorMedianRow(in, out, y - run.Area.Y1, m, Norm, Temp, scratch[worker]);
    };
    // Goes before the extension: mask size 1 in pass 2 ends the stem with _A=1_Iter=2.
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
