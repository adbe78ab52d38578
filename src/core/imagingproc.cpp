/*
 * Binds operations to one target image and keeps snapshots of it for undo and redo. An operation
 * passes a format check, pushes its undo snapshot, finds its area, runs a kernel there and finally
 * notifies the attached view. Both histories are vectors with the oldest entry first, while
 * callers count from the newest, so index lookups run from the back. The target is rewrapped
 * before its size is read, since an attached platform bitmap may have changed in the meantime.
 */
#include "core/imagingproc.h"

#include <algorithm>

namespace sx {

TImagingProc::TImagingProc() = default;

TImagingProc::~TImagingProc() {
    ClearAllUndo();
    ClearAllRedo();
}

// ---------------------------------------------------------------- attachment

void TImagingProc::SetAttachedImaging(IPxView* view) { FTarget.AttachView(view); }

void TImagingProc::SetAttachedTImage(IPxImageControl* image) { FTarget.AttachImageControl(image); }

void TImagingProc::AttachTBitmap(TBitmap* bitmap) { FTarget.AttachTBitmap(bitmap); }

void TImagingProc::Notification(const void* component) { FTarget.Forget(component); }

TColor TImagingProc::GetBackground() const {
    IPxView* view = FTarget.View();
    return view != nullptr ? view->GetBackground() : FBackground;
}

// With a view attached the colour goes to the view alone; FBackground keeps its earlier value,
// which GetBackground returns again once no view is attached.
void TImagingProc::SetBackground(TColor colour) {
    if (IPxView* view = FTarget.View()) view->SetBackground(colour);
    else FBackground = colour;
}

void TImagingProc::RewrapAttachedBitmap() { FTarget.Rewrap(); }

bool TImagingProc::HasImage() {
    RewrapAttachedBitmap();
    return GetPxBitmap()->GetWidth() > 0 && GetPxBitmap()->GetHeight() > 0;
}

// ---------------------------------------------------------------- undo and redo

bool TImagingProc::MakeEntry(TPxUndoKind kind, Entry& entry) {
    if (kind == UndoBitmap) {
        if (!HasImage()) return false;
        entry.Bitmap = std::make_unique<TPxBitmap>();
        entry.Bitmap->SetLocation(FUndoLocation);
        entry.Bitmap->Assign(*GetPxBitmap());
        return true;
    }
    if (kind == UndoSelection) {
        IPxImagingView* iv = FTarget.View() != nullptr ? FTarget.View()->GetImagingView() : nullptr;
        if (iv == nullptr) return false;
        entry.Selection = std::make_unique<TMemoryStream>();
        iv->SaveSelectionToStream(*entry.Selection);
        return true;
    }
    return false;
}

void TImagingProc::RunSized(const std::string& caption, const std::function<void()>& op) {
    Entry e;
    // The snapshot has to be taken before op replaces the pixels. If op throws, the local entry is
    // destroyed on the way out and the undo list stays as it was.
    const bool undo = FAutoUndo && MakeEntry(UndoBitmap, e);
    op();
    if (!undo) return;
    e.Caption = caption;
    AddEntry(FUndoList, std::move(e));
}

// Drops the oldest entries until one place is free, then appends. With a limit of 3 and 3 entries,
// one is erased and the list ends at 3 again. FUndoLimit bounds the undo and the redo list
// separately.
void TImagingProc::AddEntry(EntryList& list, Entry entry) {
    const size_t limit = static_cast<size_t>(std::max(FUndoLimit, 1));
    while (list.size() >= limit) list.erase(list.begin());
    list.push_back(std::move(entry));
    ++FPushCount;
}

void TImagingProc::PushUndo(TPxUndoKind kind) {
    Entry e;
    if (MakeEntry(kind, e)) AddEntry(FUndoList, std::move(e));
}

void TImagingProc::PushRedo(TPxUndoKind kind) {
    Entry e;
    if (MakeEntry(kind, e)) AddEntry(FRedoList, std::move(e));
}

void TImagingProc::PushCaptioned(EntryList& list, const std::string& caption, TPxUndoKind kind) {
    if (!HasImage()) return;
    // The list's size cannot show whether a push happened: at a limit of 1 it is 1 before and
    // after. The counter moves with every added entry, and the push methods are virtual, so an
    // override may add none.
    const unsigned before = FPushCount;
    if (&list == &FUndoList) PushUndo(kind);
    else PushRedo(kind);
    // Only the entry this call pushed is captioned.
    if (FPushCount != before && !list.empty()) list.back().Caption = caption;
}

void TImagingProc::PushUndoCaptioned(const std::string& caption, TPxUndoKind kind) {
    PushCaptioned(FUndoList, caption, kind);
}

void TImagingProc::PushRedoCaptioned(const std::string& caption, TPxUndoKind kind) {
    PushCaptioned(FRedoList, caption, kind);
}

// The entry stays in its list, so it can be restored again. Restoring does not push the current
// state to the other list; a caller that wants redo must push it first.
void TImagingProc::RestoreAt(EntryList& list, int index) {
    RewrapAttachedBitmap();
    if (index < 0 || index >= static_cast<int>(list.size())) return;
    // Index 0 is the last element: with 3 entries, index 0 reads element 2 and index 2 reads
    // element 0.
    Entry& e = list[list.size() - 1 - static_cast<size_t>(index)];
    if (e.Bitmap) {
        GetPxBitmap()->Assign(*e.Bitmap);
        NotifyImageChanged();
    } else if (e.Selection) {
        // Saving or an earlier restore leaves the stream position behind the data, so it is
        // rewound before each load.
        e.Selection->SetPosition(0);
        IPxImagingView* iv = FTarget.View() != nullptr ? FTarget.View()->GetImagingView() : nullptr;
        if (iv != nullptr) iv->LoadSelectionFromStream(*e.Selection);
    }
}

void TImagingProc::UndoAt(int index) { RestoreAt(FUndoList, index); }

void TImagingProc::RedoAt(int index) { RestoreAt(FRedoList, index); }

void TImagingProc::ClearUndo() {
    if (!FUndoList.empty()) FUndoList.pop_back();
}

void TImagingProc::ClearRedo() {
    if (!FRedoList.empty()) FRedoList.pop_back();
}

void TImagingProc::ClearAllUndo() {
    while (!FUndoList.empty()) FUndoList.erase(FUndoList.begin());
}

void TImagingProc::ClearAllRedo() {
    while (!FRedoList.empty()) FRedoList.erase(FRedoList.begin());
}

void TImagingProc::SetUndoCaption(int index, const std::string& text) {
    if (index < 0 || index >= UndoCount()) return;
    FUndoList[FUndoList.size() - 1 - static_cast<size_t>(index)].Caption = text;
}

void TImagingProc::GetUndoCaption(int index, std::string& text) const {
    if (index < 0 || index >= UndoCount()) return;
    text = FUndoList[FUndoList.size() - 1 - static_cast<size_t>(index)].Caption;
}

void TImagingProc::GetRedoCaption(int index, std::string& text) const {
    if (index < 0 || index >= RedoCount()) return;
    text = FRedoList[FRedoList.size() - 1 - static_cast<size_t>(index)].Caption;
}

// ---------------------------------------------------------------- selection and frame

bool TImagingProc::GetSelection(int& x1, int& y1, int& x2Exclusive, int& y2Exclusive, const TPxPoint*& polygon,
                                int& polygonCount, TPxMask*& mask) {
    RewrapAttachedBitmap();
    polygonCount = 0;
    mask = nullptr;
    x1 = 0;
    y1 = 0;
    x2Exclusive = GetPxBitmap()->GetWidth();
    y2Exclusive = GetPxBitmap()->GetHeight();
    IPxImagingView* iv = FTarget.View() != nullptr ? FTarget.View()->GetImagingView() : nullptr;
    if (iv == nullptr) return false;
    mask = iv->GetSelectionMask();
    if (!iv->GetSelected()) return false;
    if (mask != nullptr && !mask->IsEmpty()) {
        x1 = mask->X1;
        y1 = mask->Y1;
        // The mask's corners are inclusive: X1 = 10 and X2 = 19 give an exclusive end of 20, a
        // width of 10.
        x2Exclusive = mask->X2 + 1;
        y2Exclusive = mask->Y2 + 1;
    }
    polygon = iv->GetSelectionPolygon();
    polygonCount = iv->GetSelectionPolygonCount();
    return true;
}

TPxSelectionArea TImagingProc::GetSelectionArea() {
    TPxSelectionArea a;
    a.Selected = GetSelection(a.X1, a.Y1, a.X2Exclusive, a.Y2Exclusive, a.Polygon, a.PolygonCount, a.Mask);
    return a;
}

void TImagingProc::NotifyImageChanged() {
    // A wrapped platform bitmap needs no notice: its rows were written in place.
    if (IPxView* view = FTarget.View()) {
        view->Update();
        view->ImageChange();
    }
}

bool TImagingProc::CanOperate(std::initializer_list<TPxBitmapPixelFormat> formats) {
    // HasImage rewraps the target, so it must run before the pixel format is read below.
    if (GetPxBitmap() == nullptr || !HasImage()) return false;
    const TPxBitmapPixelFormat fmt = GetPxBitmap()->GetPixelFormat();
    return formats.size() == 0 || std::find(formats.begin(), formats.end(), fmt) != formats.end();
}

bool TImagingProc::RunOperation(const std::string& caption, std::initializer_list<TPxBitmapPixelFormat> formats,
                                const TPxKernel& kernel) {
    if (!CanOperate(formats)) return false;
    // The snapshot is taken before the kernel writes. A kernel that throws leaves this step in the
    // undo list.
    SaveOperationUndo(caption);

    TPxSelectionArea area = GetSelectionArea();
    // A mask counts only with a selection: a stale mask must not limit the operation.
    TPxMask* mask = area.Selected ? area.Mask : nullptr;
    if (mask == nullptr || mask->IsEmpty()) {
        kernel(*GetPxBitmap(), area.X1, area.Y1, area.X2Exclusive, area.Y2Exclusive, OnProgress, this);
    } else {
        // The kernel works on a separate copy so that it can treat the box as a plain rectangle;
        // the mask is applied only when the result is written back. Coordinates passed to the
        // kernel therefore start at 0 and not at the mask's corner.
        const int w = mask->X2 - mask->X1 + 1, h = mask->Y2 - mask->Y1 + 1;
        TPxBitmap box;
        CopyImageArea(*GetPxBitmap(), mask->X1, mask->Y1, w, h, box);
        kernel(box, 0, 0, w, h, OnProgress, this);
        mask->CopyPxBitmapMasked(*GetPxBitmap(), box, false, true);
    }
    NotifyImageChanged();
    return true;
}

void CopyImageArea(TPxBitmap& image, int x1, int y1, int width, int height, TPxBitmap& box) {
    box.Allocate(width, height, image.GetPixelFormat());
    // Only as many entries as both palettes hold are copied, so neither array is overrun: 256
    // against 16 copies 16.
    if (box.GetPaletteCount() > 0 && image.GetPaletteCount() > 0)
        std::copy_n(image.GetPalette(), std::min(box.GetPaletteCount(), image.GetPaletteCount()), box.GetPalette());
    image.CopyRectTo(box, x1, y1, 0, 0, width, height);
}

} // namespace sx
