#pragma once
// The pages of the adjustment and effects preview dialog as data: each
// page's tag, bit, caption, what its parameters start at, the operation it
// runs on a picture, and which parameters follow the source view's zoom and
// scroll when the picture is the preview. The dialog's controls that pair a
// track bar with an edit, or an edit with an up-down, are rows too.
#include "core/effects/userfilter.h"
#include "core/imagingintf.h"
#include "core/pxprogress.h"
#include "core/pxtypes.h"

#include <span>

namespace sx {

class TImagingProc;
class TPxBitmap;

// Every page's parameters; they live while the dialog does.
struct TPreviewParams {
    // Contrast: contrast and brightness -100..100 about the source's channel means.
    int Contrast = 0, Brightness = 0;
    int MeanRed = 128, MeanGreen = 128, MeanBlue = 128;
    int HslHue = 0, HslSaturation = 0, HslLuminosity = 0;
    int Red = 0, Green = 0, Blue = 0;
    TPxUserFilter Filter;
    int HsvHue = 0, HsvSaturation = 0, HsvValue = 0;
    // Equalization: the threshold and equalisation low and high colours.
    TRGBTriple ThresholdLow{0, 0, 0}, ThresholdHigh{255, 255, 255};
    TRGBTriple EqualizeLow{0, 0, 0}, EqualizeHigh{255, 255, 255};
    bool Equalize = false;
    int BumpLeft = 0, BumpTop = 0, BumpWidth = 0, BumpHeight = 0;
    TRGBTriple BumpColour{255, 255, 255};
    int BumpQuantity = 0;  // percent of the source's own colour
    int LensLeft = 0, LensTop = 0, LensWidth = 0, LensHeight = 0;
    double Refraction = 1.7;
    int Amplitude = 10, WaveLength = 10, Phase = 0;
    bool Reflective = false;
    int MorphFilter = 0, MorphWindow = 1;
    double Angle = 0;  // degrees, counter-clockwise
    bool FlipHorizontally = false, FlipVertically = false;
    bool FftGray = true;
};

// Tags 1..12 in tab order.
enum TPreviewTag : int {
    ptContrast = 1, ptHSL, ptRGB, ptUserFilter, ptHSV, ptEqualization, ptBumpMap, ptLens, ptWave, ptMorphFilters,
    ptRotate, ptFFT,
};

struct TPreviewPage {
    TPreviewTag Tag;
    TPxPreviewsPage Bit;
    const char* Caption;  // English
    int Word;             // the caption's dialog word; -1: it stays English
    bool SourceZooms;     // the source view keeps its zoom on this page (else it is fitted)
    // The defaults of the page's parameters for a source picture.
    void (*Reset)(TPreviewParams& p, TPxBitmap& source);
    // The page's operation on the whole of the processor's picture (the FFT
    // page has none: the dialog runs the transform itself).
    void (*Apply)(TImagingProc& proc, const TPreviewParams& p, TPxProgressRec& progress);
    // The parameters measured in source pixels, moved to a preview shown at
    // zoom percent from the scroll origin (sx, sy); null: none are.
    void (*ToPreview)(TPreviewParams& p, double zoom, int sx, int sy);
};

// The twelve pages in tab order.
std::span<const TPreviewPage> PreviewPages();
const TPreviewPage& PreviewPage(TPreviewTag tag);
// Whether the page set shows the page.
bool PageShown(TPxPreviewsPageSet set, const TPreviewPage& page);

// A track bar and its edit, the edit showing the bar's position.
struct TTrackRow {
    TPreviewTag Page;
    const char* Track;
    const char* Edit;
    const char* Label;
    int Min, Max;
    int TPreviewParams::*Value;
};
std::span<const TTrackRow> TrackRows();

// An edit with an up-down; text that is no number reads as Bad.
struct TSpinRow {
    TPreviewTag Page;
    const char* Edit;
    const char* Label;
    int Min, Max, Step;
    int TPreviewParams::*Value;
    int Bad;
};
std::span<const TSpinRow> SpinRows();

// The user filter's nine weight edits by weight index, then the divisor's.
extern const char* const kUserFilterEdits[10];

// A preset of the user filter list.
struct TUserFilterPreset {
    const char* Name;
    TPxUserFilter Filter;
};
std::span<const TUserFilterPreset> UserFilterPresets();

// The lens refraction as its edit shows it, and back: (r - 1) x 10 to the
// nearest whole number; n gives n / 10 + 1.
int RefractionShown(double refraction);
double RefractionTyped(int shown);

// A typed whole number, bad when the text is none.
int TypedInt(const std::string& text, int bad);

} // namespace sx
