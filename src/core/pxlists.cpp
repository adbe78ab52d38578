/*
 * Implements the image library's small containers and some geometry for hit tests. The number
 * lists sit on one bytewise array: adding an item enlarges the zero-filled storage and copies the
 * item over, and change flags gather until they are cleared, assigned or set anew. The marker and
 * IPTC lists own copies of their data, and the IPTC list also converts to and from its binary
 * form. The byte array keeps spare room as it grows and shrinks, and the hash set turns a bucket
 * into a chain at its first collision.
 */
#include "core/pxlists.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/cpu.h"
#include "platform/exceptions.h"

namespace sx {

// ---------------------------------------------------------------- TPxList

TPxList::TPxList(int itemSize) : FItemSize(std::max(0, itemSize)) {}

void TPxList::SetCount(int n) {
    if (n < 0) n = 0;
    FItems.resize(static_cast<size_t>(n) * FItemSize, 0);
    FCount = n;
    FChanged |= PxListItemsChanged;
}

void TPxList::Delete(int index) {
    if (index < 0 || index >= FCount) return;
    auto first = FItems.begin() + static_cast<ptrdiff_t>(index) * FItemSize;
    FItems.erase(first, first + FItemSize);
    --FCount;
    FChanged |= PxListItemsChanged;
}

// Gives the memory back and resets the flags to 0, so emptying the list this way is not reported
// as a change, unlike SetCount(0).
void TPxList::Clear() {
    FItems.clear();
    FItems.shrink_to_fit();
    FCount = 0;
    FChanged = 0;
}

void TPxList::Assign(const TPxList* list) {
    if (list == nullptr || list == this) return;
    FCount = list->FCount;
    FItemSize = list->FItemSize;
    FChanged = list->FChanged;
    FItems = list->FItems;
}

// Equality is by bytes, so in a list of doubles 0.0 does not match -0.0.
int TPxList::IndexOf(const void* item) const {
    if (FItemSize == 0) return FCount > 0 ? 0 : -1;
    for (int i = 0; i < FCount; ++i)
        if (std::memcmp(ItemAddress(i), item, FItemSize) == 0) return i;
    return -1;
}

// The item must not point into this list, because SetCount may move the storage before the copy.
int TPxList::Add(const void* item) {
    SetCount(FCount + 1);
    if (FItemSize > 0) std::memcpy(ItemAddress(FCount - 1), item, FItemSize);
    return FCount - 1;
}

void TPxList::PutItem(int index, const void* item) {
    if (index < 0 || index >= FCount) return;
    if (FItemSize > 0) std::memcpy(ItemAddress(index), item, FItemSize);
    FChanged |= PxListItemsChanged;
}

// ---------------------------------------------------------- typed lists

TPxDoubleList::TPxDoubleList() : TPxList(sizeof(double)) {}

void TPxDoubleList::Clear() {
    TPxList::Clear();
    FLow = FHigh = FStep = FCurrent = 0;
    // Assign may have taken over another item size, such as 4 from an integer list; a cleared list
    // holds doubles again.
    FItemSize = sizeof(double);
}

void TPxDoubleList::Assign(const TPxList* list) {
    if (list == nullptr || list == this) return;
    TPxList::Assign(list);
    // The range and current value come over just from another double list; otherwise the old ones
    // stay.
    if (auto* d = dynamic_cast<const TPxDoubleList*>(list)) {
        FLow = d->FLow;
        FHigh = d->FHigh;
        FStep = d->FStep;
        FCurrent = d->FCurrent;
    }
}

double TPxDoubleList::GetItem(int index) const {
    double v;
    std::memcpy(&v, ItemAddress(index), sizeof v);
    return v;
}

TPxIntegerList::TPxIntegerList() : TPxList(sizeof(int32_t)) {}

void TPxIntegerList::Clear() {
    TPxList::Clear();
    FLow = FHigh = FStep = FCurrent = 0;
    FItemSize = sizeof(int32_t);
}

void TPxIntegerList::Assign(const TPxList* list) {
    if (list == nullptr || list == this) return;
    TPxList::Assign(list);
    if (auto* d = dynamic_cast<const TPxIntegerList*>(list)) {
        FLow = d->FLow;
        FHigh = d->FHigh;
        FStep = d->FStep;
        FCurrent = d->FCurrent;
    }
}

int32_t TPxIntegerList::GetItem(int index) const {
    int32_t v;
    std::memcpy(&v, ItemAddress(index), sizeof v);
    return v;
}

// ---------------------------------------------------------- TPxMarkerList

int TPxMarkerList::IndexOfType(uint8_t code) const {
    for (size_t i = 0; i < FCodes.size(); ++i)
        if (FCodes[i] == code) return static_cast<int>(i);
    return -1;
}

static std::vector<uint8_t> MarkerBytes(const void* data, int length) {
    // Masking turns 70000 into 4464 and 65536 into 0; null data gives an empty marker.
    size_t n = static_cast<uint32_t>(length) & 0xFFFFu;
    const auto* p = static_cast<const uint8_t*>(data);
    if (p == nullptr) n = 0;
    return std::vector<uint8_t>(p, p + n);
}

void TPxMarkerList::AddMarker(uint8_t code, const void* data, int length) {
    FData.push_back(MarkerBytes(data, length));
    FCodes.push_back(code);
}

void TPxMarkerList::SetMarker(int index, uint8_t code, const void* data, int length) {
    if (index < 0 || index >= Count()) return;
    FData[index] = MarkerBytes(data, length);
    FCodes[index] = code;
}

void TPxMarkerList::Clear() {
    FData.clear();
    FCodes.clear();
}

void TPxMarkerList::Assign(const TPxMarkerList* list) {
    if (list == nullptr || list == this) return;
    Clear();
    for (int i = 0; i < list->Count(); ++i)
        AddMarker(list->GetMarkerType(i), list->GetData(i), list->GetDataLength(i));
}

// -------------------------------------------------------- TPxIPTCInfoList

int TPxIPTCInfoList::AddItem(int record, int dataset, const void* data, int length) {
    const auto* p = static_cast<const uint8_t*>(data);
    size_t n = (p == nullptr || length < 0) ? 0 : static_cast<size_t>(length);
    FItems.push_back(Item{record, dataset, std::vector<uint8_t>(p, p + n)});
    FUserChanged = true;
    return Count() - 1;
}

void TPxIPTCInfoList::Clear() {
    FItems.clear();
    FUserChanged = true;
}

void TPxIPTCInfoList::Assign(const TPxIPTCInfoList* list) {
    if (list == nullptr || list == this) return;
    Clear();
    for (const Item& it : list->FItems)
        AddItem(it.record, it.dataset, it.data.data(), static_cast<int>(it.data.size()));
    FUserChanged = true;
}

static void PutBE32(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v >> 24));
    b.push_back(static_cast<uint8_t>(v >> 16));
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

std::vector<uint8_t> TPxIPTCInfoList::SaveToBuffer(bool photoshopWrap) const {
    std::vector<uint8_t> b;
    if (photoshopWrap) {
        // Signature with its NUL, resource type and empty name; the size follows.
        static const uint8_t kHead[] = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0,
                                        '8', 'B', 'I', 'M', 0x04, 0x04, 0x00, 0x00};
        b.assign(std::begin(kHead), std::end(kHead));
        // The fixed header takes 22 bytes, so this size field occupies bytes 22 to 25, which the
        // end of the method overwrites.
        PutBE32(b, 0); // resource size, filled in below
    } else {
        static const uint8_t kVersion[] = {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x02};
        b.assign(std::begin(kVersion), std::end(kVersion));
    }
    const size_t prefix = b.size();
    for (const Item& it : FItems) {
        if (it.record == 2 && it.dataset == 0) continue; // the prefix carries the version
        const uint32_t len = static_cast<uint32_t>(it.data.size());
        b.push_back(0x1C);
        b.push_back(static_cast<uint8_t>(it.record));
        b.push_back(static_cast<uint8_t>(it.dataset));
        // Lengths below 32768 fit two bytes with the top bit clear: 300 is 01 2C. Longer ones set
        // that bit and announce four length bytes: 40000 is 80 04 00 00 9C 40.
        if (len < 32768) {
            b.push_back(static_cast<uint8_t>(len >> 8));
            b.push_back(static_cast<uint8_t>(len));
        } else {
            b.push_back(0x80);
            b.push_back(0x04);
            PutBE32(b, len);
        }
        b.insert(b.end(), it.data.begin(), it.data.end());
    }
    // Taken before padding, so the pad byte is not counted. With the wrapper, one dataset of 4
    // bytes gives 5 + 4 = 9, and the 35 bytes in all are padded to 36.
    const uint32_t written = static_cast<uint32_t>(b.size() - prefix);
    if (b.size() % 2 != 0) b.push_back(0);
    if (photoshopWrap) {
        b[22] = static_cast<uint8_t>(written >> 24);
        b[23] = static_cast<uint8_t>(written >> 16);
        b[24] = static_cast<uint8_t>(written >> 8);
        b[25] = static_cast<uint8_t>(written);
    }
    return b;
}

void TPxIPTCInfoList::LoadFromBuffer(const void* data, int length) {
    Clear();
    const auto* p = static_cast<const uint8_t*>(data);
    const int64_t n = (p == nullptr || length < 0) ? 0 : length;
    // Bytes ahead of the first 0x1C are skipped. After that, reading ends at the first dataset
    // position that holds another byte, as a pad byte does.
    int64_t pos = 0;
    while (pos < n && p[pos] != 0x1C) ++pos;
    while (pos < n && p[pos] == 0x1C) {
        int64_t start = pos + 5;
        if (start >= n) break;
        const int record = p[pos + 1];
        const int dataset = p[pos + 2];
        int64_t len;
        if (p[pos + 3] & 0x80) {
            start = pos + 9;
            if (start > n) break;
            int32_t v = static_cast<int32_t>((uint32_t(p[pos + 5]) << 24) | (uint32_t(p[pos + 6]) << 16) |
                                             (uint32_t(p[pos + 7]) << 8) | uint32_t(p[pos + 8]));
            len = std::llabs(static_cast<long long>(v));
        } else {
            len = (int64_t(p[pos + 3]) << 8) | p[pos + 4];
        }
        // The 64-bit sum cannot overflow here, and a length that passes is at most n, so the cast
        // to int keeps its value.
        if (start + len > n) break;
        AddItem(record, dataset, p + start, static_cast<int>(len));
        pos = start + len;
    }
    // Clear and AddItem both raised the flag; data just loaded counts as unchanged.
    FUserChanged = false;
}

// ----------------------------------------------------------- TPxByteArray

TPxByteArray::TPxByteArray() : FCapacity(8192), FData(new uint8_t[8192]()) {}

void TPxByteArray::Reallocate(int capacity, int keep) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[static_cast<size_t>(capacity)]());
    if (keep > 0) std::memcpy(block.get(), FData.get(), static_cast<size_t>(keep));
    FData = std::move(block);
    FCapacity = capacity;
}

// Capacity moves to n + 8192 when n outgrows it or falls more than 8192 below it: from the initial
// 8192, a length of 10000 gives 18192, and then 100 gives 8292. Growing within the capacity does
// not clear bytes, so earlier contents can reappear. Pointers from Data() are invalid after a
// reallocation.
void TPxByteArray::SetLength(int n) {
    if (n < 0) n = 0;
    if (n > FLength) {
        if (n > FCapacity) Reallocate(CheckedAdd(n, FGrowth), FLength);
    } else if (n < FCapacity - FGrowth) {
        Reallocate(n + FGrowth, n);
    }
    FLength = n;
}

void TPxByteArray::AddByte(uint8_t b) {
    SetLength(CheckedAdd(FLength, 1));
    FData[FLength - 1] = b;
}

int TPxByteArray::AppendFromStream(TStream& stream, int count) {
    if (count <= 0) return 0;
    const int old = FLength;
    SetLength(CheckedAdd(old, count));
    // The block's address is fetched after SetLength, which may have moved it. A negative result
    // counts as 0 bytes read.
    const int64_t got = stream.Read(FData.get() + old, count);
    const int read = static_cast<int>(std::clamp<int64_t>(got, 0, count));
    SetLength(old + read);
    return read;
}

// ------------------------------------------------------------- TNulStream

int64_t TNulStream::Read(void*, int64_t count) {
    FPosition += count;
    FSize = std::max(FSize, FPosition);
    return count;
}

int64_t TNulStream::Write(const void*, int64_t count) {
    FPosition += count;
    FSize = std::max(FSize, FPosition);
    return count;
}

int64_t TNulStream::Seek(int64_t offset, TSeekOrigin origin) {
    switch (origin) {
    case TSeekOrigin::Beginning:
        FPosition = offset;
        // Seeking past the end enlarges the size, so skipped space counts as written; moving back
        // leaves the size as it is.
        FSize = std::max(FSize, FPosition);
        break;
    case TSeekOrigin::Current:
        FPosition += offset;
        FSize = std::max(FSize, FPosition);
        break;
    case TSeekOrigin::End:
        FPosition = FSize - offset;
        break;
    }
    return FPosition;
}

// ------------------------------------------------------------------ THash1

THash1::THash1(int bits) {
    if (bits < 0 || bits > 24) throw Exception("THash1: bucket bits out of range");
    const size_t n = size_t{1} << bits;
    FDirect.assign(n, 0);
    FState.assign(n, 0);
    FChains.resize(n);
    // The bucket count is a power of two, so n - 1 masks the low bits: bits = 4 gives 16 buckets
    // and mask 15.
    FMask = static_cast<uint32_t>(n - 1);
}

// With 16 buckets, 0x12 becomes the direct value of bucket 2, and 0x22 then turns that bucket into
// a chain of both. The state is kept apart from the value, so 0 can be stored too.
bool THash1::Insert(uint32_t value) {
    const uint32_t b = value & FMask;
    switch (FState[b]) {
    case 0:
        FDirect[b] = value;
        FState[b] = 1;
        break;
    case 1:
        if (FDirect[b] == value) return false;
        FChains[b] = {FDirect[b], value};
        FState[b] = 2;
        break;
    default:
        for (uint32_t v : FChains[b])
            if (v == value) return false;
        FChains[b].push_back(value);
        break;
    }
    ++FCount;
    return true;
}

// --------------------------------------------------------------- geometry

double PointToLineDistance(int px, int py, int x1, int y1, int x2, int y2) {
    // The numerator stays in 32-bit integers; an overflow raises EIntOverflow.
    int32_t a = CheckedMul<int32_t>(CheckedSub<int32_t>(y2, y1), px);
    int32_t b = CheckedMul<int32_t>(CheckedSub<int32_t>(x2, x1), py);
    int32_t c = CheckedMul<int32_t>(x2, y1);
    int32_t d = CheckedMul<int32_t>(y2, x1);
    int32_t num = CheckedSub<int32_t>(CheckedAdd<int32_t>(CheckedSub<int32_t>(a, b), c), d);
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    // For (3, 4) and the line (0, 0)-(10, 0), num is -40 and the length 10, giving 4. Equal end
    // points give 0 / 0, a NaN; PointToSegmentDistance returns before calling in that case.
    return std::fabs(double(num)) / std::sqrt(dx * dx + dy * dy);
}

double PointToSegmentDistance(int px, int py, int x1, int y1, int x2, int y2) {
    constexpr double kFar = 1000000.0;
    constexpr int64_t kLimit = 45001;
    auto dist = [](int64_t ax, int64_t ay, int64_t bx, int64_t by) {
        const double dx = double(ax - bx), dy = double(ay - by);
        return std::sqrt(dx * dx + dy * dy);
    };
    const double d1 = dist(px, py, x1, y1);
    const double sx = double(x2) - x1, sy = double(y2) - y1;
    const double len2 = sx * sx + sy * sy;
    if (len2 == 0) return d1;
    // t tells where the point projects onto the line, 0 at the first end and 1 at the second. For
    // (0, 0)-(10, 0), the point (3, 4) has t = 0.3 and uses the line distance 4, while (13, 4) has
    // t = 1.3 and uses the distance 5 to the second end.
    const double t = (sy * (double(py) - y1) + (double(px) - x1) * sx) / len2;
    if (t > 1) {
        if (std::llabs(int64_t(px) - x2) < kLimit && std::llabs(int64_t(py) - y2) < kLimit)
            return dist(px, py, x2, y2);
    } else if (t >= 0) {
        // An overflow in the integer numerator is caught and falls through to kFar.
        try {
            return PointToLineDistance(px, py, x1, y1, x2, y2);
        } catch (const EIntOverflow&) {
        }
    } else if (std::llabs(int64_t(x1) - px) < kLimit && std::llabs(int64_t(y1) - py) < kLimit) {
        return d1;
    }
    return kFar;
}

int32_t IntPower2(int bits, int count) {
    // An exponent outside 0..31 makes the factor 0. bits = 3 with count = 2 gives 64, and bits =
    // 16 with count = 2 wraps to 0.
    const uint32_t f = (bits >= 0 && bits < 32) ? (1u << bits) : 0u;
    uint32_t r = 1;
    for (int i = 0; i < count; ++i) r *= f; // wraps as a 32-bit product
    return static_cast<int32_t>(r);
}

bool HasMMX() { return MaxIsa() >= TIsa::Sse2; }

} // namespace sx
