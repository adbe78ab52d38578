// The test form of the fast modified vector median: the fast 3 x 3 body on
// the whole image inside a black frame, with Double sums of L2 distances and
// the threshold taken once from the centre's sum.
#include "noise/imagingprocnoise.h"

#include "noise/numformat.h"
#include "noise/vmfkernels.h"

namespace sx {

void TImagingProcNoise::FMVMFTest(int Passes, uint8_t /*MaskSize*/, double Beta, bool ToFile,
                                  const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                  const std::string& OrgFileName) {
    RunVmf(TFilterArea::Whole(), FmvmfTestKernel(NormToRawScale(Norm, Beta)), Passes, 1, "FMVMF", ToFile,
           OutFileName, [&](TFilterRun& run) {
               run.CalcStat = CalcStat;
               run.OrgFileName = OrgFileName;
               run.BatchPrefix = [Beta](int pass) { return FormatNameNumber(Beta) + "; " + std::to_string(pass); };
           });
}

void TImagingProcNoise::FMVMFTestNoStat(int Passes, uint8_t MaskSize, double Beta, bool ToFile,
                                        const std::string& OutFileName, TDistanceNorm Norm) {
    FMVMFTest(Passes, MaskSize, Beta, ToFile, OutFileName, Norm, false, "non");
}

} // namespace sx
