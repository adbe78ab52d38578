// The mean and crossing level median mean members of the noise processor.
#include "noise/amf.h"
#include "noise/imagingprocnoise.h"

#include <utility>

namespace sx {

namespace {

// The shared frame of both filters on one area: copies in and out, the
// result into the bitmap and on to the next pass.
void RunAreaFilter(TImagingProcNoise& proc, TFilterRun& run, TRGBTripleDynamicArray& in,
                   TRGBTripleDynamicArray& out) {
    run.ParallelRows = true;
    // The caller's hook is moved out first because the next statement overwrites run.Setup. The
    // new hook holds it by value, but holds in, out, proc and run by reference, so those must stay
    // alive for the whole run.
    auto setup = std::move(run.Setup);
    run.Setup = [&, setup](const TFilterArea& a) {
        // The caller's check comes before anything is sized or loaded, so an unknown norm in
        // RunCLMMF raises before the arrays are touched.
        if (setup) setup(a);
        in.SetSize(a.Width(), a.Height());
        LoadArea(*proc.GetPxBitmap(), a, in, 0, 0);
        out = in;
    };
    auto endPass = std::move(run.EndPass);
    run.EndPass = [&, endPass](int pass) {
        // The store has to precede the swap, since afterwards out names the old input. The swap
        // turns this pass's result into the next pass's input; the caller's hook runs last, with
        // the result already in the bitmap.
        StoreArea(out, 0, 0, *proc.GetPxBitmap(), run.Area);
        std::swap(in, out);
        if (endPass) endPass(pass);
    };
    run.Release = [&] {
        in.Clear();
        out.Clear();
    };
    proc.RunFilter(run);
}

} // namespace

void TImagingProcNoise::AMFRect(int X1, int Y1, int X2, int Y2, int Passes, uint8_t MaskSize, bool ToFile,
                                const std::string& OutFileName) {
    TRGBTripleDynamicArray in, out;
    TFilterRun run;
    run.Area = TFilterArea::Rect(X1, Y1, X2, Y2);
    run.Passes = Passes;
    run.ToFile = ToFile;
    run.OutFileName = OutFileName;
    run.UndoCaption = "AMF";
    const int r = MaskSize;
    // The arrays hold only the area and count from 0, while y counts bitmap rows: with Y1 = 10,
    // row 12 of the bitmap is array row 2.
    run.Row = [&](int, int y, int) { AMFRow(in, out, y - run.Area.Y1, r); };
    run.NameParts = [&](int pass) { return NamePart("_A=", r) + IterPart(pass); };
    RunAreaFilter(*this, run, in, out);
}

void TImagingProcNoise::AMF(int Passes, uint8_t MaskSize, bool ToFile, const std::string& OutFileName) {
    AMFRect(0, 0, MaxX(), MaxY(), Passes, MaskSize, ToFile, OutFileName);
}

namespace {

void RunCLMMF(TImagingProcNoise& proc, const TFilterArea& area, double Alpha, double Beta, bool AlphaMult,
              int Passes, int Norm, uint8_t MaskSize, bool ToFile, const std::string& OutFileName) {
    TRGBTripleDynamicArray in, out;
    TFilterRun run;
    run.Area = area;
    run.Passes = Passes;
    run.ToFile = ToFile;
    run.OutFileName = OutFileName;
    run.UndoCaption = "CLMMF";
    const int r = MaskSize;
    const double entryBeta = Beta;
    double beta = Beta;
    TCLMMFWeights w;
    run.Setup = [&](const TFilterArea&) {
        if (!IsValidNorm(Norm)) throw EInvalidOperation("Unknown distance norm");
    };
    // Rebuilt for each pass because EndPass changes beta. The rows share w by reference, so it
    // must be complete before the first of them starts.
    run.BeginPass = [&](int) { w = CLMMFWeights(r, beta); };
    run.Row = [&](int, int y, int) { CLMMFRow(in, out, y - run.Area.Y1, r, Norm, w); };
    // With beta 0.5 and Alpha 0.9 the next pass uses 0.45 when multiplying and 1.4 when adding.
    run.EndPass = [&](int) { beta = AlphaMult ? beta * Alpha : beta + Alpha; };
    // The name carries the beta the run started with, not the value the current pass has reached.
    run.NameParts = [&](int pass) {
        return NamePart("_gamma=", entryBeta) + NamePart(AlphaMult ? "_AlfaMult=" : "_AlfaAdd=", Alpha) +
               NamePart("_A=", r) + IterPart(pass);
    };
    RunAreaFilter(proc, run, in, out);
}

} // namespace

void TImagingProcNoise::CLMMFRect(int X1, int Y1, int X2, int Y2, double Alpha, double Beta, bool AlphaMult,
                                  int Passes, int Norm, uint8_t MaskSize, bool ToFile,
                                  const std::string& OutFileName) {
    RunCLMMF(*this, TFilterArea::Rect(X1, Y1, X2, Y2), Alpha, Beta, AlphaMult, Passes, Norm, MaskSize, ToFile,
             OutFileName);
}

void TImagingProcNoise::CLMMF(bool AlphaMult, int Passes, double Alpha, double Beta, int Norm, uint8_t MaskSize,
                              bool ToFile, const std::string& OutFileName) {
    RunCLMMF(*this, TFilterArea::Whole(), Alpha, Beta, AlphaMult, Passes, Norm, MaskSize, ToFile, OutFileName);
}

} // namespace sx
