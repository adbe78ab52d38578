/*
 * Decodes the skeleton of a TIFF stream into directory entries and typed values. ReadTIFFHeader
 * yields the byte order and the first offset; a TTIFFDirectory built with that order holds one
 * directory at a time, filled by Load or by Walk on its way along the chain. The getters look an
 * entry up with Find and take its value from the entry or from the stream. Loads and getters move
 * the shared stream's position, so no caller may count on it.
 */
#include "io/codecs/tiff/tiffdir.h"

#include "platform/streams.h"

#include <algorithm>
#include <unordered_set>

namespace sx {

namespace {

// Reads exactly n bytes at an absolute position; false when the stream has fewer.
bool ReadAt(TStream& s, int64_t pos, void* dst, int64_t n) {
    if (pos < 0) return false;
    s.SetPosition(pos);
    return s.Read(dst, n) == n;
}

} // namespace

int TIFFTypeSize(uint16_t type) {
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;  // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                   // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4; // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: return 8;         // RATIONAL, SRATIONAL, DOUBLE
    default: return 0;
    }
}

bool ReadTIFFHeader(TStream& stream, int64_t pos, TTIFFHeader& header) {
    uint8_t b[8];
    // The version is passed on unchecked; the caller decides which it accepts. The bytes 49 49 2A
    // 00 08 00 00 00 give Intel, version 42 and a first directory at 8.
    if (!ReadAt(stream, pos, b, 8)) return false;
    if (b[0] != b[1] || (b[0] != 'I' && b[0] != 'M')) return false;
    header.Intel = b[0] == 'I';
    if (header.Intel) {
        header.Version = static_cast<uint16_t>(b[2] | b[3] << 8);
        header.FirstIFD = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
    } else {
        header.Version = static_cast<uint16_t>(b[2] << 8 | b[3]);
        header.FirstIFD = uint32_t(b[4]) << 24 | uint32_t(b[5]) << 16 | uint32_t(b[6]) << 8 | b[7];
    }
    return true;
}

// The size is taken once, here, and the later range checks use it. The stream is held by reference
// and must outlive the directory.
TTIFFDirectory::TTIFFDirectory(TStream& stream, int64_t base, bool intel)
    : FStream(stream), FBase(base), FSize(stream.Size()), FIntel(intel) {}

uint32_t TTIFFDirectory::U32(const uint8_t* p) const {
    return FIntel ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                  : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t TTIFFDirectory::U16(const uint8_t* p) const {
    return static_cast<uint16_t>(FIntel ? p[0] | p[1] << 8 : p[0] << 8 | p[1]);
}

bool TTIFFDirectory::Load(uint32_t offset) {
    // Cleared first, so a failed load leaves no entries of the directory before.
    FEntries.clear();
    const int64_t pos = FBase + offset;
    uint8_t b[2];
    if (pos + 2 > FSize || !ReadAt(FStream, pos, b, 2)) return false;
    const int n = U16(b);
    // The count is held against the stream's size before memory is taken: 10 entries at 8 need 2 +
    // 120 bytes, so the stream must reach 130.
    if (pos + 2 + int64_t(n) * 12 > FSize) return false;
    std::vector<uint8_t> raw(size_t(n) * 12);
    // Follows straight on the two count bytes ReadAt has just read, so nothing may move the stream
    // in between.
    if (n > 0 && FStream.Read(raw.data(), int64_t(raw.size())) != int64_t(raw.size())) return false;
    FEntries.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const uint8_t* p = &raw[size_t(i) * 12];
        TTIFFEntry& e = FEntries[size_t(i)];
        e.Tag = U16(p);
        e.Type = U16(p + 2);
        e.Count = U32(p + 4);
        std::copy(p + 8, p + 12, e.Value);
    }
    return true;
}

// With a tag stored twice the first entry wins. The pointer is good only until the next Load or
// Walk.
const TTIFFEntry* TTIFFDirectory::Find(uint16_t tag) const {
    for (const TTIFFEntry& e : FEntries)
        if (e.Tag == tag) return &e;
    return nullptr;
}

bool TTIFFDirectory::Data(const TTIFFEntry& e, std::vector<uint8_t>& out) const {
    out.clear();
    const int size = TIFFTypeSize(e.Type);
    if (size == 0) return false;
    const int64_t bytes = int64_t(e.Count) * size;
    // Two SHORTs (4 bytes) lie in the value field itself; three (6 bytes) lie at the offset it
    // holds.
    if (bytes <= 4) {
        out.assign(e.Value, e.Value + bytes);
        return true;
    }
    const int64_t pos = FBase + U32(e.Value);
    if (pos + bytes > FSize) return false; // 64-bit: no count or offset wraps
    out.resize(size_t(bytes));
    return ReadAt(FStream, pos, out.data(), bytes);
}

// Works on the value field alone and ignores Count, so it fits single values; arrays go through
// GetArrayItem or GetArray. SSHORT and SLONG are sign-extended: FF FF as an SSHORT gives -1.
int64_t TTIFFDirectory::GetTagValue(uint16_t tag, int64_t def) const {
    const TTIFFEntry* e = Find(tag);
    if (!e) return def;
    switch (e->Type) {
    case 1: case 6: case 7: return e->Value[0];
    case 3: return U16(e->Value);
    case 8: return static_cast<int16_t>(U16(e->Value));
    case 9: return static_cast<int32_t>(U32(e->Value));
    default: return U32(e->Value);
    }
}

int64_t TTIFFDirectory::GetArrayItem(uint16_t tag, uint32_t n, int64_t def) const {
    const TTIFFEntry* e = Find(tag);
    if (!e) return def;
    // A present entry of another type gives 0; def stands for an absent tag, an index past the
    // count or unreadable data.
    if (e->Type != 1 && e->Type != 3 && e->Type != 4) return 0;
    if (n >= e->Count) return def;
    std::vector<uint8_t> d;
    if (!Data(*e, d)) return def;
    const int size = TIFFTypeSize(e->Type);
    const uint8_t* p = d.data() + size_t(n) * size;
    return size == 1 ? *p : size == 2 ? U16(p) : U32(p);
}

std::vector<uint32_t> TTIFFDirectory::GetArray(uint16_t tag) const {
    std::vector<uint32_t> out;
    const TTIFFEntry* e = Find(tag);
    if (!e || (e->Type != 1 && e->Type != 3 && e->Type != 4)) return out;
    std::vector<uint8_t> d;
    if (!Data(*e, d)) return out;
    const int size = TIFFTypeSize(e->Type);
    out.resize(e->Count);
    for (uint32_t i = 0; i < e->Count; ++i) {
        const uint8_t* p = d.data() + size_t(i) * size;
        out[i] = size == 1 ? *p : size == 2 ? U16(p) : U32(p);
    }
    return out;
}

double TTIFFDirectory::GetRational(uint16_t tag, uint32_t n) const {
    const TTIFFEntry* e = Find(tag);
    if (!e || n >= e->Count || (e->Type != 5 && e->Type != 10)) return 0;
    // Eight bytes never fit the value field, so it holds an offset; item 2 starts 16 bytes after
    // it.
    const int64_t pos = FBase + U32(e->Value) + int64_t(n) * 8;
    uint8_t b[8];
    if (pos + 8 > FSize || !ReadAt(FStream, pos, b, 8)) return 0;
    if (e->Type == 10) {
        const auto num = static_cast<int32_t>(U32(b));
        auto den = static_cast<int32_t>(U32(b + 4));
        return double(num) / (den == 0 ? 1 : den);
    }
    const uint32_t num = U32(b);
    uint32_t den = U32(b + 4);
    return double(num) / (den == 0 ? 1 : den);
}

std::string TTIFFDirectory::GetString(uint16_t tag) const {
    std::vector<uint8_t> d = GetBytes(tag);
    std::string s(d.begin(), d.end());
    const size_t z = s.find('\0');
    if (z != std::string::npos) s.resize(z);
    return s;
}

std::vector<uint8_t> TTIFFDirectory::GetBytes(uint16_t tag) const {
    std::vector<uint8_t> d;
    if (const TTIFFEntry* e = Find(tag)) Data(*e, d);
    return d;
}

int TTIFFDirectory::Walk(uint32_t firstIFD, int wanted, bool& found) {
    found = false;
    FEntries.clear();
    int count = 0;
    std::unordered_set<uint32_t> seen;
    uint32_t offset = firstIFD;
    while (offset != 0 && count < kTIFFMaxPages && seen.insert(offset).second) {
        const int64_t pos = FBase + offset;
        uint8_t b[4];
        if (pos + 2 > FSize || !ReadAt(FStream, pos, b, 2)) break;
        // The next offset follows the entries: 10 entries at 8 put it at 130, and the stream needs
        // 134 bytes.
        const int64_t next = pos + 2 + int64_t(U16(b)) * 12;
        // An IFD without room for its next offset is not counted.
        if (next + 4 > FSize) break;
        // Only the wanted directory is loaded; the walk then goes on to count the rest, and
        // FEntries keeps the wanted entries.
        if (count == wanted && !Load(offset)) break;
        if (!ReadAt(FStream, next, b, 4)) break;
        if (count == wanted) found = true;
        ++count;
        offset = U32(b);
    }
    return count;
}

} // namespace sx
