#pragma once
// TPxVirtualDIBList: many small images (thumbnails, frames) in one temporary
// memory-mapped file instead of the heap. Each image lives in a slot of the
// file as a ready-to-draw device-independent bitmap (48-byte header with a
// black and white palette, then the rows bottom-up); slots are whole
// multiples of the 65,536-byte mapping granularity, so each maps on its own.
//
// A slot is mapped only to hand out a pointer into it (GetBits,
// GetBitmapInfo, Map). At most ImageCacheSize slots are mapped at a time,
// the least recently used being unmapped first, so the address space used
// stays bounded however many images are stored. Every copy in or out (new
// images, lending, writing back, the getters) reads and writes the file
// directly: a fresh view costs page faults and its unmapping a TLB flush,
// many times the copy itself, and reads in random order would pay that on
// nearly every image.
//
// An image can be lent out as a platform bitmap (LockBitmap) and written
// back (ReleaseBitmap); while lent, the getters describe the lent bitmap.
// Rows that cannot be written (a full disk) are not lost: the image stays
// lent to the list itself, and the getters describe it as any lent bitmap.
//
// Pointers from GetBits and GetBitmapInfo stay valid until another entry is
// mapped (which may unmap this one), the entry is re-slotted or deleted, or
// the file grows. Calls with an entry that is not in the list do nothing
// (nil, 0); so do the pointer getters of a slot that cannot be mapped.
#include "core/pxbitmap.h"
#include "core/pxdibbitmap.h"
#include "core/tbitmap.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace sx {

// One image of the list.
struct TPxVirtualDIBEntry {
    uint64_t FOffset = 0;     // slot offset in the file
    uint32_t FUsedBytes = 0;  // 48 + height x row length
    uint32_t FSlotSize = 0;   // a multiple of 65,536
    uint8_t* FView = nullptr; // the mapped slot, nil when not mapped
    bool FLent = false;
    // The image's own size at creation; the thumbnail view overwrites it
    // with the size of the picture the thumbnail was made from.
    int32_t FSourceWidth = 0;
    int32_t FSourceHeight = 0;
};

class TPxVirtualDIBList {
public:
    TPxVirtualDIBList();
    ~TPxVirtualDIBList();
    TPxVirtualDIBList(const TPxVirtualDIBList&) = delete;
    TPxVirtualDIBList& operator=(const TPxVirtualDIBList&) = delete;

    // Most slots mapped at once.
    int ImageCacheSize = 10;

    // Drops the free slots and unmaps every view; resizes an open file to
    // the list's file size, or creates the file. False when that fails.
    bool Reset();
    // Deletes every image and closes the file; the next allocation creates
    // a new one.
    void Clear();

    // A new entry with a slot for an image of that size (1 or 24 bits), its
    // header written; nil when no slot can be had (other depths, a negative
    // size, a slot beyond 32 bits, a file that cannot grow, a header that
    // cannot be written).
    TPxVirtualDIBEntry* AddBlank(int width, int height, int bitCount);
    // AddBlank for the bitmap's size and depth, then its rows.
    TPxVirtualDIBEntry* AddImage(TPxBaseBitmap& bitmap);
    // Deletes the image and keeps its slot for reuse; deleting the last image
    // shrinks the file to one growth step.
    void Delete(TPxVirtualDIBEntry* entry);
    // Deletes the image without giving its slot back.
    void DeleteAt(int index);

    void Map(TPxVirtualDIBEntry* entry);
    void Unmap(TPxVirtualDIBEntry* entry);
    void UnmapOldest();
    void UnmapAll();

    // Grows the file by count slots of that image size. False on overflow
    // or when the file cannot grow (it then keeps its size).
    bool ReserveSpace(int width, int height, int bitCount, int count);

    // The stored image into a pf1bit or pf24bit platform bitmap (re-created
    // only when format or size differ).
    void CopyToTBitmap(TPxVirtualDIBEntry* entry, TBitmap& tbitmap);
    // Stores a platform bitmap; a new size or depth takes a new slot (the
    // old one is not given back). Depths other than 1 and 24 are ignored.
    void CopyFromTBitmap(TPxVirtualDIBEntry* entry, TBitmap& tbitmap);

    // The image as a platform bitmap, shared and counted while lent; nil
    // when its slot cannot be read.
    TBitmap* LockBitmap(TPxVirtualDIBEntry* entry);
    // Ends one loan, storing the bitmap back first with writeBack; the last
    // release frees it. Unknown bitmaps are ignored.
    void ReleaseBitmap(TBitmap* tbitmap, bool writeBack);
    void ReleaseEntryBitmap(TPxVirtualDIBEntry* entry, bool writeBack);
    int IndexOfLent(const TPxVirtualDIBEntry* entry) const;

    int GetImageWidth(TPxVirtualDIBEntry* entry);
    int GetImageHeight(TPxVirtualDIBEntry* entry);
    int GetBitCount(TPxVirtualDIBEntry* entry);
    // The pixel rows as they lie in memory: the slot's bottom-up rows, or
    // while lent the lent bitmap's lowest row in memory.
    uint8_t* GetBits(TPxVirtualDIBEntry* entry);
    // The header the rows of GetBits need: the slot's own, or while lent one
    // built for the lent bitmap (negative height for top-down rows).
    const TPxDibInfo* GetBitmapInfo(TPxVirtualDIBEntry* entry);

    // A copy of the slot as GetBitmapInfo and GetBits describe it, header
    // then rows, read without mapping it: for one look at each of many
    // images, where mapping them in turn would unmap one (a TLB flush) per
    // image. False, dib empty, for a foreign or lent entry or a failed read.
    bool ReadSlot(TPxVirtualDIBEntry* entry, std::vector<uint8_t>& dib);

    void SetOriginalWidth(TPxVirtualDIBEntry* entry, int value);
    void SetOriginalHeight(TPxVirtualDIBEntry* entry, int value);

    int Count() const { return static_cast<int>(FImages.size()); }
    TPxVirtualDIBEntry* Items(int index) const;
    int IndexOf(const TPxVirtualDIBEntry* entry) const;
    int MappedCount() const { return FMappedCount; }
    uint64_t FileSize() const { return FFileSize; }
    uint64_t NextFree() const { return FNextFree; }

private:
    struct TFreeSlot {
        uint64_t FOffset;
        uint32_t FSize;
    };
    struct TLent {
        TPxVirtualDIBEntry* FEntry;
        std::unique_ptr<TBitmap> FBitmap;
        int FCount;
    };

    bool Has(const TPxVirtualDIBEntry* entry) const { return entry && FLive.count(entry) != 0; }
    // Gives the entry a slot with its header written; false, with the
    // entry unchanged, when none can be had.
    bool AllocSlot(TPxVirtualDIBEntry& entry, int width, int height, int bitCount);
    // Sets the file size and resets; the old size stays when that fails.
    bool GrowTo(uint64_t size);
    TLent* LentOf(const TPxVirtualDIBEntry* entry);
    void EndLoan(size_t lentIndex, bool writeBack);
    // The slot's header; false for a foreign entry or a failed read.
    bool ReadHeader(const TPxVirtualDIBEntry* entry, TPxDibHeader& header);
    bool ReadImage(const TPxVirtualDIBEntry* entry, TBitmap& tbitmap);
    // The picture's rows could not be written to the entry's slot: it is lent
    // to the list for good, so that nothing of it is lost.
    void KeepUnwritten(TPxVirtualDIBEntry* entry, const uint8_t* rows, int width, int height, int bitCount);

    std::unique_ptr<TPxMemoryMapped> FMap;
    uint64_t FFileSize = 65536;
    std::vector<std::unique_ptr<TPxVirtualDIBEntry>> FImages;
    std::unordered_set<const TPxVirtualDIBEntry*> FLive;
    std::vector<TPxVirtualDIBEntry*> FMapped; // least recently used first
    std::vector<TFreeSlot> FFreeSlots;
    uint64_t FNextFree = 0;
    uint32_t FGrowth = 65536;
    int FMappedCount = 0;
    std::vector<TLent> FLent;
    uint32_t FLastSlot = 0;
    TPxDibInfo FLentInfo;
    std::vector<uint8_t> FRows; // rows in file order on their way in or out
};

} // namespace sx
