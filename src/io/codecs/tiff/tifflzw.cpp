#include "io/codecs/tiff/tifflzw.h"

#include "platform/streams.h"

#include <cstring>
#include <memory>

namespace sx {

namespace {

constexpr int kClear = 256, kEnd = 257, kFirstFree = 258, kTableSize = 4096;
static_assert(kEnd < kFirstFree);
// Longest string a table of 4096 entries can hold, plus slack.
constexpr int kLongest = kTableSize + 8;

// Strings are chains of (prefix code, last byte); each entry also keeps its
// length and first byte, and a string of up to 8 bytes itself, so that most
// strings go out in one 8-byte copy and the others walk back to one that does.
struct TLzwEntry {
    uint8_t bytes[8];
    uint16_t prefix;
    uint16_t length;
    uint8_t suffix;
    uint8_t first;
};

uint64_t BigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

struct TDecoder {
    const uint8_t* next = nullptr; // the next byte not yet in the bit buffer
    const uint8_t* end = nullptr;  // the strip's end
    uint64_t bits = 0;             // buffered bits, the next one highest
    int nbits = 0;
    int width = 9;
    int count = kFirstFree;
    int widenAt = 511; // the count at which the width grows
    int previous = -1;
    bool ended = false;
    TLzwEntry table[kTableSize];
    std::unique_ptr<uint8_t[]> out;
    int capacity = 0;
    int fill = 0;
    int taken = 0; // bytes the last call handed out

    TDecoder() {
        for (int i = 0; i < 256; ++i) {
            const auto b = static_cast<uint8_t>(i);
            table[i] = TLzwEntry{{b}, 0, 1, b, b};
        }
    }

    void Reset() {
        count = kFirstFree;
        width = 9;
        widenAt = 511;
    }

    // The next code; the strip's end reads as End.
    int NextCode() {
        if (nbits < width) {
            if (end - next >= 8) {
                // Eight bytes at once; the bytes beyond the whole ones taken
                // are read again, to the same bits, by the next refill.
                bits |= BigEndian64(next) >> nbits;
                const int bytes = (63 - nbits) >> 3;
                next += bytes;
                nbits += bytes * 8;
            } else {
                while (nbits <= 56 && next < end) {
                    bits |= uint64_t(*next++) << (56 - nbits);
                    nbits += 8;
                }
                if (nbits < width) return kEnd;
            }
        }
        const int code = static_cast<int>(bits >> (64 - width));
        bits <<= width;
        nbits -= width;
        return code;
    }

    // Appends code's string. The buffer holds a row plus the longest string
    // and 8 bytes, and decoding stops once a row is full, so every string fits;
    // the bytes a short copy writes past the string are not counted.
    void Emit(int code) {
        const TLzwEntry* e = &table[code];
        const int n = e->length;
        uint8_t* dst = out.get() + fill;
        fill += n;
        if (n > 8) {
            uint8_t* p = dst + n - 1;
            do {
                *p-- = e->suffix;
                e = &table[e->prefix];
            } while (e->length > 8);
        }
        std::memcpy(dst, e->bytes, 8);
    }

    // A new entry: previous's string plus byte b.
    bool Add(int prev, uint8_t b) {
        if (count >= kTableSize) return false;
        const TLzwEntry& p = table[prev];
        TLzwEntry& e = table[count];
        std::memcpy(e.bytes, p.bytes, 8);
        if (p.length < 8) e.bytes[p.length] = b;
        e.prefix = static_cast<uint16_t>(prev);
        e.length = static_cast<uint16_t>(p.length + 1);
        e.suffix = b;
        e.first = p.first;
        if (++count == widenAt) {
            ++width;
            widenAt = width < 12 ? (1 << width) - 1 : kTableSize + 1;
        }
        return true;
    }

    // Decodes until `want` bytes are in the buffer; false on a corrupt or short stream.
    bool Fill(int want) {
        while (fill < want) {
            if (ended) return false;
            int code = NextCode();
            if (code == kClear || previous < 0) {
                // After a Clear (or at a start without one) only a literal,
                // End or another Clear may come: the table holds nothing else.
                while (code == kClear) {
                    Reset();
                    code = NextCode();
                }
                if (code == kEnd) {
                    ended = true;
                    continue;
                }
                if (code >= 256) return false;
                Emit(code);
                previous = code;
                continue;
            }
            if (code < count) {
                if (code == kEnd) {
                    ended = true;
                    continue;
                }
                Emit(code);
                if (!Add(previous, table[code].first)) return false;
            } else if (code == count) {
                if (!Add(previous, table[previous].first)) return false;
                Emit(code);
            } else {
                return false;
            }
            previous = code;
        }
        return true;
    }
};

// Hashed LZW with an open-addressed table of 5003 slots (a prime) and a
// double-hash probe.
constexpr int kHashSize = 5003;
constexpr int kHashShift = 4; // 8 minus the doublings that take 5003 to 65536
constexpr int kMaxFree = 4093;
constexpr int kOutPiece = 254;

struct TEncoder {
    TStream* stream = nullptr;
    uint32_t acc = 0;
    int accBits = 0;
    int width = 9;
    int largest = 511;
    int nextFree = kFirstFree;
    bool clearPending = false;
    int prefix = -1;
    int32_t keys[kHashSize];
    uint16_t codes[kHashSize];
    uint8_t out[kOutPiece];
    int outFill = 0;

    void ClearHash() { std::memset(keys, 0xFF, sizeof keys); }

    void Flush() {
        if (outFill > 0 && stream->Write(out, outFill) != outFill)
            throw EPxImageError("Error writing LZW data: the stream took fewer bytes than written");
        outFill = 0;
    }

    void Put(uint8_t b) {
        out[outFill++] = b;
        if (outFill == kOutPiece) Flush();
    }

    void Write(int code) {
        acc = acc << width | static_cast<uint32_t>(code);
        accBits += width;
        while (accBits >= 8) {
            accBits -= 8;
            Put(static_cast<uint8_t>(acc >> accBits));
        }
        if (code == kEnd) {
            if (accBits > 0) Put(static_cast<uint8_t>(acc << (8 - accBits)));
            accBits = 0;
            Flush();
            return;
        }
        if (nextFree >= largest || clearPending) {
            if (clearPending) {
                width = 9;
                largest = 511;
                clearPending = false;
            } else {
                ++width;
                largest = (1 << width) - 1;
            }
        }
    }

    void Encode(const uint8_t* p, int n) {
        int i = 0;
        if (prefix < 0 && n > 0) prefix = p[i++];
        for (; i < n; ++i) {
            const int c = p[i];
            const int32_t key = (c << 12) + prefix;
            int slot = (c << kHashShift) ^ prefix;
            if (keys[slot] != key && keys[slot] >= 0) {
                const int step = slot == 0 ? 1 : kHashSize - slot;
                do {
                    slot -= step;
                    if (slot < 0) slot += kHashSize;
                } while (keys[slot] != key && keys[slot] >= 0);
            }
            if (keys[slot] == key) {
                prefix = codes[slot];
                continue;
            }
            Write(prefix);
            prefix = c;
            if (nextFree > kMaxFree) {
                ClearHash();
                nextFree = kFirstFree;
                clearPending = true;
                Write(kClear);
            } else {
                keys[slot] = key;
                codes[slot] = static_cast<uint16_t>(nextFree++);
            }
        }
    }
};

} // namespace

uint8_t* TIFFLZWDecode(const uint8_t* data, int64_t size, int count, void*& state) {
    auto* d = static_cast<TDecoder*>(state);
    if (!data) {
        delete d;
        state = nullptr;
        return nullptr;
    }
    if (!d) {
        d = new TDecoder;
        state = d;
        d->next = data;
        d->end = data + (size > 0 ? size : 0);
    }
    // What the last call decoded beyond its row starts this one.
    if (d->fill > d->taken) {
        std::memmove(d->out.get(), d->out.get() + d->taken, static_cast<size_t>(d->fill - d->taken));
        d->fill -= d->taken;
    } else {
        d->fill = 0;
    }
    d->taken = 0;
    if (count <= 0) return nullptr;
    if (d->capacity < count + kLongest) { // a row plus the longest string always fits
        std::unique_ptr<uint8_t[]> grown(new uint8_t[static_cast<size_t>(count) + kLongest]);
        if (d->fill > 0) std::memcpy(grown.get(), d->out.get(), static_cast<size_t>(d->fill));
        d->out = std::move(grown);
        d->capacity = count + kLongest;
    }
    if (!d->Fill(count)) return nullptr;
    d->taken = count;
    return d->out.get();
}

void TIFFLZWEncode(const uint8_t* data, int count, TStream* stream, void*& state) {
    auto* e = static_cast<TEncoder*>(state);
    try {
        if (!data) {
            if (!e) return;
            if (e->prefix >= 0) e->Write(e->prefix);
            e->Write(kEnd);
            delete e;
            state = nullptr;
            return;
        }
        if (!e) {
            e = new TEncoder;
            state = e;
            e->stream = stream;
            e->ClearHash();
            e->Write(kClear);
        }
        e->Encode(data, count);
    } catch (...) {
        delete e;
        state = nullptr;
        throw;
    }
}

} // namespace sx
