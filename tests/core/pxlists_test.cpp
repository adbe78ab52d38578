/*
 * Checks the growable containers and a few helpers: typed lists, marker and IPTC lists, a byte
 * array, a stream that only counts, a hash set and distance functions. The lists share index
 * rules, where an index outside the list is ignored, and change flags that tell what was touched.
 * The IPTC tests save to a buffer and load it back, or feed broken buffers to the loader. Expected
 * sizes and capacities are exact, so a change to a growth or padding rule fails here.
 */
#include "core/pxlists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/streams.h"

namespace sx {
namespace {

TEST(PxList, DeleteIgnoresOutOfRangeAndKeepsOrder) {
    TPxIntegerList l;
    for (int v : {10, 20, 30}) l.Add(v);
    // The flags are cleared first, so a flag seen later can only come from Delete.
    l.SetChanged(0);
    // Index 3 equals the count, the first one past the end.
    l.Delete(3);
    l.Delete(-1);
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Changed(), 0);
    l.Delete(1);
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l.GetItem(0), 10);
    EXPECT_EQ(l.GetItem(1), 30);
    EXPECT_EQ(l.Changed(), PxListItemsChanged);
    l.Delete(0);
    l.Delete(0);
    EXPECT_EQ(l.Count(), 0);
    l.Delete(0);
    EXPECT_EQ(l.Count(), 0);
}

TEST(PxList, IndexOfAndPutItem) {
    TPxIntegerList l;
    for (int v : {5, 7, 5}) l.Add(v);
    // With duplicates the first match wins: 5 is at 0 and 2.
    EXPECT_EQ(l.IndexOf(5), 0);
    EXPECT_EQ(l.IndexOf(7), 1);
    EXPECT_EQ(l.IndexOf(6), -1);
    l.PutItem(1, 9);
    // Writing at the count does not append; only Add makes the list longer.
    l.PutItem(3, 1);  // ignored
    l.PutItem(-1, 1); // ignored
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.GetItem(1), 9);

    TPxDoubleList d;
    d.Add(0.5);
    d.Add(2.25);
    EXPECT_EQ(d.IndexOf(2.25), 1);
    EXPECT_EQ(d.IndexOf(1.0), -1);
}

TEST(PxList, SetCountKeepsLeadingItems) {
    TPxIntegerList l;
    for (int v : {1, 2, 3, 4}) l.Add(v);
    l.SetCount(2);
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l.GetItem(1), 2);
    // Only the count and the first item are checked after growing; the test promises nothing about
    // the content of the new slots.
    l.SetCount(5);
    EXPECT_EQ(l.Count(), 5);
    EXPECT_EQ(l.GetItem(0), 1);
}

TEST(PxList, AssignCopiesItemsRangeAndFlags) {
    TPxDoubleList a;
    a.Add(1.5);
    a.Add(-3.0);
    a.SetLow(1);
    a.SetHigh(9);
    a.SetStep(0.5);
    a.SetCurrent(4);
    TPxDoubleList b;
    // The target starts with an item of its own, so an Assign that appended would leave three.
    b.Add(100.0);
    b.Assign(&a);
    ASSERT_EQ(b.Count(), 2);
    EXPECT_EQ(b.GetItem(0), 1.5);
    EXPECT_EQ(b.GetItem(1), -3.0);
    EXPECT_EQ(b.Low(), 1);
    EXPECT_EQ(b.High(), 9);
    EXPECT_EQ(b.Step(), 0.5);
    EXPECT_EQ(b.Current(), 4);
    EXPECT_EQ(b.Changed(), PxListItemsChanged | PxListRangeChanged | PxListCurrentChanged);
    // Assigning null leaves the two items in place instead of emptying the list.
    b.Assign(nullptr);
    EXPECT_EQ(b.Count(), 2);

    // Clear resets range, current and flags but keeps the item size.
    b.Clear();
    EXPECT_EQ(b.Count(), 0);
    EXPECT_EQ(b.Low(), 0);
    EXPECT_EQ(b.Current(), 0);
    EXPECT_EQ(b.Changed(), 0);
    EXPECT_EQ(b.ItemSize(), 8);
}

TEST(PxList, RecordListHoldsRecords) {
    struct Seg { int32_t row, left, right, dir; };
    TPxRecordList l(sizeof(Seg));
    Seg s{3, 1, 9, -1};
    EXPECT_EQ(l.Add(&s), 0);
    // The list holds copies of the bytes: changing s after Add leaves record 0 with row 3.
    s.row = 4;
    EXPECT_EQ(l.Add(&s), 1);
    EXPECT_EQ(static_cast<const Seg*>(l.GetItem(0))->row, 3);
    EXPECT_EQ(static_cast<const Seg*>(l.GetItem(1))->dir, -1);
    // Records are matched by content, not by address: s now equals the second one.
    EXPECT_EQ(l.IndexOf(&s), 1);
}

TEST(PxMarkerList, LengthTakesLow16BitsAndAssignCopies) {
    // Longer than the 65540 bytes claimed below, so that length stays inside the buffer.
    std::vector<uint8_t> big(70000, 0xAB);
    TPxMarkerList m;
    m.AddMarker(0xFE, "hi", 2);
    m.AddMarker(0xE1, big.data(), 65536 + 4); // only 4 bytes: low 16 bits
    ASSERT_EQ(m.Count(), 2);
    EXPECT_EQ(m.GetDataLength(0), 2);
    EXPECT_EQ(std::memcmp(m.GetData(0), "hi", 2), 0);
    EXPECT_EQ(m.GetDataLength(1), 4);
    EXPECT_EQ(m.IndexOfType(0xE1), 1);
    EXPECT_EQ(m.IndexOfType(0xED), -1);
    // Replacing a marker changes its type, data and length in place.
    m.SetMarker(0, 0xED, "abc", 3);
    EXPECT_EQ(m.GetMarkerType(0), 0xED);
    EXPECT_EQ(m.GetDataLength(0), 3);
    m.SetMarker(5, 0xED, "abc", 3); // out of range: ignored
    TPxMarkerList n;
    n.Assign(&m);
    ASSERT_EQ(n.Count(), 2);
    EXPECT_EQ(n.GetMarkerType(1), 0xE1);
    // Different pointers show that each list owns its data.
    EXPECT_NE(n.GetData(0), m.GetData(0));
}

TEST(PxIPTC, UnwrappedCaptionIsPaddedTo18Bytes) {
    TPxIPTCInfoList l;
    l.AddItem(2, 120, "Hello", 5);
    l.AddItem(2, 0, "\x00\x02", 2); // the version comes from the prefix only
    std::vector<uint8_t> b = l.SaveToBuffer(false);
    // The 7-byte version prefix and a 5-byte header with 5 data bytes make 17, so one zero byte
    // brings the size to an even 18.
    const std::vector<uint8_t> want = {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x02,
                                       0x1C, 0x02, 0x78, 0x00, 0x05, 'H', 'e', 'l', 'l', 'o', 0x00};
    EXPECT_EQ(b, want);
}

TEST(PxIPTC, PhotoshopWrapSizeCountsDatasetsOnly) {
    TPxIPTCInfoList l;
    l.AddItem(2, 5, "abc", 3);
    std::vector<uint8_t> b = l.SaveToBuffer(true);
    ASSERT_EQ(b.size(), 26u + 8u); // 26 prefix + 5 header + 3 data, even
    EXPECT_EQ(std::string(b.begin(), b.begin() + 13), "Photoshop 3.0");
    EXPECT_EQ(b[13], 0);
    EXPECT_EQ(std::string(b.begin() + 14, b.begin() + 18), "8BIM");
    EXPECT_EQ(b[18], 0x04);
    EXPECT_EQ(b[19], 0x04);
    // The block size is four bytes, high byte first, in 22 to 25: 5 + 3 = 8, without the 26 prefix
    // bytes.
    EXPECT_EQ(b[25], 8);
    EXPECT_EQ(b[22] | b[23] | b[24], 0);
    TPxIPTCInfoList r;
    r.LoadFromBuffer(b.data(), static_cast<int>(b.size()));
    // The wrapped form holds no version record, so just the one dataset comes back.
    ASSERT_EQ(r.Count(), 1);
    EXPECT_EQ(r.GetDataSet(0), 5);
}

TEST(PxIPTC, LongDatasetRoundTrip) {
    std::vector<uint8_t> data(40000);
    // The value changes from byte to byte, so data read back at a shifted offset would not match.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    TPxIPTCInfoList l;
    l.AddItem(2, 202, data.data(), 40000);
    std::vector<uint8_t> b = l.SaveToBuffer(false);
    // 40000 does not fit in the 15 bits of a short length. 0x80 0x04 announces four length bytes
    // instead, and 0x00009C40 is 40000.
    const std::vector<uint8_t> hdr = {0x1C, 0x02, 202, 0x80, 0x04, 0x00, 0x00, 0x9C, 0x40};
    EXPECT_TRUE(std::equal(hdr.begin(), hdr.end(), b.begin() + 7));
    TPxIPTCInfoList r;
    r.LoadFromBuffer(b.data(), static_cast<int>(b.size()));
    ASSERT_EQ(r.Count(), 2); // the record version, then the dataset
    EXPECT_EQ(r.GetRecordNumber(1), 2);
    EXPECT_EQ(r.GetDataSet(1), 202);
    ASSERT_EQ(r.GetLength(1), 40000);
    EXPECT_EQ(std::memcmp(r.GetData(1), data.data(), 40000), 0);
    // Loading does not count as a change made by the user.
    EXPECT_FALSE(r.UserChanged());
}

TEST(PxIPTC, LoadStopsAtGarbageAndTruncation) {
    TPxIPTCInfoList r;
    const uint8_t none[] = {1, 2, 3, 4, 5, 6};
    r.LoadFromBuffer(none, sizeof none);
    EXPECT_EQ(r.Count(), 0);

    // Leading junk is skipped; the second dataset claims more than is there.
    const uint8_t trunc[] = {0xFF, 0x1C, 2, 25, 0, 2, 'a', 'b', 0x1C, 2, 25, 0, 9, 'x'};
    // The second dataset claims 9 bytes with 1 left, so loading stops there but keeps the first.
    r.LoadFromBuffer(trunc, sizeof trunc);
    ASSERT_EQ(r.Count(), 1);
    EXPECT_EQ(r.GetLength(0), 2);

    // An extended length whose four length bytes are cut off.
    const uint8_t cut[] = {0x1C, 2, 25, 0x80, 0x04, 0x00, 0x01};
    r.LoadFromBuffer(cut, sizeof cut);
    // The list still held one item from the load before, so a load replaces the content even when
    // it finds nothing.
    EXPECT_EQ(r.Count(), 0);

    // The most negative extended length must not wrap into a small one.
    const uint8_t neg[] = {0x1C, 2, 25, 0x80, 0x04, 0x80, 0x00, 0x00, 0x00, 'z'};
    r.LoadFromBuffer(neg, sizeof neg);
    EXPECT_EQ(r.Count(), 0);
}

TEST(PxByteArray, SetLengthGrowthAndShrink) {
    TPxByteArray a;
    EXPECT_EQ(a.Capacity(), 8192);
    a.SetLength(100);
    EXPECT_EQ(a.Capacity(), 8192); // fits
    for (int i = 0; i < 100; ++i) a.Data()[i] = static_cast<uint8_t>(i);
    a.SetLength(20000);
    // Growing sets the capacity to the new length plus 8192: 20000 + 8192 = 28192.
    EXPECT_EQ(a.Capacity(), 28192);
    EXPECT_EQ(a.Data()[99], 99);
    // 10 is below 28192 - 8192, so the buffer shrinks to 10 + 8192.
    a.SetLength(10);
    EXPECT_EQ(a.Length(), 10);
    EXPECT_EQ(a.Capacity(), 8202);
    EXPECT_EQ(a.Data()[9], 9);
    a.SetLength(10); // 10 >= 8202 - 8192: only the length changes
    EXPECT_EQ(a.Capacity(), 8202);
    // 5 is below 8202 - 8192 = 10, so it shrinks again, to 5 + 8192.
    a.SetLength(5);
    EXPECT_EQ(a.Capacity(), 8197);
    EXPECT_EQ(a.Data()[4], 4);
    a.AddByte(77);
    EXPECT_EQ(a.Length(), 6);
    EXPECT_EQ(a.Data()[5], 77);
}

TEST(PxByteArray, AppendFromStreamEndsAtWhatWasRead) {
    TMemoryStream s(std::vector<uint8_t>{1, 2, 3});
    TPxByteArray a;
    a.AddByte(9);
    // Ten bytes are asked for and three exist: the length becomes 1 + 3, not 1 + 10.
    EXPECT_EQ(a.AppendFromStream(s, 10), 3);
    ASSERT_EQ(a.Length(), 4);
    EXPECT_EQ(a.Data()[0], 9);
    EXPECT_EQ(a.Data()[3], 3);
}

TEST(NulStream, CountsWithoutStoring) {
    TNulStream s;
    char buf[10] = {};
    EXPECT_EQ(s.Write(buf, 10), 10);
    EXPECT_EQ(s.Seek(0, TSeekOrigin::Beginning), 0);
    // Writing inside the 10 bytes already counted moves the position but not the size.
    s.Write(buf, 4);
    EXPECT_EQ(s.Position(), 4);
    EXPECT_EQ(s.Size(), 10);
    // An offset from the end counts backwards: 10 - 3 = 7.
    EXPECT_EQ(s.Seek(3, TSeekOrigin::End), 7);
    // Seeking past the end raises the size as well: 7 + 10 = 17.
    EXPECT_EQ(s.Seek(10, TSeekOrigin::Current), 17);
    EXPECT_EQ(s.Size(), 17);
    // Reading needs no buffer; it moves on and raises the size just as a write does.
    EXPECT_EQ(s.Read(nullptr, 3), 3);
    EXPECT_EQ(s.Size(), 20);
}

TEST(Hash1, InsertCountsDistinctValues) {
    THash1 h(13);
    // 13 index bits give 2^13 buckets.
    EXPECT_EQ(h.BucketCount(), 8192);
    EXPECT_TRUE(h.Insert(0x123456));
    EXPECT_FALSE(h.Insert(0x123456));
    EXPECT_EQ(h.Count(), 1);
    // Same low 13 bits: one bucket, chained.
    EXPECT_TRUE(h.Insert(0x123456 + 8192));
    EXPECT_TRUE(h.Insert(0x123456 + 2 * 8192));
    // This value was neither the first nor the last one added to the chain, so the search has to
    // walk the links, not just look at one end.
    EXPECT_FALSE(h.Insert(0x123456 + 8192));
    EXPECT_FALSE(h.Insert(0x123456));
    EXPECT_EQ(h.Count(), 3);
}

TEST(Geometry, PointToSegmentDistance) {
    struct Case { int px, py, x1, y1, x2, y2; double want; };
    // 1000000 is the answer for points whose distance is not worked out. In the last row 40000 *
    // 100000 is 4e9, more than a 32-bit int holds.
    const Case cases[] = {
        {0, 5, 0, 0, 10, 0, 5},          // beside the segment
        {15, 0, 0, 0, 10, 0, 5},         // beyond the end
        {-3, -4, 0, 0, 10, 0, 5},        // before the start
        {3, 4, 0, 0, 0, 0, 5},           // the segment is a point
        {60000, 0, 0, 0, 10, 0, 1000000},  // too far beyond the end
        {-50000, 0, 0, 0, 10, 0, 1000000}, // too far before the start
        {5, 40000, 0, 0, 100000, 0, 1000000}, // the line formula overflows
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(PointToSegmentDistance(c.px, c.py, c.x1, c.y1, c.x2, c.y2), c.want)
            << c.px << "," << c.py;
    EXPECT_DOUBLE_EQ(PointToLineDistance(0, 5, 0, 0, 10, 0), 5);
}

TEST(Geometry, IntPower2) {
    // The arguments are multiplied into the exponent: 2^(8 * 3).
    EXPECT_EQ(IntPower2(8, 3), 1 << 24);
    EXPECT_EQ(IntPower2(1, 1), 2);
    EXPECT_EQ(IntPower2(8, 0), 1);
    // A negative exponent gives 1, like zero, not a fraction.
    EXPECT_EQ(IntPower2(8, -2), 1);
}

} // namespace
} // namespace sx
