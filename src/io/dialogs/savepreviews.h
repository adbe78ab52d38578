#pragma once
// The save-parameters dialog without its widgets: the pages a caller asks
// for, the working copy of the options the user edits, the rules between the
// controls, and the preview (the picture as the chosen writer would leave it
// and the bytes it would write). The widget (view/iodialogs) only moves
// values between its controls and this model.
#include "core/imagingproc.h"
#include "core/pxbitmap.h"
#include "core/pxprogress.h"
#include "io/imagingio.h"
#include "io/ioparams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sx {

// The pages of one tab each, as the dialog shows them, in tab order.
enum class TSaveParamsPage { JPEG, TIFF, GIF, BMP, PCX, PNG, TGA, JPEG2000 };
constexpr int kSaveParamsPages = 8;

// The bit of a tab in a TIOPreviewsPageSet.
constexpr TIOPreviewsPageSet PageBit(TSaveParamsPage page) {
    return TIOPreviewsPageSet(1u << (static_cast<int>(page) + ioppgJPEG));
}
// The bit of a file format's tab; 0 for formats without one.
TIOPreviewsPageSet PageBitOfFormat(TPxFileFormatId id);

struct TColourDepth {
    int Bits;
    int Samples;
    bool operator==(const TColourDepth&) const = default;
};

// The colour choices of a page (none for JPEG and JPEG 2000).
const std::vector<std::string>& ColourChoices(TSaveParamsPage page, bool simplified);
// What a choice writes; on the full TIFF page a CMYK photometric writes 4 samples.
TColourDepth ColourChoiceDepth(TSaveParamsPage page, bool simplified, int choice, int tiffPhotometric = 2);
// The choice that shows a depth: the one writing it, else the first that holds
// as many bits per pixel, else the deepest.
int ColourChoiceOf(TSaveParamsPage page, bool simplified, TColourDepth depth);

// The TIFF compression lists: the full one is indexed by the compression
// itself; the simplified one has PackBits (8) before Jpeg (7).
const std::vector<std::string>& TIFFCompressionChoices(bool simplified);
uint8_t TIFFCompressionOfChoice(bool simplified, int choice);
// Old JPEG and unknown compressions show as uncompressed.
int TIFFCompressionChoiceOf(bool simplified, uint8_t compression);

// A whole number typed into an edit; def for anything else.
int EditNumber(const std::string& text, int def);

// Bytes of the picture unpacked: rows of 1 bit for a 1-bit picture, else of
// 24 bits, each padded to 32 bits.
int64_t OriginalSize(const TPxBitmap& picture);

class TIOPreviewsModel {
public:
    TIOPreviewsModel();

    // ---- Set by the caller before the dialog is shown.
    // The record OK and Apply write into (not owned).
    void SetParams(TIOParamsVals* params) { FParams = params; }
    TIOParamsVals* GetParams() const { return FParams; }
    bool Simplified = true;
    // The 1-bit conversion of the preview (0 ordered dither, 1 threshold).
    uint8_t BWConversion = 1;
    // Stores the set; bit 1 adds the tab of the record's file format. False
    // (show no dialog) when that adds nothing to a set of bit 1 alone, or
    // when no tab would be left to show.
    bool SetPages(TIOPreviewsPageSet pages);
    TIOPreviewsPageSet GetPages() const { return FPages; }
    // The tabs of the page set; GIF only while GIF can be written.
    std::vector<TSaveParamsPage> VisiblePages() const;
    // The picture the preview starts from (copied).
    void SetSource(TPxBitmap& picture);
    const TPxBitmap& Source() const { return FSource; }

    // ---- The page on show. Showing one loads the working copy from the
    // record (unapplied edits are dropped), remakes a locked preview and
    // disables Apply.
    void ShowPage(TSaveParamsPage page);
    TSaveParamsPage ActivePage() const { return FPage; }
    // The options being edited; after changing one, call OptionChanged.
    TIOParamsVals& Work() { return FWork; }
    int ColourChoice() const { return FColourChoice; }
    int TIFFCompressionChoice() const { return TIFFCompressionChoiceOf(Simplified, FWork.FTIFFCompression); }
    // 0 gray, 1 RGB, 2 YCbCr.
    int J2000Photometric() const { return FJ2000Photometric; }

    // ---- Option changes. Each enables Apply; one that changes the output
    // remakes a locked preview.
    void OptionChanged(bool affectsOutput);
    void ChooseColours(int choice);
    void ChooseTIFFPhotometric(int photometric);
    void ChooseTIFFCompression(int choice);
    void ChooseJ2000Photometric(int index);
    // The rate edit holds the rate in thousandths.
    void SetJ2000RateText(const std::string& text);
    bool ApplyEnabled() const { return FApplyEnabled; }

    // OK and Apply: the active page's options into the record; a page that
    // writes a depth marks it as the user's choice. Disables Apply.
    void Apply();

    // ---- Preview.
    bool GetLocked() const { return FLocked; }
    // Locking makes a preview once a page is on show.
    void SetLocked(bool locked);
    // The picture as the active page's writer would leave it, and the bytes
    // written. A writer that fails leaves no preview and its message.
    void MakePreview();
    const TPxBitmap& Result() const { return FResult; }
    // -1 while there is no preview.
    int64_t CompressedSize() const { return FCompressedSize; }
    const std::string& PreviewError() const { return FPreviewError; }
    // The palette the last preview chose (empty when it chose none).
    const std::vector<TRGBTriple>& PreviewPalette() const { return FPreviewIO.Params.FColorMap; }
    // The progress bar's position while a preview is made (0 at the end).
    TPxProgressEvent OnProgress;
    // A preview was made or failed: the result is to be shown again.
    std::function<void()> OnPreviewMade;

private:
    void LoadWork();
    // The depth of the colour choice into the working copy.
    void TakeColourDepth();
    void Imitate(TPxBitmap& picture);

    TIOParamsVals* FParams = nullptr;
    TIOPreviewsPageSet FPages = 0;
    TSaveParamsPage FPage = TSaveParamsPage::JPEG;
    TIOParamsVals FWork;
    int FColourChoice = 0;
    int FJ2000Photometric = 1;
    bool FApplyEnabled = false;
    bool FLocked = false;
    bool FPageShown = false;
    TPxBitmap FSource;
    TPxBitmap FResult;
    int64_t FCompressedSize = -1;
    std::string FPreviewError;
    // The writer and reader of the preview (no stream headers), and the
    // processor that imitates the colour reduction on its own bitmap.
    TImagingIO FPreviewIO;
    TImagingProc FProc;
    int FProgressOffset = 0;
    int FPasses = 1;
};

} // namespace sx
