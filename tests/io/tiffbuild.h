#pragma once
// Builds little TIFF files for the tests: pages of tag entries over strip
// data, in either byte order.
#include "iotest.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace iotest {

struct TiffEntry {
    uint16_t tag, type;
    std::vector<uint32_t> v; // SHORT/LONG values, RATIONAL pairs, or ASCII/BYTE bytes
};
inline TiffEntry Short(uint16_t tag, std::vector<uint32_t> v) { return {tag, 3, std::move(v)}; }
inline TiffEntry Long(uint16_t tag, std::vector<uint32_t> v) { return {tag, 4, std::move(v)}; }
inline TiffEntry Rational(uint16_t tag, uint32_t num, uint32_t den) { return {tag, 5, {num, den}}; }
inline TiffEntry Ascii(uint16_t tag, const std::string& s) {
    TiffEntry e{tag, 2, {}};
    for (char c : s) e.v.push_back(static_cast<uint8_t>(c));
    e.v.push_back(0);
    return e;
}

class TiffBuilder {
public:
    // `prefix` zero bytes come first; offsets are positions in the whole result.
    explicit TiffBuilder(bool intel = true, size_t prefix = 0) : FIntel(intel) {
        FB = Bytes(prefix, 0);
        const Bytes mark = intel ? Bytes{'I', 'I', 42, 0} : Bytes{'M', 'M', 0, 42};
        FB.insert(FB.end(), mark.begin(), mark.end());
        FLink = FB.size();
        U32(0);
    }
    // Bytes placed in the file; returns their offset.
    uint32_t Data(const Bytes& d) {
        const auto at = static_cast<uint32_t>(FB.size());
        FB.insert(FB.end(), d.begin(), d.end());
        if (FB.size() & 1) FB.push_back(0);
        return at;
    }
    // One page; entries are sorted by tag. Returns the IFD's offset.
    uint32_t Page(std::vector<TiffEntry> entries) {
        std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.tag < b.tag; });
        std::vector<Bytes> fields;
        for (auto& e : entries) fields.push_back(Field(e));
        const auto ifd = static_cast<uint32_t>(FB.size());
        Patch(FLink, ifd);
        U16(static_cast<uint16_t>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            U16(entries[i].tag);
            U16(entries[i].type);
            U32(Count(entries[i]));
            FB.insert(FB.end(), fields[i].begin(), fields[i].end());
        }
        FLink = FB.size();
        U32(0);
        // Values longer than 4 bytes follow the IFD; their offsets are patched in.
        for (size_t i = 0; i < entries.size(); ++i) {
            Bytes v = Values(entries[i]);
            if (v.size() <= 4) continue;
            const size_t fieldAt = ifd + 2 + i * 12 + 8;
            Patch(fieldAt, Data(v));
        }
        return ifd;
    }
    // The next-IFD offset of the last page.
    void LinkLastTo(uint32_t offset) { Patch(FLink, offset); }
    const Bytes& Get() const { return FB; }
    Bytes& Edit() { return FB; }

private:
    static uint32_t Count(const TiffEntry& e) {
        return e.type == 5 ? static_cast<uint32_t>(e.v.size() / 2) : static_cast<uint32_t>(e.v.size());
    }
    Bytes Values(const TiffEntry& e) const {
        Bytes v;
        for (uint32_t x : e.v) {
            if (e.type == 3) Put(v, x, 2);
            else if (e.type == 4 || e.type == 5) Put(v, x, 4);
            else v.push_back(static_cast<uint8_t>(x));
        }
        return v;
    }
    Bytes Field(const TiffEntry& e) const {
        Bytes v = Values(e);
        if (v.size() > 4) return Bytes(4, 0);
        v.resize(4, 0);
        return v;
    }
    void Put(Bytes& b, uint32_t x, int n) const {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<uint8_t>(FIntel ? x >> (8 * i) : x >> (8 * (n - 1 - i))));
    }
    void U16(uint32_t x) { Put(FB, x, 2); }
    void U32(uint32_t x) { Put(FB, x, 4); }
    void Patch(size_t at, uint32_t x) {
        Bytes v;
        Put(v, x, 4);
        std::copy(v.begin(), v.end(), FB.begin() + static_cast<std::ptrdiff_t>(at));
    }
    bool FIntel;
    Bytes FB;
    size_t FLink;
};

// The entries of a one-strip page of w x h pixels whose data lie at `offset`.
inline std::vector<TiffEntry> StripPage(int w, int h, int samples, int bits, int photometric, uint32_t offset,
                                        uint32_t bytes, int compression = 1) {
    return {Long(256, {uint32_t(w)}),      Long(257, {uint32_t(h)}),
            Short(258, std::vector<uint32_t>(size_t(samples), uint32_t(bits))),
            Short(259, {uint32_t(compression)}), Short(262, {uint32_t(photometric)}),
            Long(273, {offset}),           Short(277, {uint32_t(samples)}),
            Long(278, {uint32_t(h)}),      Long(279, {bytes})};
}

} // namespace iotest
