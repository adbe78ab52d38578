#include "io/codecs/tiff/tifflzw.h"

#include "platform/streams.h"

#include <cstring>
#include <memory>

namespace sx {

namespace {

constexpr int kClear = 256, kEnd = 257, kFirstFree = 258, kTableSize = 4096;
// Longest string a table of 4096 entries can hold, plus slack.
constexpr int kLongest = kTableSize;

// Strings are chains of (prefix code, last byte); each entry also keeps its
// length and first byte, so a string is written backwards in one pass.
struct TDecoder {
    const uint8_t* data = nullptr;
    int64_t bits = 0; // strip length in bits
    int64_t pos = 0;  // bit position
    int width = 9;
    int count = kFirstFree;
    int previous = -1;
    bool ended = false;
    uint16_t prefix[kTableSize];
    uint16_t length[kTableSize];
    uint8_t suffix[kTableSize];
    uint8_t first[kTableSize];
    std::unique_ptr<uint8_t[]> out;
    int capacity = 0;
    int fill = 0;
    int taken = 0; // bytes the last call handed out

    void Reset() {
        count = kFirstFree;
        width = 9;
    }

    // The next code; the strip's end reads as End.
    int NextCode() {
        if (pos + width > bits) return kEnd;
        const int64_t byte = pos >> 3;
        uint32_t window;
        if (pos + 32 <= bits) {
            const uint8_t* p = data + byte;
            window = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        } else {
            window = 0;
            const int64_t bytes = bits >> 3;
            for (int i = 0; i < 4; ++i)
                window = window << 8 | (byte + i < bytes ? data[byte + i] : 0u);
        }
        const int code = static_cast<int>((window << (pos & 7)) >> (32 - width));
        pos += width;
        return code;
    }

    // Appends code's string to the output; false when it would not fit.
    bool Emit(int code) {
        if (code < 256) {
            if (fill >= capacity) return false;
            out[fill++] = static_cast<uint8_t>(code);
            return true;
        }
        const int n = length[code];
        if (fill + n > capacity) return false;
        uint8_t* p = out.get() + fill + n - 1;
        int c = code;
        while (c >= 256) {
            *p-- = suffix[c];
            c = prefix[c];
        }
        *p = static_cast<uint8_t>(c);
        fill += n;
        return true;
    }

    int Length(int code) const { return code < 256 ? 1 : length[code]; }
    uint8_t First(int code) const { return code < 256 ? static_cast<uint8_t>(code) : first[code]; }

    // A new entry: previous's string plus byte b.
    bool Add(int prev, uint8_t b) {
        if (count >= kTableSize) return false;
        const int n = count++;
        prefix[n] = static_cast<uint16_t>(prev);
        suffix[n] = b;
        length[n] = static_cast<uint16_t>(Length(prev) + 1);
        first[n] = First(prev);
        if (count == 511) width = 10;
        else if (count == 1023) width = 11;
        else if (count == 2047) width = 12;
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
                if (!Emit(code)) return false;
                previous = code;
                continue;
            }
            if (code == kEnd) {
                ended = true;
                continue;
            }
            if (code < count) {
                if (!Emit(code) || !Add(previous, First(code))) return false;
            } else if (code == count) {
                if (!Add(previous, First(previous)) || !Emit(code)) return false;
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
        d->data = data;
        d->bits = size > 0 ? size * 8 : 0;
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
        auto grown = std::make_unique<uint8_t[]>(static_cast<size_t>(count) + kLongest);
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
