// The mean and crossing level median mean members of the noise processor.
#include "noise/vector/amf.h"
#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"

#include <vector>

namespace sx {

void TImagingProcNoise::AMFRect(int X1, int Y1, int X2, int Y2, int Passes, uint8_t MaskSize, bool ToFile,
                                const std::string& OutFileName) {
    TRGBTripleDynamicArray in, out;
    TFilterRun run(TFilterArea::Rect(X1, Y1, X2, Y2), Passes, ToFile, OutFileName, "AMF");
    const int r = MaskSize;
    run.Row = [&](int, int y, int) { AMFRow(in, out, y - run.Area.Y1, r); };
    run.NameParts = [&](int pass) { return NamePart("_A=", r) + IterPart(pass); };
    run.ParallelRows = true;
    RunFilterOnCopies(run, in, out);
}

void TImagingProcNoise::AMF(int Passes, uint8_t MaskSize, bool ToFile, const std::string& OutFileName) {
    AMFRect(0, 0, MaxX(), MaxY(), Passes, MaskSize, ToFile, OutFileName);
}

namespace {

void RunCLMMF(TImagingProcNoise& proc, const TFilterArea& area, double Alpha, double Beta, bool AlphaMult,
              int Passes, TDistanceNorm Norm, uint8_t MaskSize, bool ToFile, const std::string& OutFileName) {
    TRGBTripleDynamicArray in, out;
    TFilterRun run(area, Passes, ToFile, OutFileName, "CLMMF");
    const int r = MaskSize;
    const double entryBeta = Beta;
    double beta = Beta;
    TCLMMFWeights w;
    // Checked when a pass runs: no pass leaves the image and sets the caption.
    run.BeginPass = [&](int) {
        if (!IsValidNorm(Norm)) throw EInvalidOperation("Unknown distance norm");
        w = CLMMFWeights(r, beta);
    };
    std::vector<TCLMMFScratch> scratch(FilterThreadCount());
    run.Row = [&](int, int y, int worker) { CLMMFRow(in, out, y - run.Area.Y1, r, Norm, w, scratch[worker]); };
    run.EndPass = [&](int) { beta = AlphaMult ? beta * Alpha : beta + Alpha; };
    run.NameParts = [&](int pass) {
        return NamePart("_gamma=", entryBeta) + NamePart(AlphaMult ? "_AlfaMult=" : "_AlfaAdd=", Alpha) +
               NamePart("_A=", r) + IterPart(pass);
    };
    run.ParallelRows = true;
    proc.RunFilterOnCopies(run, in, out);
}

} // namespace

void TImagingProcNoise::CLMMFRect(int X1, int Y1, int X2, int Y2, double Alpha, double Beta, bool AlphaMult,
                                  int Passes, TDistanceNorm Norm, uint8_t MaskSize, bool ToFile,
                                  const std::string& OutFileName) {
    RunCLMMF(*this, TFilterArea::Rect(X1, Y1, X2, Y2), Alpha, Beta, AlphaMult, Passes, Norm, MaskSize, ToFile,
             OutFileName);
}

void TImagingProcNoise::CLMMF(bool AlphaMult, int Passes, double Alpha, double Beta, TDistanceNorm Norm, uint8_t MaskSize,
                              bool ToFile, const std::string& OutFileName) {
    RunCLMMF(*this, TFilterArea::Whole(), Alpha, Beta, AlphaMult, Passes, Norm, MaskSize, ToFile, OutFileName);
}

} // namespace sx
