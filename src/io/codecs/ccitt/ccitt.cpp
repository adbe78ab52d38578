/*
 * Decodes and encodes fax-coded bilevel rows by way of lists of colour changes rather than single
 * pixels. A decoder looks up the next bits in prefix tables, gathers changes in FCur, and Finish
 * paints them into the row and makes them the reference line. An encoder goes the other way:
 * CCITTRowChanges lists a row's changes, Encode1D or Encode2D turns them into codes, and Put packs
 * those into bytes that Drain hands to the stream. Rows must pass through one state in order,
 * since bit position, pending bits and reference line carry over. Both directions rely on three
 * width sentinels behind a list of changes.
 */
#include "io/codecs/ccitt/ccitt.h"

#include "io/codecs/ccitt/ccitttables.h"
#include "io/codecutil.h"
#include "platform/forksafe.h"
#include "platform/streams.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace sx {

namespace {

using namespace ccitt;

constexpr int kRunBits = 13; // the longest run code
constexpr int kModeBits = 12;

// A lookup entry: code length (0: no code), run length or mode.
struct TCcittEntry {
    uint8_t len = 0;
    uint8_t mode = 0;
    uint16_t run = 0;
};
// Marks the EOL entries in the run tables; no real run comes near it, the longest code standing
// for 2560.
constexpr uint16_t kEOLRun = 0xFFFF;

struct TCode {
    uint16_t bits = 0;
    uint8_t len = 0;
};

// The length is returned apart from the value because leading zeros count: "0011" gives 3 with
// length 4, a different code from "11".
uint16_t BitsOf(const char* s, int& len) {
    uint16_t v = 0;
    len = 0;
    for (; *s; ++s, ++len) v = static_cast<uint16_t>(v << 1 | (*s == '1'));
    return v;
}

// Every code of a table fills the entries that begin with it.
template <size_t N>
void Fill(std::array<TCcittEntry, N>& t, int width, const char* bits, TCcittEntry e) {
    int len = 0;
    const uint32_t v = BitsOf(bits, len);
    e.len = static_cast<uint8_t>(len);
    // A 4-bit code 0111 in the 13-bit table has 9 free bits behind it, so it fills the 512 entries
    // 3584 to 4095. Whatever follows the code, one lookup finds it.
    const uint32_t first = v << (width - len), count = 1u << (width - len);
    for (uint32_t i = 0; i < count; ++i) t[first + i] = e;
}

struct TTables {
    std::array<TCcittEntry, 1 << kRunBits> run[2]; // white, black
    std::array<TCcittEntry, 1 << kModeBits> mode;
    // Encoding: terminating codes 0..63, make-up codes by run / 64 (1..40).
    TCode term[2][64];
    // Indexed by run / 64, so entry 0 stays unused: shorter runs need no make-up code.
    TCode makeup[2][41];
    TCode modeCode[11];

    TTables() {
        for (int c = 0; c < 2; ++c) {
            for (const TRunCode& rc : c ? BlackCodes() : WhiteCodes()) {
                Fill(run[c], kRunBits, rc.bits, TCcittEntry{0, 0, rc.run});
                int len = 0;
                const uint16_t v = BitsOf(rc.bits, len);
                if (rc.run < 64) term[c][rc.run] = {v, static_cast<uint8_t>(len)};
                else makeup[c][rc.run / 64] = {v, static_cast<uint8_t>(len)};
            }
            Fill(run[c], kRunBits, kEOL, TCcittEntry{0, 0, kEOLRun});
        }
        for (const TModeCode& m : ModeCodes()) {
            Fill(mode, kModeBits, m.bits, TCcittEntry{0, static_cast<uint8_t>(m.mode), 0});
            int len = 0;
            const uint16_t v = BitsOf(m.bits, len);
            modeCode[static_cast<int>(m.mode)] = {v, static_cast<uint8_t>(len)};
        }
    }
};

const TTables& Tables() {
    constinit static TMadeOnce<TTables> t;
    return t.Get();
}

constexpr std::array<uint8_t, 256> kReverse = [] {
    std::array<uint8_t, 256> r{};
    for (int i = 0; i < 256; ++i) {
        int v = 0;
        for (int b = 0; b < 8; ++b) v |= ((i >> b) & 1) << (7 - b);
        r[i] = static_cast<uint8_t>(v);
    }
    return r;
}();

// ---- decoding

// The next 57 or more bits at the position, first bit highest; 0 bits past
// the data's end.
inline uint64_t Window(const TCCITTDecodeState& s) {
    // Eight bytes are loaded at once only where all eight exist; nearer the end they are gathered
    // singly with zeros for the absent ones. Dropping up to 7 bits already consumed leaves at
    // least 57 valid, more than any lookup here needs.
    const int64_t byte = s.FBitPos >> 3;
    uint64_t w = 0;
    if (byte + 8 <= s.FSize) {
        std::memcpy(&w, s.FData + byte, 8);
        w = __builtin_bswap64(w);
    } else {
        for (int64_t i = 0; i < 8; ++i) w = w << 8 | (byte + i < s.FSize ? s.FData[byte + i] : 0u);
    }
    return w << (s.FBitPos & 7);
}

// The position can lie beyond the end, since a code may be completed by the zeros Window supplies;
// hence >= and not ==.
inline bool AtEnd(const TCCITTDecodeState& s) { return s.FBitPos >= s.FSize * 8; }

// A change at pos; one equal to the last change cancels it (a run of 0).
inline void AddChange(std::vector<int>& c, int pos) {
    // Either branch flips the parity of the count, so an odd count means that the colour is now
    // black. A row that starts black has its first change at 0.
    if (!c.empty() && c.back() == pos) c.pop_back();
    else c.push_back(pos);
}

// White 1 bits, the black runs cleared, the padding bits 0.
void Render(uint8_t* row, int width, const std::vector<int>& c) {
    const int bytes = (width + 7) / 8;
    std::memset(row, 0xFF, static_cast<size_t>(bytes));
    if (width & 7) row[bytes - 1] = static_cast<uint8_t>(0xFF << (8 - (width & 7)));
    // Changes pair up as the start and end of a black run; a last one without a partner runs to
    // the right edge.
    for (size_t i = 0; i < c.size(); i += 2) {
        const int a = std::min(c[i], width);
        const int b = i + 1 < c.size() ? std::min(c[i + 1], width) : width;
        if (a >= b) continue;
        const int fa = a >> 3, fb = (b - 1) >> 3;
        // head covers the bits from a to its byte's end, tail those from its byte's start to b -
        // 1. For a = 3, b = 6 they are 0x1F and 0xFC, and their overlap 0x1C is pixels 3 to 5.
        const auto head = static_cast<uint8_t>(0xFF >> (a & 7)), tail = static_cast<uint8_t>(0xFF << (7 - ((b - 1) & 7)));
        if (fa == fb) {
            row[fa] &= static_cast<uint8_t>(~(head & tail));
        } else {
            row[fa] &= static_cast<uint8_t>(~head);
            if (fb > fa + 1) std::memset(row + fa + 1, 0, static_cast<size_t>(fb - fa - 1));
            row[fb] &= static_cast<uint8_t>(~tail);
        }
    }
}

// The row is done: its changes become the reference line.
bool Finish(uint8_t* row, TCCITTDecodeState& s, bool complete, int pos) {
    // A row cut short is white from where the data ended.
    if (!complete && (s.FCur.size() & 1)) AddChange(s.FCur, std::clamp(pos, s.FCur.back(), s.FWidth));
    Render(row, s.FWidth, s.FCur);
    s.FRef.swap(s.FCur);
    // TRefCursor::Find reads up to two entries past its cursor, and these sentinels keep that
    // inside the vector. They also make every change that is sought but absent lie at the width.
    s.FRef.insert(s.FRef.end(), 3, s.FWidth);
    return complete;
}

// Skips an EOL (any number of 0 bits, then a 1) when one begins at the
// position; true when it did.
bool SkipEOL(TCCITTDecodeState& s) {
    const uint64_t w = Window(s);
    if (w >> (64 - 11) != 0) return false;
    // Fill bits: as many 0 bits as the data hold before the 1.
    int64_t p = s.FBitPos;
    const int64_t end = s.FSize * 8;
    while (p < end) {
        const int64_t byte = p >> 3;
        const uint8_t b = static_cast<uint8_t>(s.FData[byte] << (p & 7));
        if (b) {
            // b has lost the bits before p, and clz counts 24 extra zeros for the widened byte.
            // With p at bit 3 of 0x04, b is 0x20: two zeros, then the 1, so the position moves by
            // 3 to bit 6.
            s.FBitPos = p + __builtin_clz(static_cast<unsigned>(b)) - 24 + 1;
            return true;
        }
        p = (byte + 1) * 8;
    }
    // Only zeros were left. The result is still true, and the caller finds the end of the data
    // with AtEnd.
    s.FBitPos = end;
    return true;
}

// One run of a colour: make-up codes and a terminating code. -1 at an EOL
// (the position then at its start) or at the data's end.
int DecodeRun(TCCITTDecodeState& s, int colour) {
    const auto& table = Tables().run[colour];
    int total = 0;
    while (!AtEnd(s)) {
        const TCcittEntry e = table[Window(s) >> (64 - kRunBits)];
        if (e.len == 0) {
            ++s.FBitPos; // undecodable: skipped a bit at a time
            continue;
        }
        // The EOL is not consumed, so that the next row can find it and, in Group 3, read the tag
        // bit behind it.
        if (e.run == kEOLRun) return -1;
        s.FBitPos += e.len;
        // The cap keeps an endless chain of make-up codes from overflowing the sum.
        total = std::min(total + e.run, 1 << 24);
        if (e.run < 64) return total;
    }
    return -1;
}

bool Decode1D(uint8_t* row, TCCITTDecodeState& s) {
    s.FCur.clear();
    const auto& tables = Tables();
    int pos = 0, colour = 0;
    bool started = false, makeup = false;
    // A make-up code that already reaches the width still has its terminating code to come. For
    // 1728 white pixels that is a run of 0; left unread, it would be taken for the start of the
    // next row.
    while (pos < s.FWidth || makeup) {
        if (AtEnd(s)) return Finish(row, s, false, pos);
        const TCcittEntry e = tables.run[colour][Window(s) >> (64 - kRunBits)];
        if (e.len == 0) {
            ++s.FBitPos;
            continue;
        }
        if (e.run == kEOLRun) {
            s.FBitPos += kEOLBits;
            if (!started) continue;
            break; // the rest keeps the current colour
        }
        s.FBitPos += e.len;
        started = true;
        pos = std::min(pos + e.run, s.FWidth);
        makeup = e.run >= 64;
        if (!makeup) {
            AddChange(s.FCur, pos);
            colour ^= 1;
        }
    }
    return Finish(row, s, true, pos);
}

// The reference line's b1 and b2 for a0 and the colour.
struct TRefCursor {
    // The cursor only moves forward, which is valid because a0 never decreases within a row; each
    // row starts with a new one.
    size_t i = 0;
    void Find(const std::vector<int>& ref, int a0, int colour, int& b1, int& b2) {
        while (ref[i] <= a0 && i + 3 < ref.size()) ++i;
        // Even entries of the reference change to black, odd ones to white. b1 must change away
        // from the current colour, so white needs an even index and black an odd one.
        size_t j = i;
        if (int(j & 1) != colour) ++j;
        b1 = ref[j];
        b2 = ref[j + 1];
    }
};

bool Decode2D(uint8_t* row, TCCITTDecodeState& s, bool group3) {
    s.FCur.clear();
    if (group3 && SkipEOL(s)) {
        if (AtEnd(s)) return Finish(row, s, false, 0);
        const bool oneD = (Window(s) >> 63) != 0;
        ++s.FBitPos;
        if (oneD) return Decode1D(row, s);
    } else if (!group3 && (Window(s) >> (64 - 11)) == 0 && !AtEnd(s)) {
        // The end of the facsimile block: rows after it stay white.
        return Finish(row, s, true, 0);
    }
    const auto& tables = Tables();
    const int width = s.FWidth;
    // Starting at -1 lets a reference change at pixel 0 count as lying to the right of a0. Run
    // lengths are measured from start, which is never below 0.
    int a0 = -1, colour = 0;
    TRefCursor ref;
    while (a0 < width) {
        if (AtEnd(s)) return Finish(row, s, false, a0);
        const uint64_t w = Window(s);
        const TCcittEntry e = tables.mode[w >> (64 - kModeBits)];
        if (e.len == 0) {
            if ((w >> (64 - 11)) == 0) {
                // An EOL inside the row ends it; the next row starts with it.
                return Finish(row, s, true, width);
            }
            s.FBitPos += kModeBits; // a pattern of no code
            continue;
        }
        s.FBitPos += e.len;
        int b1 = 0, b2 = 0;
        ref.Find(s.FRef, a0, colour, b1, b2);
        const int start = std::max(a0, 0);
        switch (static_cast<TMode>(e.mode)) {
        case TMode::Pass:
            // Pass mode records no change: the current colour simply continues below b2.
            a0 = std::max(b2, start);
            break;
        case TMode::Horizontal: {
            const int r1 = DecodeRun(s, colour);
            const int r2 = r1 < 0 ? -1 : DecodeRun(s, colour ^ 1);
            if (r2 < 0) {
                if (AtEnd(s)) return Finish(row, s, false, start);
                return Finish(row, s, true, width); // an EOL
            }
            const int a1 = std::min(start + r1, width), a2 = std::min(a1 + r2, width);
            AddChange(s.FCur, a1);
            AddChange(s.FCur, a2);
            a0 = a2;
            break;
        }
        case TMode::Extension2D:
        case TMode::Extension1D: {
            // Uncompressed mode: its pixels are passed over and left white.
            if (colour) AddChange(s.FCur, start);
            colour = 0;
            a0 = start;
            while (a0 < width && !AtEnd(s)) {
                const uint64_t u = Window(s);
                // Counts the bits up to and including the first 1. Lengths 1 to 6 pass over that
                // many pixels, but at most 5; lengths 7 to 11 leave the mode after 0 to 4 pixels,
                // and one more bit gives the colour that follows. A length of 9 thus passes 2
                // pixels. More than ten zeros may be an EOL, which the outer loop handles.
                const int len = u ? __builtin_clzll(u) + 1 : 64;
                if (len > 11) break;
                s.FBitPos += len;
                if (len <= 6) {
                    a0 = std::min(a0 + std::min(len, 5), width);
                    continue;
                }
                a0 = std::min(a0 + len - 7, width);
                if (AtEnd(s)) break;
                const int next = static_cast<int>(Window(s) >> 63);
                ++s.FBitPos;
                if (next != colour) {
                    AddChange(s.FCur, a0);
                    colour = next;
                }
                break;
            }
            break;
        }
        default: {
            // Indexed by the value of TMode, so the order of V0, VR1 to VR3 and VL1 to VL3 in the
            // enum must match.
            static constexpr int kShift[] = {0, 0, 0, 1, 2, 3, -1, -2, -3};
            // Clamping to start keeps the list of changes in ascending order, as Render and Find
            // need.
            const int a1 = std::clamp(b1 + kShift[e.mode], start, width);
            AddChange(s.FCur, a1);
            a0 = a1;
            colour ^= 1;
            break;
        }
        }
        // A change cancelled by a run of 0 leaves the colour by the changes.
        colour = static_cast<int>(s.FCur.size() & 1);
    }
    return Finish(row, s, true, a0);
}

// ---- encoding

void Put(TCCITTEncodeState& s, uint32_t bits, int len) {
    // Bits already sent remain above FAccBits and are cut off by the cast to a byte. Fewer than 8
    // are pending on return: 5 pending and 6 new ones give one byte and leave 3.
    s.FAcc = s.FAcc << len | bits;
    s.FAccBits += len;
    while (s.FAccBits >= 8) {
        s.FAccBits -= 8;
        s.FOut.push_back(static_cast<uint8_t>(s.FAcc >> s.FAccBits));
    }
}
void Put(TCCITTEncodeState& s, TCode c) { Put(s, c.bits, c.len); }
void PutEOL(TCCITTEncodeState& s) { Put(s, 1, kEOLBits); }

void PutRun(TCCITTEncodeState& s, int colour, int n) {
    const auto& t = Tables();
    while (n >= 64) {
        // Runs beyond the largest make-up code repeat it: 5200 becomes 2560, 2560, 64 and the
        // terminating code 16. A terminating code always follows, even for 0, because the decoder
        // reads on until it meets one.
        const int m = n <= 2560 ? n / 64 : 40;
        Put(s, t.makeup[colour][m]);
        n -= m * 64;
    }
    Put(s, t.term[colour][n]);
}

void Encode1D(TCCITTEncodeState& s, int width) {
    int prev = 0, colour = 0;
    // The width sentinels end this loop. A row that begins black has its first change at 0 and so
    // gets a white run of 0 first, as the colours must alternate from white.
    for (size_t i = 0; s.FCur[i] < width; ++i) {
        PutRun(s, colour, s.FCur[i] - prev);
        prev = s.FCur[i];
        colour ^= 1;
    }
    PutRun(s, colour, width - prev);
}

void Encode2D(TCCITTEncodeState& s, int width) {
    const auto& t = Tables();
    const std::vector<int>& cur = s.FCur;
    int a0 = -1, colour = 0;
    size_t ai = 0;
    TRefCursor ref;
    while (a0 < width) {
        while (cur[ai] <= a0 && ai + 3 < cur.size()) ++ai;
        const int a1 = cur[ai];
        int b1 = 0, b2 = 0;
        ref.Find(s.FRef, a0, colour, b1, b2);
        // The reference run from b1 to b2 ends before the row's next change, so it is passed over.
        // a0 moves to b2 while the colour stays, and a1 is then tried against the next pair.
        if (b2 < a1) {
            Put(s, t.modeCode[static_cast<int>(TMode::Pass)]);
            a0 = b2;
        } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
            static constexpr TMode kV[] = {TMode::VL3, TMode::VL2, TMode::VL1, TMode::V0,
                                           TMode::VR1, TMode::VR2, TMode::VR3};
            // The offset selects the code: a1 = 12 with b1 = 10 gives index 5, VR2. A blank row
            // below a blank one has a1 = b1 = width and costs a single V0.
            Put(s, t.modeCode[static_cast<int>(kV[a1 - b1 + 3])]);
            a0 = a1;
            colour ^= 1;
        } else {
            const int a2 = cur[ai + 1];
            Put(s, t.modeCode[static_cast<int>(TMode::Horizontal)]);
            PutRun(s, colour, a1 - std::max(a0, 0));
            PutRun(s, colour ^ 1, a2 - a1);
            a0 = a2;
        }
    }
}

// Whole bytes to the stream once enough gathered (or at the finish).
bool Drain(TCCITTEncodeState& s, TStream& stream, TPxProgressRec& progress, bool all) {
    if (s.FOut.empty() || (!all && s.FOut.size() < 32768)) return true;
    const bool ok = codec::WriteOrFlag(stream, progress, s.FOut.data(), static_cast<int64_t>(s.FOut.size()));
    s.FOut.clear();
    return ok;
}

// The last partial byte, padded with 0 bits.
void Pad(TCCITTEncodeState& s) {
    if (s.FAccBits > 0) Put(s, 0, 8 - s.FAccBits);
}

// Swapping saves a copy; the old reference left in FCur is cleared when CCITTRowChanges fills it
// for the next row.
void NextReference(TCCITTEncodeState& s) { s.FRef.swap(s.FCur); }

} // namespace

TCCITTDecodeState::TCCITTDecodeState(const uint8_t* data, int64_t size, int width, int fillOrder)
    : FData(data), FSize(std::max<int64_t>(size, 0)), FWidth(std::max(width, 1)) {
    if (fillOrder == 2) {
        FReversed.resize(static_cast<size_t>(FSize));
        for (int64_t i = 0; i < FSize; ++i) FReversed[size_t(i)] = kReverse[data[i]];
        // For fill order 2 all reads go to the state's own copy. Otherwise the caller's bytes are
        // read in place and must outlive the state.
        FData = FReversed.data();
    }
    FRef.assign(3, FWidth);
}

bool CCITTDecodeRow1D(uint8_t* row, TCCITTDecodeState& s) { return Decode1D(row, s); }

bool CCITTDecodeRowMH(uint8_t* row, TCCITTDecodeState& s) {
    const bool complete = Decode1D(row, s);
    // Rounds up to the next byte: 17 becomes 24, while 16 stays.
    s.FBitPos = (s.FBitPos + 7) & ~int64_t(7);
    return complete;
}

bool CCITTDecodeRow2D(uint8_t* row, TCCITTDecodeState& s, bool group3) { return Decode2D(row, s, group3); }

void CCITTRowChanges(const uint8_t* row, int width, std::vector<int>& out) {
    out.clear();
    const int bytes = (width + 7) / 8;
    unsigned prev = 0; // white before the row
    for (int i = 0; i < bytes;) {
        if (i + 8 <= bytes) {
            uint64_t x;
            std::memcpy(&x, row + i, 8);
            x = __builtin_bswap64(x);
            // Sets a bit wherever a pixel differs from the one to its left, prev standing in for
            // the pixel before the word. In eight bits, 00111000 gives 00100100: changes at 2 and
            // 5.
            uint64_t d = x ^ (x >> 1 | uint64_t(prev) << 63);
            // Without this mask, padding bits behind the last pixel could be reported as changes
            // beyond the width.
            if (i + 8 == bytes && (width & 7)) d &= ~uint64_t(0) << (64 - (width - i * 8));
            while (d) {
                const int k = __builtin_clzll(d);
                out.push_back(i * 8 + k);
                d &= ~(uint64_t(1) << 63 >> k);
            }
            prev = static_cast<unsigned>(x & 1);
            i += 8;
            continue;
        }
        const unsigned x = row[i];
        unsigned d = (x ^ (x >> 1 | prev << 7)) & 0xFF;
        if (i + 1 == bytes && (width & 7)) d &= 0xFFu << (8 - (width & 7)) & 0xFF;
        while (d) {
            const int k = __builtin_clz(d) - 24;
            out.push_back(i * 8 + k);
            d &= ~(0x80u >> k);
        }
        prev = x & 1;
        ++i;
    }
    out.insert(out.end(), 3, width);
}

bool CCITTWriteRowMH(const uint8_t* row, int width, TStream& stream, TPxProgressRec& progress, TCCITTEncodeState& s) {
    // Each row was already padded to a whole byte, so only gathered bytes are left to write.
    if (!row) return Drain(s, stream, progress, true);
    CCITTRowChanges(row, width, s.FCur);
    Encode1D(s, width);
    Pad(s);
    return Drain(s, stream, progress, false);
}

bool CCITTWriteRowG3(const uint8_t* row, int width, TStream& stream, TPxProgressRec& progress, TCCITTEncodeState& s) {
    if (!row) {
        Pad(s);
        return Drain(s, stream, progress, true);
    }
    CCITTRowChanges(row, width, s.FCur);
    PutEOL(s);
    Encode1D(s, width);
    return Drain(s, stream, progress, false);
}

bool CCITTWriteRowG3_2D(const uint8_t* row, int width, TStream& stream, TPxProgressRec& progress,
                        TCCITTEncodeState& s) {
    if (!row) {
        PutEOL(s);
        Pad(s);
        // The state is used up after the finish: the reference is empty and FFirst stays false, so
        // another page needs a new state.
        s.FRef.clear();
        return Drain(s, stream, progress, true);
    }
    CCITTRowChanges(row, width, s.FCur);
    PutEOL(s);
    Put(s, s.FFirst ? 1 : 0, 1);
    if (s.FFirst) Encode1D(s, width);
    else Encode2D(s, width);
    s.FFirst = false;
    NextReference(s);
    return Drain(s, stream, progress, false);
}

bool CCITTWriteRowG4(const uint8_t* row, int width, TStream& stream, TPxProgressRec& progress, TCCITTEncodeState& s) {
    if (!row) {
        PutEOL(s);
        PutEOL(s);
        Pad(s);
        s.FRef.clear();
        return Drain(s, stream, progress, true);
    }
    // The first row is coded against an imaginary white line, which is three sentinels and no
    // change before them.
    if (s.FFirst) s.FRef.assign(3, width);
    s.FFirst = false;
    CCITTRowChanges(row, width, s.FCur);
    Encode2D(s, width);
    NextReference(s);
    return Drain(s, stream, progress, false);
}

} // namespace sx
