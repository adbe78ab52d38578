// The image cache: slot layout, the bounded set of mapped views, slot reuse,
// growing and shrinking the file, lending and writing back, copies of slots.
#include "core/cache/virtualdiblist.h"
#include "core/pxbitmap.h"
#include "core/tbitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Helpers keep to this file when test files are compiled together.
namespace virtualdiblist_test {

using namespace sx;

namespace {

// A 24-bit image whose pixel (x, y) is (x, y, x + y).
std::unique_ptr<TPxBitmap> Pattern(int w, int h, int salt = 0) {
    auto b = std::make_unique<TPxBitmap>();
    b->Allocate(w, h, Pixel24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b->Scanline<TRGBTriple>(y)[x] = CreateRGB(uint8_t(x + salt), uint8_t(y), uint8_t(x + y));
    return b;
}

// The slot's stored rows against the bitmap's, bottom row first.
void ExpectStored(TPxVirtualDIBList& list, TPxVirtualDIBEntry* e, TPxBitmap& b) {
    const uint8_t* bits = list.GetBits(e);
    ASSERT_NE(bits, nullptr);
    const int h = b.GetHeight(), rowLen = b.GetRowLen();
    for (int k = 0; k < h; ++k)
        ASSERT_EQ(std::memcmp(bits + size_t(k) * rowLen, b.GetScanline(h - 1 - k), size_t(rowLen)), 0) << "row " << k;
}

TEST(VirtualDIBList, SlotLayoutAndHeader) {
    TPxVirtualDIBList list;
    auto b = Pattern(100, 100);
    TPxVirtualDIBEntry* e = list.AddImage(*b);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->FUsedBytes, 30048u);
    EXPECT_EQ(e->FSlotSize, 65536u);
    EXPECT_EQ(e->FOffset, 0u);
    EXPECT_EQ(e->FSourceWidth, 100);
    const TPxDibInfo* info = list.GetBitmapInfo(e);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->bmiHeader.biSize, 40u);
    EXPECT_EQ(info->bmiHeader.biWidth, 100);
    EXPECT_EQ(info->bmiHeader.biHeight, 100);
    EXPECT_EQ(info->bmiHeader.biPlanes, 1);
    EXPECT_EQ(info->bmiHeader.biBitCount, 24);
    EXPECT_EQ(info->bmiColors[0].rgbRed, 0);
    EXPECT_EQ(info->bmiColors[1].rgbRed, 255);
    EXPECT_EQ(info->bmiColors[1].rgbReserved, 0);
    EXPECT_EQ(list.GetBits(e), reinterpret_cast<const uint8_t*>(info) + 48);
    ExpectStored(list, e, *b);
    EXPECT_EQ(list.GetImageWidth(e), 100);
    EXPECT_EQ(list.GetImageHeight(e), 100);
    EXPECT_EQ(list.GetBitCount(e), 24);

    // A slot of several granules, and 1-bit rows.
    TPxVirtualDIBEntry* big = list.AddBlank(300, 100, 24);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->FUsedBytes, 90048u);
    EXPECT_EQ(big->FSlotSize, 131072u);
    EXPECT_EQ(big->FOffset, 65536u);
    TPxVirtualDIBEntry* mono = list.AddBlank(33, 2, 1);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->FUsedBytes, 48u + 2 * 8);
    EXPECT_EQ(list.GetBitCount(mono), 1);

    for (auto [w, h, bits] : {std::tuple{-1, 5, 24}, {5, -1, 24}, {5, 5, 8}, {5, 5, 32}})
        EXPECT_EQ(list.AddBlank(w, h, bits), nullptr) << w << " " << h << " " << bits;
    // A slot beyond 32 bits.
    EXPECT_EQ(list.AddBlank(70000, 70000, 24), nullptr);
    EXPECT_EQ(list.Count(), 3);
}

TEST(VirtualDIBList, TheEleventhMapUnmapsTheLeastRecentlyUsed) {
    TPxVirtualDIBList list;
    ASSERT_TRUE(list.ReserveSpace(10, 10, 24, 12));
    std::vector<TPxVirtualDIBEntry*> e;
    for (int i = 0; i < 11; ++i) e.push_back(list.AddBlank(10, 10, 24));
    // Each new slot is mapped: the eleventh add pushed out the first.
    EXPECT_EQ(list.MappedCount(), 10);
    EXPECT_EQ(e[0]->FView, nullptr);
    EXPECT_NE(e[10]->FView, nullptr);
    for (TPxVirtualDIBEntry* x : e) list.Map(x);
    // The eleventh pushed out the first.
    EXPECT_EQ(list.MappedCount(), 10);
    EXPECT_EQ(e[0]->FView, nullptr);
    for (int i = 1; i < 11; ++i) EXPECT_NE(e[i]->FView, nullptr) << i;

    list.Map(e[1]); // now the most recent
    list.Map(e[0]); // pushes out e[2], not e[1]
    EXPECT_EQ(list.MappedCount(), 10);
    EXPECT_NE(e[1]->FView, nullptr);
    EXPECT_EQ(e[2]->FView, nullptr);
    EXPECT_NE(list.GetBits(e[2]), nullptr); // a pointer getter maps: e[3] goes
    EXPECT_EQ(e[3]->FView, nullptr);
    EXPECT_EQ(list.GetImageWidth(e[3]), 10); // a size getter reads the file
    EXPECT_EQ(e[3]->FView, nullptr);
    EXPECT_EQ(list.MappedCount(), 10);

    // A smaller cache takes effect at the next view mapped.
    list.ImageCacheSize = 3;
    list.Map(e[3]);
    EXPECT_EQ(list.MappedCount(), 3);
    EXPECT_NE(e[2]->FView, nullptr); // the two most recent stay
    EXPECT_NE(e[0]->FView, nullptr);
    list.Unmap(e[3]);
    list.UnmapOldest();
    EXPECT_EQ(list.MappedCount(), 1);
    list.UnmapAll();
    EXPECT_EQ(list.MappedCount(), 0);
}

TEST(VirtualDIBList, DeletedSlotsAreReusedAndTheFileShrinksWhenEmpty) {
    TPxVirtualDIBList list;
    EXPECT_EQ(list.FileSize(), 65536u);
    TPxVirtualDIBEntry* a = list.AddBlank(100, 100, 24);
    TPxVirtualDIBEntry* b = list.AddBlank(100, 100, 24);
    TPxVirtualDIBEntry* c = list.AddBlank(100, 100, 24);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(list.FileSize(), 3 * 65536u);
    const uint64_t offset = b->FOffset;
    list.Delete(b);
    EXPECT_EQ(list.Count(), 2);
    TPxVirtualDIBEntry* d = list.AddBlank(100, 100, 24);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FOffset, offset);
    EXPECT_EQ(list.NextFree(), 3 * 65536u);

    // A bigger image does not fit a freed small slot; a smaller one does.
    // (Room is reserved first: the Reset of a growing file drops free slots.)
    ASSERT_TRUE(list.ReserveSpace(300, 100, 24, 1));
    list.Delete(d);
    TPxVirtualDIBEntry* big = list.AddBlank(300, 100, 24);
    EXPECT_EQ(big->FOffset, 3 * 65536u);
    TPxVirtualDIBEntry* small = list.AddBlank(10, 10, 1);
    EXPECT_EQ(small->FOffset, offset);

    // DeleteAt does not give the slot back.
    const uint64_t end = list.NextFree();
    list.DeleteAt(list.IndexOf(small));
    EXPECT_EQ(list.AddBlank(10, 10, 1)->FOffset, end);

    while (list.Count() > 0) list.Delete(list.Items(0));
    EXPECT_EQ(list.FileSize(), 2 * 65536u); // one growth step, as the 300 x 100 slot set it
    EXPECT_EQ(list.NextFree(), 0u);
    EXPECT_EQ(list.AddBlank(100, 100, 24)->FOffset, 0u);
}

TEST(VirtualDIBList, GrowthFollowsTheSlotSizes) {
    TPxVirtualDIBList list;
    // A slot larger than the growth step: the step becomes the last such
    // slot plus this one.
    TPxVirtualDIBEntry* e = list.AddBlank(1000, 100, 24); // 300,048 bytes: 5 granules
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(list.FileSize(), 65536u + 5 * 65536u);
    list.Delete(e);
    EXPECT_EQ(list.FileSize(), 5 * 65536u);
}

TEST(VirtualDIBList, ResetUnmapsAndEveryEntryMapsAgain) {
    TPxVirtualDIBList list;
    std::vector<std::unique_ptr<TPxBitmap>> images;
    std::vector<TPxVirtualDIBEntry*> e;
    for (int i = 0; i < 14; ++i) {
        images.push_back(Pattern(40 + i, 30, i));
        e.push_back(list.AddImage(*images.back()));
        ASSERT_NE(e.back(), nullptr);
    }
    ASSERT_TRUE(list.Reset());
    EXPECT_EQ(list.MappedCount(), 0);
    for (TPxVirtualDIBEntry* x : e) EXPECT_EQ(x->FView, nullptr);
    for (size_t i = 0; i < e.size(); ++i) ExpectStored(list, e[i], *images[i]);
    EXPECT_EQ(list.MappedCount(), 10);
    // Reserving space resets too, and keeps every image.
    ASSERT_TRUE(list.ReserveSpace(100, 100, 24, 3));
    for (size_t i = 0; i < e.size(); ++i) ExpectStored(list, e[i], *images[i]);
}

TEST(VirtualDIBList, LendingIsCountedAndWritesBack) {
    TPxVirtualDIBList list;
    auto img = Pattern(7, 5);
    TPxVirtualDIBEntry* e = list.AddImage(*img);
    TBitmap* t = list.LockBitmap(e);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->PixelFormat(), pf24bit);
    EXPECT_EQ(t->Width(), 7);
    EXPECT_EQ(t->Height(), 5);
    for (int y = 0; y < 5; ++y) EXPECT_EQ(std::memcmp(t->ScanLine(y), img->GetScanline(y), 21), 0) << y;

    EXPECT_EQ(list.LockBitmap(e), t);
    list.ReleaseBitmap(t, false);
    EXPECT_TRUE(e->FLent);
    EXPECT_EQ(list.IndexOfLent(e), 0);

    // While lent the getters describe the lent raster as it lies in memory.
    const TPxDibInfo* info = list.GetBitmapInfo(e);
    const bool topDown = t->RowStride() > 0;
    EXPECT_EQ(info->bmiHeader.biHeight, topDown ? -5 : 5);
    EXPECT_EQ(list.GetBits(e), t->ScanLine(topDown ? 0 : 4));

    // The mapped slot and the copies see the same bytes.
    list.ReleaseBitmap(t, false);
    uint8_t* slot = list.GetBits(e);
    ASSERT_NE(slot, nullptr);
    slot[0] = 0x5A; // bottom row, first blue byte
    t = list.LockBitmap(e);
    EXPECT_EQ(t->ScanLine(4)[0], 0x5A);
    img->Scanline<uint8_t>(4)[0] = 0x5A;

    // A write-back is read back byte-exact, also after the loan ends.
    reinterpret_cast<TRGBTriple*>(t->ScanLine(2))[3] = CreateRGB(9, 8, 7);
    reinterpret_cast<TRGBTriple*>(img->GetScanline(2))[3] = CreateRGB(9, 8, 7);
    list.ReleaseBitmap(t, true);
    EXPECT_FALSE(e->FLent);
    EXPECT_EQ(list.IndexOfLent(e), -1);
    list.ReleaseBitmap(t, true); // no longer known: ignored
    ExpectStored(list, e, *img);

    // A written-back bitmap of another size takes a new slot.
    TBitmap* u = list.LockBitmap(e);
    u->SetSize(200, 150);
    list.ReleaseEntryBitmap(e, true);
    EXPECT_EQ(list.GetImageWidth(e), 200);
    EXPECT_EQ(list.GetImageHeight(e), 150);
    EXPECT_EQ(e->FSlotSize, 131072u);
    EXPECT_EQ(e->FSourceWidth, 200);
}

TEST(VirtualDIBList, OneBitImagesRoundTrip) {
    TPxVirtualDIBList list;
    TPxBitmap b;
    b.Allocate(13, 3, Pixel1Bit);
    for (int y = 0; y < 3; ++y) {
        auto* row = b.Scanline(y);
        row[0] = uint8_t(0xA5 + y);
        row[1] = 0xF0;
    }
    TPxVirtualDIBEntry* e = list.AddImage(b);
    ASSERT_NE(e, nullptr);
    ExpectStored(list, e, b);
    auto t = NewTBitmap();
    list.CopyToTBitmap(e, *t);
    EXPECT_EQ(t->PixelFormat(), pf1bit);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(t->ScanLine(y)[0], uint8_t(0xA5 + y));
    TRGBTriple pal[2]{};
    ASSERT_EQ(t->GetPaletteEntries(0, 2, pal), 2);
    EXPECT_EQ(pal[1], CreateRGB(255, 255, 255));
}

// A slot read by copy: the bytes a mapped view shows, nothing mapped; no
// copy of a lent or foreign entry.
TEST(VirtualDIBList, ReadSlotCopiesWithoutMapping) {
    TPxVirtualDIBList list, other;
    auto b = Pattern(37, 5);
    TPxVirtualDIBEntry* e = list.AddImage(*b);
    TPxVirtualDIBEntry* mono = list.AddBlank(33, 2, 1);
    std::vector<uint8_t> dib;
    list.UnmapAll();
    for (TPxVirtualDIBEntry* x : {e, mono}) {
        ASSERT_TRUE(list.ReadSlot(x, dib));
        EXPECT_EQ(list.MappedCount(), 0);
        ASSERT_EQ(dib.size(), x->FUsedBytes);
        const uint8_t* view = reinterpret_cast<const uint8_t*>(list.GetBitmapInfo(x));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(std::memcmp(dib.data(), view, dib.size()), 0);
        list.UnmapAll();
    }

    TBitmap* lent = list.LockBitmap(e);
    ASSERT_NE(lent, nullptr);
    EXPECT_FALSE(list.ReadSlot(e, dib));
    EXPECT_TRUE(dib.empty());
    list.ReleaseBitmap(lent, false);
    EXPECT_TRUE(list.ReadSlot(e, dib));
    TPxVirtualDIBEntry stray;
    for (TPxVirtualDIBEntry* x : {other.AddBlank(4, 4, 24), &stray, static_cast<TPxVirtualDIBEntry*>(nullptr)}) {
        EXPECT_FALSE(list.ReadSlot(x, dib));
        EXPECT_TRUE(dib.empty());
    }
}

TEST(VirtualDIBList, ForeignEntriesDoNothing) {
    TPxVirtualDIBList list;
    TPxVirtualDIBList other;
    TPxVirtualDIBEntry* e = other.AddBlank(10, 10, 24);
    TPxVirtualDIBEntry stray;
    for (TPxVirtualDIBEntry* x : {e, &stray, static_cast<TPxVirtualDIBEntry*>(nullptr)}) {
        list.Map(x);
        EXPECT_EQ(list.LockBitmap(x), nullptr);
        EXPECT_EQ(list.GetBits(x), nullptr);
        EXPECT_EQ(list.GetBitmapInfo(x), nullptr);
        EXPECT_EQ(list.GetImageWidth(x), 0);
        EXPECT_EQ(list.GetBitCount(x), 0);
        auto t = NewTBitmap();
        list.CopyToTBitmap(x, *t);
        EXPECT_EQ(t->Width(), 0);
        list.CopyFromTBitmap(x, *t);
        list.SetOriginalWidth(x, 5);
        list.Delete(x);
        list.ReleaseEntryBitmap(x, true);
    }
    EXPECT_EQ(list.MappedCount(), 0);
    EXPECT_EQ(e->FSourceWidth, 10);
    EXPECT_EQ(other.Count(), 1);
    list.SetOriginalWidth(list.AddBlank(4, 4, 24), 640);
    EXPECT_EQ(list.Items(0)->FSourceWidth, 640);
}

TEST(VirtualDIBList, StorageFailuresGiveNilAndKeepTheImages) {
    TPxVirtualDIBList list;
    auto img = Pattern(5, 5);
    TPxVirtualDIBEntry* e = list.AddImage(*img);

    // A file that cannot grow.
    TPxBitmap::SetStorageFaultsForTest(true, false, false);
    EXPECT_EQ(list.AddBlank(5, 5, 24), nullptr);
    EXPECT_FALSE(list.ReserveSpace(5, 5, 24, 4));
    EXPECT_EQ(list.FileSize(), 65536u);
    EXPECT_EQ(list.Count(), 1);
    ExpectStored(list, e, *img);
    TPxBitmap::SetStorageFaultsForTest(false, false, false);

    // The failed allocation took nothing: the next one gets the next slot.
    TPxVirtualDIBEntry* f = list.AddBlank(5, 5, 24);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FOffset, 65536u);

    // Views that cannot be mapped: no pointers, but copies still work.
    list.UnmapAll();
    TPxBitmap::SetStorageFaultsForTest(false, false, true);
    EXPECT_EQ(list.GetBits(e), nullptr);
    EXPECT_EQ(list.GetBitmapInfo(e), nullptr);
    EXPECT_EQ(list.MappedCount(), 0);
    TBitmap* t = list.LockBitmap(e);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::memcmp(t->ScanLine(4), img->GetScanline(4), 15), 0);
    list.ReleaseBitmap(t, false);
    EXPECT_EQ(list.GetImageWidth(e), 5);
    TPxBitmap::SetStorageFaultsForTest(false, false, false);
    ExpectStored(list, e, *img);
}

// Rows the file refuses (a full disk takes the small header, not the rows)
// are not lost: the image stays lent to the list, whole, until deleted, from
// a heap block as from rows gathered on the way.
TEST(VirtualDIBList, RowsThatCannotBeWrittenStayLent) {
    auto heap = Pattern(40, 30, 7);
    auto bw = std::make_unique<TPxBitmap>();
    bw->Allocate(70, 20, Pixel1Bit);
    bw->Fill(0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 70; ++x)
            if ((x + y) % 3 == 0) bw->Scanline(y)[x / 8] |= uint8_t(0x80 >> (x % 8));
    auto mapped = std::make_unique<TPxBitmap>();
    mapped->SetMemoryThreshold(1);
    mapped->Allocate(20, 12, Pixel24RGB);
    ASSERT_EQ(mapped->GetLocation(), LocationMappedFile);
    mapped->Assign(*Pattern(20, 12, 3));
    for (TPxBitmap* source : {heap.get(), bw.get(), mapped.get()}) {
        SCOPED_TRACE(source->GetWidth());
        TPxVirtualDIBList list;
        TPxBitmap::SetStorageFaultsForTest(false, false, false, 100);
        TPxVirtualDIBEntry* e = list.AddImage(*source);
        TPxBitmap::SetStorageFaultsForTest(false, false, false);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->FLent);
        EXPECT_EQ(list.GetImageWidth(e), source->GetWidth());
        EXPECT_EQ(list.GetImageHeight(e), source->GetHeight());
        EXPECT_EQ(list.GetBitCount(e), source->GetBitCount());
        std::vector<uint8_t> slot;
        EXPECT_FALSE(list.ReadSlot(e, slot)) << "the slot holds no rows";
        // A caller's loan and its release leave the list's own.
        TBitmap* t = list.LockBitmap(e);
        ASSERT_NE(t, nullptr);
        const size_t rowLen = size_t((source->GetWidth() * source->GetBitCount() + 7) / 8);
        for (int y = 0; y < source->GetHeight(); ++y)
            ASSERT_EQ(std::memcmp(t->ScanLine(y), source->GetScanline(y), rowLen), 0) << "row " << y;
        list.ReleaseBitmap(t, false);
        EXPECT_EQ(list.LockBitmap(e), t);
        list.ReleaseBitmap(t, false);
        EXPECT_EQ(list.IndexOfLent(e), 0);
        list.Delete(e);
        EXPECT_EQ(list.IndexOfLent(e), -1);
        EXPECT_EQ(list.Count(), 0);
    }
}

} // namespace

} // namespace virtualdiblist_test
