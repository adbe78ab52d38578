// The per-channel fuzzy median members of the noise processor.
#include "noise/fuzzy/fuzzymedian_rgb.h"
#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"

#include <vector>

namespace sx {

namespace {

void RunFuzzyMedianRGB(TImagingProcNoise& proc, const TFilterArea& area, int Passes, uint8_t MaskSize, double Temp,
                       bool ToFile, const std::string& OutFileName, const char* caption) {
    // Built first, on every call, from this call's Temp.
    const TFuzzyMembershipTable table(Temp);
    TRGBTripleDynamicArray in, out;
    std::vector<TFuzzyRGBScratch> scratch(FilterThreadCount());
    TFilterRun run(area, Passes, ToFile, OutFileName, caption);
    run.ParallelRows = true;
    const int m = MaskSize;
    run.Row = [&](int, int y, int worker) {
        if (m == 0) return; // the centre is the only candidate
        FuzzyMedianRGBRow(in, out, y - run.Area.Y1, m, table, scratch[worker]);
    };
    run.NameParts = [&](int pass) { return NamePart("_Temp=", Temp) + NamePart("_A=", m) + IterPart(pass); };
    run.Release = [&] { scratch.clear(); };
    proc.RunFilterOnCopies(run, in, out);
}

} // namespace

void TImagingProcNoise::FuzzyMedianRGBChannels(int Passes, uint8_t MaskSize, double Temp, bool ToFile,
                                               const std::string& OutFileName) {
    RunFuzzyMedianRGB(*this, TFilterArea::Whole(), Passes, MaskSize, Temp, ToFile, OutFileName, "Fuzzy median");
}

void TImagingProcNoise::FuzzyMedianRGBChannelsRect(int X1, int Y1, int X2, int Y2, int Passes, double Temp,
                                                   uint8_t MaskSize, bool ToFile, const std::string& OutFileName) {
    RunFuzzyMedianRGB(*this, TFilterArea::Rect(X1, Y1, X2, Y2), Passes, MaskSize, Temp, ToFile, OutFileName,
                      "Fuzzy median RGB channels");
}

} // namespace sx
