#pragma once
// What the I/O components know of the save-parameters dialog: its page set,
// its options, and the dialog as they drive it. The dialog itself lives in
// the view library, which installs it (SetIOPreviewsDialogFactory).
#include "core/imagingintf.h"
#include "core/util/dialogwords.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace sx {

class TIOParamsVals;
class TPxBitmap;

// The pages a caller asks for, one bit each: 0 all pages, 1 the page of the
// record's file format, then one per format.
using TIOPreviewsPageSet = uint16_t;
enum TIOPreviewsPage : int {
    ioppgAll = 0,
    ioppgFileFormat = 1,
    ioppgJPEG = 2,
    ioppgTIFF = 3,
    ioppgGIF = 4,
    ioppgBMP = 5,
    ioppgPCX = 6,
    ioppgPNG = 7,
    ioppgTGA = 8,
    ioppgJPEG2000 = 9,
};
constexpr TIOPreviewsPageSet IOPreviewsPage(TIOPreviewsPage page) { return TIOPreviewsPageSet(1u << page); }

// The dialog's options (one byte): a locked preview at the start, the Apply button shown.
using TIOPreviewsParams = uint8_t;
constexpr TIOPreviewsParams ioppDefaultLockPreview = 1;
constexpr TIOPreviewsParams ioppApplyButton = 2;

// The unit the library's dialogs would show lengths in.
enum TPxDialogsMeasureUnit : int { pxduInches = 0, pxduCm = 1 };

class IIOPreviewsDialog {
public:
    virtual ~IIOPreviewsDialog() = default;
    virtual void SetLockPreview(bool locked) = 0;
    virtual void SetApplyVisible(bool visible) = 0;
    // The record OK and Apply write into; it must outlive the dialog.
    virtual void SetParams(TIOParamsVals& params) = 0;
    virtual void SetSimplified(bool simplified) = 0;
    virtual void SetBWConversion(uint8_t conversion) = 0;
    virtual void SetLanguage(TMsgLanguage language) = 0;
    virtual void SetPreviewFont(const TPxFont& font) = 0;
    // The picture of the source view (copied).
    virtual void SetSourcePicture(TPxBitmap& picture) = 0;
    // False when the set leaves no page to show: then the dialog is not run.
    virtual bool SetPages(TIOPreviewsPageSet pages) = 0;
    // True when the user pressed OK.
    virtual bool RunModal() = 0;
};

// Fired before the dialog is built; handled skips it (DoPreviews answers true).
using TPxDoPreviewsEvent = std::function<void(void* sender, bool& handled)>;
// The dialog is about to be shown.
using TPxIOPreviewEvent = std::function<void(void* sender, IIOPreviewsDialog& dialog)>;

// Without a factory NewIOPreviewsDialog returns nullptr and no dialog is shown.
using TIOPreviewsDialogFactory = std::function<std::unique_ptr<IIOPreviewsDialog>(void* owner)>;
void SetIOPreviewsDialogFactory(TIOPreviewsDialogFactory factory);
std::unique_ptr<IIOPreviewsDialog> NewIOPreviewsDialog(void* owner);

} // namespace sx
