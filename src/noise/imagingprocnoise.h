#pragma once
// TImagingProcNoise: the processor of an image window that adds the noise
// generators, the colour filters and the quality measures to TImagingProc,
// and the one frame that every iterative filter runs in.
//
// How a filter uses the frame (sketch):
//
//     // The member's row (noise/members.h): name, undo caption, parameters in
//     // declared order, result file name parts "_A=" MaskSize "_Iter=" pass.
//     constexpr TParamDesc kMyParams[] = {kParamX1, kParamY1, kParamX2, kParamY2, kParamPasses, kParamMaskSize};
//     constexpr TNamePartDesc kMyParts[] = {{"_A=", "MaskSize"}, kPartIter};
//     constexpr TMemberDesc kMyFilterRect{"MyFilterRect", "My Filter", "what it does", kMyParams, kMyParts,
//                                         [](TImagingProcNoise& p, const TMemberCall& c) { ... }, true};
//
//     void TImagingProcNoise::MyFilterRect(int X1, int Y1, int X2, int Y2, int Passes, uint8_t MaskSize, ...) {
//         TRGBTripleDynamicArray in, out;
//         TFilterRun run(kMyFilterRect, ParamValues(X1, Y1, X2, Y2, Passes, MaskSize),
//                        TFilterArea::Rect(X1, Y1, X2, Y2), ToFile, OutFileName); // or TFilterArea::Whole()
//         run.CalcStat = CalcStat; run.OrgFileName = OrgFileName;
//         run.ParallelRows = true;                     // rows read only `in`
//         run.Row = [&](int pass, int y, int worker) { // one row, absolute y
//             MyRowKernel(in, out, y - run.Area.Y1, ...);  // plain function over rows
//         };
//         // (or run.Rows = [&](int pass, int y0, int y1) {...} to take the rows
//         //  between two reporting rows as one block, e.g. for an own pool)
//         run.BatchPrefix = [&](int pass) { return ...; };
//         RunFilterOnCopies(run, in, out);             // working copies (x, y) of the
//     }                                                // clipped area, swapped per pass
//
// (RunFilter alone takes a Setup, EndPass and Release of the filter's own
// for filters that keep other working data.)
//
// The frame does everything else: the stop flag, progress every S rows with
// the message pump and the Esc test, the stop request tested between rows,
// the reference image, the per-pass view update, result file and batch row,
// the undo caption and the clean-up on every path. Row kernels must not show
// messages (they may run on helper threads): to end the run from a row,
// throw EFilterStop with the text of the message box; the frame shows it for
// the first such row in scan order and ends the run with the silent abort.
// A member whose Rows, Setup or BeginPass loops over rows of its own calls
// CheckRowStop() for each (ParallelRows and ParallelBands do so for each row
// and band they run).
#include "core/imagingproc.h"
#include "core/pxbitmap.h"
#include "noise/diffusion/anisodiffusion.h"
#include "noise/distances.h"
#include "noise/members.h"
#include "noise/noisemodels.h"
#include "noise/noisetypes.h"
#include "noise/rowpool.h"
#include "platform/exceptions.h"

#include <functional>
#include <memory>
#include <string>

namespace sx {

// OnProgressNoise(sender, per), per 0..100.
using TProgressEventNoise = std::function<void(void* sender, int per)>;

// Thrown by a row kernel to end the run with a message box ("Process
// stopped", "Sorry, Not implemented yet"); the run then ends silently.
class EFilterStop : public Exception {
public:
    using Exception::Exception;
};

// Thrown by a row kernel to end the run with a message box and return to
// the caller normally, without the silent abort: the clean-up runs, the
// image-changed notice and the undo caption do not.
class EFilterEnd : public EFilterStop {
public:
    using EFilterStop::EFilterStop;
};

// "Sorry :(, not implemented yet" in a plain message box: what a step
// dispatcher shows for a step count it has no filter for.
inline constexpr const char* kNotImplemented = "Sorry :(, not implemented yet";
void ShowNotImplemented();

// The rows and columns a run works on, both ends included.
struct TFilterArea {
    bool IsRect = false; // a rectangle member (progress relative to Y1..Y2)
    int X1 = 0, Y1 = 0, X2 = -1, Y2 = -1;

    static TFilterArea Whole() { return TFilterArea{}; }
    static TFilterArea Rect(int x1, int y1, int x2, int y2) { return TFilterArea{true, x1, y1, x2, y2}; }
    int Width() const { return X2 - X1 + 1; }
    int Height() const { return Y2 - Y1 + 1; }
    bool Empty() const { return X2 < X1 || Y2 < Y1; }
};

// What a filter hands to RunFilter. Every callback is optional but Row (or Rows).
struct TFilterRun {
    TFilterRun() = default;
    // What every filter member passes on from its parameters.
    TFilterRun(const TFilterArea& area, int passes, bool toFile, const std::string& outFileName,
               const std::string& undoCaption = {})
        : Area(area), Passes(passes), ToFile(toFile), OutFileName(outFileName), UndoCaption(undoCaption) {}
    // The same from the member's row (noise/members.h) and the values of the
    // call in declared order: Passes, the undo caption (kept when the row has
    // none) and the result file name parts come from them.
    TFilterRun(const TMemberDesc& member, std::vector<double> values, const TFilterArea& area, bool toFile,
               const std::string& outFileName);

    // Whole() is filled in with 0..MaxX, 0..MaxY; a rectangle is clipped to
    // the image (nothing runs when nothing is left). RunFilter leaves the
    // final area here.
    TFilterArea Area;
    int Passes = 1;
    bool ToFile = false;
    std::string OutFileName;
    bool CalcStat = false;
    std::string OrgFileName;
    std::string UndoCaption;
    // Rows of one pass are independent (read only the input copy, write
    // only their own output row, keep scratch per worker): the rows between
    // two reporting rows may then run on several threads.
    bool ParallelRows = false;
    // With ParallelRows: the kind of work for LastPixelSeconds (the member
    // and its values; none: the first rows of a run are timed), and the time
    // per row of the last rows call, kept from pass to pass.
    std::string TimingKind;
    double RowSeconds = 0;
    // With ParallelRows: called on the calling thread before the rows call
    // that finishes a pass; the function it returns (none: the result waits
    // for EndPass) puts result row y into the bitmap, from the threads, as
    // soon as the row is done, and the rows done before, in the same call.
    std::function<std::function<void(int y)>()> PrepareStore;
    // The view's image-changed notice after the last pass only while an
    // OnProgressNoise handler is assigned (else always).
    bool ImageChangeNeedsHandler = false;

    // Leave the caption of undo entry 0 as it is.
    bool KeepUndoCaption = false;
    // Reporting rows counted from the area's first row ((y - Y1) mod S = 0)
    // instead of from the image's.
    bool RelativeRows = false;
    // Added to the row index where the reporting rows and the percentage
    // are counted: filters on copies framed by a border count framed rows.
    int RowOffset = 0;

    // Before the first pass: the working copies, from the clipped area.
    std::function<void(const TFilterArea& area)> Setup;
    // Before the rows of each pass (1-based).
    std::function<void(int pass)> BeginPass;
    // One row, absolute row index y; worker is 0..FilterThreadCount() - 1.
    std::function<void(int pass, int y, int worker)> Row;
    // Instead of Row: the rows y0..y1 between two reporting rows at once
    // (the whole pass when nobody listens), for a filter that spreads them
    // over threads of its own. It must leave the same result as row by row,
    // and test the stop request between its rows (CheckRowStop()).
    std::function<void(int pass, int y0, int y1)> Rows;
    // After the rows: the result into the bitmap, the input of the next
    // pass, the filter's own parameter update.
    std::function<void(int pass)> EndPass;
    // The part of the result file name between the stem and the extension,
    // "_Iter=" and the pass number included.
    std::function<std::string(int pass)> NameParts;
    // The start of the pass's batch row.
    std::function<std::string(int pass)> BatchPrefix;
    // Always, also after a stop or an error: release the working copies.
    std::function<void()> Release;
    // A pass nobody listens to (no OnProgressNoise): no report, stop test or
    // message pump comes before it ends, so a filter may write its result
    // over the image as it goes, with no copy of its input to put back.
    // Called instead of BeginPass, the rows and EndPass; false: it did
    // nothing, and the pass runs as usual. RunFilterOnCopies then fills its
    // copies only for the passes that run as usual.
    std::function<bool(int pass)> WholePass;
    // The whole pass leaves its input where it was (its result goes
    // elsewhere): a stop request ends it between rows.
    bool WholePassStops = false;
};

struct TVmfKernel;
struct TWindowFilter;
enum TVDFType : uint8_t; // noise/vector/vdf.h

class TImagingProcNoise : public TImagingProc {
public:
    TImagingProcNoise();
    ~TImagingProcNoise() override;

    // Last column and row of the image.
    int MaxX() const { return GetPxBitmap()->GetWidth() - 1; }
    int MaxY() const { return GetPxBitmap()->GetHeight() - 1; }

    TProgressEventNoise OnProgressNoise;
    // The stop request, set by the image window's key handlers; the frame
    // tests it at the reporting rows, after the message pump.
    bool EscPressed = false;
    // A stop request from another thread or a signal handler (a lock-free
    // store): the run going on, or the next one, ends at its next row as
    // Esc ends it at a reporting row. It stays until a run stopped by it.
    void RequestStop() noexcept { FStop.Request(); }

    // The private file component: per-pass result files and reference images.
    IPxImageIO& NoiseIO() { return *FNoiseIO; }

    // An image held outside the bitmap (an array's rows of red, green, blue
    // triples, Stride bytes apart, any sign): a member that runs on it
    // (RunsOnOutsideRows) reads In and writes every pass's result to Out,
    // never copying through the bitmap, which gives only the size; after a
    // stop, what Out holds is not defined. Only for runs with no result
    // files or statistics; none: the bitmap, as always.
    struct TOutsideRows {
        const uint8_t* In = nullptr;
        ptrdiff_t InStride = 0;
        uint8_t* Out = nullptr;
        ptrdiff_t OutStride = 0;
    };
    const TOutsideRows* OutsideRows = nullptr;
    static bool RunsOnOutsideRows(const TMemberDesc& member);

    // Runs a filter in the frame described above. Raises EAbort after a stop
    // request or an EFilterStop, EIntOverflow when the progress step
    // overflows, and passes on load, save and other errors; the clean-up
    // runs in every case.
    void RunFilter(TFilterRun& run);
    // RunFilter on working copies of the area: `in` holds the area from the
    // start, each pass writes `out`, which goes into the bitmap and becomes
    // the next pass's `in`. The run's own Setup comes before the copy, its
    // EndPass after the swap and its Release after the copies are freed.
    void RunFilterOnCopies(TFilterRun& run, TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out);

    // One result row comparing the image with the reference, appended to
    // the batch memo.
    void AddBatchStatLine(TPxBitmap& ref, const std::string& prefix);

    // ---- Synthetic noise (noise/noisemodels.cpp). One sweep over the
    // rectangle (clipped to the image), then the view's image-changed notice
    // and the caption of undo entry 0; the caller pushed the undo step.
    void AddUniformNoiseRect(int X1, int Y1, int X2, int Y2, double P, TNoiseChannel Channel);
    void AddUniformNoise(TNoiseChannel Channel, double P);
    void AddGaussianNoiseRect(int X1, int Y1, int X2, int Y2, double Sigma, TNoiseChannel Channel);
    void AddGaussianNoise(TNoiseChannel Channel, double Sigma);
    void AddImpulsiveNoiseRect(int X1, int Y1, int X2, int Y2, double PSalt, double PPepper, TNoiseChannel Channel);
    void AddImpulsiveNoise(TNoiseChannel Channel, double PSalt, double PPepper);
    void AddImpulsiveNoise2Rect(int X1, int Y1, int X2, int Y2, double P, double ShareR, double ShareG, double ShareB);
    void AddImpulsiveNoise2(double P, double ShareR, double ShareG, double ShareB);
    // Whole image; sets no undo caption.
    void AddCorrelatedImpulsiveNoise(double P, double Correlation);

    // ---- Quality measures (noise/measures.cpp). QualityMeasures and
    // QualityMeasuresLab normalise by the own image, QualityMeasuresForBatch
    // by the reference. Different sizes show "Wrong Image Sizes" and return
    // false with the results untouched.
    bool QualityMeasures(TPxBitmap& Ref, double& NCD, double& RMSE, double& NMSE, double& SNR, double& PSNR,
                         double& MSE, double& MAE);
    bool QualityMeasuresForBatch(TPxBitmap& Ref, double& NCD, double& RMSE, double& NMSE, double& SNR,
                                 double& PSNR, double& MSE, double& MAE);
    bool QualityMeasuresLab(TPxBitmap& Ref, double& NCD, double& RMSE, double& NMSE, double& SNR, double& PSNR,
                            double& MSE, double& MAE, double& NCDLab);

    // Mean and crossing level median mean filters (vector/amfrun.cpp).
    void AMFRect(int X1, int Y1, int X2, int Y2, int Passes, uint8_t MaskSize, bool ToFile,
                 const std::string& OutFileName);
    void AMF(int Passes, uint8_t MaskSize, bool ToFile, const std::string& OutFileName);
    void CLMMFRect(int X1, int Y1, int X2, int Y2, double Alpha, double Beta, bool AlphaMult, int Passes,
                   TDistanceNorm Norm, uint8_t MaskSize, bool ToFile, const std::string& OutFileName);
    void CLMMF(bool AlphaMult, int Passes, double Alpha, double Beta, TDistanceNorm Norm, uint8_t MaskSize,
               bool ToFile, const std::string& OutFileName);

    // Per-channel fuzzy median (fuzzy/fuzzymedian_rgbrun.cpp).
    void FuzzyMedianRGBChannels(int Passes, uint8_t MaskSize, double Temp, bool ToFile,
                                const std::string& OutFileName);
    void FuzzyMedianRGBChannelsRect(int X1, int Y1, int X2, int Y2, int Passes, double Temp, uint8_t MaskSize,
                                    bool ToFile, const std::string& OutFileName);
    // Fuzzy vector median (fuzzy/fuzzymedianrun.cpp).
    void FuzzyVectorMedian(int Passes, uint8_t MaskSize, double Temp, bool ToFile, const std::string& OutFileName,
                           TDistanceNorm Norm);
    void FuzzyVectorMedianRect(int X1, int Y1, int X2, int Y2, int Passes, double Temp, uint8_t MaskSize, bool ToFile,
                               const std::string& OutFileName, TDistanceNorm Norm);

    // Heavy-tailed kernel test filters (vector/studentkernelrun.cpp): the
    // 3 x 3 (R1) or 5 x 5 (R2) window pixel of least summed Student kernel with
    // shape Beta; no undo caption.
    void StudentKernelTestR1(int Passes, bool ToFile, double Beta, const std::string& OutFileName);
    void StudentKernelTestR2(int Passes, bool ToFile, double Beta, const std::string& OutFileName);

    // Vector directional filters and the impulsive-noise vector angle
    // filter (vector/vdfrun.cpp); windows clamped to the area.
    void VDF(int Passes, uint8_t MaskSize, TVDFType FilterType, bool ToFile, const std::string& OutFileName);
    void VectorDirectionImpulseRect(int X1, int Y1, int X2, int Y2, int Passes, double Alpha, double Beta,
                                    uint8_t MaskSize, bool ToFile, bool AlphaMult, const std::string& OutFileName);
    void VectorDirectionImpulse(int Passes, uint8_t MaskSize, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                                const std::string& OutFileName);

    // Makes the image 24-bit (generators and filters work on triples).
    // False for an empty image.
    bool PrepareRGB24();

    // Progress step S and the reported percentage (exposed for tests and
    // for the generators that report like the filters).
    static int ProgressStep(int span, int passes);
    static int ProgressPercent(int y, int first, int span, int pass, int passes);

    // ---- Vector median filters (vector/vmfrun.cpp). MaskSize is the window
    // radius: (2 MaskSize + 1)^2 pixels; a norm outside the list leaves the
    // image as it is.
    void VMFRect(int X1, int Y1, int X2, int Y2, int Passes, TDistanceNorm Norm, uint8_t MaskSize, bool ToFile,
                 const std::string& OutFileName);
    void VMF(int Passes, TDistanceNorm Norm, uint8_t MaskSize, bool ToFile, const std::string& OutFileName);
    // The fast 3 x 3 window of the whole image, one body per norm.
    void VMF3x3(int Passes, TDistanceNorm Norm, bool ToFile, const std::string& OutFileName);
    void VMF3x3L1(int Passes, bool ToFile, const std::string& OutFileName);
    void VMF3x3L2(int Passes, bool ToFile, const std::string& OutFileName);
    void VMF3x3Lmax(int Passes, bool ToFile, const std::string& OutFileName);
    void VMF3x3Canberra(int Passes, bool ToFile, const std::string& OutFileName);
    // The 3 x 3 L1 vector median for pixels with more than Kappa window
    // pixels farther than Thr from them.
    void VMF_ND(int Passes, int Kappa, int Thr, bool ToFile, const std::string& OutFileName);


    // ---- Thresholded, weighted and fast modified vector medians
    // (vector/wvmfrun.cpp; the test form in vector/vmfrun.cpp). Windows are
    // clamped into the area; a norm outside the list leaves the image as it
    // is.
    void TVMFRect(int X1, int Y1, int X2, int Y2, int Passes, TDistanceNorm Norm, uint8_t MaskSize, bool ToFile,
                  const std::string& OutFileName, double Beta);
    void TVMF(int Passes, TDistanceNorm Norm, uint8_t MaskSize, bool ToFile, const std::string& OutFileName,
              double Beta);
    void CWVMFRect(int X1, int Y1, int X2, int Y2, int Passes, TDistanceNorm Norm, uint8_t MaskSize, bool ToFile,
                   const std::string& OutFileName, double Beta);
    void CWVMF(int Passes, TDistanceNorm Norm, uint8_t MaskSize, bool ToFile, const std::string& OutFileName,
               double Beta);
    void WVMFRect(int X1, int Y1, int X2, int Y2, int Passes, TDistanceNorm Norm, uint8_t MaskSize, bool ToFile,
                  const std::string& OutFileName, double Beta);
    void WVMF(int Passes, TDistanceNorm Norm, uint8_t MaskSize, bool ToFile, const std::string& OutFileName,
              double Beta);
    void FMVMFRect(int X1, int Y1, int X2, int Y2, int Passes, double Beta, uint8_t MaskSize, bool ToFile,
                   const std::string& OutFileName, TDistanceNorm Norm);
    void FMVMF(int Passes, uint8_t MaskSize, double Beta, bool ToFile, const std::string& OutFileName,
               TDistanceNorm Norm);
    void CWFMVMFRect(int X1, int Y1, int X2, int Y2, int Passes, double Beta, uint8_t MaskSize, bool ToFile,
                     const std::string& OutFileName, TDistanceNorm Norm);
    void CWFMVMF(int Passes, uint8_t MaskSize, double Beta, bool ToFile, const std::string& OutFileName,
                 TDistanceNorm Norm);
    // The 3 x 3 window with a sliding table of L2 pair distances; Norm only
    // scales Beta. MaskSize is not used.
    void FMVMFTest(int Passes, uint8_t MaskSize, double Beta, bool ToFile, const std::string& OutFileName,
                   TDistanceNorm Norm, bool CalcStat, const std::string& OrgFileName);
    void FMVMFTestNoStat(int Passes, uint8_t MaskSize, double Beta, bool ToFile, const std::string& OutFileName,
                         TDistanceNorm Norm);


    // ---- One-step path filters (paths/jumpingparticlerun.cpp), whole image.
    // Every pixel becomes the weighted mean of its window without the centre;
    // Beta changes by Alpha after each pass.
    void JumpingParticle(int Passes, uint8_t MaskSize, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                         const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                         const std::string& OrgFileName);
    void JumpingParticleNoStat(int Passes, uint8_t MaskSize, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                               const std::string& OutFileName, TDistanceNorm Norm);
    // Each channel weighed by its own difference, no norm and no statistics.
    void JumpingParticleRGBChannels(int Passes, uint8_t MaskSize, double Alpha, double Beta, bool ToFile,
                                    bool AlphaMult, const std::string& OutFileName);

    // ---- Real-valued path filters (paths/realpathsrun.cpp), whole image:
    // the passes keep the colours as Doubles, the bitmap shows them rounded.
    void JumpingParticleRealData(int Passes, uint8_t MaskSize, double Alpha, double Beta, bool ToFile,
                                 bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm);
    void DPALastRealData2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                               const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                               const std::string& OrgFileName);
    void DPALastRealData3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                               const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                               const std::string& OrgFileName);
    // Steps 1: JumpingParticleRealData with MaskSize 1; 2, 3: the bodies; 4:
    // the not-implemented notice; any other count does nothing.
    void DPALastRealData(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                         const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                         const std::string& OrgFileName);

    // ---- Escaping-path sharpening filters (paths/sharkrun.cpp), whole
    // image: every pixel from its path of least colour cost leading away
    // from it. The dispatchers run 2 and 3 steps, show the not-implemented
    // notice for 1 and 4 and do nothing for other counts.
    void SHARK2(int Passes, uint8_t Steps, bool ToFile, const std::string& OutFileName, TDistanceNorm Norm);
    void SHARK2_2Steps(int Passes, bool ToFile, const std::string& OutFileName, TDistanceNorm Norm);
    void SHARK2_3Steps(int Passes, bool ToFile, const std::string& OutFileName, TDistanceNorm Norm);
    // Always the median merge.
    void SHARKVMF(int Passes, uint8_t Steps, bool ToFile, const std::string& OutFileName, TDistanceNorm Norm);
    void SHARKVMF_2Steps(int Passes, bool ToFile, const std::string& OutFileName, TDistanceNorm Norm, bool UseMean);
    void SHARKVMF_3Steps(int Passes, bool ToFile, const std::string& OutFileName, TDistanceNorm Norm, bool UseMean);
    void SHARK1(int Passes, bool ToFile, const std::string& OutFileName, TDistanceNorm Norm);
    // (X2 - X1)^2 + (Y2 - Y1)^2, overflow-checked.
    static int SharkSquaredPixelDistance(int X1, int Y1, int X2, int Y2);

    // ---- DPA (last) and DPA (1st) on paths of two to four steps
    // (paths/dparun.cpp), whole image: every pixel becomes the weighted mean
    // of the last (first) pixels of its self-avoiding paths.
    void DPALast2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                       const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                       const std::string& OrgFileName);
    void DPALast3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                       const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                       const std::string& OrgFileName);
    void DPALast4Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                       const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                       const std::string& OrgFileName);
    void DPA1st2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                      const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                      const std::string& OrgFileName);
    void DPA1st3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                      const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                      const std::string& OrgFileName);
    void DPA1st4Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                      const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                      const std::string& OrgFileName);
    // Steps 1: JumpingParticle with MaskSize 1; 2..4: the bodies above; any
    // other count does nothing.
    void DPALast(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                 const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat, const std::string& OrgFileName);
    void DPA1st(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat, const std::string& OrgFileName);
    void DPA1stNoStat(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                      const std::string& OutFileName, TDistanceNorm Norm);

    // ---- Window-restricted paths (paths/fdparun.cpp), whole image: DPA
    // (last) on the paths whose steps from the second on stay in the
    // (2 MaskSize + 1)-square window of the centre.
    void FDPA2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                    const std::string& OutFileName, TDistanceNorm Norm, uint8_t MaskSize, bool CalcStat,
                    const std::string& OrgFileName);
    void FDPA3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                    const std::string& OutFileName, TDistanceNorm Norm, uint8_t MaskSize, bool CalcStat,
                    const std::string& OrgFileName);
    void FDPA4Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                    const std::string& OutFileName, TDistanceNorm Norm, uint8_t MaskSize, bool CalcStat,
                    const std::string& OrgFileName);
    // Steps 1: JumpingParticleNoStat with MaskSize 1 (MaskSize and the
    // statistics not passed on); 2..4: the bodies above; others nothing.
    void FDPA(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
              const std::string& OutFileName, TDistanceNorm Norm, uint8_t MaskSize, bool CalcStat,
              const std::string& OrgFileName);
    // The same paths weighed Exp(-LocalBeta x the cost divided by the norm's
    // scale), LocalBeta from the 3 x 3 colour spread around the pixel and
    // Gamma, which stays over the passes. Steps 1 shows the not-implemented
    // notice; counts outside 1..4 do nothing.
    void FDPAAdaptive2Steps(int Passes, bool ToFile, double Gamma, const std::string& OutFileName, TDistanceNorm Norm,
                            uint8_t MaskSize, bool CalcStat, const std::string& OrgFileName);
    void FDPAAdaptive3Steps(int Passes, bool ToFile, double Gamma, const std::string& OutFileName, TDistanceNorm Norm,
                            uint8_t MaskSize, bool CalcStat, const std::string& OrgFileName);
    void FDPAAdaptive4Steps(int Passes, bool ToFile, double Gamma, const std::string& OutFileName, TDistanceNorm Norm,
                            uint8_t MaskSize, bool CalcStat, const std::string& OrgFileName);
    void FDPAAdaptive(int Passes, uint8_t Steps, double Gamma, bool ToFile, const std::string& OutFileName,
                      TDistanceNorm Norm, uint8_t MaskSize, bool CalcStat, const std::string& OrgFileName);

    // ---- The unrolled two-step window filter on copies framed in black
    // (paths/fdpandrun.cpp): the 24 paths of the 3 x 3 window, L1 distances
    // whatever Norm (which only scales Beta), the weight on the first pixel.
    // FDPA_ND filters only pixels with more than Kappa window pixels farther
    // than Thr.
    void FDPA2StepsTest(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                        const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                        const std::string& OrgFileName);
    void FDPA_ND(uint8_t Kappa, uint32_t Thr, double Alpha, double Beta, int Passes, bool ToFile, bool AlphaMult,
                 const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat, const std::string& OrgFileName);

    // ---- Fast DPA (1st) (paths/dparun.cpp): DPA (1st) under its own captions,
    // every prefix cost formed once. Steps 1: JumpingParticle with MaskSize 1;
    // any count outside 1..4 does nothing.
    void DPA1stFast2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                          const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                          const std::string& OrgFileName);
    void DPA1stFast3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                          const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                          const std::string& OrgFileName);
    void DPA1stFast4Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                          const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                          const std::string& OrgFileName);
    void DPA1stFast(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                    const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat, const std::string& OrgFileName);
    void DPA1stFastNoStat(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                          const std::string& OutFileName, TDistanceNorm Norm);

    // ---- DPA (1st) with anisotropic weighting (paths/anisodpa.cpp), whole
    // image: every pixel becomes (1 - Lambda) x itself + Lambda x the DPA
    // (1st) mean of its paths of one to four steps. The dispatcher answers
    // every count outside 1..4 with "Sorry Not implemented yet".
    void AnisoDPA1st1Step(int Passes, bool ToFile, double Alpha, double Beta, double Lambda, bool AlphaMult,
                          const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                          const std::string& OrgFileName);
    void AnisoDPA1st2Steps(int Passes, bool ToFile, double Alpha, double Beta, double Lambda, bool AlphaMult,
                           const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                           const std::string& OrgFileName);
    void AnisoDPA1st3Steps(int Passes, bool ToFile, double Alpha, double Beta, double Lambda, bool AlphaMult,
                           const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                           const std::string& OrgFileName);
    void AnisoDPA1st4Steps(int Passes, bool ToFile, double Alpha, double Beta, double Lambda, bool AlphaMult,
                           const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                           const std::string& OrgFileName);
    void AnisoDPA1st(int Passes, uint8_t Steps, double Alpha, double Beta, double Lambda, bool ToFile, bool AlphaMult,
                     const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                     const std::string& OrgFileName);

    // ---- Walks and triangle paths (paths/walks.cpp), whole image, no
    // statistics: every pixel becomes the weighted mean of the last pixels of
    // its walks (the first pixels of its triangles).
    void NormalWalk2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                          const std::string& OutFileName, TDistanceNorm Norm);
    void NormalWalk3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                          const std::string& OutFileName, TDistanceNorm Norm);
    void NonReturningWalk(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                          const std::string& OutFileName, TDistanceNorm Norm);
    void NonReversingWalk(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                          const std::string& OutFileName, TDistanceNorm Norm);
    void DPARunAway(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                    const std::string& OutFileName, TDistanceNorm Norm);
    void TrianglePath(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                      const std::string& OutFileName, TDistanceNorm Norm);
    // Steps 1: JumpingParticleNoStat with MaskSize 1; 2, 3: the normal walks;
    // any other count does nothing.
    void NormalWalk(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                    const std::string& OutFileName, TDistanceNorm Norm);

    // ---- Escaping paths (paths/escaping.cpp), whole image, no statistics:
    // the weighted mean of the ends of the paths that leave the centre's
    // 3 x 3 window (and the 5 x 5 one on three steps).
    void EscapingPath2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                            const std::string& OutFileName, TDistanceNorm Norm);
    void EscapingPath3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                            const std::string& OutFileName, TDistanceNorm Norm);
    // Steps 1: JumpingParticleNoStat with MaskSize 1; 2, 3: the bodies above;
    // 4: the not-implemented notice; any other count does nothing.
    void EscapingPath(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                      const std::string& OutFileName, TDistanceNorm Norm);

    // ---- Adaptive-beta DPA on two steps (paths/adaptive.cpp), whole image:
    // the beta of each pixel is AdaptiveBeta of Gamma on the pass's input,
    // the path costs normalised; a pixel whose weights all underflow turns
    // black. Images below 2 x 2 are refused.
    void DPALast2StepsAdaptive(int Passes, bool ToFile, double Gamma, const std::string& OutFileName,
                               TDistanceNorm Norm, bool CalcStat, const std::string& OrgFileName);
    void DPA1st2StepsAdaptive(int Passes, bool ToFile, double Gamma, const std::string& OutFileName,
                              TDistanceNorm Norm);
    // Steps 2: DPA1st2StepsAdaptive; 1, 3, 4: "Sorry Not implemented yet".
    void DPA1stAdaptive(int Passes, uint8_t Steps, double Gamma, bool ToFile, const std::string& OutFileName,
                        TDistanceNorm Norm);

    // ---- Directional DPA (paths/directional.cpp), whole image: the eight
    // straight two-step paths from a centre held 2 pixels inside; Mode 1
    // averages their first pixels, other modes their last. Images below
    // 6 x 6 are refused.
    void DirDPA2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                      const std::string& OutFileName, TDistanceNorm Norm, uint8_t Mode, bool CalcStat,
                      const std::string& OrgFileName);
    // The same with the beta of each output pixel from Gamma.
    void DirDPA2StepsAdaptive(int Passes, bool ToFile, double Gamma, const std::string& OutFileName,
                              TDistanceNorm Norm, uint8_t Mode);
    // Steps 2: the bodies above (1st: Mode 1, last: Mode 2); 1, 3, 4: the
    // not-implemented notice; other counts do nothing.
    void DirDPA1st(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                   const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat, const std::string& OrgFileName);
    void DirDPA1stNoStat(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                         const std::string& OutFileName, TDistanceNorm Norm);
    void DirDPALast(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                    const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat, const std::string& OrgFileName);
    void DirDPALastNoStat(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                          const std::string& OutFileName, TDistanceNorm Norm);
    void DirDPA1stAdaptive(int Passes, uint8_t Steps, double Gamma, bool ToFile, const std::string& OutFileName,
                           TDistanceNorm Norm);
    void DirDPALastAdaptive(int Passes, uint8_t Steps, double Gamma, bool ToFile, const std::string& OutFileName,
                            TDistanceNorm Norm);


    // ---- Anisotropic diffusion (diffusion/anisodiffusion.cpp), whole image:
    // K starts at Beta and changes by Alpha after each pass.
    void AnisotropicDiffusion(int Passes, bool ToFile, double Alpha, double Beta, double Beta2, double Lambda,
                              bool AlphaMult, const std::string& OutFileName, TDiffusionFunction DiffFunction,
                              TDiffusionDirection DiffDirection, bool CalcStat, const std::string& OrgFileName);

    // ---- Fuzzy-DPA test filters 1 to 4 (paths/fuzzydparun.cpp), whole image:
    // every pixel becomes the mean of its 5 x 5 (two steps) or 7 x 7 (three
    // steps) window, each pixel weighed by the least cost of the paths filed
    // under its position. Steps 2 and 3 run the bodies; 1 and 4 show
    // "Sorry :(, not implemented yet"; other counts do nothing.
    void FuzzyTest1NoStat(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                         const std::string& OutFileName, TDistanceNorm Norm);
    void FuzzyTest1(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                    const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat, const std::string& OrgFileName);
    void FuzzyTest1_2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                           const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                           const std::string& OrgFileName);
    void FuzzyTest1_3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                           const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                           const std::string& OrgFileName);
    void FuzzyTest2NoStat(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                         const std::string& OutFileName, TDistanceNorm Norm);
    void FuzzyTest2(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                    const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat, const std::string& OrgFileName);
    void FuzzyTest2_2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                           const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                           const std::string& OrgFileName);
    void FuzzyTest2_3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                           const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                           const std::string& OrgFileName);
    void FuzzyTest3NoStat(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                         const std::string& OutFileName, TDistanceNorm Norm);
    void FuzzyTest3(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                    const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat, const std::string& OrgFileName);
    void FuzzyTest3_2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                           const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                           const std::string& OrgFileName);
    void FuzzyTest3_3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                           const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                           const std::string& OrgFileName);
    void FuzzyTest4NoStat(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                         const std::string& OutFileName, TDistanceNorm Norm);
    void FuzzyTest4(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                    const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat, const std::string& OrgFileName);
    void FuzzyTest4_2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                           const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                           const std::string& OrgFileName);
    void FuzzyTest4_3Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                           const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                           const std::string& OrgFileName);

private:
    // more: sets what else the member's run needs (statistics, batch rows).
    void RunVmf(const TMemberDesc& member, std::vector<double> values, const TFilterArea& area,
                const TVmfKernel& kernel, bool toFile, const std::string& outFileName,
                const std::function<void(TFilterRun&)>& more = {});
    void RunWindowFilter(const TMemberDesc& member, std::vector<double> values, const TFilterArea& area,
                         const TWindowFilter& filter, bool toFile, const std::string& outFileName);

    // Fires OnProgressNoise, pumps messages and honours the stop request.
    void ReportRow(int percent);
    void RunPass(TFilterRun& run, int pass, int step);

    std::unique_ptr<IPxImageIO> FNoiseIO;
    TRowStop FStop;
};

// FileName less its extension (from the last point of the last path
// component on); a name without extension is returned unchanged.
void FileNameStem(const std::string& fileName, std::string& stem);
std::string FileNameStem(const std::string& fileName);
// The extension, point included; empty when there is none.
std::string FileNameExt(const std::string& fileName);
// Stem + parts + extension.
std::string PassFileName(const std::string& outFileName, const std::string& parts);
// "_Iter=" and the pass number.
std::string IterPart(int pass);
// Name parts: the label and an integer, or a real in the general format.
std::string NamePart(const std::string& label, int value);
std::string NamePart(const std::string& label, double value);

// Copies the pixels of an area of a 24-bit bitmap into a working copy with
// the area's first pixel at (ax, ay) of the array (which must hold it), and
// back, on the filter threads (a mapped bitmap's rows one by one on the
// calling thread). A load tests the stop request between rows
// (CheckRowStop), a store does not.
void LoadArea(TPxBitmap& bmp, const TFilterArea& area, TRGBTripleDynamicArray& a, int ax, int ay);
void LoadArea(TPxBitmap& bmp, const TFilterArea& area, TRGBQUADDynamicArray& a, int ax, int ay);
void LoadArea(TPxBitmap& bmp, const TFilterArea& area, TRGBDoubleTripleDynamicArray& a, int ax, int ay);
// A whole copy: the area at (ax, ay), every other element zero (black), and
// `same`, a copy of the same size, likewise. Fresh copies (SetSizeUnfilled)
// are best filled so: each page is faulted by the thread that fills it.
void FillArea(TPxBitmap& bmp, const TFilterArea& area, TRGBTripleDynamicArray& a, int ax = 0, int ay = 0,
              TRGBTripleDynamicArray* same = nullptr);
void FillArea(TPxBitmap& bmp, const TFilterArea& area, TRGBDoubleTripleDynamicArray& a, int ax = 0, int ay = 0);
void StoreArea(const TRGBTripleDynamicArray& a, int ax, int ay, TPxBitmap& bmp, const TFilterArea& area);
void StoreArea(const TRGBQUADDynamicArray& a, int ax, int ay, TPxBitmap& bmp, const TFilterArea& area);
// Each channel rounded to the nearest byte, halves to even; the values must
// lie in 0..255.
void StoreArea(const TRGBDoubleTripleDynamicArray& a, int ax, int ay, TPxBitmap& bmp, const TFilterArea& area);

} // namespace sx
