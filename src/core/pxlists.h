#pragma once
// Small containers shared by the image library: growable arrays of fixed-size
// items, JPEG marker and IPTC dataset lists, a byte array, a counting stream,
// a colour hash set, the view's scroll and wheel parameters, and a few
// geometry helpers for hit tests.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/streams.h"

namespace sx {

// Change flags of TPxList::Changed().
enum : uint8_t {
    PxListItemsChanged = 1,
    PxListRangeChanged = 2,
    PxListCurrentChanged = 4,
};

// A growable array of items of one fixed size, compared and copied bytewise.
class TPxList {
public:
    explicit TPxList(int itemSize = 0);
    virtual ~TPxList() = default;
    TPxList(const TPxList&) = delete;
    TPxList& operator=(const TPxList&) = delete;

    // A new block of n items; the first min(count, n) are kept, the rest zero.
    virtual void SetCount(int n);
    // Ignored unless 0 <= index < Count().
    virtual void Delete(int index);
    virtual void Clear();
    // Nothing for nil; copies count, item size, flags and items.
    virtual void Assign(const TPxList* list);

    int IndexOf(const void* item) const;
    int Add(const void* item);
    // No check: the caller keeps 0 <= index < Count().
    void* ItemAddress(int index) { return FItems.data() + static_cast<size_t>(index) * FItemSize; }
    const void* ItemAddress(int index) const { return FItems.data() + static_cast<size_t>(index) * FItemSize; }
    // Ignored unless 0 <= index < Count().
    void PutItem(int index, const void* item);

    int Count() const { return FCount; }
    int ItemSize() const { return FItemSize; }
    uint8_t Changed() const { return FChanged; }
    void SetChanged(uint8_t flags) { FChanged = flags; }

protected:
    std::vector<uint8_t> FItems;
    int FCount = 0;
    int FItemSize = 0;
    uint8_t FChanged = 0;
};

// A list of doubles with a range (low, high, step) and a current value.
class TPxDoubleList : public TPxList {
public:
    TPxDoubleList();
    void Clear() override;
    void Assign(const TPxList* list) override;

    int Add(double v) { return TPxList::Add(&v); }
    double GetItem(int index) const;
    void PutItem(int index, double v) { TPxList::PutItem(index, &v); }
    int IndexOf(double v) const { return TPxList::IndexOf(&v); }

    double Low() const { return FLow; }
    double High() const { return FHigh; }
    double Step() const { return FStep; }
    double Current() const { return FCurrent; }
    void SetLow(double v) { FLow = v; FChanged |= PxListRangeChanged; }
    void SetHigh(double v) { FHigh = v; FChanged |= PxListRangeChanged; }
    void SetStep(double v) { FStep = v; FChanged |= PxListRangeChanged; }
    void SetCurrent(double v) { FCurrent = v; FChanged |= PxListCurrentChanged; }

private:
    double FLow = 0, FHigh = 0, FStep = 0, FCurrent = 0;
};

// A list of 32-bit integers with a range (low, high, step) and a current value.
class TPxIntegerList : public TPxList {
public:
    TPxIntegerList();
    void Clear() override;
    void Assign(const TPxList* list) override;

    int Add(int32_t v) { return TPxList::Add(&v); }
    int32_t GetItem(int index) const;
    void PutItem(int index, int32_t v) { TPxList::PutItem(index, &v); }
    int IndexOf(int32_t v) const { return TPxList::IndexOf(&v); }

    int32_t Low() const { return FLow; }
    int32_t High() const { return FHigh; }
    int32_t Step() const { return FStep; }
    int32_t Current() const { return FCurrent; }
    void SetLow(int32_t v) { FLow = v; FChanged |= PxListRangeChanged; }
    void SetHigh(int32_t v) { FHigh = v; FChanged |= PxListRangeChanged; }
    void SetStep(int32_t v) { FStep = v; FChanged |= PxListRangeChanged; }
    void SetCurrent(int32_t v) { FCurrent = v; FChanged |= PxListCurrentChanged; }

private:
    int32_t FLow = 0, FHigh = 0, FStep = 0, FCurrent = 0;
};

// A list of records of a size given at creation.
class TPxRecordList : public TPxList {
public:
    explicit TPxRecordList(int itemSize) : TPxList(itemSize) {}
    void* GetItem(int index) { return ItemAddress(index); }
    const void* GetItem(int index) const { return ItemAddress(index); }
    int Add(const void* item) { return TPxList::Add(item); }
};

// JPEG markers (COM, APPn) in file order: a code and a copy of the data each.
class TPxMarkerList {
public:
    int Count() const { return static_cast<int>(FCodes.size()); }
    uint8_t* GetData(int i) { return FData[i].data(); }
    const uint8_t* GetData(int i) const { return FData[i].data(); }
    uint8_t GetMarkerType(int i) const { return FCodes[i]; }
    int GetDataLength(int i) const { return static_cast<int>(FData[i].size()); }
    int IndexOfType(uint8_t code) const;
    // Marker segments hold at most 65535 bytes: only the low 16 bits of length count.
    void AddMarker(uint8_t code, const void* data, int length);
    // Ignored unless 0 <= index < Count().
    void SetMarker(int index, uint8_t code, const void* data, int length);
    void Clear();
    void Assign(const TPxMarkerList* list);

private:
    std::vector<std::vector<uint8_t>> FData;
    std::vector<uint8_t> FCodes;
};

// IPTC datasets (record:dataset and a copy of the data each) and their IIM binary form.
class TPxIPTCInfoList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    int GetRecordNumber(int i) const { return FItems[i].record; }
    int GetDataSet(int i) const { return FItems[i].dataset; }
    const uint8_t* GetData(int i) const { return FItems[i].data.data(); }
    int GetLength(int i) const { return static_cast<int>(FItems[i].data.size()); }
    bool UserChanged() const { return FUserChanged; }

    int AddItem(int record, int dataset, const void* data, int length);
    void Clear();
    void Assign(const TPxIPTCInfoList* list);

    // The datasets as IIM bytes, prefixed by the record version (2:0) or, with
    // photoshopWrap, by an image-resource header (resource 1028).
    std::vector<uint8_t> SaveToBuffer(bool photoshopWrap) const;
    // Clears, then reads whole datasets; a truncated one ends the reading.
    void LoadFromBuffer(const void* data, int length);

private:
    struct Item {
        int32_t record;
        int32_t dataset;
        std::vector<uint8_t> data;
    };
    std::vector<Item> FItems;
    bool FUserChanged = false;
};

// A growable byte array that keeps spare room of Growth() bytes.
class TPxByteArray {
public:
    TPxByteArray();
    void AddByte(uint8_t b);
    void SetLength(int n);
    // Reads up to count bytes onto the end; returns how many were read.
    int AppendFromStream(TStream& stream, int count);

    int Length() const { return FLength; }
    int Capacity() const { return FCapacity; }
    int Growth() const { return FGrowth; }
    uint8_t* Data() { return FData.get(); }
    const uint8_t* Data() const { return FData.get(); }

private:
    void Reallocate(int capacity, int keep);
    int FLength = 0;
    int FCapacity = 0;
    int FGrowth = 8192;
    std::unique_ptr<uint8_t[]> FData;
};

// A stream that stores nothing: it only counts, to measure what a writer writes.
class TNulStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // From the end the offset is subtracted: Seek(3, End) lands 3 before the end.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override { FSize = size; }
    int64_t Size() override { return FSize; }

private:
    int64_t FPosition = 0;
    int64_t FSize = 0;
};

// A set of 32-bit values (colours) hashed by their low bits.
class THash1 {
public:
    explicit THash1(int bits);
    // True when the value was new.
    bool Insert(uint32_t value);
    int Count() const { return FCount; }
    int BucketCount() const { return static_cast<int>(FState.size()); }

private:
    std::vector<uint32_t> FDirect;              // state 1: the bucket's only value
    std::vector<uint8_t> FState;                // 0 empty, 1 one value, 2 chain
    std::vector<std::vector<uint32_t>> FChains; // state 2: the bucket's values
    uint32_t FMask;
    int FCount = 0;
};

struct TPxScrollBarParams {
    int32_t LineStep = -1;  // -1: the view's own step
    int32_t PageStep = -1;  // -1: the client size
    bool Tracking = true;
};

struct TPxMouseWheelParams {
    bool InvertDirection = false;
    uint8_t Action = 2;     // 0 leave to the widget, 1 scroll, 2 zoom
    uint8_t Variation = 1;  // 0 absolute amount, 1 percentage
    int32_t Amount = 8;
    bool ZoomAtMouse = false;
};

// Distance from (px, py) to the line through (x1, y1) and (x2, y2).
double PointToLineDistance(int px, int py, int x1, int y1, int x2, int y2);
// Distance from (px, py) to the segment; 1,000,000 for points too far to measure.
double PointToSegmentDistance(int px, int py, int x1, int y1, int x2, int y2);
// (2^bits)^count as a 32-bit product; 1 for count <= 0.
int32_t IntPower2(int bits, int count);
// Whether the processor has MMX (as every x86-64 processor has, unless LimitIsa
// narrowed the choice to plain code).
bool HasMMX();

} // namespace sx
