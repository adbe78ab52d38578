// The vector directional and vector angle impulse members of the noise processor.
#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"
#include "noise/vector/vdf.h"

#include <functional>
#include <vector>

namespace sx {

namespace {

// The frame of both filters on one area: copies in and out, the result into
// the bitmap and on to the next pass. Small windows take the pass-wide pair
// band, larger ones the row kernel (row(y, worker), area-relative y) on all
// threads; both read only the input copy.
void RunDirectionFilter(TImagingProcNoise& proc, TFilterRun& run, TDirectionKind kind, int m, const double& beta,
                        const std::function<void(TRGBTripleDynamicArray&, TRGBTripleDynamicArray&, int, int)>& row) {
    TRGBTripleDynamicArray in, out;
    TDirectionPass band;
    bool useBand = false;
    run.Setup = [&](const TFilterArea& a) { useBand = TDirectionPass::Serves(m, a.Width()); };
    run.BeginPass = [&](int) {
        if (useBand) band.Begin(kind, m, beta, in.Cols(), in.Rows());
    };
    run.Rows = [&](int, int y0, int y1) {
        const int top = run.Area.Y1;
        if (useBand) band.Rows(in, out, y0 - top, y1 - top);
        else ParallelRows(y0 - top, y1 - top, [&](int y, int worker) { row(in, out, y, worker); });
    };
    run.Release = [&] { band.Clear(); };
    proc.RunFilterOnCopies(run, in, out);
}

void RunImpulse(TImagingProcNoise& proc, const TFilterArea& area, int Passes, double Alpha, double Beta,
                uint8_t MaskSize, bool ToFile, bool AlphaMult, const std::string& OutFileName, const char* caption) {
    std::vector<TVDFScratch> scratch(static_cast<size_t>(FilterThreadCount()));
    TFilterRun run(area, Passes, ToFile, OutFileName, caption);
    run.RelativeRows = true; // reporting rows from the top of the rectangle
    const int m = MaskSize;
    double beta = Beta;
    // The names show the entry Beta; the passes use the updated one.
    run.EndPass = [&](int) { beta = AlphaMult ? beta * Alpha : beta + Alpha; };
    run.NameParts = [&](int pass) {
        return NamePart("_Beta=", Beta) + NamePart(AlphaMult ? "_AlfaMult=" : "_AlfaAdd=", Alpha) +
               NamePart("_A=", m) + IterPart(pass);
    };
    RunDirectionFilter(proc, run, TDirectionKind::Impulse, m, beta,
                       [&](TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int worker) {
                           VectorDirectionImpulseRow(in, out, y, m, beta, scratch[static_cast<size_t>(worker)]);
                       });
}

} // namespace

void TImagingProcNoise::VDF(int Passes, uint8_t MaskSize, TVDFType FilterType, bool ToFile,
                            const std::string& OutFileName) {
    std::vector<TVDFScratch> scratch(static_cast<size_t>(FilterThreadCount()));
    TFilterRun run(TFilterArea::Whole(), Passes, ToFile, OutFileName, "VDF");
    const int m = MaskSize;
    run.NameParts = [&](int pass) { return NamePart("_A=", m) + IterPart(pass); };
    const TDirectionKind kind = FilterType == BVDF ? TDirectionKind::BVDF
                                : FilterType == DDF ? TDirectionKind::DDF
                                                    : TDirectionKind::OtherDDF;
    RunDirectionFilter(*this, run, kind, m, 0.0,
                       [&](TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int worker) {
                           VDFRow(in, out, y, m, FilterType, scratch[static_cast<size_t>(worker)]);
                       });
}

void TImagingProcNoise::VectorDirectionImpulseRect(int X1, int Y1, int X2, int Y2, int Passes, double Alpha,
                                                   double Beta, uint8_t MaskSize, bool ToFile, bool AlphaMult,
                                                   const std::string& OutFileName) {
    RunImpulse(*this, TFilterArea::Rect(X1, Y1, X2, Y2), Passes, Alpha, Beta, MaskSize, ToFile, AlphaMult,
               OutFileName, "Imp Noise Vector Angle");
}

void TImagingProcNoise::VectorDirectionImpulse(int Passes, uint8_t MaskSize, double Alpha, double Beta, bool ToFile,
                                               bool AlphaMult, const std::string& OutFileName) {
    RunImpulse(*this, TFilterArea::Whole(), Passes, Alpha, Beta, MaskSize, ToFile, AlphaMult, OutFileName,
               "Imp noise Vector Angle");
}

} // namespace sx
