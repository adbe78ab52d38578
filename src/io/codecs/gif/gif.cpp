#include "io/codecs/gif/gif.h"

#include "core/colour/reduce.h"
#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "io/codecutil.h"
#include "io/ioparams.h"
#include "io/pixrows.h"
#include "io/quant/quantizer.h"
#include "platform/streams.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace sx {

using namespace codec;

namespace {

constexpr const char* kGifFmt = "GIF";

// The stream read through a buffer: the walk over a file's blocks reads a
// byte at a time. Sync hands the stream over at the logical position (to
// the LZW routine), Resume takes it back where that left it. The stream is
// left after the last byte used, not where the buffer read ahead to.
class TGIFSource {
public:
    explicit TGIFSource(TStream& s) : FStream(s), FBase(s.Position()), FBuf(size_t(1) << 16) {}
    TGIFSource(const TGIFSource&) = delete;
    TGIFSource& operator=(const TGIFSource&) = delete;
    ~TGIFSource() {
        try {
            Sync();
        } catch (...) { // a stream that cannot seek keeps its position
        }
    }
    bool Byte(uint8_t& b) {
        if (FAt == FHave && !Fill()) return false;
        b = FBuf[FAt++];
        return true;
    }
    // Bytes copied (fewer at the stream's end).
    size_t Read(void* dst, size_t n) {
        auto* d = static_cast<uint8_t*>(dst);
        size_t done = 0;
        while (done < n && (FAt < FHave || Fill())) {
            const size_t k = std::min(n - done, FHave - FAt);
            std::memcpy(d + done, FBuf.data() + FAt, k);
            FAt += k;
            done += k;
        }
        return done;
    }
    // Skips sub-blocks up to their terminator; false when the stream ends first.
    bool SkipSubBlocks() {
        uint8_t len, scratch[255];
        for (;;) {
            if (!Byte(len)) return false;
            if (len == 0) return true;
            if (Read(scratch, len) != len) return false;
        }
    }
    int64_t Pos() const { return FBase + static_cast<int64_t>(FAt); }
    void Sync() { FStream.SetPosition(Pos()); }
    void Resume() {
        FBase = FStream.Position();
        FAt = FHave = 0;
        FEnded = false;
    }

private:
    bool Fill() {
        FBase += static_cast<int64_t>(FHave);
        FAt = FHave = 0;
        FStream.SetPosition(FBase);
        FHave = static_cast<size_t>(std::max<int64_t>(FStream.Read(FBuf.data(), static_cast<int64_t>(FBuf.size())), 0));
        FEnded = FHave == 0;
        return !FEnded;
    }
    TStream& FStream;
    int64_t FBase;
    std::vector<uint8_t> FBuf;
    size_t FAt = 0, FHave = 0;
    bool FEnded = false;
};

// A colour table of 2^(size + 1) red, green, blue triples, as blue, green, red.
bool ReadTable(TGIFSource& src, int sizeBits, std::vector<TRGBTriple>& table) {
    const size_t n = size_t(2) << sizeBits;
    std::vector<uint8_t> raw(n * 3);
    if (src.Read(raw.data(), raw.size()) != raw.size()) return false;
    table.resize(n);
    for (size_t i = 0; i < n; ++i) table[i] = TRGBTriple{raw[3 * i + 2], raw[3 * i + 1], raw[3 * i]};
    return true;
}

// Comment sub-blocks: each one's text up to its first zero byte is a line.
void ReadComments(TGIFSource& src, std::vector<std::string>& lines) {
    uint8_t len;
    char text[256];
    while (src.Byte(len) && len != 0) {
        const size_t got = src.Read(text, len);
        const size_t n = strnlen(text, got);
        if (n > 0) lines.emplace_back(text, n);
        if (got != len) return;
    }
}

struct TGraphicControl {
    uint8_t packed = 0;
    int delay = 0;
    uint8_t transparent = 0;
};

// The block's size byte is honoured: a longer block's extra bytes are
// skipped, a shorter one leaves the missing values at 0.
void ReadGraphicControl(TGIFSource& src, TGraphicControl& gc) {
    uint8_t size;
    if (!src.Byte(size) || size == 0) return;
    uint8_t v[255] = {};
    if (src.Read(v, size) != size) return;
    gc.packed = v[0];
    gc.delay = v[1] | v[2] << 8;
    gc.transparent = v[3];
    src.SkipSubBlocks();
}

[[noreturn]] void Truncated() { throw EPxImageError("Unexpected end of the GIF file"); }

TGIFLZWDecodeProc Decoder(const TIOParamsVals& p) { return p.FGIFLZWDecode ? p.FGIFLZWDecode : GIFLZWDecodeHook; }
TGIFLZWEncodeProc Encoder(const TIOParamsVals& p) { return p.FGIFLZWEncode ? p.FGIFLZWEncode : GIFLZWEncodeHook; }

// The decoded indices into the bitmap: a table of exactly black then white
// gives a 1-bit page, any other a 24-bit one. Indices past the table read
// as its entry 0.
void FillBitmap(TPxBitmap& bitmap, const std::vector<uint8_t>& idx, int w, int h, const std::vector<TRGBTriple>& pal,
                bool oneBit) {
    AllocateChecked(bitmap, w, h, oneBit ? Pixel1Bit : Pixel24RGB, kGifFmt);
    uint8_t lut[256][3];
    for (int i = 0; i < 256; ++i) {
        const TRGBTriple& c = pal[static_cast<size_t>(i) < pal.size() ? i : 0];
        lut[i][0] = c.rgbtBlue;
        lut[i][1] = c.rgbtGreen;
        lut[i][2] = c.rgbtRed;
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = idx.data() + size_t(y) * size_t(w);
        uint8_t* row = bitmap.Scanline(y);
        if (oneBit) {
            std::memset(row, 0, static_cast<size_t>(bitmap.GetRowLen()));
            for (int x = 0; x < w; ++x)
                if (src[x] == 1) row[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
            continue;
        }
        for (int x = 0; x < w; ++x) std::memcpy(row + 3 * x, lut[src[x]], 3);
    }
}

} // namespace

void ReadGIFStream(TStream& stream, TPxBitmap& bitmap, int& imageCount, TIOParamsVals& params,
                   TPxProgressRec& progress, bool paramsOnly, bool noAlpha) {
    Report(progress, 0);
    if (Aborted(progress)) return;
    TGIFSource src(stream);
    uint8_t hdr[13];
    const size_t got = src.Read(hdr, sizeof hdr);
    if (got < 3 || std::memcmp(hdr, "GIF", 3) != 0) throw EPxImageError("Not a GIF file (wrong signature)");
    if (got < sizeof hdr) Truncated();
    params.FGIFVersion.assign(reinterpret_cast<const char*>(hdr), 6);
    params.FGIFWinWidth = hdr[6] | hdr[7] << 8;
    params.FGIFWinHeight = hdr[8] | hdr[9] << 8;
    params.FGIFRatio = hdr[12];
    params.FDpiX = ScreenDpiX;
    params.FDpiY = ScreenDpiY;
    params.FSamplesPerPixel = 1;
    std::vector<TRGBTriple> global;
    if (hdr[10] & 0x80) {
        if (!ReadTable(src, hdr[10] & 7, global)) Truncated();
        if (hdr[11] < global.size()) params.FGIFBackground = global[hdr[11]];
    }

    const int want = params.FGIFImageIndex;
    imageCount = 0;
    TGraphicControl gc;
    uint8_t b;
    bool more = src.Byte(b);
    while (more) {
        if (b == ';') break;
        if (b == '!') {
            uint8_t label;
            if (!src.Byte(label)) break;
            if (label == 0xF9 && imageCount == want) ReadGraphicControl(src, gc);
            else if (label == 0xFE) ReadComments(src, params.FGIFComments);
            else src.SkipSubBlocks();
        } else if (b == ',') {
            uint8_t d[9];
            std::vector<TRGBTriple> local;
            const bool complete = src.Read(d, 9) == 9 && (!(d[8] & 0x80) || ReadTable(src, d[8] & 7, local));
            if (!complete) {
                if (imageCount == want) Truncated();
                break;
            }
            if (imageCount != want) {
                uint8_t codeSize;
                if (!src.Byte(codeSize) || !src.SkipSubBlocks()) {
                    ++imageCount;
                    break;
                }
            } else {
                Report(progress, 30);
                if (Aborted(progress)) return;
                // The table in use: the frame's own, the file's, or a gray ramp without either.
                std::vector<TRGBTriple> pal = !local.empty() ? local : global;
                int tableBits = !local.empty() ? (d[8] & 7) + 1 : (hdr[10] & 0x80) ? (hdr[10] & 7) + 1 : 8;
                if (pal.empty())
                    for (int i = 0; i < 256; ++i)
                        pal.push_back(TRGBTriple{uint8_t(i), uint8_t(i), uint8_t(i)});
                const int w = d[4] | d[5] << 8, h = d[6] | d[7] << 8;
                // A transparent index past the table is ignored.
                params.FGIFTransparent = (gc.packed & 1) && gc.transparent < pal.size();
                if (params.FGIFTransparent) params.FGIFTranspColor = pal[gc.transparent];
                params.FGIFXPos = d[0] | d[1] << 8;
                params.FGIFYPos = d[2] | d[3] << 8;
                params.FWidth = w;
                params.FHeight = h;
                params.FGIFDelayTime = gc.delay;
                params.FGIFInterlaced = (d[8] & 0x40) != 0;
                std::vector<uint8_t> idx;
                if (paramsOnly) {
                    uint8_t codeSize;
                    if (src.Byte(codeSize)) src.SkipSubBlocks();
                } else {
                    CheckImageSize(w, h, 24, kGifFmt); // the bitmap's rows and the index buffer
                    CheckImageSize(w, h, 8, kGifFmt);
                    idx.assign(size_t(w) * size_t(h), 0);
                    const TGIFLZWDecodeProc decode = Decoder(params);
                    src.Sync();
                    const int64_t before = stream.Position();
                    if (decode) decode(stream, h, w, params.FGIFInterlaced, idx.data());
                    if (stream.Position() == before) {
                        params.FGIFImageCount = ++imageCount;
                        throw EPxImageError(decode ? "The image data of GIF frame " + std::to_string(want) +
                                                         " cannot be decoded"
                                                   : std::string("No GIF decoder is installed"));
                    }
                    src.Resume();
                    Report(progress, 70);
                    if (Aborted(progress)) return;
                }
                params.FBitsPerSample = tableBits;
                params.FColorMapCount = 1 << tableBits;
                params.FColorMap = pal;
                if (!paramsOnly) {
                    const bool oneBit = tableBits == 1 && pal[0] == TRGBTriple{0, 0, 0} &&
                                        pal[1] == TRGBTriple{255, 255, 255};
                    FillBitmap(bitmap, idx, w, h, pal, oneBit);
                    if (!noAlpha) {
                        TPxBitmap* mask = bitmap.GetAlphaChannel();
                        mask->Allocate(w, h, Pixel8Gray);
                        mask->Fill(255);
                        mask->SetFull(!params.FGIFTransparent);
                        if (params.FGIFTransparent)
                            for (int y = 0; y < h; ++y) {
                                const uint8_t* s = idx.data() + size_t(y) * size_t(w);
                                uint8_t* m = mask->Scanline(y);
                                for (int x = 0; x < w; ++x)
                                    if (s[x] == gc.transparent) m[x] = 0;
                            }
                    }
                }
            }
            ++imageCount;
        }
        // Any other byte is skipped.
        more = src.Byte(b);
    }
    params.FGIFImageCount = imageCount;
    // A file without any image descriptor (a screen and the trailer) is no
    // picture, not one of the screen's size; an index past the last frame is.
    if (imageCount == 0) throw EPxImageError("The GIF file holds no image");
    if (!Aborted(progress)) Report(progress, 100);
}

int WalkGIFFrames(TStream& stream) {
    TGIFSource src(stream);
    uint8_t hdr[13];
    if (src.Read(hdr, sizeof hdr) != sizeof hdr || std::memcmp(hdr, "GIF", 3) != 0) return 0;
    std::vector<TRGBTriple> table;
    if ((hdr[10] & 0x80) && !ReadTable(src, hdr[10] & 7, table)) return 0;
    int count = 0;
    uint8_t b, d[9];
    while (src.Byte(b) && b != ';') {
        if (b == '!') {
            if (!src.Byte(b) || !src.SkipSubBlocks()) break;
        } else if (b == ',') {
            ++count;
            uint8_t codeSize;
            if (src.Read(d, 9) != 9 || ((d[8] & 0x80) && !ReadTable(src, d[8] & 7, table)) || !src.Byte(codeSize) ||
                !src.SkipSubBlocks())
                break;
        }
    }
    return count;
}

int WalkGIFFrames(const std::string& fileName) {
    TFileStream f(fileName, TFileStream::fmOpenRead);
    return WalkGIFFrames(f);
}

TRGBTriple GIFLoadedBackground(const TIOParamsVals& params) {
    return params.FGIFTransparent ? params.FGIFTranspColor : params.FGIFBackground;
}

// ---- writing

namespace {

// The writer's stream as the LZW routine sees it: a short write sets Aborting.
class TFlaggedWrites : public TStream {
public:
    TFlaggedWrites(TStream& s, TPxProgressRec& p) : FStream(s), FProgress(p) {}
    int64_t Read(void* buffer, int64_t count) override { return FStream.Read(buffer, count); }
    int64_t Write(const void* buffer, int64_t count) override {
        return WriteOrFlag(FStream, FProgress, buffer, count) ? count : 0;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FStream.Seek(offset, origin); }
    void SetSize(int64_t size) override { FStream.SetSize(size); }
    int64_t Size() override { return FStream.Size(); }

private:
    TStream& FStream;
    TPxProgressRec& FProgress;
};

// The image's own colours in order of first appearance, with every pixel's
// entry, while at most n of them are met: one pass over the pixels, looked up
// in a small hash table. False when the image has more colours.
bool ExactGifPalette(TPxBitmap& bitmap, int n, std::vector<TRGBTriple>& pal, std::vector<uint8_t>& idx) {
    constexpr uint32_t kEmpty = UINT32_MAX; // no packed colour has its top byte set
    constexpr int kSlotBits = 10;           // four times the largest palette
    std::vector<uint32_t> keys(size_t(1) << kSlotBits, kEmpty);
    std::vector<uint8_t> entries(keys.size());
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    const bool direct = bitmap.GetPixelFormat() == Pixel24RGB;
    std::vector<uint8_t> bgr(direct ? 0 : size_t(w) * 3);
    pal.clear();
    uint32_t last = kEmpty;
    uint8_t lastEntry = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = direct ? bitmap.Scanline(y) : bgr.data();
        if (!direct) GetRowBGR(bitmap, y, bgr.data());
        uint8_t* out = idx.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x, p += 3) {
            const uint32_t c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            if (c != last) {
                size_t slot = (c * 0x9E3779B1u) >> (32 - kSlotBits);
                while (keys[slot] != c && keys[slot] != kEmpty) slot = (slot + 1) & (keys.size() - 1);
                if (keys[slot] == kEmpty) {
                    if (static_cast<int>(pal.size()) == n) return false;
                    keys[slot] = c;
                    entries[slot] = static_cast<uint8_t>(pal.size());
                    pal.push_back(TRGBTriple{p[0], p[1], p[2]});
                }
                last = c;
                lastEntry = entries[slot];
            }
            out[x] = lastEntry;
        }
    }
    return true;
}

void Put16(std::vector<uint8_t>& b, int v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

} // namespace

void WriteGIFStream(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress) {
    Report(progress, 0);
    if (Aborted(progress)) return;
    const TGIFLZWEncodeProc encode = Encoder(params);
    if (!encode) throw EPxImageError("No GIF encoder is installed");
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (w <= 0 || h <= 0) throw EPxImageError("Cannot write an empty image as GIF");
    if (w > 0xFFFF || h > 0xFFFF) throw EPxImageError("The image is too large for a GIF file (at most 65535 x 65535)");
    // Deeper samples than a GIF holds are written with 8 bits.
    const int bps = params.FBitsPerSample;
    const int bits = bps == 1 ? 1 : (bps < 1 || bps > 8) ? 8 : bps;
    const int n = 1 << bits;

    std::vector<TRGBTriple> pal;
    std::vector<uint8_t> idx(size_t(w) * size_t(h));
    std::unique_ptr<TPxQuantizer> mapper;
    if (bits == 1) {
        OneBitSource ob(bitmap, true);
        pal = {ob.color0, ob.color1};
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = ob.Row(y);
            uint8_t* out = idx.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x) out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
    } else if (!ExactGifPalette(bitmap, n, pal, idx)) {
        // More colours than entries: the colour quantiser.
        pal.resize(static_cast<size_t>(n));
        mapper = std::make_unique<TPxQuantizer>(bitmap, pal.data(), 0x7FFFFFF, n, -1, 0);
        std::vector<uint8_t> bgr(size_t(w) * 3);
        for (int y = 0; y < h; ++y) {
            GetRowBGR(bitmap, y, bgr.data());
            uint8_t* out = idx.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x)
                out[x] = static_cast<uint8_t>(mapper->ColorToIndex(reinterpret_cast<const TRGBTriple*>(bgr.data())[x]));
        }
    }
    pal.resize(static_cast<size_t>(n), TRGBTriple{0, 0, 0});
    // A colour the palette lacks takes its nearest entry.
    auto indexOf = [&](const TRGBTriple& c) {
        if (mapper) {
            const int i = mapper->ColorToIndex(c);
            if (i >= 0 && i < n && pal[static_cast<size_t>(i)] == c) return i;
        }
        return NearestPaletteIndex(pal.data(), n, TripleToPacked(c));
    };
    Report(progress, 30);
    if (Aborted(progress)) return;

    std::vector<uint8_t> head;
    // A version that is no GIF signature would make the file unreadable.
    const std::string& v = params.FGIFVersion;
    const std::string version = v.size() >= 6 && v.compare(0, 3, "GIF") == 0 ? v.substr(0, 6) : "GIF89a";
    head.insert(head.end(), version.begin(), version.end());
    Put16(head, w);
    Put16(head, h);
    head.push_back(static_cast<uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1)));
    head.push_back(static_cast<uint8_t>(indexOf(params.FGIFBackground)));
    head.push_back(0);
    for (const TRGBTriple& c : pal) head.insert(head.end(), {c.rgbtRed, c.rgbtGreen, c.rgbtBlue});
    // Graphic control block, always: transparency flag, disposal 2, delay, index.
    head.insert(head.end(), {0x21, 0xF9, 4, static_cast<uint8_t>((params.FGIFTransparent ? 1 : 0) | 8)});
    Put16(head, params.FGIFDelayTime);
    head.push_back(static_cast<uint8_t>(indexOf(params.FGIFTranspColor)));
    head.push_back(0);
    head.push_back(0x2C);
    Put16(head, params.FGIFXPos);
    Put16(head, params.FGIFYPos);
    Put16(head, w);
    Put16(head, h);
    head.push_back(params.FGIFInterlaced ? 0x40 : 0);
    if (!WriteOrFlag(stream, progress, head.data(), static_cast<int64_t>(head.size()))) return;
    Report(progress, 70);
    if (Aborted(progress)) return;

    TFlaggedWrites flagged(stream, progress);
    encode(flagged, h, w, params.FGIFInterlaced, idx.data(), bits);
    if (Aborted(progress)) return;

    // Comment block: each line in sub-blocks of at most 255 bytes. Without
    // text there is none: a block of no sub-blocks is refused by some readers.
    std::vector<uint8_t> tail;
    for (const std::string& line : params.FGIFComments)
        for (size_t at = 0; at < line.size(); at += 255) {
            const size_t k = std::min<size_t>(255, line.size() - at);
            if (tail.empty()) tail = {0x21, 0xFE};
            tail.push_back(static_cast<uint8_t>(k));
            tail.insert(tail.end(), line.begin() + static_cast<ptrdiff_t>(at), line.begin() + static_cast<ptrdiff_t>(at + k));
        }
    if (!tail.empty()) tail.push_back(0);
    tail.push_back(0x3B);
    if (!WriteOrFlag(stream, progress, tail.data(), static_cast<int64_t>(tail.size()))) return;
    Report(progress, 100);
}

void ReadGIFCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                  const TPxReadArgs& args) {
    int count = 0;
    try {
        ReadGIFStream(stream, bitmap, count, params, progress, args.paramsOnly, args.noAlpha);
    } catch (...) {
        if (args.imageCount) *args.imageCount = count;
        throw;
    }
    if (args.imageCount) *args.imageCount = count;
}

void WriteGIFCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress) {
    WriteGIFStream(stream, bitmap, params, progress);
}

} // namespace sx
