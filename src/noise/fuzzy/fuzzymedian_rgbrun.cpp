// The per-channel fuzzy median members of the noise processor.
#include "noise/fuzzy/fuzzymedian_rgb.h"
#include "noise/imagingprocnoise.h"
#include "noise/memberaliases.h"
#include "noise/rowpool.h"

#include <vector>

namespace sx {

namespace {

constexpr TParamDesc kRgbMedianRectParams[] = {kParamX1,     kParamY1,   kParamX2,      kParamY2,
                                               kParamPasses, kParamTemp, kParamMaskSize};
constexpr TParamDesc kRgbMedianWholeParams[] = {kParamPasses, kParamMaskSize, kParamTemp};
constexpr TNamePartDesc kRgbMedianParts[] = {{"_Temp=", "Temp"}, {"_A=", "MaskSize"}, kPartIter};

constexpr TMemberDesc kFuzzyMedianRGBChannels{
    "FuzzyMedianRGBChannels", "Fuzzy median", "per-channel fuzzy median: in each colour channel, each pixel becomes the value of its window with the highest summed fuzzy similarity to the others", kRgbMedianWholeParams, kRgbMedianParts,
    [](P& p, const C& c) { p.FuzzyMedianRGBChannels(c.Int(0), c.Byte(1), c.Real(2), c.ToFile, c.OutFileName); }};
constexpr TMemberDesc kFuzzyMedianRGBChannelsRect{
    "FuzzyMedianRGBChannelsRect", "Fuzzy median RGB channels", "FuzzyMedianRGBChannels on a rectangle only (ends included), the rest of the image left as it was",
    kRgbMedianRectParams, kRgbMedianParts,
    [](P& p, const C& c) {
        p.FuzzyMedianRGBChannelsRect(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Real(5), c.Byte(6), c.ToFile,
                                     c.OutFileName);
    },
    true};

void RunFuzzyMedianRGB(TImagingProcNoise& proc, const TMemberDesc& member, std::vector<double> values,
                       const TFilterArea& area, uint8_t MaskSize, double Temp, bool ToFile,
                       const std::string& OutFileName) {
    // Built first, on every call, from this call's Temp.
    const TFuzzyMembershipTable table(Temp);
    TRGBTripleDynamicArray in, out;
    std::vector<TFuzzyRGBScratch> scratch(FilterThreadCount());
    TFilterRun run(member, std::move(values), area, ToFile, OutFileName);
    run.ParallelRows = true;
    const int m = MaskSize;
    run.Row = [&](int, int y, int worker) {
        if (m == 0) return; // the centre is the only candidate
        FuzzyMedianRGBRow(in, out, y - run.Area.Y1, m, table, scratch[worker]);
    };
    run.Release = [&] { scratch.clear(); };
    proc.RunFilterOnCopies(run, in, out);
}

} // namespace

void TImagingProcNoise::FuzzyMedianRGBChannels(int Passes, uint8_t MaskSize, double Temp, bool ToFile,
                                               const std::string& OutFileName) {
    RunFuzzyMedianRGB(*this, kFuzzyMedianRGBChannels, ParamValues(Passes, MaskSize, Temp), TFilterArea::Whole(),
                      MaskSize, Temp, ToFile, OutFileName);
}

void TImagingProcNoise::FuzzyMedianRGBChannelsRect(int X1, int Y1, int X2, int Y2, int Passes, double Temp,
                                                   uint8_t MaskSize, bool ToFile, const std::string& OutFileName) {
    RunFuzzyMedianRGB(*this, kFuzzyMedianRGBChannelsRect, ParamValues(X1, Y1, X2, Y2, Passes, Temp, MaskSize),
                      TFilterArea::Rect(X1, Y1, X2, Y2), MaskSize, Temp, ToFile, OutFileName);
}

namespace memberrows {

std::span<const TMemberDesc* const> FuzzyMedianRGB() {
    static constexpr const TMemberDesc* rows[] = {&kFuzzyMedianRGBChannels, &kFuzzyMedianRGBChannelsRect};
    return rows;
}

} // namespace memberrows

} // namespace sx
