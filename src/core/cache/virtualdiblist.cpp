/*
 * Keeps each image as a header plus bottom-up rows in its own slot of one mapped file. AddBlank
 * and AllocSlot take a free slot or the next offset, growing the file when that offset runs past
 * its end. Pixels travel through ReadAt and WriteAt, mostly by way of the shared buffer FRows,
 * while views serve callers that want a pointer. FLive decides which entry pointers are accepted,
 * FMapped orders the views by use, and FLent holds the bitmaps on loan. Resizing an open file
 * first drops its views, so a pointer from GetBits must not be held across a call that may grow
 * it.
 */
#include "core/cache/virtualdiblist.h"

#include <algorithm>
#include <cstring>

namespace sx {

namespace {

// Must stay a power of two: SlotBytes rounds up by masking with this value less one.
constexpr uint64_t kSlotGranularity = 65536;
// The rows start this far into a slot; the code that writes, reads or points at rows adds it to
// the slot offset.
constexpr uint32_t kHeaderBytes = sizeof(TPxDibInfo);

// Anything other than 1 counts as 24 bits, so other depths have to be turned away earlier, as
// AllocSlot and CopyFromTBitmap do.
TPixelFormat FormatOfBits(int bits) { return bits == 1 ? pf1bit : pf24bit; }

// RowLen without the 32-bit wrap of a huge width.
uint64_t RowLen64(int width, int bits) { return (uint64_t(uint32_t(width)) * uint32_t(bits) + 31) / 32 * 4; }

// Bytes of a slot for rows of that size, or 0 when it would pass 32 bits.
uint64_t SlotBytes(uint64_t used) {
    // A 200 x 200 image of 24 bits has rows of 600 bytes and uses 120,048 bytes with its header,
    // which rounds up to a slot of 131,072.
    const uint64_t slot = (used + kSlotGranularity - 1) & ~(kSlotGranularity - 1);
    // Entries keep the slot size in 32 bits. Zero can stand for failure because the used size
    // includes at least the header.
    return slot > UINT32_MAX ? 0 : slot;
}

// The header of a slot or of a lent bitmap: black and white palette.
void FillHeader(TPxDibInfo& info, int width, int height, int bits) {
    // Starts from defaults because FLentInfo is filled again for each lent bitmap, and nothing of
    // the previous one may linger.
    info = TPxDibInfo{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = static_cast<uint16_t>(bits);
    info.bmiColors[1] = TPxDibQuad{255, 255, 255, 0};
}

// Rows in file order (bottom-up) into a pf1bit or pf24bit platform bitmap,
// re-created only when format or size differ. False when it gets no memory.
bool RowsToTBitmap(const uint8_t* rows, int w, int h, int bits, TBitmap& tbitmap) {
    const TPixelFormat format = FormatOfBits(bits);
    if (tbitmap.PixelFormat() != format || tbitmap.Width() != w || tbitmap.Height() != h) {
        // Shrunk first, so that the format change meets a single pixel instead of the whole old
        // image.
        tbitmap.SetSize(1, 1);
        tbitmap.SetPixelFormat(format);
        tbitmap.SetSize(w, h);
        // SetSize is judged by the size the bitmap has afterwards.
        if (tbitmap.Width() != w || tbitmap.Height() != h) return false;
    }
    if (format == pf1bit) {
        const TRGBTriple bw[2] = {{0, 0, 0}, {255, 255, 255}};
        tbitmap.SetPaletteEntries(0, 2, bw);
    }
    // File row k belongs to picture row h - 1 - k: with h = 3, the first file row goes to
    // ScanLine(2). Rows are copied one by one, so the platform bitmap may lie in memory in either
    // direction.
    const size_t rowLen = static_cast<size_t>(RowLen64(w, bits));
    for (int k = 0; k < h; ++k) std::memcpy(tbitmap.ScanLine(h - 1 - k), rows + size_t(k) * rowLen, rowLen);
    return true;
}

} // namespace

// A failure here is not final: AllocSlot calls Reset again while the file is not open.
TPxVirtualDIBList::TPxVirtualDIBList() : FMap(std::make_unique<TPxMemoryMapped>()) { Reset(); }

TPxVirtualDIBList::~TPxVirtualDIBList() { Clear(); }

bool TPxVirtualDIBList::Reset() {
    // Offsets kept here could lie past the end once the file shrinks, so they are forgotten on
    // each reset, a growing one included.
    FFreeSlots.clear();
    if (FMap->IsOpen()) {
        // Every entry loses its view before the file changes under it.
        UnmapAll();
        return FMap->Resize(FFileSize);
    }
    // Entries without an open file have no data behind them, so the new file starts with an empty
    // list and FNextFree at 0.
    Clear();
    return FMap->CreateFile("", FFileSize);
}

// Deletes from the back, so no erase shifts other entries, and DeleteAt drops each view before the
// file closes. FFileSize and FGrowth stay as they are, so the next file is created at the size of
// this one.
void TPxVirtualDIBList::Clear() {
    while (!FImages.empty()) DeleteAt(Count() - 1);
    FMapped.clear();
    FMappedCount = 0;
    FFreeSlots.clear();
    FLent.clear();
    // Freeing the pages of a store of many frames takes a while: not the caller's wait.
    FMap->CloseInBackground();
    FNextFree = 0;
}

TPxVirtualDIBEntry* TPxVirtualDIBList::Items(int index) const {
    return index >= 0 && index < Count() ? FImages[static_cast<size_t>(index)].get() : nullptr;
}

int TPxVirtualDIBList::IndexOf(const TPxVirtualDIBEntry* entry) const {
    if (!Has(entry)) return -1;
    for (size_t i = 0; i < FImages.size(); ++i)
        if (FImages[i].get() == entry) return static_cast<int>(i);
    return -1;
}

// Reset takes the size from FFileSize, so the new value is stored before the call and the old one
// put back, with a second Reset, on failure. Views and free slots are gone in both cases.
bool TPxVirtualDIBList::GrowTo(uint64_t size) {
    const uint64_t old = FFileSize;
    FFileSize = size;
    if (Reset()) return true;
    FFileSize = old;
    Reset();
    return false;
}

// Picks an offset, writes the header there and only then changes the entry, so an early return
// leaves it describing its old slot.
bool TPxVirtualDIBList::AllocSlot(TPxVirtualDIBEntry& entry, int width, int height, int bitCount) {
    if (width < 0 || height < 0 || (bitCount != 1 && bitCount != 24)) return false;
    if (!FMap->IsOpen() && !Reset()) return false; // after Clear
    // Cannot overflow: the largest int width and height at 24 bits give about 1.38e19, and 64 bits
    // hold 1.84e19.
    const uint64_t used = uint64_t(height) * RowLen64(width, bitCount) + kHeaderBytes;
    const uint64_t slot = SlotBytes(used);
    if (!slot) return false;

    uint64_t offset;
    auto free = std::find_if(FFreeSlots.begin(), FFreeSlots.end(), [&](const TFreeSlot& f) { return f.FSize >= slot; });
    const bool reused = free != FFreeSlots.end();
    TFreeSlot taken{};
    if (reused) {
        // First fit; the rest of a larger slot is not kept.
        taken = *free;
        offset = taken.FOffset;
        FFreeSlots.erase(free);
    } else {
        offset = FNextFree;
        // Keeps the growth step at least as large as the slot, so one step is enough. From the
        // initial 65,536, a slot of 131,072 sets the step to 0 + 131,072; a later slot of 196,608
        // raises it to 131,072 + 196,608 = 327,680.
        if (FGrowth < slot) {
            const uint64_t growth = uint64_t(FLastSlot) + slot;
            if (growth > UINT32_MAX) return false;
            FGrowth = static_cast<uint32_t>(growth);
            FLastSlot = static_cast<uint32_t>(slot);
        }
        if (offset > UINT64_MAX - slot) return false;
        if (offset + slot > FFileSize && (FFileSize > UINT64_MAX - FGrowth || !GrowTo(FFileSize + FGrowth)))
            return false;
    }

    TPxDibInfo info;
    FillHeader(info, width, height, bitCount);
    // On failure a reused slot returns to the free list, and a new one was not yet counted, since
    // FNextFree moves only further down.
    if (!FMap->WriteAt(offset, &info, sizeof info)) {
        if (reused) FFreeSlots.push_back(taken);
        return false;
    }
    // An entry that changes slots may still hold a view of the old one. It has to go before
    // FOffset changes, or Map would take it for a view of the new slot.
    Unmap(&entry);
    entry.FOffset = offset;
    entry.FUsedBytes = static_cast<uint32_t>(used);
    entry.FSlotSize = static_cast<uint32_t>(slot);
    entry.FSourceWidth = width;
    entry.FSourceHeight = height;
    if (!reused) FNextFree = offset + slot;
    // A new slot is mapped at once, the most recent view (a failed map leaves
    // it unmapped, as every getter allows).
    Map(&entry);
    return true;
}

TPxVirtualDIBEntry* TPxVirtualDIBList::AddBlank(int width, int height, int bitCount) {
    auto entry = std::make_unique<TPxVirtualDIBEntry>();
    TPxVirtualDIBEntry* e = entry.get();
    // Map needs the entry in the list.
    FLive.insert(e);
    if (!AllocSlot(*e, width, height, bitCount)) {
        // The entry is freed on return, so its address must leave FLive or Has would accept a
        // dangling pointer.
        FLive.erase(e);
        return nullptr;
    }
    FImages.push_back(std::move(entry));
    return e;
}

TPxVirtualDIBEntry* TPxVirtualDIBList::AddImage(TPxBaseBitmap& bitmap) {
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight(), bits = bitmap.GetBitCount();
    TPxVirtualDIBEntry* e = AddBlank(w, h, bits);
    if (!e) return nullptr;
    const size_t rowLen = static_cast<size_t>(RowLen64(w, bits));
    // A bitmap in one heap block holds its rows bottom-up already, as the
    // slot does: they are written from there, with no copy on the way.
    auto* px = dynamic_cast<TPxBitmap*>(&bitmap);
    const uint8_t* rows;
    // The bottom picture row begins the block, and equal row lengths let all rows go out in one
    // write. The test of h keeps Scanline(-1) from being asked for.
    if (h > 0 && px && px->GetLocation() == LocationMemory && size_t(px->GetRowLen()) == rowLen) {
        rows = px->Scanline(h - 1);
    } else {
        FRows.resize(rowLen * static_cast<size_t>(h));
        for (int k = 0; k < h; ++k)
            std::memcpy(FRows.data() + size_t(k) * rowLen, bitmap.GetScanline(h - 1 - k), rowLen);
        rows = FRows.data();
    }
    if (!FMap->WriteAt(e->FOffset + kHeaderBytes, rows, rowLen * size_t(h))) KeepUnwritten(e, rows, w, h, bits);
    return e;
}

// rows may point into FRows, so they must be copied before anything refills that buffer.
void TPxVirtualDIBList::KeepUnwritten(TPxVirtualDIBEntry* entry, const uint8_t* rows, int w, int h, int bits) {
    std::unique_ptr<TBitmap> kept = NewTBitmap();
    if (!RowsToTBitmap(rows, w, h, bits, *kept)) return;
    // The list's own loan: no caller's release ends it.
    FLent.push_back(TLent{entry, std::move(kept), 1});
    // LockBitmap takes the count from 1 to 2 and its release back to 1, so matched calls leave
    // this loan standing.
    entry->FLent = true;
}

void TPxVirtualDIBList::Delete(TPxVirtualDIBEntry* entry) {
    const int index = IndexOf(entry);
    if (index < 0) return;
    // Noted before DeleteAt, which destroys the entry.
    FFreeSlots.push_back(TFreeSlot{entry->FOffset, entry->FSlotSize});
    DeleteAt(index);
    if (FImages.empty()) {
        // With no images left, allocation starts over at offset 0. Reset must then also drop the
        // free slots, or the same space could be handed out twice.
        FFileSize = FGrowth;
        FNextFree = 0;
        Reset();
    }
}

// A loan ends here whatever its count, and its bitmap is freed. A later ReleaseBitmap with that
// pointer finds no match and does nothing.
void TPxVirtualDIBList::DeleteAt(int index) {
    TPxVirtualDIBEntry* e = Items(index);
    if (!e) return;
    for (size_t i = 0; i < FLent.size(); ++i)
        if (FLent[i].FEntry == e) {
            FLent.erase(FLent.begin() + static_cast<ptrdiff_t>(i));
            break;
        }
    // Has to come before the erase from FLive, because Unmap ignores entries that Has does not
    // know.
    Unmap(e);
    FLive.erase(e);
    FImages.erase(FImages.begin() + index);
}

void TPxVirtualDIBList::Map(TPxVirtualDIBEntry* entry) {
    if (!Has(entry)) return;
    if (entry->FView) {
        // Becomes the most recent.
        auto it = std::find(FMapped.begin(), FMapped.end(), entry);
        // Moves the entry to the end and keeps the order of the others: A, B, C becomes B, C, A
        // when A is used.
        std::rotate(it, it + 1, FMapped.end());
        return;
    }
    while (FMappedCount + 1 > ImageCacheSize && !FMapped.empty()) UnmapOldest();
    // Room was made beforehand, so the limit holds even for a moment. With ImageCacheSize at 0 one
    // view is still made, as the loop stops at an empty list.
    entry->FView = FMap->MapView(entry->FOffset, entry->FSlotSize);
    if (!entry->FView) return;
    FMapped.push_back(entry);
    ++FMappedCount;
}

// An entry has a view exactly while it is in FMapped, and FMappedCount is the length of that list.
// The three change together, which is why the find below succeeds.
void TPxVirtualDIBList::Unmap(TPxVirtualDIBEntry* entry) {
    if (!Has(entry) || !entry->FView) return;
    FMap->UnmapView(entry->FView);
    entry->FView = nullptr;
    FMapped.erase(std::find(FMapped.begin(), FMapped.end(), entry));
    --FMappedCount;
}

void TPxVirtualDIBList::UnmapOldest() {
    if (!FMapped.empty()) Unmap(FMapped.front());
}

void TPxVirtualDIBList::UnmapAll() {
    while (!FMapped.empty()) Unmap(FMapped.back());
}

// The space is added to the file size, not to what is still free. Three 200 x 200 images of 24
// bits add 3 x 131,072 = 393,216 bytes. A count of 0 still runs Reset and so unmaps the views.
bool TPxVirtualDIBList::ReserveSpace(int width, int height, int bitCount, int count) {
    if (width < 0 || height < 0 || count < 0) return false;
    const uint64_t slot = SlotBytes(uint64_t(height) * RowLen64(width, bitCount) + kHeaderBytes);
    uint64_t extra, size;
    if (!slot || __builtin_mul_overflow(slot, uint64_t(count), &extra) || __builtin_add_overflow(FFileSize, extra, &size))
        return false;
    return GrowTo(size);
}

bool TPxVirtualDIBList::ReadHeader(const TPxVirtualDIBEntry* entry, TPxDibHeader& header) {
    return Has(entry) && FMap->ReadAt(entry->FOffset, &header, sizeof header);
}

void TPxVirtualDIBList::CopyToTBitmap(TPxVirtualDIBEntry* entry, TBitmap& tbitmap) { ReadImage(entry, tbitmap); }

bool TPxVirtualDIBList::ReadImage(const TPxVirtualDIBEntry* entry, TBitmap& tbitmap) {
    TPxDibHeader h;
    if (!ReadHeader(entry, h)) return false;
    // The size comes from the stored header, since FSourceWidth and FSourceHeight may have been
    // overwritten through the setters.
    const int w = h.biWidth, ht = h.biHeight, bits = h.biBitCount;
    FRows.resize(static_cast<size_t>(RowLen64(w, bits)) * static_cast<size_t>(ht));
    if (!FMap->ReadAt(entry->FOffset + kHeaderBytes, FRows.data(), FRows.size())) return false;
    return RowsToTBitmap(FRows.data(), w, ht, bits, tbitmap);
}

void TPxVirtualDIBList::CopyFromTBitmap(TPxVirtualDIBEntry* entry, TBitmap& tbitmap) {
    TPxDibHeader header;
    if (!ReadHeader(entry, header)) return;
    const int w = tbitmap.Width(), h = tbitmap.Height(), bits = TPixelFormatBits(tbitmap.PixelFormat());
    if (bits != 1 && bits != 24) return;
    // With size and depth unchanged the stored header still fits, and just the rows are rewritten
    // in place.
    if ((header.biWidth != w || header.biHeight != h || header.biBitCount != bits) && !AllocSlot(*entry, w, h, bits))
        return;
    const size_t rowLen = static_cast<size_t>(RowLen64(w, bits));
    FRows.resize(rowLen * static_cast<size_t>(h));
    for (int k = 0; k < h; ++k) std::memcpy(FRows.data() + size_t(k) * rowLen, tbitmap.ScanLine(h - 1 - k), rowLen);
    FMap->WriteAt(entry->FOffset + kHeaderBytes, FRows.data(), FRows.size());
}

// The pointer leads into a vector and is good only until a loan is added or removed.
TPxVirtualDIBList::TLent* TPxVirtualDIBList::LentOf(const TPxVirtualDIBEntry* entry) {
    const int i = IndexOfLent(entry);
    return i < 0 ? nullptr : &FLent[static_cast<size_t>(i)];
}

int TPxVirtualDIBList::IndexOfLent(const TPxVirtualDIBEntry* entry) const {
    for (size_t i = 0; i < FLent.size(); ++i)
        if (FLent[i].FEntry == entry) return static_cast<int>(i);
    return -1;
}

TBitmap* TPxVirtualDIBList::LockBitmap(TPxVirtualDIBEntry* entry) {
    if (!Has(entry)) return nullptr;
    if (TLent* lent = LentOf(entry)) {
        ++lent->FCount;
        return lent->FBitmap.get();
    }
    std::unique_ptr<TBitmap> bitmap = NewTBitmap();
    if (!ReadImage(entry, *bitmap)) return nullptr;
    // The bitmap sits behind a unique_ptr, so its address holds when FLent moves its elements.
    FLent.push_back(TLent{entry, std::move(bitmap), 1});
    entry->FLent = true;
    return FLent.back().FBitmap.get();
}

void TPxVirtualDIBList::EndLoan(size_t lentIndex, bool writeBack) {
    TLent& lent = FLent[lentIndex];
    --lent.FCount;
    // Stored before the erase below, which frees the bitmap. A release that is not the last stores
    // too, with the pixels as they are at that moment.
    if (writeBack) CopyFromTBitmap(lent.FEntry, *lent.FBitmap);
    if (lent.FCount > 0) return;
    lent.FEntry->FLent = false;
    FLent.erase(FLent.begin() + static_cast<ptrdiff_t>(lentIndex));
}

void TPxVirtualDIBList::ReleaseBitmap(TBitmap* tbitmap, bool writeBack) {
    for (size_t i = 0; i < FLent.size(); ++i)
        if (FLent[i].FBitmap.get() == tbitmap) {
            EndLoan(i, writeBack);
            return;
        }
}

void TPxVirtualDIBList::ReleaseEntryBitmap(TPxVirtualDIBEntry* entry, bool writeBack) {
    const int i = IndexOfLent(entry);
    if (i >= 0) EndLoan(static_cast<size_t>(i), writeBack);
}

int TPxVirtualDIBList::GetImageWidth(TPxVirtualDIBEntry* entry) {
    // The borrower may have resized the bitmap, so it takes precedence over the header in the
    // slot.
    if (TLent* lent = LentOf(entry)) return lent->FBitmap->Width();
    TPxDibHeader h;
    return ReadHeader(entry, h) ? h.biWidth : 0;
}

int TPxVirtualDIBList::GetImageHeight(TPxVirtualDIBEntry* entry) {
    if (TLent* lent = LentOf(entry)) return lent->FBitmap->Height();
    TPxDibHeader h;
    return ReadHeader(entry, h) ? h.biHeight : 0;
}

int TPxVirtualDIBList::GetBitCount(TPxVirtualDIBEntry* entry) {
    if (TLent* lent = LentOf(entry)) return TPixelFormatBits(lent->FBitmap->PixelFormat());
    TPxDibHeader h;
    return ReadHeader(entry, h) ? h.biBitCount : 0;
}

uint8_t* TPxVirtualDIBList::GetBits(TPxVirtualDIBEntry* entry) {
    if (Has(entry) && entry->FLent) {
        TLent* lent = LentOf(entry);
        if (!lent || lent->FBitmap->Height() <= 0) return nullptr;
        TBitmap& b = *lent->FBitmap;
        // With a negative stride the last row has the lowest address: at height 4 and stride -8,
        // ScanLine(3) lies 24 bytes before ScanLine(0).
        return b.ScanLine(b.RowStride() < 0 ? b.Height() - 1 : 0);
    }
    Map(entry);
    return Has(entry) && entry->FView ? entry->FView + kHeaderBytes : nullptr;
}

bool TPxVirtualDIBList::ReadSlot(TPxVirtualDIBEntry* entry, std::vector<uint8_t>& dib) {
    dib.clear();
    if (!Has(entry) || entry->FLent) return false;
    // Takes the used bytes, not the slot: 120,048 rather than 131,072 for a 200 x 200 image of 24
    // bits.
    dib.resize(entry->FUsedBytes);
    if (FMap->ReadAt(entry->FOffset, dib.data(), dib.size())) return true;
    dib.clear();
    return false;
}

const TPxDibInfo* TPxVirtualDIBList::GetBitmapInfo(TPxVirtualDIBEntry* entry) {
    if (Has(entry) && entry->FLent) {
        TLent* lent = LentOf(entry);
        if (!lent) return nullptr;
        TBitmap& b = *lent->FBitmap;
        // Top-down rows are described by a negative height.
        FillHeader(FLentInfo, b.Width(), b.RowStride() < 0 ? b.Height() : -b.Height(), TPixelFormatBits(b.PixelFormat()));
        // One header serves all loans, so the next call for a lent entry overwrites it.
        return &FLentInfo;
    }
    Map(entry);
    return Has(entry) && entry->FView ? reinterpret_cast<const TPxDibInfo*>(entry->FView) : nullptr;
}

// Changes the entry alone; the header in the slot keeps the stored width, and a new slot sets this
// value again.
void TPxVirtualDIBList::SetOriginalWidth(TPxVirtualDIBEntry* entry, int value) {
    if (Has(entry)) entry->FSourceWidth = value;
}

void TPxVirtualDIBList::SetOriginalHeight(TPxVirtualDIBEntry* entry, int value) {
    if (Has(entry)) entry->FSourceHeight = value;
}

} // namespace sx
