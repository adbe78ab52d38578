// The batch sweeps: set-up, swept values and the filter members they call,
// arguments in the members' declared order.
#include "app/batch/sweep.h"
#include "noise/imagingprocnoise.h"

namespace sx {

namespace {

using P = TImagingProcNoise;
using V = TSweepValues;
using B = TRunBox;

uint8_t Mask(const V& v) { return static_cast<uint8_t>(v.MaskSize); }

// The order-statistic filters sweep beta over the window radius, on the
// selection's box when there is one.
TSweepRow Ordered(std::string_view action, std::string_view caption, TSweepMember whole, TSweepRectMember rect) {
    return {.Action = action,
            .Caption = caption,
            .Steps = TSweepSteps::Off,
            .Mask = true,
            .Whole = std::move(whole),
            .Rect = std::move(rect)};
}

} // namespace

const std::vector<TSweepRow>& SweepRows() {
    static const std::vector<TSweepRow> rows = {
        // ---- R-ordered filters
        Ordered(
            "NoiseBatchWVMF", "WVMF Batch Parameters",
            [](P& p, const V& v) { p.WVMF(v.Passes, v.Norm, Mask(v), v.ToFile, v.OutFileName, v.Beta); },
            [](P& p, const V& v, const B& b) {
                p.WVMFRect(b.X1, b.Y1, b.X2, b.Y2, v.Passes, v.Norm, Mask(v), v.ToFile, v.OutFileName, v.Beta);
            }),
        Ordered(
            "NoiseBatchCWVMF", "CWVMF Batch Parameters",
            [](P& p, const V& v) { p.CWVMF(v.Passes, v.Norm, Mask(v), v.ToFile, v.OutFileName, v.Beta); },
            [](P& p, const V& v, const B& b) {
                p.CWVMFRect(b.X1, b.Y1, b.X2, b.Y2, v.Passes, v.Norm, Mask(v), v.ToFile, v.OutFileName, v.Beta);
            }),
        [] {
            TSweepRow r = Ordered(
                "NoiseBatchTVMF", "TVMF Batch Parameters",
                [](P& p, const V& v) { p.TVMF(v.Passes, v.Norm, Mask(v), v.ToFile, v.OutFileName, v.Beta); },
                [](P& p, const V& v, const B& b) {
                    p.TVMFRect(b.X1, b.Y1, b.X2, b.Y2, v.Passes, v.Norm, Mask(v), v.ToFile, v.OutFileName, v.Beta);
                });
            r.Hints = {{"GBBeta", "Threshold Value (values from 0-100; 0-VMF; 100-Identity)"}};
            return r;
        }(),
        Ordered(
            "NoiseBatchFMVMF", "FMVMF Batch Parameters",
            [](P& p, const V& v) { p.FMVMF(v.Passes, Mask(v), v.Beta, v.ToFile, v.OutFileName, v.Norm); },
            [](P& p, const V& v, const B& b) {
                p.FMVMFRect(b.X1, b.Y1, b.X2, b.Y2, v.Passes, v.Beta, Mask(v), v.ToFile, v.OutFileName, v.Norm);
            }),
        Ordered(
            "NoiseBatchCWFMVMF", "CWFMVMF Batch Parameters",
            [](P& p, const V& v) { p.CWFMVMF(v.Passes, Mask(v), v.Beta, v.ToFile, v.OutFileName, v.Norm); },
            [](P& p, const V& v, const B& b) {
                p.CWFMVMFRect(b.X1, b.Y1, b.X2, b.Y2, v.Passes, v.Beta, Mask(v), v.ToFile, v.OutFileName, v.Norm);
            }),
        [] {
            // Alpha and gamma; the whole image even under a selection.
            TSweepRow r = Ordered(
                "NoiseBatchCLMMF", "CLMMF Batch parameters",
                [](P& p, const V& v) {
                    p.CLMMF(v.AlphaMult, v.Passes, v.Alpha, v.Beta, v.Norm, Mask(v), v.ToFile, v.OutFileName);
                },
                {});
            r.Swept = TSwept::AlphaBeta;
            r.Texts = {{"GBBeta", "Gamma"}, {"CBBetaIncrement", "Gamma"}};
            return r;
        }(),
        Ordered(
            "NoiseBatchFuzzyVectorMedianFilterRGBChannels", "Fuzzy Median Filter RGB Channels - Batch Parameters",
            [](P& p, const V& v) { p.FuzzyMedianRGBChannels(v.Passes, Mask(v), v.Beta, v.ToFile, v.OutFileName); },
            [](P& p, const V& v, const B& b) {
                p.FuzzyMedianRGBChannelsRect(b.X1, b.Y1, b.X2, b.Y2, v.Passes, v.Beta, Mask(v), v.ToFile,
                                             v.OutFileName);
            }),
        Ordered(
            "NoiseBatchFuzzyVectorMedianFilter", "Fuzzy Vector Median Batch Parameters",
            [](P& p, const V& v) { p.FuzzyVectorMedian(v.Passes, Mask(v), v.Beta, v.ToFile, v.OutFileName, v.Norm); },
            [](P& p, const V& v, const B& b) {
                p.FuzzyVectorMedianRect(b.X1, b.Y1, b.X2, b.Y2, v.Passes, v.Beta, Mask(v), v.ToFile, v.OutFileName,
                                        v.Norm);
            }),
    };
    return rows;
}

} // namespace sx
