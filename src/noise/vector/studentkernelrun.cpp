// The heavy-tailed kernel test members of the noise processor.
#include "noise/imagingprocnoise.h"
#include "noise/memberaliases.h"
#include "noise/rowpool.h"
#include "noise/vector/studentkernel.h"

#include <vector>

namespace sx {

namespace {

// The order is shared by position: Passes is 0 and Beta is 1, as the Int(0) and Real(1) reads
// below and the ParamValues call in RunStudentKernelTest expect. With Beta = 1 the factor is 2, so
// a squared distance of 255 scores 2 * log10(2), about 0.602.
constexpr TParamDesc kStudentParams[] = {
    kParamPasses, WithHelp(kParamBeta, "shape parameter nu of the heavy-tailed (Student) kernel: each candidate "
                                       "scores ((nu + 3) / 2) log10(1 + squared L2 distance / 255) to the others")};
constexpr TNamePartDesc kStudentParts[] = {{"_V=", "Beta"}, kPartIter};
// Test filters: no caption, the undo entry keeps the one the caller gave it.
constexpr TMemberDesc kStudentKernelTestR1{
    "StudentKernelTestR1", nullptr, "test form of VMF with a heavy-tailed Student-kernel cost in place of the distance: each pixel becomes the colour of its 3 x 3 window whose summed cost to the others is least, a far outlier costing little more than a moderately far one (BETA sets the kernel's width)", kStudentParams, kStudentParts,
    [](P& p, const C& c) { p.StudentKernelTestR1(c.Int(0), c.ToFile, c.Real(1), c.OutFileName); }};
constexpr TMemberDesc kStudentKernelTestR2{
    "StudentKernelTestR2", nullptr, "StudentKernelTestR1 on the 5 x 5 window", kStudentParams, kStudentParts,
    [](P& p, const C& c) { p.StudentKernelTestR2(c.Int(0), c.ToFile, c.Real(1), c.OutFileName); }};

// Shared body of both members; r is the window radius, so 1 gives 3 x 3 and 2 gives 5 x 5.
void RunStudentKernelTest(TImagingProcNoise& proc, const TMemberDesc& member, int r, int Passes, bool ToFile,
                          double Beta, const std::string& OutFileName) {
    TRGBTripleDynamicArray in, out;
    // One scratch per filter thread, since StudentKernelRow overwrites its buffers for every row;
    // the worker index must stay below this size.
    std::vector<TStudentScratch> scratch(FilterThreadCount());
    TFilterRun run(member, ParamValues(Passes, Beta), TFilterArea::Whole(), ToFile, OutFileName);
    run.ParallelRows = true;
    // Captures locals by reference, so run must not outlive this call. Rows can run side by side
    // because each reads in and writes just row y of out.
    run.Row = [&](int, int y, int worker) { StudentKernelRow(in, out, y, r, Beta, scratch[worker]); };
    // Leaves the vector empty, so Row must not be called after Release.
    run.Release = [&] { scratch.clear(); };
    proc.RunFilterOnCopies(run, in, out);
}

} // namespace

void TImagingProcNoise::StudentKernelTestR1(int Passes, bool ToFile, double Beta, const std::string& OutFileName) {
    RunStudentKernelTest(*this, kStudentKernelTestR1, 1, Passes, ToFile, Beta, OutFileName);
}

void TImagingProcNoise::StudentKernelTestR2(int Passes, bool ToFile, double Beta, const std::string& OutFileName) {
    RunStudentKernelTest(*this, kStudentKernelTestR2, 2, Passes, ToFile, Beta, OutFileName);
}

namespace memberrows {

std::span<const TMemberDesc* const> StudentKernel() {
    // Static storage keeps the returned span valid after the function returns.
    static constexpr const TMemberDesc* rows[] = {&kStudentKernelTestR1, &kStudentKernelTestR2};
    return rows;
}

} // namespace memberrows

} // namespace sx
