#include "io/codecs/gif/giflzw.h"

#include "io/codecs/lzw/lzwhash.h"
#include "platform/streams.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace sx {

int GIFInterlacedRow(int n, int height) {
    // Passes: every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const int rows = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (n < rows) return kStart[pass] + n * kStep[pass];
        n -= rows;
    }
    return height; // past the image
}

namespace {

constexpr int kMaxCodes = 4096;

// All sub-blocks of one frame gathered into one array, read in large chunks;
// the stream is left after the terminator (or at its end when that is
// missing). False when not even the code size byte is there.
bool GatherSubBlocks(TStream& stream, uint8_t& codeSize, std::vector<uint8_t>& data) {
    const int64_t start = stream.Position();
    std::vector<uint8_t> chunk(size_t(1) << 16);
    size_t have = 0, at = 0;
    int64_t consumed = 0; // bytes of the stream used so far
    auto fill = [&] {
        if (at < have) std::memmove(chunk.data(), chunk.data() + at, have - at);
        have -= at;
        at = 0;
        have += static_cast<size_t>(stream.Read(chunk.data() + have, static_cast<int64_t>(chunk.size() - have)));
    };
    fill();
    if (have == 0) return false;
    codeSize = chunk[at++];
    consumed = 1;
    for (;;) {
        if (at >= have) fill();
        if (at >= have) break; // no terminator: the stream's end closes the data
        const size_t len = chunk[at++];
        ++consumed;
        if (len == 0) break;
        if (have - at < len) fill();
        const size_t take = std::min(len, have - at);
        data.insert(data.end(), chunk.begin() + static_cast<ptrdiff_t>(at), chunk.begin() + static_cast<ptrdiff_t>(at + take));
        at += take;
        consumed += static_cast<int64_t>(take);
        if (take < len) break;
    }
    stream.SetPosition(start + consumed);
    return true;
}

struct TDecodeTables {
    uint16_t prefix[kMaxCodes];
    uint16_t length[kMaxCodes];
    uint8_t suffix[kMaxCodes];
    uint8_t first[kMaxCodes];
};

// Decodes the code stream into out[0 .. total); codes past it are dropped.
// False on a fault of the stream.
bool DecodeCodes(const std::vector<uint8_t>& data, int minSize, uint8_t* out, size_t total) {
    const int clear = 1 << minSize, end = clear + 1;
    auto t = std::make_unique<TDecodeTables>();
    for (int c = 0; c < clear; ++c) {
        t->prefix[c] = 0;
        t->length[c] = 1;
        t->suffix[c] = t->first[c] = static_cast<uint8_t>(c);
    }
    int width = minSize + 1, limit = 1 << width, next = clear + 2;
    bool full = false, afterClear = true;
    int prev = 0;
    size_t pos = 0, byte = 0;
    uint32_t acc = 0;
    int bits = 0;
    uint8_t spill[kMaxCodes];

    // Writes the string of code c at pos.
    auto put = [&](int c) {
        const size_t n = t->length[c];
        uint8_t* dst;
        if (pos + n <= total) dst = out + pos;
        else dst = spill; // the part past the image is dropped below
        for (size_t q = n; q-- > 1;) {
            dst[q] = t->suffix[c];
            c = t->prefix[c];
        }
        dst[0] = static_cast<uint8_t>(c);
        if (dst == spill && pos < total) std::memcpy(out + pos, spill, total - pos);
        pos += n;
    };
    auto add = [&](int p, uint8_t value) {
        t->prefix[next] = static_cast<uint16_t>(p);
        t->suffix[next] = value;
        t->first[next] = t->first[p];
        t->length[next] = static_cast<uint16_t>(t->length[p] + 1);
        if (++next == limit) {
            if (width < 12) {
                ++width;
                limit <<= 1;
            } else {
                // A full table: codes go on without new entries until a Clear.
                full = true;
            }
        }
    };

    for (;;) {
        while (bits < width && byte < data.size()) {
            acc |= uint32_t(data[byte++]) << bits;
            bits += 8;
        }
        if (bits < width) return true; // the data end the frame
        const int code = static_cast<int>(acc & ((1u << width) - 1));
        acc >>= width;
        bits -= width;
        if (code == clear) {
            width = minSize + 1;
            limit = 1 << width;
            next = clear + 2;
            full = false;
            afterClear = true;
            continue;
        }
        if (code == end) return !afterClear || byte >= data.size();
        if (afterClear) {
            afterClear = false;
            prev = code >= next ? 0 : code;
            put(prev);
            continue;
        }
        if (code < next) {
            put(code);
            if (!full) add(prev, t->first[code]);
        } else if (code == next && !full) {
            add(prev, t->first[prev]);
            put(code);
        } else {
            return false; // a code past the table
        }
        prev = code;
    }
}

} // namespace

void GIFLZWDecode(TStream& stream, int height, int width, bool interlaced, uint8_t* buffer) {
    const int64_t start = stream.Position();
    uint8_t minSize = 0;
    std::vector<uint8_t> data;
    if (!GatherSubBlocks(stream, minSize, data) || minSize < 2 || minSize > 9) {
        stream.SetPosition(start);
        return;
    }
    if (data.empty() || width <= 0 || height <= 0) return;
    const size_t total = size_t(width) * size_t(height);
    std::vector<uint8_t> stored;
    if (interlaced) stored.assign(total, 0);
    const bool ok = DecodeCodes(data, minSize, interlaced ? stored.data() : buffer, total);
    if (interlaced)
        for (int n = 0; n < height; ++n)
            std::memcpy(buffer + size_t(GIFInterlacedRow(n, height)) * size_t(width), stored.data() + size_t(n) * size_t(width),
                        size_t(width));
    if (!ok) stream.SetPosition(start);
}

namespace {

// Packs codes least significant bit first into sub-blocks of 254 bytes and
// writes them to the stream in large pieces.
class TCodeWriter {
public:
    explicit TCodeWriter(TStream& s) : FStream(s) { FOut.reserve(kFlushAt + 256); }
    void Put(int code, int width) {
        FAcc |= uint32_t(code) << FBits;
        FBits += width;
        while (FBits >= 8) {
            Byte(static_cast<uint8_t>(FAcc));
            FAcc >>= 8;
            FBits -= 8;
        }
    }
    // The remaining bits, the last sub-block and the terminator.
    void Finish() {
        if (FBits > 0) Byte(static_cast<uint8_t>(FAcc));
        FAcc = 0;
        FBits = 0;
        CloseBlock();
        FOut.push_back(0);
        Flush();
    }

private:
    static constexpr size_t kBlock = 254, kFlushAt = size_t(1) << 16;
    void Byte(uint8_t b) {
        FBlock[FBlockLen++] = b;
        if (FBlockLen == kBlock) CloseBlock();
    }
    void CloseBlock() {
        if (FBlockLen == 0) return;
        FOut.push_back(static_cast<uint8_t>(FBlockLen));
        FOut.insert(FOut.end(), FBlock, FBlock + FBlockLen);
        FBlockLen = 0;
        if (FOut.size() >= kFlushAt) Flush();
    }
    void Flush() {
        // A short write is noticed by the caller's stream (see the GIF writer).
        if (!FOut.empty()) FStream.Write(FOut.data(), static_cast<int64_t>(FOut.size()));
        FOut.clear();
    }
    TStream& FStream;
    std::vector<uint8_t> FOut;
    uint8_t FBlock[kBlock];
    size_t FBlockLen = 0;
    uint32_t FAcc = 0;
    int FBits = 0;
};

} // namespace

void GIFLZWEncode(TStream& stream, int height, int width, bool interlaced, const uint8_t* buffer, int codeSize) {
    const int c = std::clamp(codeSize, 2, 8);
    const uint8_t sizeByte = static_cast<uint8_t>(c);
    stream.Write(&sizeByte, 1);
    TCodeWriter w(stream);
    const int initWidth = c + 1, clear = 1 << c, end = clear + 1;
    int bitWidth = initWidth, largest = (1 << bitWidth) - 1, next = clear + 2;
    bool clearPending = false;
    // After each code: a wider code once the next free one passes the widest
    // now writable; back to the initial width after a Clear.
    auto put = [&](int code) {
        w.Put(code, bitWidth);
        if (next > largest || clearPending) {
            if (clearPending) {
                bitWidth = initWidth;
                largest = (1 << bitWidth) - 1;
                clearPending = false;
            } else {
                ++bitWidth;
                largest = bitWidth == 12 ? kMaxCodes : (1 << bitWidth) - 1;
            }
        }
    };
    auto dict = std::make_unique<codec::TLZWHashDict>();
    put(clear);
    if (width <= 0 || height <= 0) {
        put(end);
        w.Finish();
        return;
    }
    int prefix = -1;
    for (int n = 0; n < height; ++n) {
        const int y = interlaced ? GIFInterlacedRow(n, height) : n;
        const uint8_t* row = buffer + size_t(y) * size_t(width);
        int x = 0;
        if (prefix < 0) prefix = row[x++];
        for (; x < width; ++x) {
            const int p = row[x];
            const int32_t key = (int32_t(p) << 12) + prefix;
            const int code = dict->Find(key, (p << 4) ^ prefix);
            if (code >= 0) {
                prefix = code;
                continue;
            }
            put(prefix);
            prefix = p;
            if (next < kMaxCodes) {
                dict->Store(key, next++);
            } else {
                dict->Clear();
                next = clear + 2;
                clearPending = true;
                put(clear);
            }
        }
    }
    put(prefix);
    put(end);
    w.Finish();
}

} // namespace sx
