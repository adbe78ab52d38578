// The processor's clipboard operations and Clear.
#include "core/dib/dibread.h"
#include "core/dib/dibwrite.h"
#include "core/imagingproc.h"
#include "core/pxhelpers.h"
#include "platform/clipboard.h"

namespace sx {

namespace {

// The clipboard's picture decoded into bitmap; false when the clipboard
// cannot be opened or holds none. Throws EDibError for a refused DIB.
bool ReadClipboard(TPxBitmap& bitmap) {
    TClipboardSession session;
    if (!session.Get()) return false;
    std::optional<TClipboardDib> data = session.Get()->GetDib();
    if (!data) return false;
    const std::vector<uint8_t>& dib = data->Dib;
    // Left empty, this makes the reader look for the pixels right behind the header, masks and
    // colour table.
    TDibBits bits;
    // An offset equal to the block size passes with 0 bytes left; the reader's own size check then
    // refuses the rows.
    if (data->BitsOffset) {
        if (*data->BitsOffset > dib.size())
            throw EDibError("Invalid bitmap data: the pixel offset " + std::to_string(*data->BitsOffset) +
                            " lies past the end of the block");
        bits = {dib.data() + *data->BitsOffset, dib.size() - *data->BitsOffset};
    }
    ReadDIBToPxBitmap(dib.data(), dib.size(), bitmap, bits);
    return true;
}

bool PutOnClipboard(const std::vector<uint8_t>& dib) {
    // An empty block is turned down before a session is made.
    if (dib.empty()) return false;
    TClipboardSession session;
    if (!session.Get()) return false;
    session.Get()->PutDib(dib);
    return true;
}

bool HasMask(const TPxSelectionArea& area) { return area.Mask != nullptr && !area.Mask->IsEmpty(); }

} // namespace

bool TImagingProc::CopyToClipboard() {
    if (!HasImage()) return false;
    return PutOnClipboard(CreateClipboardDIB(*GetPxBitmap(), 0, 0, 0, 0));
}

bool TImagingProc::PasteFromClipboard() {
    RewrapAttachedBitmap();
    // The picture is decoded into a bitmap of its own. When the read fails or throws, no undo step
    // has been saved and the image still has its old pixels.
    TPxBitmap pasted;
    if (!ReadClipboard(pasted)) return false;
    SaveOperationUndo("PastFromClipboard");
    GetPxBitmap()->Assign(pasted);
    // The decoder delivers 1-bit or 24-bit pixels and drops any fourth byte, so an alpha channel
    // kept by the view would not belong to the new picture.
    if (IPxView* view = GetAttachedImaging()) view->RemoveAlphaChannel(false);
    NotifyImageChanged();
    return true;
}

bool TImagingProc::SelPasteFromClipStretch() {
    if (!HasImage()) return false;
    const TPxSelectionArea area = GetSelectionArea();
    // Without a selection the paste replaces the whole image.
    if (!area.Selected) return PasteFromClipboard();
    if (area.Width() <= 0 || area.Height() <= 0) return false;
    TPxBitmap pasted;
    if (!ReadClipboard(pasted)) return false;
    TPxBitmap* image = GetPxBitmap();
    TPxBitmap stretched;
    stretched.Allocate(area.Width(), area.Height(), pasted.GetPixelFormat());
    StretchBitmap(pasted, stretched);
    // The box is copied row by row: it must have the image's format.
    stretched.SetPixelFormat(image->GetPixelFormat());
    // Everything that can turn the paste down lies above, so a refused paste leaves no undo step.
    SaveOperationUndo("SelPasteFromClipStretch");
    stretched.CopyRectTo(*image, 0, 0, area.X1, area.Y1, area.Width(), area.Height());
    NotifyImageChanged();
    return true;
}

bool TImagingProc::SelCopyToClip() {
    if (!HasImage()) return false;
    const TPxSelectionArea area = GetSelectionArea();
    if (!area.Selected) return CopyToClipboard();
    // A mask takes precedence over the box; without one the box goes out with its exclusive right
    // and bottom edges.
    return PutOnClipboard(HasMask(area) ? MaskedClipboardDIB(*GetPxBitmap(), *area.Mask, GetBackground())
                                 : CreateClipboardDIB(*GetPxBitmap(), area.X1, area.Y1, area.X2Exclusive,
                                                      area.Y2Exclusive));
}

bool TImagingProc::SelCutToClip() {
    if (!HasImage()) return false;
    const TPxSelectionArea area = GetSelectionArea();
    // Unlike SelCopyToClip, a missing selection does not fall back to the whole image, so a cut
    // cannot blank all of it by accident.
    if (!area.Selected) return false;
    TPxBitmap* image = GetPxBitmap();
    const bool masked = HasMask(area);
    const std::vector<uint8_t> dib =
        masked ? MaskedClipboardDIB(*image, *area.Mask, GetBackground())
               : CreateClipboardDIB(*image, area.X1, area.Y1, area.X2Exclusive, area.Y2Exclusive);
    // Nothing is cut unless it reached the clipboard.
    if (!PutOnClipboard(dib)) return false;
    // The undo step must come after the clipboard has accepted the data and before the fill
    // destroys the pixels.
    SaveOperationUndo("SelCutToClip");
    // The fill covers the same pixels that were copied. FillRect takes inclusive edges where
    // CreateClipboardDIB takes exclusive ones, hence the different accessors.
    if (masked) FillMasked(*image, *area.Mask, GetBackground());
    else image->FillRect(area.X1, area.Y1, area.X2Inclusive(), area.Y2Inclusive(), GetBackground());
    NotifyImageChanged();
    return true;
}

bool TImagingProc::Clear() {
    if (!HasImage()) return false;
    SaveOperationUndo("Clear");
    // The fill covers the whole image and does not look at the selection.
    GetPxBitmap()->Fill(GetBackground());
    NotifyImageChanged();
    return true;
}

} // namespace sx
