/*
 * Holds the adjustment and effect pages as tables and small functions, so that the dialog can
 * treat them alike. A page row links a reset, which fills the shared TPreviewParams from the
 * source picture, with an operation that runs those parameters on a processor's picture in place.
 * For pages measured in source pixels a third function first converts a copy of the parameters to
 * the zoom and scroll of the preview. The track and spin rows tie control names to parameter
 * fields through member pointers. Rows are found by position, so the order of the page table must
 * follow the tags.
 */
#include "view/previews/previewpages.h"

#include "core/colour/adjust.h"
#include "core/colour/equalize.h"
#include "core/effects/bumpmap.h"
#include "core/effects/lens.h"
#include "core/effects/morph.h"
#include "core/effects/wave.h"
#include "core/imagingproc.h"
#include "core/pxbitmap.h"
#include "platform/numtext.h"
#include "view/viewgeometry.h"

#include <algorithm>
#include <cmath>

namespace sx {

namespace {

// The size is read from the processor's picture at the call, so the same operation covers a small
// preview or the full source, whichever the processor holds.
int W(const TImagingProc& proc) { return proc.GetPxBitmap()->GetWidth(); }
int H(const TImagingProc& proc) { return proc.GetPxBitmap()->GetHeight(); }

// The channel means are taken from the whole source, not from the part on view. ApplyContrast uses
// them for the preview and for the final run, so both turn about the same levels when the view
// shows only a corner.
void ResetContrast(TPreviewParams& p, TPxBitmap& source) {
    p.Contrast = p.Brightness = 0;
    AverageRGB(source, p.MeanRed, p.MeanGreen, p.MeanBlue);
}
void ResetHSL(TPreviewParams& p, TPxBitmap&) { p.HslHue = p.HslSaturation = p.HslLuminosity = 0; }
void ResetRGB(TPreviewParams& p, TPxBitmap&) { p.Red = p.Green = p.Blue = 0; }
// The first preset is the default, which is why the dialog selects row 0 of its preset list when
// it resets this page. Keep the neutral filter first.
void ResetUserFilter(TPreviewParams& p, TPxBitmap&) { p.Filter = UserFilterPresets()[0].Filter; }
void ResetHSV(TPreviewParams& p, TPxBitmap&) { p.HsvHue = p.HsvSaturation = p.HsvValue = 0; }
// The full range 0 to 255 on both pairs matches the grips, which the dialog puts at 0 and 255 when
// it resets the page.
void ResetEqualization(TPreviewParams& p, TPxBitmap&) {
    p.ThresholdLow = p.EqualizeLow = TRGBTriple{0, 0, 0};
    p.ThresholdHigh = p.EqualizeHigh = TRGBTriple{255, 255, 255};
    p.Equalize = false;
}
// A light or a lens in the middle, half as large as the longer side.
void Centre(TPxBitmap& source, int& left, int& top, int& width, int& height) {
    // A 640 x 480 source gives left 320, top 240 and a width and height of 320 each. The divisions
    // drop the remainder.
    left = source.GetWidth() / 2;
    top = source.GetHeight() / 2;
    width = height = std::max(source.GetWidth(), source.GetHeight()) / 2;
}
void ResetBumpMap(TPreviewParams& p, TPxBitmap& source) {
    Centre(source, p.BumpLeft, p.BumpTop, p.BumpWidth, p.BumpHeight);
    p.BumpColour = TRGBTriple{255, 255, 255};
    p.BumpQuantity = 0;
}
void ResetLens(TPreviewParams& p, TPxBitmap& source) {
    Centre(source, p.LensLeft, p.LensTop, p.LensWidth, p.LensHeight);
    p.Refraction = 1.7;
}
void ResetWave(TPreviewParams& p, TPxBitmap&) {
    p.Amplitude = p.WaveLength = 10;
    p.Phase = 0;
    p.Reflective = false;
}
void ResetMorph(TPreviewParams& p, TPxBitmap&) {
    p.MorphFilter = 0;
    p.MorphWindow = 1;
}
void ResetRotate(TPreviewParams& p, TPxBitmap&) {
    p.Angle = 0;
    p.FlipHorizontally = p.FlipVertically = false;
}
void ResetFFT(TPreviewParams& p, TPxBitmap&) { p.FftGray = true; }

// Contrast runs before brightness because the means were measured on the unshifted source; shifted
// levels would no longer fit them. Brightness is one amount given to all three channels.
void ApplyContrast(TImagingProc& proc, const TPreviewParams& p, TPxProgressRec& r) {
    TPxBitmap& b = *proc.GetPxBitmap();
    ContrastKernel(b, p.Contrast, p.MeanRed, p.MeanGreen, p.MeanBlue, 0, 0, W(proc), H(proc), r.OnProgress, r.Sender);
    RGBAdjustKernel(b, p.Brightness, p.Brightness, p.Brightness, 0, 0, W(proc), H(proc), r.OnProgress, r.Sender);
}
void ApplyHSL(TImagingProc& proc, const TPreviewParams& p, TPxProgressRec& r) {
    HSLAdjustKernel(*proc.GetPxBitmap(), p.HslHue, p.HslSaturation, p.HslLuminosity, 0, 0, W(proc), H(proc),
                    r.OnProgress, r.Sender);
}
void ApplyRGB(TImagingProc& proc, const TPreviewParams& p, TPxProgressRec& r) {
    RGBAdjustKernel(*proc.GetPxBitmap(), p.Red, p.Green, p.Blue, 0, 0, W(proc), H(proc), r.OnProgress, r.Sender);
}
void ApplyUserFilter(TImagingProc& proc, const TPreviewParams& p, TPxProgressRec& r) {
    UserFilterKernel(*proc.GetPxBitmap(), p.Filter, 0, 0, W(proc), H(proc), r);
}
void ApplyHSV(TImagingProc& proc, const TPreviewParams& p, TPxProgressRec& r) {
    HSVAdjustKernel(*proc.GetPxBitmap(), p.HsvHue, p.HsvSaturation, p.HsvValue, 0, 0, W(proc), H(proc), r.OnProgress,
                    r.Sender);
}
// The steps run in place, each on the result of the one before: threshold, then the range
// equalisation, then the full equalisation if its button is down. Another order would feed them
// other levels and change the picture.
void ApplyEqualization(TImagingProc& proc, const TPreviewParams& p, TPxProgressRec& r) {
    TPxBitmap& b = *proc.GetPxBitmap();
    ThresholdKernel(b, 0, 0, p.ThresholdLow, p.ThresholdHigh, TRGBTriple{0, 0, 0}, TRGBTriple{255, 255, 255}, W(proc),
                    H(proc), r.OnProgress, r.Sender);
    EqualizeRangeKernel(b, 0, 0, p.EqualizeLow, p.EqualizeHigh, W(proc), H(proc), r.OnProgress, r.Sender);
    if (p.Equalize) EqualizeKernel(b, 0, 0, W(proc), H(proc), r.OnProgress, r.Sender);
}
// The box is taken as it stands in p, so the caller must have converted it when the picture is a
// preview. The same holds for ApplyLens and, for its lengths, ApplyWave.
void ApplyBumpMap(TImagingProc& proc, const TPreviewParams& p, TPxProgressRec& r) {
    BumpMapKernel(*proc.GetPxBitmap(), p.BumpLeft, p.BumpTop, p.BumpWidth, p.BumpHeight, p.BumpQuantity,
                  p.BumpColour, 0, 0, W(proc), H(proc), r);
}
void ApplyLens(TImagingProc& proc, const TPreviewParams& p, TPxProgressRec& r) {
    LensKernel(*proc.GetPxBitmap(), p.LensLeft, p.LensTop, p.LensWidth, p.LensHeight, p.Refraction, r);
}
void ApplyWave(TImagingProc& proc, const TPreviewParams& p, TPxProgressRec& r) {
    WaveKernel(*proc.GetPxBitmap(), p.Amplitude, p.WaveLength, p.Phase, p.Reflective, r);
}
void ApplyMorph(TImagingProc& proc, const TPreviewParams& p, TPxProgressRec& r) {
    MorphKernel(*proc.GetPxBitmap(), p.MorphWindow, p.MorphFilter, 0, 0, W(proc), H(proc), r.OnProgress, r.Sender);
}
// Through the processor, whose flips and turns also take the alpha channel.
void ApplyRotate(TImagingProc& proc, const TPreviewParams& p, TPxProgressRec&) {
    // Flips come before the turn, and the order matters: a single mirror made after a turn of 30
    // degrees equals the mirror first and then a turn of -30.
    if (p.FlipHorizontally) proc.Flip(0);
    if (p.FlipVertically) proc.Flip(1);
    // An angle of 0 skips the turn altogether, so a page used only for flipping never goes through
    // Rotate.
    if (p.Angle != 0) proc.Rotate(true, 0, p.Angle, -1);
}

// A box in source pixels as the preview shows it.
void BoxToPreview(int& left, int& top, int& width, int& height, double zoom, int sx, int sy) {
    // Positions are scaled and then moved by the scroll origin, sizes are only scaled. At zoom 50
    // with scroll 30, a left of 200 becomes 200 * 50 / 100 - 30 = 70, and a width of 100 becomes
    // 50. The dialog's Imaging2Mouse does the reverse for a click.
    left = TruncInt(left * zoom / 100 - sx);
    top = TruncInt(top * zoom / 100 - sy);
    width = TruncInt(width * zoom / 100);
    height = TruncInt(height * zoom / 100);
}
void BumpToPreview(TPreviewParams& p, double zoom, int sx, int sy) {
    BoxToPreview(p.BumpLeft, p.BumpTop, p.BumpWidth, p.BumpHeight, zoom, sx, sy);
}
void LensToPreview(TPreviewParams& p, double zoom, int sx, int sy) {
    BoxToPreview(p.LensLeft, p.LensTop, p.LensWidth, p.LensHeight, zoom, sx, sy);
}
// Only the two lengths depend on the zoom: at 50 percent an amplitude of 10 becomes 5. The phase
// is an angle and stays, and the scroll origin is not used.
void WaveToPreview(TPreviewParams& p, double zoom, int, int) {
    p.Amplitude = TruncInt(p.Amplitude * zoom / 100);
    p.WaveLength = TruncInt(p.WaveLength * zoom / 100);
}

// PreviewPage and the dialog's tabs find a page at Tag - 1, so the rows must stay in tag order
// without gaps. A null last entry means that no parameter depends on the zoom. The null operation
// in the last row is what sends ApplyPage to the dialog's own transform code.
constexpr TPreviewPage kPages[] = {
    {ptContrast, ppgContrast, "Contrast", 7, true, ResetContrast, ApplyContrast, nullptr},
    {ptHSL, ppgHSL, "HSL", -1, true, ResetHSL, ApplyHSL, nullptr},
    {ptRGB, ppgRGB, "RGB", -1, true, ResetRGB, ApplyRGB, nullptr},
    {ptUserFilter, ppgUserFilter, "User filter", 72, true, ResetUserFilter, ApplyUserFilter, nullptr},
    {ptHSV, ppgHSV, "HSV", -1, true, ResetHSV, ApplyHSV, nullptr},
    {ptEqualization, ppgEqualization, "Equalization", 23, true, ResetEqualization, ApplyEqualization, nullptr},
    {ptBumpMap, ppgBumpMap, "Bump map", 90, false, ResetBumpMap, ApplyBumpMap, BumpToPreview},
    {ptLens, ppgLens, "Lens", 35, false, ResetLens, ApplyLens, LensToPreview},
    {ptWave, ppgWave, "Wave", 67, false, ResetWave, ApplyWave, WaveToPreview},
    {ptMorphFilters, ppgMorphFilters, "Morph filters", 73, true, ResetMorph, ApplyMorph, nullptr},
    {ptRotate, ppgRotate, "Rotate", 79, false, ResetRotate, ApplyRotate, nullptr},
    {ptFFT, ppgFFT, "FFT", -1, false, ResetFFT, nullptr, nullptr},
};

// The strings become the object names of the widgets BuildPage creates, and the handlers, the
// resets and the caption table look them up by the same names. Renaming one here means renaming it
// there too. The rows of one page appear on its grid in this order.
constexpr TTrackRow kTracks[] = {
    {ptContrast, "TrackBar1", "Edit1", "Label3", -100, 100, &TPreviewParams::Contrast},
    {ptContrast, "TrackBar12", "Edit21", "Label22", -100, 100, &TPreviewParams::Brightness},
    {ptHSL, "TrackBar2", "Edit4", "Label4", -180, 180, &TPreviewParams::HslHue},
    {ptHSL, "TrackBar3", "Edit2", "Label5", -100, 100, &TPreviewParams::HslSaturation},
    {ptHSL, "TrackBar5", "Edit3", "Label6", -100, 100, &TPreviewParams::HslLuminosity},
    {ptRGB, "TrackBar6", "Edit7", "Label7", -255, 255, &TPreviewParams::Red},
    {ptRGB, "TrackBar7", "Edit6", "Label8", -255, 255, &TPreviewParams::Green},
    {ptRGB, "TrackBar8", "Edit5", "Label9", -255, 255, &TPreviewParams::Blue},
    {ptHSV, "TrackBar9", "Edit19", "Label10", -180, 180, &TPreviewParams::HsvHue},
    {ptHSV, "TrackBar10", "Edit18", "Label11", -100, 100, &TPreviewParams::HsvSaturation},
    {ptHSV, "TrackBar11", "Edit17", "Label12", -100, 100, &TPreviewParams::HsvValue},
};

// The range and step go to the up-down beside the edit. The last number stands in for text that is
// no number: an emptied Edit35 reads as 1, the smallest window, while the other edits read as 0.
constexpr TSpinRow kSpins[] = {
    {ptBumpMap, "Edit22", "Label27", 0, 32767, 10, &TPreviewParams::BumpLeft, 0},
    {ptBumpMap, "Edit23", "Label28", 0, 32767, 10, &TPreviewParams::BumpTop, 0},
    {ptBumpMap, "Edit24", "Label23", 0, 32767, 10, &TPreviewParams::BumpWidth, 0},
    {ptBumpMap, "Edit25", "Label24", 0, 32767, 10, &TPreviewParams::BumpHeight, 0},
    {ptBumpMap, "Edit26", "Label25", 0, 100, 10, &TPreviewParams::BumpQuantity, 0},
    {ptLens, "Edit27", "Label32", 0, 32767, 10, &TPreviewParams::LensLeft, 0},
    {ptLens, "Edit28", "Label33", 0, 32767, 10, &TPreviewParams::LensTop, 0},
    {ptLens, "Edit29", "Label29", 0, 32767, 10, &TPreviewParams::LensWidth, 0},
    {ptLens, "Edit30", "Label30", 0, 32767, 10, &TPreviewParams::LensHeight, 0},
    {ptWave, "Edit32", "Label34", 0, 32767, 1, &TPreviewParams::Amplitude, 0},
    {ptWave, "Edit33", "Label35", 0, 32767, 1, &TPreviewParams::WaveLength, 0},
    {ptWave, "Edit34", "Label36", 0, 359, 1, &TPreviewParams::Phase, 0},
    {ptMorphFilters, "Edit35", "Label38", 1, 64, 1, &TPreviewParams::MorphWindow, 1},
};

// Weights row by row, then the divisor.
constexpr TUserFilterPreset kPresets[] = {
    {"None", {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 0}},
    {"Blur", {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 9}},
    {"Edges", {{1, 1, 1, 1, -8, 1, 1, 1, 1}, 1}},
    {"Emboss", {{-1, 0, 1, -1, 1, 1, -1, 0, 1}, 1}},
    {"High Pass 1", {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1}},
    {"High Pass 2", {{-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1}},
    {"High Pass 3", {{1, -2, 1, -2, 5, -2, 1, -2, 1}, 1}},
    {"Low Pass 1", {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 10}},
    {"Low Pass 2", {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16}},
};

} // namespace

// Indexed by weight, row by row, although the names count down the columns: Edit8, Edit9 and
// Edit10 are the first column, at indexes 0, 3 and 6. Code that handles a weight must go through
// this array and not compute a name.
const char* const kUserFilterEdits[10] = {"Edit8",  "Edit11", "Edit14", "Edit9",  "Edit12",
                                          "Edit15", "Edit10", "Edit13", "Edit16", "Edit20"};

std::span<const TPreviewPage> PreviewPages() { return kPages; }

// The tag must be 1 to 12. ActiveTag can answer 0, so callers check for that first.
const TPreviewPage& PreviewPage(TPreviewTag tag) { return kPages[tag - 1]; }

// The ppgAll bit shows a page whatever its own bit says.
bool PageShown(TPxPreviewsPageSet set, const TPreviewPage& page) {
    return (set & (PreviewsPage(ppgAll) | PreviewsPage(page.Bit))) != 0;
}

std::span<const TTrackRow> TrackRows() { return kTracks; }
std::span<const TSpinRow> SpinRows() { return kSpins; }
std::span<const TUserFilterPreset> UserFilterPresets() { return kPresets; }

// Rounding matters here, as 1.7 - 1 is not exact in binary and a plain cast could end one lower.
// 1.7 shows as 7, and RefractionTyped(7) gives 7 / 10.0 + 1 = 1.7 again.
int RefractionShown(double refraction) { return static_cast<int>(std::lround((refraction - 1) * 10)); }
double RefractionTyped(int shown) { return shown / 10.0 + 1; }

int TypedInt(const std::string& text, int bad) {
    int v = 0;
    return TryStrToInt(text, v) ? v : bad;
}

} // namespace sx
