// The batch sweeps: set-up, swept values and the filter members they call.
// The R-ordered sweeps call the members of the single runs of the same
// filters, with each step's values.
#include "app/batch/sweep.h"

#include <stdexcept>

namespace sx {

namespace {

const TRunRow& RunRow(std::string_view action) {
    for (const TRunRow& r : RunRows())
        if (r.Action == action) return r;
    throw std::logic_error("No run " + std::string(action));
}

// The order-statistic filters sweep beta over the window radius, on the
// selection's box when there is one.
TSweepRow Ordered(std::string_view action, std::string_view caption, std::string_view run) {
    const TRunRow& r = RunRow(run);
    return {.Action = action,
            .Caption = caption,
            .Steps = TSweepSteps::Off,
            .Mask = true,
            .Whole = r.Whole,
            .Rect = r.Rect ? TSweepRectMember(r.Rect) : TSweepRectMember()};
}

// The sweeps of the R-ordered filters.
std::vector<TSweepRow> OrderedRows() {
    return {
        // ---- R-ordered filters
        Ordered("NoiseBatchWVMF", "WVMF Batch Parameters", "NoiseWVMF"),
        Ordered("NoiseBatchCWVMF", "CWVMF Batch Parameters", "NoiseCWVMF"),
        [] {
            TSweepRow r = Ordered("NoiseBatchTVMF", "TVMF Batch Parameters", "NoiseTVMF");
            r.Hints = {{"GBBeta", "Threshold Value (values from 0-100; 0-VMF; 100-Identity)"}};
            return r;
        }(),
        Ordered("NoiseBatchFMVMF", "FMVMF Batch Parameters", "NoiseFMVMF"),
        Ordered("NoiseBatchCWFMVMF", "CWFMVMF Batch Parameters", "NoiseCWFMVMF"),
        [] {
            // Alpha and gamma; the whole image even under a selection.
            TSweepRow r = Ordered("NoiseBatchCLMMF", "CLMMF Batch parameters", "NoiseCLMMF");
            r.Swept = TSwept::AlphaBeta;
            r.Texts = {{"GBBeta", "Gamma"}, {"CBBetaIncrement", "Gamma"}};
            r.Rect = {};
            return r;
        }(),
        Ordered("NoiseBatchFuzzyVectorMedianFilterRGBChannels", "Fuzzy Median Filter RGB Channels - Batch Parameters",
                "NoiseRemoveImpulseNoiseRGBChannels1"),
        Ordered("NoiseBatchFuzzyVectorMedianFilter", "Fuzzy Vector Median Batch Parameters",
                "NoiseRemoveImpulseNoiseRGBVector1"),
    };
}

} // namespace

const std::vector<TSweepRow>& SweepRows() {
    static const std::vector<TSweepRow> rows = [] {
        std::vector<TSweepRow> rows = OrderedRows();
        for (TSweepRow& r : PathSweepRows()) rows.push_back(std::move(r));
        return rows;
    }();
    return rows;
}

} // namespace sx
