// The test form of the fast modified vector median: a fixed 3 x 3 window on
// the whole image inside a black frame, the L2 distance of each pixel pair
// computed once per row, the threshold taken once from the centre's sum.
#include "noise/imagingprocnoise.h"

#include "noise/clampedwindow.h"
#include "noise/numformat.h"

namespace sx {

void TImagingProcNoise::FMVMFTest(int Passes, uint8_t /*MaskSize*/, double Beta, bool ToFile,
                                  const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                  const std::string& OrgFileName) {
    TRGBTripleDynamicArray in, out;
    const double t = NormToRawScale(Norm, Beta);
    TFilterRun run(TFilterArea::Whole(), Passes, ToFile, OutFileName);
    run.CalcStat = CalcStat;
    run.OrgFileName = OrgFileName;
    run.UndoCaption = "FMVMF";
    run.ParallelRows = true;
    run.Setup = [&](const TFilterArea& a) {
        in.SetSize(a.Width() + 2, a.Height() + 2);
        out.SetSize(a.Width() + 2, a.Height() + 2);
        LoadArea(*GetPxBitmap(), a, in, 1, 1);
    };
    run.Row = [&](int, int y, int) { FMVMFTestRow(in, out, y, t); };
    run.EndPass = [&](int) {
        StoreArea(out, 1, 1, *GetPxBitmap(), run.Area);
        // The frame of the result copy was never written: still black.
        std::swap(in, out);
    };
    run.NameParts = [](int pass) { return NamePart("_A=", 1) + IterPart(pass); };
    run.BatchPrefix = [Beta](int pass) { return FormatNameNumber(Beta) + "; " + std::to_string(pass); };
    run.Release = [&] {
        in.Clear();
        out.Clear();
    };
    RunFilter(run);
}

void TImagingProcNoise::FMVMFTestNoStat(int Passes, uint8_t MaskSize, double Beta, bool ToFile,
                                        const std::string& OutFileName, TDistanceNorm Norm) {
    FMVMFTest(Passes, MaskSize, Beta, ToFile, OutFileName, Norm, false, "non");
}

} // namespace sx
