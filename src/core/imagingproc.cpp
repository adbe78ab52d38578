#include "core/imagingproc.h"

#include <algorithm>

namespace sx {

TImagingProc::TImagingProc() : FOwnBitmap(std::make_unique<TPxBitmap>()) { FPxBitmap = FOwnBitmap.get(); }

TImagingProc::~TImagingProc() {
    DetachView();
    ClearAllUndo();
    ClearAllRedo();
}

// ---------------------------------------------------------------- attachment

void TImagingProc::DetachView() {
    if (FAttachedImaging != nullptr && FListenerHandle >= 0) FAttachedImaging->RemoveChangeListener(FListenerHandle);
    FListenerHandle = -1;
    FAttachedImaging = nullptr;
}

void TImagingProc::UseOwnBitmap() {
    if (!FOwnsBitmap) {
        FOwnBitmap = std::make_unique<TPxBitmap>();
        FPxBitmap = FOwnBitmap.get();
        FOwnsBitmap = true;
    }
}

// Takes the view's TPxBitmap, or wraps its platform bitmap in one of our own.
void TImagingProc::AttachViewBitmaps() {
    FAttachedBitmap = FAttachedImaging->GetTBitmap();
    if (TPxBitmap* px = FAttachedImaging->GetPxBitmap()) {
        FOwnBitmap.reset();
        FOwnsBitmap = false;
        FPxBitmap = px;
        FAttachedBitmap = nullptr;
    } else {
        UseOwnBitmap();
        FPxBitmap->WrapTBitmap(FAttachedBitmap, true);
    }
}

void TImagingProc::SetAttachedImaging(IPxView* view) {
    const bool hadView = FAttachedImaging != nullptr;
    DetachView();
    if (view == nullptr) {
        // The view's own image is left alone: only our wrap or own image goes.
        if (hadView) FAttachedBitmap = nullptr;
        if (FOwnsBitmap) FPxBitmap->FreeImage();
        else UseOwnBitmap();
        return;
    }
    FAttachedImaging = view;
    FAttachedTImage = nullptr;
    AttachViewBitmaps();
    FListenerHandle = view->AddChangeListener([this](void*, bool destroying) { ViewBitmapChanged(destroying); });
}

void TImagingProc::ViewBitmapChanged(bool destroying) {
    if (FAttachedImaging == nullptr) return;
    if (destroying) {
        // The view frees its listener records itself; its bitmaps go with it.
        FListenerHandle = -1;
        FAttachedImaging = nullptr;
        FAttachedBitmap = nullptr;
        if (FOwnsBitmap) FPxBitmap->FreeImage();
        else UseOwnBitmap();
        return;
    }
    AttachViewBitmaps();
}

void TImagingProc::SetAttachedTImage(IPxImageControl* image) {
    DetachView();
    FAttachedTImage = image;
    if (image != nullptr) {
        UseOwnBitmap(); // never wrap into a bitmap that belongs to a view
        FAttachedBitmap = image->GetPictureBitmap();
        FPxBitmap->WrapTBitmap(FAttachedBitmap, true);
    } else {
        FAttachedBitmap = nullptr;
        if (FOwnsBitmap) FPxBitmap->FreeImage();
        else UseOwnBitmap();
    }
}

void TImagingProc::AttachTBitmap(TBitmap* bitmap) {
    if (bitmap == nullptr && (FAttachedImaging != nullptr || FAttachedTImage != nullptr)) return;
    DetachView();
    FAttachedTImage = nullptr;
    UseOwnBitmap();
    FAttachedBitmap = bitmap;
    FPxBitmap->WrapTBitmap(bitmap, true);
}

void TImagingProc::Notification(const void* component) {
    if (component == nullptr) return;
    if (component == FAttachedTImage) {
        FAttachedTImage = nullptr;
        FAttachedBitmap = nullptr;
        if (FOwnsBitmap) FPxBitmap->FreeImage();
        else UseOwnBitmap();
    }
    if (component == FAttachedImaging) ViewBitmapChanged(true);
}

TColor TImagingProc::GetBackground() const {
    return FAttachedImaging != nullptr ? FAttachedImaging->GetBackground() : FBackground;
}

void TImagingProc::SetBackground(TColor colour) {
    if (FAttachedImaging != nullptr) FAttachedImaging->SetBackground(colour);
    else FBackground = colour;
}

void TImagingProc::RewrapAttachedBitmap() {
    if (FAttachedBitmap != nullptr) FPxBitmap->WrapTBitmap(FAttachedBitmap, false);
}

bool TImagingProc::HasImage() {
    RewrapAttachedBitmap();
    return FPxBitmap->GetWidth() > 0 && FPxBitmap->GetHeight() > 0;
}

// ---------------------------------------------------------------- undo and redo

bool TImagingProc::MakeEntry(TPxUndoKind kind, Entry& entry) {
    if (kind == UndoBitmap) {
        if (!HasImage()) return false;
        entry.Bitmap = std::make_unique<TPxBitmap>();
        entry.Bitmap->SetLocation(FUndoLocation);
        entry.Bitmap->Assign(*FPxBitmap);
        return true;
    }
    if (kind == UndoSelection) {
        IPxImagingView* iv = FAttachedImaging != nullptr ? FAttachedImaging->GetImagingView() : nullptr;
        if (iv == nullptr) return false;
        entry.Selection = std::make_unique<TMemoryStream>();
        iv->SaveSelectionToStream(*entry.Selection);
        return true;
    }
    return false;
}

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

void TImagingProc::RestoreAt(EntryList& list, int index) {
    RewrapAttachedBitmap();
    if (index < 0 || index >= static_cast<int>(list.size())) return;
    Entry& e = list[list.size() - 1 - static_cast<size_t>(index)];
    if (e.Bitmap) {
        FPxBitmap->Assign(*e.Bitmap);
        NotifyImageChanged();
    } else if (e.Selection) {
        e.Selection->SetPosition(0);
        IPxImagingView* iv = FAttachedImaging != nullptr ? FAttachedImaging->GetImagingView() : nullptr;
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
    x2Exclusive = FPxBitmap->GetWidth();
    y2Exclusive = FPxBitmap->GetHeight();
    IPxImagingView* iv = FAttachedImaging != nullptr ? FAttachedImaging->GetImagingView() : nullptr;
    if (iv == nullptr) return false;
    mask = iv->GetSelectionMask();
    if (!iv->GetSelected()) return false;
    if (mask != nullptr && !mask->IsEmpty()) {
        x1 = mask->X1;
        y1 = mask->Y1;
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
    if (FAttachedImaging != nullptr) {
        FAttachedImaging->Update();
        FAttachedImaging->ImageChange();
    }
}

bool TImagingProc::RunOperation(const std::string& caption, std::initializer_list<TPxBitmapPixelFormat> formats,
                                const TPxKernel& kernel) {
    if (FPxBitmap == nullptr || !HasImage()) return false;
    const TPxBitmapPixelFormat fmt = FPxBitmap->GetPixelFormat();
    if (formats.size() > 0 && std::find(formats.begin(), formats.end(), fmt) == formats.end()) return false;
    if (FAutoUndo) PushUndoCaptioned(caption, UndoBitmap);

    TPxSelectionArea area = GetSelectionArea();
    // A mask counts only with a selection: a stale mask must not limit the operation.
    TPxMask* mask = area.Selected ? area.Mask : nullptr;
    if (mask == nullptr || mask->IsEmpty()) {
        kernel(*FPxBitmap, area.X1, area.Y1, area.X2Exclusive, area.Y2Exclusive, OnProgress, this);
    } else {
        const int w = mask->X2 - mask->X1 + 1, h = mask->Y2 - mask->Y1 + 1;
        TPxBitmap box;
        box.Allocate(w, h, fmt);
        if (box.GetPaletteCount() > 0 && FPxBitmap->GetPaletteCount() > 0)
            std::copy_n(FPxBitmap->GetPalette(), std::min(box.GetPaletteCount(), FPxBitmap->GetPaletteCount()),
                        box.GetPalette());
        FPxBitmap->CopyRectTo(box, mask->X1, mask->Y1, 0, 0, w, h);
        kernel(box, 0, 0, w, h, OnProgress, this);
        mask->CopyPxBitmapMasked(*FPxBitmap, box, false, true);
    }
    NotifyImageChanged();
    return true;
}

} // namespace sx
