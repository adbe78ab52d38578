// The per-channel fuzzy median members of the noise processor.
#include "noise/fuzzy/fuzzyfield.h"
#include "noise/fuzzy/fuzzymedian_rgb.h"
#include "noise/imagingprocnoise.h"
#include "noise/memberaliases.h"
#include "noise/rowpool.h"

#include <algorithm>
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
    TFilterRun run(member, std::move(values), area, ToFile, OutFileName);
    const int m = MaskSize;
    // Rows go in bands, one thread each. Where the copy is wide enough, the
    // vector median's field body takes a band a channel at a time: the same
    // windows, voters and order, the channel's values for the colours.
    SetFuzzyBands(run, [&](int b0, int b1) {
        if (m == 0) return; // the centre is the only candidate
        if (!FuzzyFieldCovers(in.Cols(), m, NormL1, Temp)) {
            TFuzzyRGBScratch scratch;
            for (int y = b0; y < b1; ++y) {
                CheckRowStop();
                FuzzyMedianRGBRow(in, out, y, m, table, scratch);
            }
            return;
        }
        // The memberships by the difference of the values: the table's first row.
        TFuzzyFieldCall c{
            .In = &in, .Out = &out, .Radius = m, .Norm = NormL1, .Temp = Temp, .ChannelTable = table.Row(0)};
        for (c.Channel = 0; c.Channel < 3; ++c.Channel) FuzzyFieldRows(c, b0, b1);
    });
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
