#pragma once
// TPxBitmap: the image. Pixels live in one of three places: a heap block
// (rows bottom-up), a temporary memory-mapped file (rows top-down, for images
// above the memory threshold) or a platform bitmap (own or wrapped). Everyone
// reaches pixels through GetScanline, row 0 being the top row.
//
// The row-pointer rule: on LocationMappedFile a pointer from GetScanline is
// valid only until the next GetScanline on the same bitmap. A routine that
// needs two rows of one bitmap at once pins the first with
// GetPersistentScanline (released by FreePersistentScanline) or copies it.
// Rows of two different bitmaps may be held together. Builds with
// SELTRIX_STALE_ROW_CHECK make a stale mapped row pointer fault at once
// (SetStaleRowCheck).
#include "core/pxhelpers.h"
#include "core/pxtypes.h"
#include "core/tbitmap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sx {

class TCanvas;
class TPxMask;

// Directory for the image library's temporary files; empty means the
// system's temporary directory.
extern std::string PxTempDirectory;

// Available physical memory in bytes, 0 when it cannot be read.
uint64_t GetAvailPhysMemory();

// The interface that TPxBitmap and the DIB-section bitmap share.
class TPxBaseBitmap {
public:
    virtual ~TPxBaseBitmap() = default;
    virtual void* GetScanline(int row) = 0;
    virtual int GetBitCount() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetWidth() const = 0;
    virtual TPxBitmapPixelFormat GetPixelFormat() const = 0;
    virtual int GetRowLen() const = 0;
    virtual void Allocate(int width, int height, TPxBitmapPixelFormat pixelFormat) = 0;
    virtual void Assign(TPxBaseBitmap* source) = 0;
};

// A temporary file mapped into memory by views. The file is unlinked as soon
// as it is created, so nothing is left behind even by a killed process.
class TPxMemoryMapped {
public:
    TPxMemoryMapped();
    ~TPxMemoryMapped();
    TPxMemoryMapped(const TPxMemoryMapped&) = delete;
    TPxMemoryMapped& operator=(const TPxMemoryMapped&) = delete;

    // Creates a file of size bytes (empty name: a unique temporary file with
    // the prefix "imaging" in PxTempDirectory or the system's temporary
    // directory). False, with nothing left open, on any failure.
    bool CreateFile(const std::string& name, uint64_t size);
    // Only while open: sets a new size. False on failure.
    bool Resize(uint64_t size);
    // Maps bytes at offset (a multiple of the 65,536-byte granularity) with
    // write access; nullptr on failure.
    uint8_t* MapView(uint64_t offset, size_t bytes);
    void UnmapView(uint8_t* view);
    void UnmapAll();
    // Copies count bytes at the same offsets into target's file.
    bool CopyTo(TPxMemoryMapped& target, uint64_t offset, uint64_t count);
    // Reads or writes bytes of the file without a view (coherent with the
    // views); false unless all of them lie in the file and were moved.
    bool ReadAt(uint64_t offset, void* data, size_t bytes);
    bool WriteAt(uint64_t offset, const void* data, size_t bytes);
    void Close();
    // Close, but the descriptor is closed on a helper thread: the kernel
    // frees the written pages of a large file there, which takes about as
    // long as writing them did.
    void CloseInBackground();

    bool IsOpen() const { return FFile >= 0; }
    uint64_t Size() const { return FSize; }
    const std::string& FileName() const { return FFileName; }

private:
    void Close(bool inBackground);
    struct View {
        uint8_t* base;
        size_t bytes;
    };
    int FFile = -1; // descriptor, -1 while closed
    uint64_t FSize = 0;
    std::string FFileName;
    bool FNamedFile = false; // a temporary file is unlinked at creation already
    std::vector<View> FViews;
};

class TPxBitmap final : public TPxBaseBitmap {
public:
    TPxBitmap();
    ~TPxBitmap() override;
    TPxBitmap(const TPxBitmap&) = delete;
    TPxBitmap& operator=(const TPxBitmap&) = delete;

    // An alpha-channel bitmap: Pixel8Gray, filled with 255 (full).
    // LocationTBitmap becomes LocationMemory.
    static std::unique_ptr<TPxBitmap> CreateAlpha(int width, int height, TPxBitmapLocation location);

    // ---- Row access: the hot path of every kernel.
    // Pointer to the first byte of row (0 = top). No bounds check.
    void* GetScanline(int row) override {
        if (FLocation == LocationMemory)
            return FMemory + static_cast<ptrdiff_t>(FHeight - 1 - row) * FRowLen;
        if (FLocation == LocationTBitmap) return FRowCache[static_cast<size_t>(row)];
        if (FLocation == LocationMappedFile) {
            const uint64_t offset = static_cast<uint64_t>(row) * static_cast<uint32_t>(FRowLen);
            if (offset >= FWindowStart && offset + static_cast<uint32_t>(FRowLen) <= FWindowEnd)
                return FCurrentView + (offset - FWindowStart);
            return MapRow(row);
        }
        return nullptr;
    }
    // Reading a row still moves the mapped view, hence the const_cast.
    const void* GetScanline(int row) const { return const_cast<TPxBitmap*>(this)->GetScanline(row); }
    // Typed row access: bmp.Scanline<TRGBTriple>(y).
    template <typename T = uint8_t> T* Scanline(int row) { return static_cast<T*>(GetScanline(row)); }
    template <typename T = uint8_t> const T* Scanline(int row) const { return static_cast<const T*>(GetScanline(row)); }

    // A row pointer that stays valid until FreePersistentScanline(row).
    void* GetPersistentScanline(int row);
    // Releases the latest pin of row (mapped file only); nothing when none.
    void FreePersistentScanline(int row);

    // ---- The virtual slots.
    int GetBitCount() const override { return FBitCount; }
    int GetHeight() const override { return FHeight; }
    int GetWidth() const override { return FWidth; }
    TPxBitmapPixelFormat GetPixelFormat() const override { return FPixelFormat; }
    int GetRowLen() const override { return FRowLen; }
    // New size and format; pixels not initialised. Throws EOutOfMemory (and
    // leaves the bitmap empty) when no storage at all can be had.
    void Allocate(int width, int height, TPxBitmapPixelFormat pixelFormat) override;
    // Raises EOutOfMemory ("Image too large") for a size whose rows cannot be
    // measured: what an operation checks before it touches anything.
    static void CheckSize(int width, int height, TPxBitmapPixelFormat pixelFormat);
    // The same for a platform bitmap, which must also fit the machine's memory.
    static void CheckPlatformSize(int width, int height, TPxBitmapPixelFormat pixelFormat);
    // Copies size, format, rows, palette and alpha channel of a TPxBitmap,
    // keeping this bitmap's storage location. Other classes are ignored.
    void Assign(TPxBaseBitmap* source) override;
    void Assign(TPxBitmap& source) { Assign(static_cast<TPxBaseBitmap*>(&source)); }
    // The same without the alpha channel and FBWConversion; FFull false.
    void AssignBitmap(TPxBitmap& source);
    // AssignBitmap of a result made beside this bitmap, which is left empty:
    // its storage is taken over without a copy (a platform bitmap is
    // re-formatted in place), so the image changes only once the result is
    // whole. FBWConversion and the alpha-channel role stay.
    void AdoptBitmap(TPxBitmap& result);
    // Copies a platform bitmap (CopyFromTBitmap); nothing for nullptr.
    void Assign(TBitmap* source) {
        if (source) CopyFromTBitmap(*source);
    }

    // ---- Size, format and location.
    void SetWidth(int width);
    void SetHeight(int height);
    // Alignments: 0 left/top, 1 centre, 2 right/bottom.
    void ResizeCanvas(int newWidth, int newHeight, TColor fillColour, int alphaFill, int horzAlign, int vertAlign);
    // Moves the inclusive rectangle (x1, y1)-(x2, y2) to (destX, destY); the
    // vacated area takes fillValue.
    void MoveRect(int x1, int y1, int x2, int y2, int destX, int destY, TColor fillValue);
    void SetPixelFormat(TPxBitmapPixelFormat format) {
        if (format != FPixelFormat) ConvertPixelFormat(format);
    }
    TPxBitmapLocation GetLocation() const { return FLocation; }
    void SetLocation(TPxBitmapLocation location);
    // The platform bitmap's canvas (moves the image into LocationTBitmap first).
    TCanvas* GetCanvas();
    // Works directly on the caller's platform bitmap (pf1bit / pf24bit).
    void WrapTBitmap(TBitmap* bitmap, bool freeFirst);
    // The platform bitmap of LocationTBitmap (nullptr otherwise).
    TBitmap* GetTBitmap() const { return FBitmap; }
    bool IsBorrowed() const { return FBorrowed; }
    // Hands everything over to target and leaves this bitmap empty.
    void MoveContentsTo(TPxBitmap& target);
    // Frees all storage; 0 x 0 afterwards, format and location kept.
    void FreeImage();

    // ---- Alpha channel.
    TPxBitmap* GetAlphaChannel();
    bool HasAlphaChannel() const { return FAlphaChannel != nullptr; }
    void RemoveAlphaChannel();
    bool IsAlpha() const { return FIsAlpha; }

    // ---- Pixels and palette.
    // Pixel1Bit: value > 0 counts as 255; 24-bit: a TColor.
    void Fill(int value);
    // Zeroes rows first to last - 1 (clamped to the image). Whole pages of
    // memory storage are handed back to the system rather than written: they
    // read as zeros, and rows no one has written yet cost nothing, where
    // writing them would first map every page of a large image.
    void ClearRows(int first, int last);
    // Inclusive rectangle, no clipping.
    void FillRect(int x1, int y1, int x2, int y2, int value);
    TRGBTriple* GetPalette() { return FPalette.get(); }
    const TRGBTriple* GetPalette() const { return FPalette.get(); }
    int GetPaletteCount() const { return FPaletteCount; }
    // Triple unchanged when index is out of range.
    void GetPaletteEntry(int index, TRGBTriple& triple) const;
    void UpdateTBitmapPalette();
    // The colour of one pixel for any format.
    void GetPixelRGB(int x, int y, TRGBTriple& triple) const;
    static void GetPixelRGB(const TPxBitmap& bitmap, int x, int y, TRGBTriple& triple) { bitmap.GetPixelRGB(x, y, triple); }

    // Every pixel holds the maximum value (set by Fill).
    bool GetFull() const { return FFull; }
    void SetFull(bool full) { FFull = full; }

    // Copies a rectangle into a bitmap of the same format, clipped to both.
    void CopyRectTo(TPxBitmap& dest, int srcX, int srcY, int destX, int destY, int width, int height);

    // ---- Conversions and copies with neighbours (core/pxconvert.cpp).
    void ConvertPixelFormat(TPxBitmapPixelFormat format);
    static void CopyToTBitmap(TPxBitmap& bitmap, TBitmap& tbitmap);
    void CopyFromTBitmap(TBitmap& tbitmap);
    void CopyFromMask(TPxMask* mask);
    static void CopyToMask(TPxBitmap& bitmap, TPxMask& mask);

    // ---- Storage threshold: images above it go to the mapped file.
    uint64_t GetMemoryThreshold() const { return FMemoryThreshold; }
    void SetMemoryThreshold(uint64_t threshold) { FMemoryThreshold = threshold; }
    // Large images in memory take kept work blocks (warm pages, cleared)
    // unless set off: a bitmap that only gives a size and whose pixels are
    // never touched then takes fresh pages of its own, which cost nothing
    // untouched and go back to the system with it, and leaves the warm
    // blocks to the memory that is written.
    void SetKeptBlocks(bool kept) { FKeptBlocks = kept; }
    // The threshold for an available amount of memory: half of it, 32 MiB
    // when it cannot be read (0), never 0.
    static uint64_t ThresholdForAvailableMemory(uint64_t available);
    // Threshold given to every new bitmap instead of the machine's (tests);
    // nullopt restores the machine's.
    static void SetDefaultMemoryThreshold(std::optional<uint64_t> threshold);
    // Stale-row check mode (on by default in SELTRIX_STALE_ROW_CHECK builds):
    // each mapped row access maps a fresh view and the superseded one faults.
    static void SetStaleRowCheck(bool on);
    static bool GetStaleRowCheck();
    // Makes storage fail on purpose (tests): creating or resizing the mapped
    // file, the heap block, mapping a view, or writes to a mapped file of at
    // least failWritesFrom bytes (0: none), as a full disk takes a small
    // header and refuses the rows after it.
    static void SetStorageFaultsForTest(bool failFile, bool failHeap, bool failViews, size_t failWritesFrom = 0);

    // 0 = 8x8 ordered dither, 1 = threshold at the mean gray (conversion to
    // Pixel1Bit).
    uint8_t FBWConversion = 1;

private:
    void* MapRow(int row);
    void AllocateStorage();
    bool AllocateMapped(uint64_t size);
    bool AllocateHeap(uint64_t size);
    void AllocateTBitmap();
    // The one rule of platform-bitmap storage, run after every change of
    // FBitmap: size, format code, bit count and row length are the platform
    // bitmap's own, and an alpha channel is absent or of the image's size.
    void FollowTBitmap();
    void BuildRowCache();
    // SetWidth/SetHeight, alpha channel included: one of the two dimensions changes.
    void ResizeKeeping(int width, int height, bool widthChanged);
    // A bitmap that will take this one's place gets its storage rules.
    void PrepareSuccessor(TPxBitmap& next) const;
    // next's contents (and the alpha channel given) become this bitmap's;
    // FBWConversion stays, FFull is cleared.
    void TakeOver(TPxBitmap& next, std::unique_ptr<TPxBitmap> alpha);
    void SetTBitmapFormat(TPxBitmapPixelFormat format);
    void ReleaseCurrentView();
    void ReleaseStorage();
    void CopyPixelsFrom(TPxBitmap& source);
    void ResetFields();
    static TPixelFormat PlatformFormat(TPxBitmapPixelFormat format);

    struct PinnedView {
        int row;
        uint8_t* view;
    };

    std::unique_ptr<TPxMemoryMapped> FMemMap;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FBitCount = 0;
    uint8_t* FCurrentView = nullptr; // row pointer base of the current view/window
    uint64_t FWindowStart = 0;       // file range reachable through FCurrentView
    uint64_t FWindowEnd = 0;
    uint8_t* FViewBase = nullptr; // mapping of FCurrentView as returned by MapView
    int32_t FRowLen = 0;
    TPxBitmapPixelFormat FPixelFormat = PixelNone;
    std::unique_ptr<TRGBTriple[]> FPalette;
    int32_t FPaletteCount = 0;
    std::unique_ptr<TPxBitmap> FAlphaChannel;
    bool FIsAlpha = false;
    uint8_t* FMemory = nullptr;
    size_t FMemoryBlock = 0; // FMemory is a work block of this many bytes; 0: from malloc
    bool FOwnMapping = false; // FMemoryBlock bytes are a mapping of its own, not a work block
    TBitmap* FBitmap = nullptr;
    std::unique_ptr<TBitmap> FOwnBitmap; // FBitmap when not borrowed
    std::vector<uint8_t*> FRowCache;
    TPxBitmapLocation FLocation = LocationMappedFile;
    bool FFull = false;
    bool FBorrowed = false;
    uint64_t FMemoryThreshold = 0;
    bool FKeptBlocks = true;
    std::vector<PinnedView> FPinnedViews;
};

} // namespace sx
