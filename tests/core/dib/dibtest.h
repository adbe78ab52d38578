#pragma once
// Packed DIBs built field by field for the reader and clipboard tests.
#include <cstdint>
#include <cstring>
#include <vector>

namespace sx::dibtest {

using Bytes = std::vector<uint8_t>;

struct DibLayout {
    uint32_t headerSize = 40;
    int32_t width = 1;
    int32_t height = 1;
    uint16_t planes = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t colours = 0;          // the header's colours-used field
    std::vector<uint32_t> table;   // entries 0x00RRGGBB, written as stored
    std::vector<uint32_t> masks;   // written right after the header
    Bytes data;                    // the rows as stored
};

inline void Put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

inline Bytes MakeDib(const DibLayout& s) {
    Bytes b(s.headerSize, 0);
    Put32(b, 0, s.headerSize);
    Put32(b, 4, uint32_t(s.width));
    Put32(b, 8, uint32_t(s.height));
    std::memcpy(b.data() + 12, &s.planes, 2);
    std::memcpy(b.data() + 14, &s.bits, 2);
    Put32(b, 16, s.compression);
    Put32(b, 32, s.colours);
    for (uint32_t m : s.masks) {
        b.resize(b.size() + 4);
        Put32(b, b.size() - 4, m);
    }
    for (uint32_t e : s.table) {
        b.resize(b.size() + 4);
        Put32(b, b.size() - 4, e);
    }
    b.insert(b.end(), s.data.begin(), s.data.end());
    return b;
}

// Pads a stored row to a multiple of 4 bytes.
inline Bytes Row(Bytes r) {
    while (r.size() % 4) r.push_back(0);
    return r;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace sx::dibtest
