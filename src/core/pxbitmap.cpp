#include "core/pxbitmap.h"

#include "core/util/files.h"
#include "platform/exceptions.h"
#include "platform/forksafe.h"
#include "platform/system.h"
#include "platform/workblocks.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace sx {

std::string PxTempDirectory;

namespace {

constexpr uint64_t kGranularity = 65536;
constexpr uint64_t kLargestImage = uint64_t{1} << 40;
constexpr uint64_t kDefaultThreshold = 33554432; // when memory cannot be read
constexpr uint64_t kHugePage = 2u << 20;
constexpr uint64_t kHugeBlockMin = 4 * kHugePage; // smaller blocks would waste too much of the last page
// Rows are served from one window of the file, a 1 GiB-aligned chunk (plus
// the tail of a row that crosses its end). A window is remapped only when a
// row falls outside it, so its pages, once touched, stay mapped from pass to
// pass: mapping pages again is what makes file storage slow, not reading them.
constexpr uint64_t kWindowBytes = 1ull << 30;
// Stale-row check: every row access maps a view of its own, and superseded
// views stay reserved and inaccessible for this many further views, so that
// a stale row pointer faults instead of reading another row.
constexpr size_t kQuarantine = 256;
#ifdef SELTRIX_STALE_ROW_CHECK
bool gStaleRowCheck = true;
#else
bool gStaleRowCheck = false;
#endif

std::optional<uint64_t> gThresholdOverride;
bool gFailFile = false;
bool gFailHeap = false;
bool gFailViews = false;
size_t gFailWritesFrom = 0;

// Sizes the file with its blocks reserved: a sparse file whose blocks the
// file system cannot give later kills the process (SIGBUS) on a write
// through the mapping. False when the space is not there, the file size
// limit included (with SIGXFSZ ignored; the caller then falls back).
bool ReserveFileSpace(int fd, uint64_t offset, uint64_t bytes) {
    if (bytes == 0) return true;
    int error;
    do {
        error = ::posix_fallocate(fd, static_cast<off_t>(offset), static_cast<off_t>(bytes));
    } while (error == EINTR);
    if (error == 0) return true;
    // Blocks reserved before the failure go again with the old size.
    [[maybe_unused]] const int shrunk = ::ftruncate(fd, static_cast<off_t>(offset));
    return false;
}

uint64_t PhysicalMemory() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0) return UINT64_MAX;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
}

struct Quarantined {
    uint8_t* base;
    size_t bytes;
};
// Bitmaps on different threads share it.
struct TQuarantine {
    TQuarantine() { HoldAcrossFork(Lock); }
    std::mutex Lock;
    std::deque<Quarantined> Views;
};
TQuarantine& Quarantine() {
    constinit static TMadeOnce<TQuarantine> q;
    return q.Get();
}

} // namespace

uint64_t GetAvailPhysMemory() {
    std::optional<uint64_t> m = AvailablePhysicalMemory();
    return m ? *m : 0;
}

// ---------------------------------------------------------------- TPxMemoryMapped

TPxMemoryMapped::TPxMemoryMapped() = default;

TPxMemoryMapped::~TPxMemoryMapped() { Close(); }

bool TPxMemoryMapped::CreateFile(const std::string& name, uint64_t size) {
    Close();
    if (gFailFile) return false;
    std::string path;
    int fd = -1;
    if (name.empty()) {
        std::string dir = PxTempDirectory.empty() ? TempDirectory() : PxTempDirectory;
        ForceDirectories(dir);
        if (dir.back() != '/') dir += '/';
        std::string templ = dir + "imagingXXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        fd = ::mkstemp(buf.data());
        if (fd < 0) return false;
        path = buf.data();
        // Unlinked at once: the open descriptor keeps the data, a killed
        // process leaves nothing behind.
        ::unlink(path.c_str());
    } else {
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        path = name;
    }
    if (size > static_cast<uint64_t>(INT64_MAX) || !ReserveFileSpace(fd, 0, size)) {
        ::close(fd);
        if (!name.empty()) ::unlink(path.c_str());
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) != size) {
        ::close(fd);
        if (!name.empty()) ::unlink(path.c_str());
        return false;
    }
    FFile = fd;
    FSize = size;
    FFileName = path;
    FNamedFile = !name.empty();
    return true;
}

bool TPxMemoryMapped::Resize(uint64_t size) {
    if (!IsOpen() || gFailFile || size > static_cast<uint64_t>(INT64_MAX)) return false;
    if (size > FSize ? !ReserveFileSpace(FFile, FSize, size - FSize) : ::ftruncate(FFile, static_cast<off_t>(size)) != 0)
        return false;
    FSize = size;
    return true;
}

uint8_t* TPxMemoryMapped::MapView(uint64_t offset, size_t bytes) {
    if (!IsOpen() || bytes == 0 || gFailViews) return nullptr;
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, FFile, static_cast<off_t>(offset));
    if (p == MAP_FAILED) return nullptr;
    FViews.push_back(View{static_cast<uint8_t*>(p), bytes});
    return static_cast<uint8_t*>(p);
}

void TPxMemoryMapped::UnmapView(uint8_t* view) {
    for (size_t i = FViews.size(); i-- > 0;) {
        if (FViews[i].base != view) continue;
        View v = FViews[i];
        FViews.erase(FViews.begin() + static_cast<ptrdiff_t>(i));
        if (gStaleRowCheck &&
            ::mmap(v.base, v.bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0) ==
                v.base) {
            // Keep the address range reserved and inaccessible for a while.
            TQuarantine& quarantine = Quarantine();
            std::lock_guard<std::mutex> lock(quarantine.Lock);
            auto& q = quarantine.Views;
            q.push_back(Quarantined{v.base, v.bytes});
            while (q.size() > kQuarantine) {
                ::munmap(q.front().base, q.front().bytes);
                q.pop_front();
            }
        } else {
            ::munmap(v.base, v.bytes);
        }
        return;
    }
}

void TPxMemoryMapped::UnmapAll() {
    while (!FViews.empty()) UnmapView(FViews.back().base);
}

bool TPxMemoryMapped::CopyTo(TPxMemoryMapped& target, uint64_t offset, uint64_t count) {
    if (!IsOpen() || !target.IsOpen()) return false;
    constexpr uint64_t kPiece = 1048576;
    while (count > 0) {
        const uint64_t start = offset & ~(kGranularity - 1);
        const uint64_t skip = offset - start;
        const uint64_t n = std::min(count, kPiece);
        uint8_t* src = MapView(start, static_cast<size_t>(skip + n));
        uint8_t* dst = target.MapView(start, static_cast<size_t>(skip + n));
        if (src && dst) std::memcpy(dst + skip, src + skip, static_cast<size_t>(n));
        if (src) UnmapView(src);
        if (dst) target.UnmapView(dst);
        if (!src || !dst) return false;
        offset += n;
        count -= n;
    }
    return true;
}

namespace {
// Moves all bytes with pread or pwrite, resuming after short transfers.
template <typename Io, typename Ptr>
bool TransferAll(Io io, int fd, uint64_t offset, Ptr data, size_t bytes) {
    while (bytes > 0) {
        const ssize_t n = io(fd, data, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        offset += static_cast<uint64_t>(n);
        bytes -= static_cast<size_t>(n);
    }
    return true;
}
} // namespace

bool TPxMemoryMapped::ReadAt(uint64_t offset, void* data, size_t bytes) {
    if (!IsOpen() || offset > FSize || bytes > FSize - offset) return false;
    return TransferAll(::pread, FFile, offset, static_cast<uint8_t*>(data), bytes);
}

bool TPxMemoryMapped::WriteAt(uint64_t offset, const void* data, size_t bytes) {
    if (!IsOpen() || offset > FSize || bytes > FSize - offset) return false;
    if (gFailWritesFrom && bytes >= gFailWritesFrom) return false;
    return TransferAll(::pwrite, FFile, offset, static_cast<const uint8_t*>(data), bytes);
}

void TPxMemoryMapped::Close() { Close(false); }

void TPxMemoryMapped::CloseInBackground() { Close(true); }

void TPxMemoryMapped::Close(bool inBackground) {
    if (!IsOpen()) return;
    UnmapAll();
    const int file = FFile;
    bool closed = false;
    if (inBackground) {
        try {
            std::thread([file] { ::close(file); }).detach();
            closed = true;
        } catch (const std::system_error&) {
            // No thread to be had: closed here.
        }
    }
    if (!closed) ::close(file);
    FFile = -1;
    FSize = 0;
    // An unnamed file was unlinked when created; a named one is deleted now.
    if (FNamedFile) ::unlink(FFileName.c_str());
    FNamedFile = false;
    FFileName.clear();
}

// ---------------------------------------------------------------- TPxBitmap

uint64_t TPxBitmap::ThresholdForAvailableMemory(uint64_t available) {
    if (available == 0) return kDefaultThreshold;
    return std::max<uint64_t>(available / 2, 1);
}

void TPxBitmap::SetDefaultMemoryThreshold(std::optional<uint64_t> threshold) { gThresholdOverride = threshold; }

void TPxBitmap::SetStaleRowCheck(bool on) { gStaleRowCheck = on; }
bool TPxBitmap::GetStaleRowCheck() { return gStaleRowCheck; }

void TPxBitmap::SetStorageFaultsForTest(bool failFile, bool failHeap, bool failViews, size_t failWritesFrom) {
    gFailFile = failFile;
    gFailHeap = failHeap;
    gFailViews = failViews;
    gFailWritesFrom = failWritesFrom;
}

TPxBitmap::TPxBitmap() : FMemMap(std::make_unique<TPxMemoryMapped>()) {
    FMemoryThreshold = gThresholdOverride ? *gThresholdOverride : ThresholdForAvailableMemory(GetAvailPhysMemory());
}

TPxBitmap::~TPxBitmap() { FreeImage(); }

std::unique_ptr<TPxBitmap> TPxBitmap::CreateAlpha(int width, int height, TPxBitmapLocation location) {
    auto b = std::make_unique<TPxBitmap>();
    b->FIsAlpha = true;
    b->FBorrowed = false;
    b->FLocation = location == LocationTBitmap ? LocationMemory : location;
    b->Allocate(width, height, Pixel8Gray);
    b->Fill(255);
    return b;
}

void TPxBitmap::ReleaseCurrentView() {
    if (FViewBase) FMemMap->UnmapView(FViewBase);
    FViewBase = nullptr;
    FCurrentView = nullptr;
    FWindowStart = FWindowEnd = 0;
}

void* TPxBitmap::MapRow(int row) {
    if (!FMemMap->IsOpen() || FRowLen <= 0) return nullptr;
    const uint64_t rowLen = static_cast<uint32_t>(FRowLen);
    const uint64_t offset = static_cast<uint64_t>(row) * rowLen;
    const uint64_t start = offset & ~((gStaleRowCheck ? kGranularity : kWindowBytes) - 1);
    const uint64_t need = offset - start + rowLen;
    ReleaseCurrentView();
    const uint64_t fileLeft = FMemMap->Size() > start ? FMemMap->Size() - start : 0;
    const uint64_t bytes = gStaleRowCheck ? need : std::max(need, std::min(kWindowBytes, fileLeft));
    uint8_t* view = FMemMap->MapView(start, static_cast<size_t>(bytes));
    if (!view) {
        // No rows can be had: never leave a bitmap with a size but no rows.
        FreeImage();
        throw EOutOfResources("Cannot map the image rows into memory");
    }
    FViewBase = view;
    FCurrentView = view;
    if (!gStaleRowCheck) {
        FWindowStart = start;
        FWindowEnd = start + bytes;
    }
    return view + (offset - start);
}

void* TPxBitmap::GetPersistentScanline(int row) {
    switch (FLocation) {
    case LocationMemory:
    case LocationTBitmap:
        return GetScanline(row);
    case LocationMappedFile: {
        if (!FMemMap->IsOpen() || FRowLen <= 0) return nullptr;
        const uint64_t rowLen = static_cast<uint32_t>(FRowLen);
        const uint64_t offset = static_cast<uint64_t>(row) * rowLen;
        const uint64_t start = offset & ~(kGranularity - 1);
        uint8_t* view = FMemMap->MapView(start, static_cast<size_t>(offset - start + rowLen));
        if (!view) {
            FreeImage();
            throw EOutOfResources("Cannot map the image rows into memory");
        }
        FPinnedViews.push_back(PinnedView{row, view});
        return view + (offset - start);
    }
    }
    return nullptr;
}

void TPxBitmap::FreePersistentScanline(int row) {
    if (FLocation != LocationMappedFile) return;
    for (size_t i = FPinnedViews.size(); i-- > 0;) {
        if (FPinnedViews[i].row != row) continue;
        FMemMap->UnmapView(FPinnedViews[i].view);
        FPinnedViews.erase(FPinnedViews.begin() + static_cast<ptrdiff_t>(i));
        return;
    }
}

void TPxBitmap::ResetFields() {
    FWidth = FHeight = FRowLen = FBitCount = FPaletteCount = 0;
    FFull = false;
    FBorrowed = false;
}

void TPxBitmap::ReleaseStorage() {
    ReleaseCurrentView();
    for (PinnedView& p : FPinnedViews) FMemMap->UnmapView(p.view);
    FPinnedViews.clear();
    FMemMap->Close();
    if (FOwnMapping) ::munmap(FMemory, FMemoryBlock);
    else if (FMemoryBlock) GiveWorkBlock(FMemory, FMemoryBlock);
    else std::free(FMemory);
    FMemory = nullptr;
    FMemoryBlock = 0;
    FOwnMapping = false;
    FOwnBitmap.reset();
    FBitmap = nullptr;
    FRowCache.clear();
    FRowCache.shrink_to_fit();
}

void TPxBitmap::FreeImage() {
    FAlphaChannel.reset();
    FPalette.reset();
    ReleaseStorage();
    ResetFields();
}

TPixelFormat TPxBitmap::PlatformFormat(TPxBitmapPixelFormat format) {
    switch (format) {
    case Pixel1Bit: return pf1bit;
    case Pixel8Palette:
    case Pixel8Gray:
    case Pixel16Gray: return pf8bit;
    case Pixel24RGB: return pf24bit;
    default: return pfDevice;
    }
}

void TPxBitmap::BuildRowCache() {
    FRowCache.clear();
    if (!FBitmap) return;
    const int h = FBitmap->Height();
    FRowCache.resize(static_cast<size_t>(std::max(h, 0)));
    for (int y = 0; y < h; ++y) FRowCache[static_cast<size_t>(y)] = FBitmap->ScanLine(y);
}

bool TPxBitmap::AllocateMapped(uint64_t size) {
    if (!FMemMap->CreateFile(std::string(), size)) return false;
    FLocation = LocationMappedFile;
    return true;
}

bool TPxBitmap::AllocateHeap(uint64_t size) {
    // A heap block larger than the machine is refused rather than attempted.
    if (gFailHeap || size > PhysicalMemory() || size > static_cast<uint64_t>(PTRDIFF_MAX)) return false;
    if (size >= kHugeBlockMin && !FKeptBlocks) {
        void* p = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        FMemory = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
        if (FMemory) FMemoryBlock = static_cast<size_t>(size), FOwnMapping = true;
    } else if (size >= kHugeBlockMin) {
        // A work block: whole 2 MB pages, offered to the kernel as huge pages
        // (mapping a fresh image 4 KB at a time costs more than decoding or
        // filtering it), and given back to the kept blocks when the image
        // goes, so that its pages, touched already, serve the next working
        // copy or result without faults.
        try {
            bool kept = false;
            FMemory = static_cast<uint8_t*>(TakeWorkBlock(static_cast<size_t>(size), &kept));
            FMemoryBlock = static_cast<size_t>(size);
            // A kept block holds an earlier image's bytes, and rows' padding
            // goes to files as it stands: cleared, as fresh pages come (its
            // pages are warm; fresh ones are left to fault where they fill).
            if (kept) std::memset(FMemory, 0, static_cast<size_t>(size));
        } catch (const EOutOfMemory&) {
            FMemory = nullptr;
        } catch (const std::bad_alloc&) {
            FMemory = nullptr;
        }
    } else {
        FMemory = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    }
    if (!FMemory) return false;
    FLocation = LocationMemory;
    return true;
}

void TPxBitmap::SetTBitmapFormat(TPxBitmapPixelFormat format) {
    FBitmap->SetSize(1, 1);
    if (format != PixelNone) FBitmap->SetPixelFormat(PlatformFormat(format));
}

void TPxBitmap::AllocateTBitmap() {
    if (!FBitmap) {
        FOwnBitmap = NewTBitmap();
        FBitmap = FOwnBitmap.get();
    }
    // Pixel16Gray has no platform format: it is held as 8-bit gray, and
    // FollowTBitmap relabels it so.
    SetTBitmapFormat(FPixelFormat);
    FBitmap->SetSize(FWidth, FHeight);
    FollowTBitmap();
}

void TPxBitmap::FollowTBitmap() {
    if (FLocation != LocationTBitmap) return;
    if (FBitmap) {
        FWidth = FBitmap->Width();
        FHeight = FBitmap->Height();
        const TPixelFormat pf = FBitmap->PixelFormat();
        FBitCount = TPixelFormatBits(pf);
        if (pf == pf1bit) FPixelFormat = Pixel1Bit;
        else if (pf == pf24bit) FPixelFormat = Pixel24RGB;
        else if (BitsPerPixelTable[FPixelFormat] != FBitCount)
            // Other platform formats keep the previous code only when it fits
            // the rows: a wider code would let every pixel routine run past them.
            FPixelFormat = FBitCount == 8 ? Pixel8Gray : PixelNone;
    } else {
        FBitCount = 0; // no rows yet
    }
    FRowLen = static_cast<int32_t>(RowLen(static_cast<uint32_t>(std::max(FWidth, 0)), static_cast<uint32_t>(FBitCount)));
    BuildRowCache();
    if (FAlphaChannel && (FAlphaChannel->FWidth != FWidth || FAlphaChannel->FHeight != FHeight)) FAlphaChannel.reset();
}

void TPxBitmap::AllocateStorage() {
    if (FWidth <= 0 || FHeight <= 0 || FPixelFormat == PixelNone) {
        // A platform bitmap follows even an empty request: it never keeps
        // rows that the image no longer describes.
        if (FLocation == LocationTBitmap) {
            if (FBitmap) AllocateTBitmap();
            else FollowTBitmap();
        }
        return;
    }
    if (FPixelFormat == Pixel8Palette) {
        FPalette.reset(new TRGBTriple[256]);
        FPaletteCount = 256;
    }
    FBitCount = BitsPerPixelTable[FPixelFormat];
    const uint64_t rowLen = (static_cast<uint64_t>(FWidth) * static_cast<uint64_t>(FBitCount) + 31) / 32 * 4;
    try {
        CheckSize(FWidth, FHeight, FPixelFormat);
    } catch (...) {
        FreeImage();
        throw;
    }
    FRowLen = static_cast<int32_t>(rowLen);
    const uint64_t size = rowLen * static_cast<uint64_t>(FHeight);
    if (FLocation == LocationMappedFile && size < FMemoryThreshold) FLocation = LocationMemory;
    if (FLocation == LocationMemory && size > FMemoryThreshold) FLocation = LocationMappedFile;
    switch (FLocation) {
    case LocationMappedFile:
        // Falls back to the heap when the file cannot be had.
        if (!AllocateMapped(size) && !AllocateHeap(size)) {
            FreeImage();
            throw EOutOfMemory();
        }
        break;
    case LocationMemory:
        if (!AllocateHeap(size) && !AllocateMapped(size)) {
            FreeImage();
            throw EOutOfMemory();
        }
        break;
    case LocationTBitmap:
        try {
            CheckPlatformSize(FWidth, FHeight, FPixelFormat);
        } catch (...) {
            FreeImage();
            throw;
        }
        AllocateTBitmap();
        break;
    }
    FFull = false;
}

void TPxBitmap::CheckSize(int width, int height, TPxBitmapPixelFormat pixelFormat) {
    if (width <= 0 || height <= 0 || pixelFormat == PixelNone) return;
    const uint64_t rowLen =
        (static_cast<uint64_t>(width) * static_cast<uint64_t>(BitsPerPixelTable[pixelFormat]) + 31) / 32 * 4;
    // Rows an int cannot measure, or more bytes than any storage here could
    // hold (an allocator asked for them may end the process instead of failing).
    if (rowLen > static_cast<uint64_t>(INT32_MAX) || rowLen * static_cast<uint64_t>(height) > kLargestImage)
        throw EOutOfMemory("Image too large");
}

void TPxBitmap::CheckPlatformSize(int width, int height, TPxBitmapPixelFormat pixelFormat) {
    CheckSize(width, height, pixelFormat);
    if (width <= 0 || height <= 0 || pixelFormat == PixelNone) return;
    // A platform bitmap has no file to go to: more than the memory still to
    // be had would be paged to death or end the process when its rows are
    // first written.
    const uint64_t rowLen =
        (static_cast<uint64_t>(width) * static_cast<uint64_t>(BitsPerPixelTable[pixelFormat]) + 31) / 32 * 4;
    const uint64_t bytes = rowLen * static_cast<uint64_t>(height);
    if (bytes < (uint64_t{64} << 20)) return; // small: not worth reading the system's figures
    const std::optional<uint64_t> available = AvailablePhysicalMemory();
    if (bytes > (available ? *available : PhysicalMemory()))
        throw EOutOfMemory("Not enough memory for an image of " + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels");
}

void TPxBitmap::Allocate(int width, int height, TPxBitmapPixelFormat pixelFormat) {
    if (!FBorrowed) FreeImage();
    else {
        ReleaseCurrentView();
        FPalette.reset();
        FPaletteCount = 0;
    }
    FWidth = width;
    FHeight = height;
    FPixelFormat = pixelFormat;
    AllocateStorage();
}

void TPxBitmap::CopyPixelsFrom(TPxBitmap& source) {
    if (FWidth <= 0 || FHeight <= 0 || FPixelFormat == PixelNone) return;
    if (FLocation == LocationMappedFile && source.FLocation == LocationMappedFile && FRowLen == source.FRowLen &&
        FHeight == source.FHeight) {
        ReleaseCurrentView();
        source.ReleaseCurrentView();
        if (source.FMemMap->CopyTo(*FMemMap, 0, static_cast<uint64_t>(static_cast<uint32_t>(FRowLen)) * FHeight))
            return;
        FreeImage();
        throw EOutOfResources("Cannot map the image rows into memory");
    }
    const int rows = std::min(FHeight, source.FHeight);
    const bool wordsToBytes = FPixelFormat == Pixel8Gray && source.FPixelFormat == Pixel16Gray;
    for (int y = 0; y < rows; ++y) {
        auto* s = static_cast<const uint8_t*>(source.GetScanline(y));
        auto* d = static_cast<uint8_t*>(GetScanline(y));
        if (wordsToBytes) {
            // A 16-bit image held by a platform bitmap keeps the high bytes.
            for (int x = 0; x < FWidth; ++x) d[x] = s[2 * x + 1];
        } else {
            std::memcpy(d, s, static_cast<size_t>(std::min(FRowLen, source.FRowLen)));
        }
    }
}

void TPxBitmap::AssignBitmap(TPxBitmap& source) {
    if (&source == this) return;
    if (FLocation == LocationTBitmap) {
        // The platform bitmap (a borrowed one too) is re-formatted in place.
        ReleaseCurrentView();
        FPalette.reset();
        FPaletteCount = 0;
    } else {
        FreeImage();
    }
    FWidth = source.FWidth;
    FHeight = source.FHeight;
    FPixelFormat = source.FPixelFormat;
    AllocateStorage();
    FFull = false;
    CopyPixelsFrom(source);
    if (FPaletteCount > 0 && source.FPalette)
        std::memcpy(FPalette.get(), source.FPalette.get(),
                    sizeof(TRGBTriple) * static_cast<size_t>(std::min(FPaletteCount, source.FPaletteCount)));
    UpdateTBitmapPalette();
}

void TPxBitmap::Assign(TPxBaseBitmap* base) {
    auto* source = dynamic_cast<TPxBitmap*>(base);
    if (!source || source == this) return;
    AssignBitmap(*source);
    FFull = source->FFull;
    if (!FIsAlpha) {
        // Restored whole: a source without a channel leaves none behind.
        if (source->FAlphaChannel) GetAlphaChannel()->Assign(*source->FAlphaChannel);
        else RemoveAlphaChannel();
    }
    FBWConversion = source->FBWConversion;
}

void TPxBitmap::MoveContentsTo(TPxBitmap& target) {
    if (&target == this) return;
    target.FreeImage();
    target.FWidth = FWidth;
    target.FHeight = FHeight;
    target.FBitCount = FBitCount;
    target.FCurrentView = FCurrentView;
    target.FViewBase = FViewBase;
    target.FWindowStart = FWindowStart;
    target.FWindowEnd = FWindowEnd;
    target.FRowLen = FRowLen;
    target.FPixelFormat = FPixelFormat;
    target.FPalette = std::move(FPalette);
    target.FPaletteCount = FPaletteCount;
    target.FAlphaChannel = std::move(FAlphaChannel);
    target.FIsAlpha = FIsAlpha;
    target.FMemory = FMemory;
    target.FMemoryBlock = FMemoryBlock;
    target.FOwnMapping = FOwnMapping;
    target.FBitmap = FBitmap;
    target.FOwnBitmap = std::move(FOwnBitmap);
    target.FLocation = FLocation;
    target.FFull = FFull;
    target.FBorrowed = FBorrowed;
    target.FRowCache = std::move(FRowCache);
    target.FMemMap = std::move(FMemMap);
    target.FPinnedViews = std::move(FPinnedViews);
    target.FBWConversion = FBWConversion;

    FMemMap = std::make_unique<TPxMemoryMapped>();
    FPinnedViews.clear();
    FRowCache.clear();
    FCurrentView = FViewBase = nullptr;
    FWindowStart = FWindowEnd = 0;
    FMemory = nullptr;
    FMemoryBlock = 0;
    FOwnMapping = false;
    FBitmap = nullptr;
    FPixelFormat = PixelNone;
    FIsAlpha = false;
    ResetFields();
}

void TPxBitmap::SetWidth(int width) {
    if (width == FWidth) return;
    ResizeKeeping(width, FHeight, true);
}

void TPxBitmap::SetHeight(int height) {
    if (height == FHeight) return;
    ResizeKeeping(FWidth, height, false);
}

void TPxBitmap::PrepareSuccessor(TPxBitmap& next) const {
    next.FLocation = FLocation;
    next.FMemoryThreshold = FMemoryThreshold;
    next.FIsAlpha = FIsAlpha;
}

void TPxBitmap::TakeOver(TPxBitmap& next, std::unique_ptr<TPxBitmap> alpha) {
    const uint8_t bw = FBWConversion;
    next.MoveContentsTo(*this);
    FAlphaChannel = std::move(alpha);
    FBWConversion = bw;
    FFull = false;
}

void TPxBitmap::AdoptBitmap(TPxBitmap& result) {
    if (&result == this) return;
    if (FLocation == LocationTBitmap) {
        AssignBitmap(result);
        result.FreeImage();
        return;
    }
    result.FIsAlpha = FIsAlpha;
    TakeOver(result, nullptr);
}

void TPxBitmap::ResizeKeeping(int width, int height, bool widthChanged) {
    auto resizeAlpha = [&] {
        if (!FAlphaChannel) return;
        if (widthChanged) FAlphaChannel->SetWidth(width);
        else FAlphaChannel->SetHeight(height);
    };
    if (FLocation == LocationTBitmap) {
        // A platform bitmap that cannot take the size stays as it was (so
        // does the alpha channel, resized only after it); an alpha channel
        // that cannot follow goes.
        CheckPlatformSize(width, height, FPixelFormat);
        std::unique_ptr<TPxBitmap> alpha = std::move(FAlphaChannel);
        try {
            if (!FBitmap) {
                // A bitmap made just now takes the image's other dimension.
                FOwnBitmap = NewTBitmap();
                FBitmap = FOwnBitmap.get();
                SetTBitmapFormat(FPixelFormat);
                FBitmap->SetSize(width, height);
            } else if (widthChanged) {
                FBitmap->SetWidth(width);
            } else {
                FBitmap->SetHeight(height);
            }
        } catch (...) {
            FAlphaChannel = std::move(alpha);
            throw;
        }
        FollowTBitmap();
        FAlphaChannel = std::move(alpha);
        try {
            resizeAlpha();
        } catch (...) {
            FAlphaChannel.reset();
            throw;
        }
        return;
    }
    // Without pixels there is nothing to keep: only the size is noted.
    if (FPixelFormat == PixelNone || (widthChanged ? FHeight : FWidth) <= 0) {
        resizeAlpha();
        FWidth = width;
        FHeight = height;
        return;
    }
    // The new rows, and the alpha channel's, are had before the old ones go:
    // a size that cannot be allocated leaves the image as it was.
    TPxBitmap next;
    PrepareSuccessor(next);
    next.Allocate(width, height, FPixelFormat);
    const int rows = std::min(FHeight, next.FHeight);
    const size_t bytes = static_cast<size_t>(std::min(FRowLen, next.FRowLen));
    for (int y = 0; y < rows && bytes > 0; ++y)
        std::memcpy(next.GetScanline(y), GetScanline(y), bytes);
    if (next.FPaletteCount > 0 && FPalette)
        std::memcpy(next.FPalette.get(), FPalette.get(),
                    sizeof(TRGBTriple) * static_cast<size_t>(std::min(FPaletteCount, next.FPaletteCount)));
    resizeAlpha();
    TakeOver(next, std::move(FAlphaChannel));
}

void TPxBitmap::MoveRect(int x1, int y1, int x2, int y2, int destX, int destY, TColor fillValue) {
    TPxBitmap temp;
    temp.Allocate(x2 - x1 + 1, y2 - y1 + 1, FPixelFormat);
    CopyRectTo(temp, x1, y1, 0, 0, x2 - x1 + 1, y2 - y1 + 1);
    FillRect(x1, y1, x2, y2, fillValue);
    temp.CopyRectTo(*this, 0, 0, destX, destY, temp.FWidth, temp.FHeight);
}

void TPxBitmap::ResizeCanvas(int newWidth, int newHeight, TColor fillColour, int alphaFill, int horzAlign,
                             int vertAlign) {
    const int w0 = FWidth;
    const int h0 = FHeight;
    if (FPixelFormat != PixelNone && w0 > 0 && h0 > 0 && newWidth > 0 && newHeight > 0) {
        // The new canvas is made whole beside the image and replaces it only
        // at the end: a size that cannot be allocated changes nothing. Along
        // each axis the kept pixels start at `from` in the old canvas and at
        // `to` in the new one; an odd difference puts the extra pixel on the
        // right or bottom.
        auto place = [](int oldSide, int newSide, int align, int& from, int& to) {
            const int64_t d = int64_t(oldSide) - newSide;
            const int64_t shift = align == 1 ? (d < 0 ? -d : d) / 2 : align == 2 ? (d < 0 ? -d : d) : 0;
            from = d > 0 ? static_cast<int>(shift) : 0;
            to = d < 0 ? static_cast<int>(shift) : 0;
        };
        int fromX, toX, fromY, toY;
        place(w0, newWidth, horzAlign, fromX, toX);
        place(h0, newHeight, vertAlign, fromY, toY);
        const int keepW = std::min(w0, newWidth), keepH = std::min(h0, newHeight);
        CheckSize(newWidth, newHeight, FPixelFormat);
        auto build = [&](TPxBitmap& source, TPxBitmap& canvas, int fill) {
            source.PrepareSuccessor(canvas);
            canvas.Allocate(newWidth, newHeight, source.FPixelFormat);
            canvas.FillRect(0, 0, newWidth - 1, newHeight - 1, fill);
            if (canvas.FPaletteCount > 0 && source.FPalette)
                std::memcpy(canvas.FPalette.get(), source.FPalette.get(),
                            sizeof(TRGBTriple) * static_cast<size_t>(std::min(canvas.FPaletteCount, source.FPaletteCount)));
            source.CopyRectTo(canvas, fromX, fromY, toX, toY, keepW, keepH);
        };
        std::unique_ptr<TPxBitmap> alpha;
        if (FAlphaChannel) {
            alpha = std::make_unique<TPxBitmap>();
            build(*FAlphaChannel, *alpha, alphaFill);
        }
        if (FLocation == LocationTBitmap && FBitmap) {
            // The platform bitmap stays where it is (it may be the caller's):
            // the kept pixels wait in a copy while it is resized, which either
            // succeeds or leaves it as it was.
            CheckPlatformSize(newWidth, newHeight, FPixelFormat);
            TPxBitmap kept;
            kept.FLocation = LocationMemory;
            kept.FMemoryThreshold = FMemoryThreshold;
            kept.Allocate(keepW, keepH, FPixelFormat);
            CopyRectTo(kept, fromX, fromY, 0, 0, keepW, keepH);
            std::unique_ptr<TPxBitmap> oldAlpha = std::move(FAlphaChannel);
            try {
                ReleaseCurrentView();
                FBitmap->SetSize(newWidth, newHeight);
            } catch (...) {
                FAlphaChannel = std::move(oldAlpha);
                throw;
            }
            FollowTBitmap();
            FillRect(0, 0, newWidth - 1, newHeight - 1, fillColour);
            kept.CopyRectTo(*this, 0, 0, toX, toY, keepW, keepH);
            FAlphaChannel = std::move(alpha);
            FFull = false;
            return;
        }
        TPxBitmap next;
        build(*this, next, fillColour);
        TakeOver(next, std::move(alpha));
        return;
    }
    auto shrink = [&](TPxBitmap& b, int fill) {
        if (newWidth < w0) {
            if (horzAlign == 1) {
                const int d = (w0 - newWidth) / 2;
                b.MoveRect(d, 0, d + newWidth - 1, h0 - 1, 0, 0, fill);
            } else if (horzAlign == 2) {
                b.MoveRect(w0 - newWidth, 0, w0 - 1, h0 - 1, 0, 0, fill);
            }
        }
        if (newHeight < h0) {
            if (vertAlign == 1) {
                const int e = (h0 - newHeight) / 2;
                b.MoveRect(0, e, w0 - 1, e + newHeight - 1, 0, 0, fill);
            } else if (vertAlign == 2) {
                b.MoveRect(0, h0 - newHeight, w0 - 1, h0 - 1, 0, 0, fill);
            }
        }
    };
    auto grow = [&](TPxBitmap& b, int fill) {
        if (w0 < newWidth) {
            b.FillRect(w0, 0, newWidth - 1, newHeight - 1, fill);
            int shift = horzAlign == 1 ? (newWidth - w0) / 2 : (horzAlign == 2 ? newWidth - w0 : 0);
            if (shift > 0) b.MoveRect(0, 0, w0 - 1, std::min(h0, newHeight) - 1, shift, 0, fill);
        }
        if (h0 < newHeight) {
            b.FillRect(0, h0, newWidth - 1, newHeight - 1, fill);
            int shift = vertAlign == 1 ? (newHeight - h0) / 2 : (vertAlign == 2 ? newHeight - h0 : 0);
            if (shift > 0) b.MoveRect(0, 0, newWidth - 1, h0 - 1, 0, shift, fill);
        }
    };
    if (w0 > 0 && h0 > 0) {
        shrink(*this, fillColour);
        if (FAlphaChannel) shrink(*FAlphaChannel, alphaFill);
    }
    SetWidth(newWidth);
    SetHeight(newHeight);
    if (FWidth <= 0 || FHeight <= 0) return;
    grow(*this, fillColour);
    if (FAlphaChannel) grow(*FAlphaChannel, alphaFill);
}

void TPxBitmap::SetLocation(TPxBitmapLocation location) {
    if (location == FLocation) return;
    // The new storage is had first: when it cannot be, the image stays where it was.
    TPxBitmap next;
    PrepareSuccessor(next);
    next.FLocation = location;
    next.Allocate(FWidth, FHeight, FPixelFormat);
    next.CopyPixelsFrom(*this);
    if (next.FPaletteCount > 0 && FPalette)
        std::memcpy(next.FPalette.get(), FPalette.get(),
                    sizeof(TRGBTriple) * static_cast<size_t>(std::min(FPaletteCount, next.FPaletteCount)));
    next.UpdateTBitmapPalette();
    TakeOver(next, nullptr);
}

TCanvas* TPxBitmap::GetCanvas() {
    if (FLocation == LocationMemory || FLocation == LocationMappedFile) SetLocation(LocationTBitmap);
    return FBitmap ? FBitmap->Canvas() : nullptr;
}

void TPxBitmap::WrapTBitmap(TBitmap* bitmap, bool freeFirst) {
    if (freeFirst) FreeImage();
    if (!bitmap) return;
    // Storage this bitmap held is replaced by the caller's bitmap.
    if (FBitmap != bitmap) ReleaseStorage();
    else ReleaseCurrentView();
    FLocation = LocationTBitmap;
    FBorrowed = true;
    FBitmap = bitmap;
    FollowTBitmap();
}

TPxBitmap* TPxBitmap::GetAlphaChannel() {
    if (FIsAlpha) return nullptr;
    if (!FAlphaChannel) FAlphaChannel = CreateAlpha(FWidth, FHeight, FLocation);
    return FAlphaChannel.get();
}

void TPxBitmap::RemoveAlphaChannel() {
    if (!FIsAlpha) FAlphaChannel.reset();
}

void TPxBitmap::Fill(int value) {
    if (FPixelFormat == PixelNone) return;
    const size_t rowLen = static_cast<size_t>(std::max(FRowLen, 0));
    switch (FPixelFormat) {
    case Pixel1Bit: {
        const uint8_t b = value > 0 ? 255 : static_cast<uint8_t>(value & 0xFF);
        for (int y = 0; y < FHeight; ++y) std::memset(GetScanline(y), b, rowLen);
        FFull = b != 0;
        break;
    }
    case Pixel8Palette:
    case Pixel8Gray:
        for (int y = 0; y < FHeight; ++y) std::memset(GetScanline(y), value & 0xFF, rowLen);
        FFull = value == 255;
        break;
    case Pixel16Gray: {
        const uint8_t lo = static_cast<uint8_t>(value & 0xFF), hi = static_cast<uint8_t>((value >> 8) & 0xFF);
        for (int y = 0; y < FHeight; ++y) {
            auto* row = static_cast<uint8_t*>(GetScanline(y));
            for (int x = 0; x < FWidth; ++x) {
                row[2 * x] = lo;
                row[2 * x + 1] = hi;
            }
        }
        FFull = value == 65535;
        break;
    }
    case Pixel24RGB: {
        const TRGBTriple t = ColorToTriple(value);
        for (int y = 0; y < FHeight; ++y) {
            auto* row = static_cast<TRGBTriple*>(GetScanline(y));
            std::fill(row, row + FWidth, t);
        }
        FFull = t.rgbtBlue == 255 && t.rgbtGreen == 255 && t.rgbtRed == 255;
        break;
    }
    default:
        break;
    }
}

void TPxBitmap::ClearRows(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, FHeight);
    if (first >= last || FRowLen <= 0) return;
    const size_t rowLen = static_cast<size_t>(FRowLen);
    if (FLocation == LocationMemory && FMemory) {
        // Rows are stored bottom up: first to last - 1 are one block.
        uint8_t* begin = FMemory + static_cast<size_t>(FHeight - last) * rowLen;
        uint8_t* end = FMemory + static_cast<size_t>(FHeight - first) * rowLen;
        const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
        auto* inner = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(begin) + page - 1) / page * page);
        auto* outer = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(end) / page * page);
        if (page > 0 && inner < outer) {
            std::memset(begin, 0, static_cast<size_t>(inner - begin));
            // Private anonymous pages read as zeros once dropped.
            if (::madvise(inner, static_cast<size_t>(outer - inner), MADV_DONTNEED) != 0)
                std::memset(inner, 0, static_cast<size_t>(outer - inner));
            std::memset(outer, 0, static_cast<size_t>(end - outer));
            return;
        }
    }
    for (int y = first; y < last; ++y) std::memset(GetScanline(y), 0, rowLen);
}

void TPxBitmap::FillRect(int x1, int y1, int x2, int y2, int value) {
    if (y2 < y1 || x2 < x1) return;
    switch (FPixelFormat) {
    case Pixel1Bit:
        for (int y = y1; y <= y2; ++y) {
            auto* row = static_cast<uint8_t*>(GetScanline(y));
            for (int x = x1; x <= x2; ++x) {
                const uint8_t m = static_cast<uint8_t>(0x80u >> (x & 7));
                if (value != 0) row[x >> 3] |= m;
                else row[x >> 3] &= static_cast<uint8_t>(~m);
            }
        }
        break;
    case Pixel8Palette:
    case Pixel8Gray:
        for (int y = y1; y <= y2; ++y)
            std::memset(static_cast<uint8_t*>(GetScanline(y)) + x1, value & 0xFF, static_cast<size_t>(x2 - x1 + 1));
        break;
    case Pixel16Gray:
        for (int y = y1; y <= y2; ++y) {
            auto* row = static_cast<uint8_t*>(GetScanline(y));
            for (int x = x1; x <= x2; ++x) {
                row[2 * x] = static_cast<uint8_t>(value & 0xFF);
                row[2 * x + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
            }
        }
        break;
    case Pixel24RGB: {
        const TRGBTriple t = ColorToTriple(value);
        for (int y = y1; y <= y2; ++y) {
            auto* row = static_cast<TRGBTriple*>(GetScanline(y));
            std::fill(row + x1, row + x2 + 1, t);
        }
        break;
    }
    default:
        break;
    }
}

void TPxBitmap::GetPaletteEntry(int index, TRGBTriple& triple) const {
    if (index < 0 || index >= FPaletteCount || !FPalette) return;
    triple = FPalette[static_cast<size_t>(index)];
}

void TPxBitmap::UpdateTBitmapPalette() {
    if (FLocation != LocationTBitmap || !FBitmap || FPaletteCount < 1 || !FPalette) return;
    FBitmap->SetPaletteEntries(0, FPaletteCount, FPalette.get());
}

void TPxBitmap::GetPixelRGB(int x, int y, TRGBTriple& triple) const {
    switch (FPixelFormat) {
    case Pixel1Bit: {
        const auto* row = static_cast<const uint8_t*>(GetScanline(y));
        const uint8_t v = (row[x >> 3] & (0x80u >> (x & 7))) ? 255 : 0;
        triple = TRGBTriple{v, v, v};
        break;
    }
    case Pixel8Palette: {
        const auto* row = static_cast<const uint8_t*>(GetScanline(y));
        GetPaletteEntry(row[x], triple);
        break;
    }
    case Pixel8Gray: {
        const uint8_t v = static_cast<const uint8_t*>(GetScanline(y))[x];
        triple = TRGBTriple{v, v, v};
        break;
    }
    case Pixel16Gray: {
        const uint8_t v = static_cast<const uint8_t*>(GetScanline(y))[2 * x + 1];
        triple = TRGBTriple{v, v, v};
        break;
    }
    case Pixel24RGB:
        triple = static_cast<const TRGBTriple*>(GetScanline(y))[x];
        break;
    default:
        triple = TRGBTriple{0, 0, 0};
        break;
    }
}

void TPxBitmap::CopyRectTo(TPxBitmap& dest, int srcX, int srcY, int destX, int destY, int width, int height) {
    if (dest.FPixelFormat != FPixelFormat || FPixelFormat == PixelNone) return;
    if (FWidth <= 0 || FHeight <= 0 || dest.FWidth <= 0 || dest.FHeight <= 0) return;
    if (destX < 0) {
        srcX -= destX;
        width += destX;
        destX = 0;
    }
    if (destY < 0) {
        srcY -= destY;
        height += destY;
        destY = 0;
    }
    srcX = ClampInt(srcX, 0, FWidth - 1);
    srcY = ClampInt(srcY, 0, FHeight - 1);
    destX = ClampInt(destX, 0, dest.FWidth - 1);
    destY = ClampInt(destY, 0, dest.FHeight - 1);
    if (srcX + width > FWidth) width = FWidth - srcX;
    if (destX + width > dest.FWidth) width = dest.FWidth - destX;
    if (srcY + height > FHeight) height = FHeight - srcY;
    if (destY + height > dest.FHeight) height = dest.FHeight - destY;
    if (width <= 0 || height <= 0) return;
    const int bytesPerPixel = FBitCount / 8;
    std::vector<uint8_t> buffer;
    // Within one bitmap: each source row is copied out first (a mapped row
    // pointer dies at the next row access) and rows run away from the overlap.
    const bool self = &dest == this;
    if (self) buffer.resize(static_cast<size_t>(FRowLen));
    const bool reverse = self && destY > srcY;
    for (int i = 0; i < height; ++i) {
        const int r = reverse ? height - 1 - i : i;
        const uint8_t* s = static_cast<const uint8_t*>(GetScanline(srcY + r));
        if (!buffer.empty()) {
            std::memcpy(buffer.data(), s, buffer.size());
            s = buffer.data();
        }
        auto* d = static_cast<uint8_t*>(dest.GetScanline(destY + r));
        if (FPixelFormat == Pixel1Bit) CopyBitRun(d, s, destX, srcX, width, FRowLen);
        else
            std::memmove(d + static_cast<size_t>(destX) * bytesPerPixel, s + static_cast<size_t>(srcX) * bytesPerPixel,
                         static_cast<size_t>(width) * bytesPerPixel);
    }
}

} // namespace sx
