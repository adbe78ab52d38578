// The heavy-tailed kernel test members of the noise processor.
#include "noise/imagingprocnoise.h"
#include "noise/rowpool.h"
#include "noise/vector/studentkernel.h"

#include <vector>

namespace sx {

namespace {

void RunStudentKernelTest(TImagingProcNoise& proc, int r, int Passes, bool ToFile, double Beta,
                          const std::string& OutFileName) {
    TRGBTripleDynamicArray in, out;
    std::vector<TStudentScratch> scratch(FilterThreadCount());
    TFilterRun run(TFilterArea::Whole(), Passes, ToFile, OutFileName);
    // Test filters: the undo entry keeps the caption the caller gave it.
    run.KeepUndoCaption = true;
    run.ParallelRows = true;
    run.Row = [&](int, int y, int worker) { StudentKernelRow(in, out, y, r, Beta, scratch[worker]); };
    run.NameParts = [&](int pass) { return NamePart("_V=", Beta) + IterPart(pass); };
    run.Release = [&] { scratch.clear(); };
    proc.RunFilterOnCopies(run, in, out);
}

} // namespace

void TImagingProcNoise::StudentKernelTestR1(int Passes, bool ToFile, double Beta, const std::string& OutFileName) {
    RunStudentKernelTest(*this, 1, Passes, ToFile, Beta, OutFileName);
}

void TImagingProcNoise::StudentKernelTestR2(int Passes, bool ToFile, double Beta, const std::string& OutFileName) {
    RunStudentKernelTest(*this, 2, Passes, ToFile, Beta, OutFileName);
}

} // namespace sx
