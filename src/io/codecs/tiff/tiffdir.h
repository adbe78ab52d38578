#pragma once
// The structure of a TIFF file: the 8-byte header, the chain of IFDs and the
// values of one loaded IFD. Every read stays inside the stream; offsets count
// from a base position. The reader, the page count and the EXIF block reader
// share the one chain walk here.
#include "io/formats.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sx {

class TStream;

struct TTIFFEntry {
    uint16_t Tag = 0;
    uint16_t Type = 0;
    uint32_t Count = 0;
    uint8_t Value[4] = {}; // as stored: a value of up to 4 bytes, else an offset
};

// Largest number of pages a walk counts.
inline constexpr int kTIFFMaxPages = 65535;

struct TTIFFHeader {
    bool Intel = true;
    uint16_t Version = 42;
    uint32_t FirstIFD = 0;
};

// Reads the header at a position; false when the stream is shorter or the
// byte-order mark is neither "II" nor "MM".
bool ReadTIFFHeader(TStream& stream, int64_t pos, TTIFFHeader& header);

class TTIFFDirectory {
public:
    TTIFFDirectory(TStream& stream, int64_t base, bool intel);

    // Reads the IFD at `offset` (from the base); false when it does not lie
    // whole inside the stream.
    bool Load(uint32_t offset);
    bool Has(uint16_t tag) const { return Find(tag) != nullptr; }
    const TTIFFEntry* Find(uint16_t tag) const;
    const std::vector<TTIFFEntry>& Entries() const { return FEntries; }

    // A single integer: the first value of a BYTE, SHORT or LONG entry.
    int64_t GetTagValue(uint16_t tag, int64_t def) const;
    // The n-th integer of a BYTE, SHORT or LONG array; def beyond its count.
    int64_t GetArrayItem(uint16_t tag, uint32_t n, int64_t def) const;
    // All integers of an entry (empty when absent or not integers).
    std::vector<uint32_t> GetArray(uint16_t tag) const;
    // The n-th rational (a zero denominator taken as 1); 0 when absent.
    double GetRational(uint16_t tag, uint32_t n = 0) const;
    // Text up to its first zero byte.
    std::string GetString(uint16_t tag) const;
    // The entry's bytes as stored, from the value field when they fit in it.
    std::vector<uint8_t> GetBytes(uint16_t tag) const;

    // Walks the chain from firstIFD, counting the IFDs, and loads IFD number
    // `wanted` (-1: none). Stops at a zero offset, at an IFD that does not lie
    // in the stream, at an IFD seen before (a cycle of any length) and after
    // kTIFFMaxPages. Returns the count; `found` tells whether the wanted IFD
    // was loaded.
    int Walk(uint32_t firstIFD, int wanted, bool& found);

    bool Intel() const { return FIntel; }
    int64_t Base() const { return FBase; }
    int64_t StreamSize() const { return FSize; }

private:
    uint32_t U32(const uint8_t* p) const;
    uint16_t U16(const uint8_t* p) const;
    // The bytes of an entry's data (value field or offset), or empty when they
    // do not lie inside the stream.
    bool Data(const TTIFFEntry& e, std::vector<uint8_t>& out) const;

    TStream& FStream;
    int64_t FBase;
    int64_t FSize;
    bool FIntel;
    std::vector<TTIFFEntry> FEntries;
};

// Bytes of one value of a TIFF field type (0 for unknown types).
int TIFFTypeSize(uint16_t type);

} // namespace sx
