// The single runs on the filter parameter dialog and on the vector median
// dialog: set-up, inputs and the filter members they call, arguments in the
// members' declared order.
#include "app/runs/runexecutor.h"
#include "noise/imagingprocnoise.h"
#include "noise/vector/vdf.h"

namespace sx {

namespace {

using P = TImagingProcNoise;
using V = TRunValues;
using B = TRunBox;

// Narrows the size to a byte: 256 would come out as 0, so the spin boxes' ranges have to stay
// within 255.
uint8_t Mask(const V& v) { return static_cast<uint8_t>(v.MaskSize); }

// The fast modified medians: window, weight and norm.
TRunRow FastModifiedRow(std::string_view action, std::string_view caption, TRunMember whole, TRunRectMember rect) {
    // Fields not named keep their TRunRow defaults: the filter parameter dialog, the caption put
    // back, no remembered norm. The run therefore opens with the norm the list was left on, for
    // instance item 0 after VMF_ND, whose NormItem stays set. Designated initialisers must follow
    // the order in which TRunRow declares its fields.
    return {.Action = action,
            .Caption = caption,
            .On = {"CB_Norm", "SEMask_Size", "EBeta1", "SENPass"},
            .Off = {"SESteps", "EAlpha", "AlphaModeRG", "ELambda"},
            .Reals = rrBeta,
            .Whole = std::move(whole),
            .Rect = std::move(rect)};
}

// The weighted vector medians open with the norm chosen last and enable the
// weight for themselves only.
TRunRow WeightedRow(std::string_view action, std::string_view caption, TRunMember whole, TRunRectMember rect) {
    // One list serves both On and OffAfter, so exactly what the run enables is disabled again when
    // it ends. NoiseVMF and NoiseXVMF say nothing about the weight and rely on finding it that
    // way. All these rows share LastNormIndex, so a norm chosen in one is offered by the next.
    const std::vector<std::string_view> weight = {"EBeta1", "Label4"};
    return {.Action = action,
            .Dialog = TRunDialog::VMF,
            .Caption = caption,
            .CaptionBack = false,
            .On = weight,
            .Memory = TRunMemory::Norm,
            .OffAfter = weight,
            .Reals = rrBeta,
            .Whole = std::move(whole),
            .Rect = std::move(rect)};
}

// The runs of the vector filters.
std::vector<TRunRow> VectorRows() {
    return {
        // ---- Filter parameter dialog
        {.Action = "NoiseRemoveImpulseNoiseRGBChannels1",
         .On = {"SEMask_Size", "SENPass"},
         .Off = {"SESteps", "CB_Norm", "EAlpha", "AlphaModeRG"},
         .Reals = rrBeta,
         .NoViewRefresh = true,
         .Whole = [](P& p, const V& v) { p.FuzzyMedianRGBChannels(v.Passes, Mask(v), v.Beta, v.ToFile, v.OutFileName); },
         .Rect =
             [](P& p, const V& v, const B& b) {
                 // The rectangle member takes Beta before the mask size, the whole-image member
                 // after it. Numbers convert silently, so a swapped pair could still compile: a
                 // Beta of 0.4 turned into a byte would be 0.
                 p.FuzzyMedianRGBChannelsRect(b.X1, b.Y1, b.X2, b.Y2, v.Passes, v.Beta, Mask(v), v.ToFile,
                                              v.OutFileName);
             }},
        {.Action = "NoiseRemoveImpulseNoiseRGBVector1",
         .Caption = "Fuzzy Vector Median",
         .On = {"SEMask_Size", "CB_Norm", "SENPass"},
         .Off = {"SESteps", "EAlpha", "AlphaModeRG"},
         .Reals = rrBeta,
         .NoViewRefresh = true,
         .Whole =
             [](P& p, const V& v) { p.FuzzyVectorMedian(v.Passes, Mask(v), v.Beta, v.ToFile, v.OutFileName, v.Norm); },
         .Rect =
             [](P& p, const V& v, const B& b) {
                 // The same swap of Beta and mask size as above; the norm comes last in both
                 // members.
                 p.FuzzyVectorMedianRect(b.X1, b.Y1, b.X2, b.Y2, v.Passes, v.Beta, Mask(v), v.ToFile, v.OutFileName,
                                         v.Norm);
             }},
        {.Action = "NoiseVectorDirectionImpulse",
         .Caption = "Impulsive noise Angle & Dir...",
         .On = {"SEMask_Size", "EAlpha", "SENPass", "AlphaModeRG"},
         .Off = {"SESteps", "CB_Norm"},
         .Reals = rrAlpha | rrBeta,
         .Whole =
             [](P& p, const V& v) {
                 // ToFile and AlphaMult stand next to each other and are both bool, so the
                 // compiler would not notice them exchanged.
                 p.VectorDirectionImpulse(v.Passes, Mask(v), v.Alpha, v.Beta, v.ToFile, v.AlphaMult, v.OutFileName);
             },
         .Rect =
             [](P& p, const V& v, const B& b) {
                 // Here the mask size follows both reals, while the whole-image member takes it
                 // ahead of them.
                 p.VectorDirectionImpulseRect(b.X1, b.Y1, b.X2, b.Y2, v.Passes, v.Alpha, v.Beta, Mask(v), v.ToFile,
                                              v.AlphaMult, v.OutFileName);
             }},
        FastModifiedRow(
            "NoiseFMVMF", "FMVMF Parameters",
            [](P& p, const V& v) { p.FMVMF(v.Passes, Mask(v), v.Beta, v.ToFile, v.OutFileName, v.Norm); },
            [](P& p, const V& v, const B& b) {
                // Beta again precedes the mask size here. The test bar reuses this rectangle
                // member for its FMVMF button and its sweep, so a change reaches those too.
                p.FMVMFRect(b.X1, b.Y1, b.X2, b.Y2, v.Passes, v.Beta, Mask(v), v.ToFile, v.OutFileName, v.Norm);
            }),
        FastModifiedRow(
            "NoiseCWFMVMF", "CWFMVMF Parameters",
            [](P& p, const V& v) { p.CWFMVMF(v.Passes, Mask(v), v.Beta, v.ToFile, v.OutFileName, v.Norm); },
            [](P& p, const V& v, const B& b) {
                p.CWFMVMFRect(b.X1, b.Y1, b.X2, b.Y2, v.Passes, v.Beta, Mask(v), v.ToFile, v.OutFileName, v.Norm);
            }),
        {.Action = "NoiseCLMMF",
         .Caption = "CLMMVF Parameters",
         .On = {"CB_Norm", "SEMask_Size", "EAlpha", "AlphaModeRG", "EBeta1", "SENPass"},
         .Off = {"SESteps", "ELambda"},
         .Labels = {{"Label1", "gamma"}},
         .Reals = rrAlpha | rrBeta,
         .Whole =
             [](P& p, const V& v) {
                 // The "gamma" on the dialog is Beta here: Label1 belongs to EBeta1, which
                 // ReadValues converts into v.Beta. Unlike in the fuzzy and FMVMF members,
                 // AlphaMult leads the arguments and the norm stands before the mask size.
                 p.CLMMF(v.AlphaMult, v.Passes, v.Alpha, v.Beta, v.Norm, Mask(v), v.ToFile, v.OutFileName);
             },
         .Rect =
             [](P& p, const V& v, const B& b) {
                 // The reals move ahead of AlphaMult and Passes here, so this list cannot be made
                 // by putting the box in front of the whole-image arguments.
                 p.CLMMFRect(b.X1, b.Y1, b.X2, b.Y2, v.Alpha, v.Beta, v.AlphaMult, v.Passes, v.Norm, Mask(v),
                             v.ToFile, v.OutFileName);
             }},
        {.Action = "VMF_ND",
         .Caption = "VMF_ND Filter",
         .On = {"SENPass", "SEkappa", "SEthr"},
         .Off = {"CB_Norm", "SEMask_Size", "SESteps", "EAlpha", "EBeta1", "AlphaModeRG", "ELambda"},
         .Limits = {{.Spin = "SESteps", .Max = 4}},
         .NormItem = 0,
         .OffAfter = {"SEkappa", "SEthr"},
         .Whole = [](P& p, const V& v) { p.VMF_ND(v.Passes, v.Kappa, v.Thr, v.ToFile, v.OutFileName); }},

        // ---- Vector median dialog: only the thresholded run puts its caption back.
        {.Action = "NoiseVMF",
         .Dialog = TRunDialog::VMF,
         .Caption = "Vector Median Filter",
         .CaptionBack = false,
         .Memory = TRunMemory::Norm,
         .Whole =
             [](P& p, const V& v) {
                 // The fast 3 x 3 member where it applies.
                 if (v.MaskSize == 1) p.VMF3x3(v.Passes, v.Norm, v.ToFile, v.OutFileName);
                 else p.VMF(v.Passes, v.Norm, Mask(v), v.ToFile, v.OutFileName);
             },
         .Rect =
             [](P& p, const V& v, const B& b) {
                 // No 3 x 3 shortcut on a box: mask size 1 calls VMF3x3 for the whole image, but
                 // this general member for a selection.
                 p.VMFRect(b.X1, b.Y1, b.X2, b.Y2, v.Passes, v.Norm, Mask(v), v.ToFile, v.OutFileName);
             }},
        {.Action = "NoiseXVMF",
         .Dialog = TRunDialog::VMF,
         .Caption = "Extended Vector Median Filter",
         .CaptionBack = false,
         .Memory = TRunMemory::Norm,
         .Whole = [](P& p, const V& v) { p.VMF(v.Passes, v.Norm, Mask(v), v.ToFile, v.OutFileName); },
         .Rect =
             [](P& p, const V& v, const B& b) {
                 // With a selection this run makes the same call as NoiseVMF. On the whole image
                 // the two differ only at mask size 1, where this one stays with VMF.
                 p.VMFRect(b.X1, b.Y1, b.X2, b.Y2, v.Passes, v.Norm, Mask(v), v.ToFile, v.OutFileName);
             }},
        WeightedRow(
            "NoiseCWVMF", "Central Weighted Vector Median Filter",
            [](P& p, const V& v) { p.CWVMF(v.Passes, v.Norm, Mask(v), v.ToFile, v.OutFileName, v.Beta); },
            [](P& p, const V& v, const B& b) {
                // In the weighted members the weight comes last, after the file name, and the
                // order is the same with and without a box.
                p.CWVMFRect(b.X1, b.Y1, b.X2, b.Y2, v.Passes, v.Norm, Mask(v), v.ToFile, v.OutFileName, v.Beta);
            }),
        WeightedRow(
            "NoiseWVMF", "Weighted Vector Median Filter",
            [](P& p, const V& v) { p.WVMF(v.Passes, v.Norm, Mask(v), v.ToFile, v.OutFileName, v.Beta); },
            [](P& p, const V& v, const B& b) {
                p.WVMFRect(b.X1, b.Y1, b.X2, b.Y2, v.Passes, v.Norm, Mask(v), v.ToFile, v.OutFileName, v.Beta);
            }),
        [] {
            // The weight as a threshold; the caption comes back too.
            TRunRow r = WeightedRow(
                "NoiseTVMF", "Thresholded Vector Median Filter",
                [](P& p, const V& v) { p.TVMF(v.Passes, v.Norm, Mask(v), v.ToFile, v.OutFileName, v.Beta); },
                [](P& p, const V& v, const B& b) {
                    // The threshold travels in Beta as typed, with no scaling to a fraction: 25
                    // arrives as 25.0.
                    p.TVMFRect(b.X1, b.Y1, b.X2, b.Y2, v.Passes, v.Norm, Mask(v), v.ToFile, v.OutFileName, v.Beta);
                });
            r.CaptionBack = true;
            // Label4 is also in the weight list, so the new text shows enabled and is greyed again
            // after the run.
            r.Labels = {{"Label4", "Threshold:"}};
            r.Hints = {{"EBeta1", "Threshold Value (values from 0-100; 0-VMF; 100-Identity)"}};
            return r;
        }(),
        {.Action = "NoiseAMF",
         .Dialog = TRunDialog::VMF,
         .Caption = "Arithmetic Mean Filter",
         .CaptionBack = false,
         .Off = {"CBNorm"},
         .OnAfter = {"CBNorm"},
         .Whole = [](P& p, const V& v) { p.AMF(v.Passes, Mask(v), v.ToFile, v.OutFileName); },
         .Rect =
             [](P& p, const V& v, const B& b) {
                 // The mean takes no norm, so the row disables the list. Enabled states outlast a
                 // run, hence OnAfter: NoiseVMF does not enable the list itself and would
                 // otherwise open with it grey.
                 p.AMFRect(b.X1, b.Y1, b.X2, b.Y2, v.Passes, Mask(v), v.ToFile, v.OutFileName);
             }},
        {.Action = "NoiseVDF",
         .Dialog = TRunDialog::VMF,
         .Caption = "Vector Directional Filters",
         .CaptionBack = false,
         .On = {"CBNorm"},
         .Labels = {{"Label3", "Filter type:"}},
         .NormItems = {"BVDF", "DDF", "OtherDDF"},
         .Memory = TRunMemory::VDFType,
         .Whole =
             [](P& p, const V& v) {
                 // The list's index is cast straight to the enum, so NormItems has to keep the
                 // order of TVDFType: "DDF", the second item, gives value 1. LastVDFType keeps
                 // this index apart from the norm the medians remember. As with VMF_ND there is no
                 // rectangle member, so a selection is ignored.
                 p.VDF(v.Passes, Mask(v), static_cast<TVDFType>(v.Norm), v.ToFile, v.OutFileName);
             }},
    };
}

} // namespace

// Built once, on the first call, and constant afterwards. The command handlers keep references to
// single rows, so the vector must not grow or be rebuilt later.
const std::vector<TRunRow>& RunRows() {
    static const std::vector<TRunRow> rows = [] {
        std::vector<TRunRow> rows = VectorRows();
        // The temporary vector lives until the loop ends, so its rows can be moved from.
        // PathRunRows must not call RunRows itself, since entering this initialisation again is
        // undefined.
        for (TRunRow& r : PathRunRows()) rows.push_back(std::move(r));
        return rows;
    }();
    return rows;
}

} // namespace sx
