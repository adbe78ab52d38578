/*
 * Writes a bitmap as a single-strip TIFF page, in a new little-endian file or linked into an
 * existing chain. WriteTIFFStream settles the layout in the caller's parameters and a
 * TStripRecord, which steers the row writers. Long tag values and the strip go to the stream as
 * they come up, then the IFD, and the link to it is patched last, so a page that fails before that
 * stays outside the chain. A failed write sets the Aborting flag of the shared progress record,
 * which the row loops test, or raises if there is no flag.
 */
#include "io/codecs/tiff/tiffwrite.h"

#include "core/pxbitmap.h"
#include "core/util/cielab.h"
#include "io/codecs/ccitt/ccitt.h"
#include "io/codecs/jpeg/jpeg.h"
#include "io/codecutil.h"
#include "io/ioparams.h"
#include "io/pixrows.h"
#include "io/quant/quantizer.h"
#include "platform/streams.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace sx {

namespace {

using codec::WriteOrFlag;

// The photometric kind of the page's data.
enum TKind : int { kindWhiteIsZero = 0, kindGray = 1, kindRGB = 2, kindPalette = 3, kindCMYK = 5, kindYCbCr = 6,
                   kindLab = 7 };

enum : uint16_t { tShort = 3, tLong = 4, tAscii = 2, tRational = 5 };

// The settled layout as the row writers see it; they get it const and change nothing in it.
struct TStripRecord {
    TTIFFLZWEncodeProc lzw = nullptr;
    int tag = 1;       // compression tag
    bool twoD = false; // T4Options bit 0
    int kind = kindRGB;
    int predictor = 1;
    // Borrowed from WriteTIFFStream, which keeps it alive past the strip; set for pages of palette
    // or gray indices, null for the others.
    TPxQuantizer* quant = nullptr;
    int bits = 8;
    int jpegQuality = 80;
};

// The IFD entries, in the order they are made; values longer than 4 bytes
// go to the stream when made and the entry keeps their position.
class TTagList {
public:
    TTagList(TStream& s, TPxProgressRec& pr) : FS(s), FPr(pr) {}

    // Values of up to 4 bytes sit in the entry from its first byte, with zeros behind them. {1} as
    // a SHORT takes 2 bytes and stays inline, {8, 8, 8} takes 6 and goes to the stream at its
    // current position. False means the write failed and no entry was added.
    bool Add(uint16_t tag, uint16_t type, uint32_t count, const std::vector<uint8_t>& bytes) {
        TEntry e{tag, type, count, {}};
        if (bytes.size() <= 4) {
            std::copy(bytes.begin(), bytes.end(), e.value);
        } else {
            codec::PutLe32(e.value, static_cast<uint32_t>(FS.Position()));
            if (!WriteOrFlag(FS, FPr, bytes.data(), int64_t(bytes.size()))) return false;
        }
        FEntries.push_back(e);
        return true;
    }
    bool Shorts(uint16_t tag, const std::vector<uint32_t>& v) {
        std::vector<uint8_t> b(v.size() * 2);
        for (size_t i = 0; i < v.size(); ++i) codec::PutLe16(&b[2 * i], v[i]);
        return Add(tag, tShort, static_cast<uint32_t>(v.size()), b);
    }
    bool Long(uint16_t tag, uint32_t v) {
        std::vector<uint8_t> b(4);
        codec::PutLe32(b.data(), v);
        return Add(tag, tLong, 1, b);
    }
    bool Rational(uint16_t tag, uint32_t num, uint32_t den) {
        std::vector<uint8_t> b(8);
        codec::PutLe32(b.data(), num);
        codec::PutLe32(b.data() + 4, den);
        return Add(tag, tRational, 1, b);
    }
    // The closing zero is part of the count: "abc" has count 4 and still fits into the entry.
    bool Ascii(uint16_t tag, const std::string& s) {
        std::vector<uint8_t> b(s.begin(), s.end());
        b.push_back(0);
        return Add(tag, tAscii, static_cast<uint32_t>(b.size()), b);
    }

    // The IFD in ascending tag order, with its next-IFD offset.
    std::vector<uint8_t> IFD(uint32_t next) {
        // TIFF wants ascending tags, but they are added as their values become known, 317 before
        // 282 for instance.
        std::stable_sort(FEntries.begin(), FEntries.end(), [](const TEntry& a, const TEntry& b) { return a.tag < b.tag; });
        // Entry count, 12 bytes an entry, next-IFD offset: 15 entries make 2 + 180 + 4 = 186
        // bytes.
        std::vector<uint8_t> out(2 + 12 * FEntries.size() + 4);
        codec::PutLe16(out.data(), static_cast<uint32_t>(FEntries.size()));
        uint8_t* p = out.data() + 2;
        for (const TEntry& e : FEntries) {
            codec::PutLe16(p, e.tag);
            codec::PutLe16(p + 2, e.type);
            codec::PutLe32(p + 4, e.count);
            std::memcpy(p + 8, e.value, 4);
            p += 12;
        }
        codec::PutLe32(p, next);
        return out;
    }

private:
    struct TEntry {
        uint16_t tag, type;
        uint32_t count;
        // Already little-endian: the value itself or the stream position of the longer data, which
        // IFD() copies without telling them apart.
        uint8_t value[4];
    };
    TStream& FS;
    TPxProgressRec& FPr;
    std::vector<TEntry> FEntries;
};

// The strip's bytes gathered into large writes: a file stream makes a system
// call of every write, and the coders write a row, or 254 bytes, at a time.
// A write that the stream cut short is reported short.
class TStripBuffer final : public TStream {
public:
    TStripBuffer(TStream& s, TPxProgressRec& pr) : FS(s), FPr(pr) {}
    int64_t Read(void*, int64_t) override { return 0; }
    // Success may mean no more than that the bytes were buffered. Their failure shows in a later
    // Write or in Flush, and from then on each write is refused.
    int64_t Write(const void* buffer, int64_t count) override {
        if (FFailed || count <= 0) return 0;
        const auto* p = static_cast<const uint8_t*>(buffer);
        FBuf.insert(FBuf.end(), p, p + count);
        if (FBuf.size() >= kFlushAt && !Flush()) return 0;
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        // Asking for the position counts the bytes still held and flushes nothing, so a coder sees
        // the place its next byte will get.
        if (origin == TSeekOrigin::Current && offset == 0) return FS.Position() + int64_t(FBuf.size());
        // A real move puts the held bytes out first, or they would land at the new position.
        if (!Flush()) return -1;
        return FS.Seek(offset, origin);
    }
    void SetSize(int64_t) override {}
    int64_t Size() override { return std::max(FS.Size(), Position()); }
    // Must be called once the last row is in: no destructor does it, so whatever is still held
    // then is dropped. The buffer is emptied after a failure too, and no second attempt is made.
    bool Flush() {
        if (!FFailed && !FBuf.empty()) FFailed = !WriteOrFlag(FS, FPr, FBuf.data(), int64_t(FBuf.size()));
        FBuf.clear();
        return !FFailed;
    }

private:
    static constexpr size_t kFlushAt = 1 << 16;
    TStream& FS;
    TPxProgressRec& FPr;
    std::vector<uint8_t> FBuf;
    bool FFailed = false;
};

// An LZW state left by rows that stopped early gets its closing call (its
// bytes then belong to no page).
struct TLzwGuard {
    const TStripRecord& r;
    TStream& s;
    // A reference, so that the guard sees the pointer as the last LZW call left it; null means
    // there is nothing to close.
    void*& state;
    ~TLzwGuard() {
        if (!state) return;
        // This may run while another exception unwinds the stack, where a second one leaving a
        // destructor would end the program.
        try {
            r.lzw(nullptr, 0, &s, state);
        } catch (...) {
        }
    }
};

// per1 is the share of one row in percent: with 200 rows it is 0.5, and row 50 reports 25.
void ReportRow(TPxProgressRec& pr, int y, double per1) {
    if (pr.OnProgress) codec::Report(pr, static_cast<int>(y * per1));
}

// The rows of a 1-bit bitmap.
void WriteBilevelStrip(TStream& s, TPxBitmap& b, const TStripRecord& r, TPxProgressRec& pr) {
    const int w = b.GetWidth(), h = b.GetHeight();
    const double per1 = 100.0 / h;
    // The bytes that hold pixels, without any scanline padding: 17 pixels take 3.
    const int rowBytes = (w + 7) / 8;
    // One state for the whole strip: the fax coders carry it from row to row, so it must not be
    // made anew inside the loop.
    TCCITTEncodeState fax;
    void* lzw = nullptr;
    std::vector<uint8_t> packed, negative(static_cast<size_t>(rowBytes));
    // Declared after the state pointer, so it is destroyed before it.
    TLzwGuard guard{r, s, lzw};
    for (int y = 0; y < h && !codec::Aborted(pr); ++y) {
        ReportRow(pr, y, per1);
        const uint8_t* row = b.Scanline<uint8_t>(y);
        if (r.kind == kindWhiteIsZero) {
            // WhiteIsZero fax rows code 1 as black.
            for (int i = 0; i < rowBytes; ++i) negative[size_t(i)] = static_cast<uint8_t>(~row[i]);
            row = negative.data();
        }
        // The results are not looked at here: a failed write raises or sets the Aborting flag, and
        // the loop condition ends the strip at the next row.
        switch (r.tag) {
        case 1: WriteOrFlag(s, pr, row, rowBytes); break;
        case 2: CCITTWriteRowMH(row, w, s, pr, fax); break;
        case 3: r.twoD ? CCITTWriteRowG3_2D(row, w, s, pr, fax) : CCITTWriteRowG3(row, w, s, pr, fax); break;
        case 4: CCITTWriteRowG4(row, w, s, pr, fax); break;
        // The LZW routine gets no progress record. Its failed writes are still noticed, since the
        // strip buffer flags them in the same record as pr.
        case 5: r.lzw(row, rowBytes, &s, lzw); break;
        case 32773:
            packed.clear();
            PackBitsEncodeRow(row, rowBytes, packed);
            WriteOrFlag(s, pr, packed.data(), int64_t(packed.size()));
            break;
        default: break;
        }
    }
    // An aborted strip is not finished properly; the guard still closes an open LZW state.
    if (codec::Aborted(pr)) return;
    // A null row is the closing call of the coders that keep a state between rows. Uncompressed
    // and PackBits rows are complete in themselves and need none.
    switch (r.tag) {
    case 2: CCITTWriteRowMH(nullptr, 0, s, pr, fax); break;
    case 3: r.twoD ? CCITTWriteRowG3_2D(nullptr, 0, s, pr, fax) : CCITTWriteRowG3(nullptr, 0, s, pr, fax); break;
    case 4: CCITTWriteRowG4(nullptr, 0, s, pr, fax); break;
    case 5: r.lzw(nullptr, 0, &s, lzw); break;
    default: break;
    }
}

void WriteJpegStrip(TStream& s, TPxBitmap& b, const TStripRecord& r, TPxProgressRec& pr) {
    // A record of its own, so that the JPEG writer takes just the quality from this page and
    // cannot alter the caller's parameters.
    TIOParamsVals own;
    own.FJpegQuality = r.jpegQuality;
    WriteJPEGCodec(s, b, own, pr);
}

// The rows of a 24-bit bitmap in the page's kind.
void WriteColourStrip(TStream& s, TPxBitmap& b, const TStripRecord& r, TPxProgressRec& pr) {
    const int w = b.GetWidth(), h = b.GetHeight();
    const double per1 = 100.0 / h;
    const bool indexed = r.kind == kindPalette || r.kind == kindGray;
    const int samples = indexed ? 1 : r.kind == kindCMYK ? 4 : 3;
    // Rows are padded to whole bytes: 5 pixels of 4 bits are 20 bits, which take 3 bytes.
    const int64_t rowBytes = (int64_t(r.bits) * samples * w + 7) / 8;
    std::vector<uint8_t> out(static_cast<size_t>(rowBytes)), packed;
    void* lzw = nullptr;
    TLzwGuard guard{r, s, lzw};
    for (int y = 0; y < h && !codec::Aborted(pr); ++y) {
        ReportRow(pr, y, per1);
        const uint8_t* px = b.Scanline<uint8_t>(y); // blue, green, red
        uint8_t* o = out.data();
        if (r.kind == kindCMYK) {
            for (int x = 0; x < w; ++x, px += 3, o += 4) {
                // The largest component sets the black part, and the inks are scaled by it. Red
                // 100, green 50, blue 0 gives cyan 0, magenta 255 - 127 = 128, yellow 255 and
                // black 155. For a black pixel m is 1 instead of 0, which avoids a division by
                // zero and gives 255 in all four.
                const int m0 = std::max({px[0], px[1], px[2]}), m = m0 ? m0 : 1;
                o[0] = static_cast<uint8_t>(255 - px[2] * 255 / m);
                o[1] = static_cast<uint8_t>(255 - px[1] * 255 / m);
                o[2] = static_cast<uint8_t>(255 - px[0] * 255 / m);
                o[3] = static_cast<uint8_t>(255 - m0);
            }
        } else if (r.kind == kindLab) {
            for (int x = 0; x < w; ++x, px += 3, o += 3) {
                const TCIELab lab = RGBToCIELab(TRGBTriple{px[0], px[1], px[2]});
                o[0] = lab.L;
                o[1] = static_cast<uint8_t>(lab.a);
                o[2] = static_cast<uint8_t>(lab.b);
            }
        } else if (indexed) {
            // Indices below 8 bits are ORed into the row, so the bits of the previous row must go
            // first.
            std::fill(out.begin(), out.end(), 0);
            for (int x = 0; x < w; ++x, px += 3) {
                const auto i = static_cast<uint32_t>(r.quant->IndexOrNearest(uint32_t(px[2]) << 16 | px[1] << 8 | px[0]));
                if (r.bits == 8) {
                    o[x] = static_cast<uint8_t>(i);
                } else {
                    // The index is placed in a 16-bit window that starts at the byte of its first
                    // bit. With 3 bits and x = 2 the field starts at bit 6 and shift is 7: index 5
                    // becomes 0x0280, so 0x02 goes into the first byte and 0x80 into the next.
                    const int64_t bit = int64_t(x) * r.bits;
                    const int shift = 16 - r.bits - int(bit & 7);
                    const uint32_t v = (i & ((1u << r.bits) - 1)) << shift;
                    o[bit >> 3] |= static_cast<uint8_t>(v >> 8);
                    // A shift below 8 means the field crosses into the next byte. Without the test
                    // the last pixel of a row could touch the byte behind the buffer.
                    if (shift < 8) o[(bit >> 3) + 1] |= static_cast<uint8_t>(v);
                }
            }
        } else if (r.predictor == 2) {
            // Each sample is stored as its difference from the pixel on the left, modulo 256: 10
            // after 250 is stored as 16. The zeros make the first pixel of each row stand for
            // itself, so rows can be decoded one by one.
            uint8_t pr0 = 0, pg = 0, pb = 0;
            for (int x = 0; x < w; ++x, px += 3, o += 3) {
                o[0] = static_cast<uint8_t>(px[2] - pr0);
                o[1] = static_cast<uint8_t>(px[1] - pg);
                o[2] = static_cast<uint8_t>(px[0] - pb);
                pr0 = px[2], pg = px[1], pb = px[0];
            }
        } else {
            codec::SwapRedBlue(px, o, w);
        }
        // Fax tags do not get here, as WriteTIFFStream turns them into 1 for pages that are not
        // bilevel, and JPEG pages have their own writer.
        switch (r.tag) {
        case 1: WriteOrFlag(s, pr, out.data(), rowBytes); break;
        case 5: r.lzw(out.data(), static_cast<int>(rowBytes), &s, lzw); break;
        case 32773:
            packed.clear();
            PackBitsEncodeRow(out.data(), static_cast<int>(rowBytes), packed);
            WriteOrFlag(s, pr, packed.data(), int64_t(packed.size()));
            break;
        default: break;
        }
    }
    // The closing call of the LZW routine, left to the guard when the rows were aborted.
    if (!codec::Aborted(pr) && r.tag == 5) r.lzw(nullptr, 0, &s, lzw);
}

// Reads 4 bytes at a position of the stream; false past its end.
bool ReadLe32(TStream& s, int64_t pos, uint32_t& v) {
    uint8_t b[4];
    s.SetPosition(pos);
    if (s.Read(b, 4) != 4) return false;
    v = codec::Le32(b);
    return true;
}

// The link a new page goes into: the position of a next-IFD offset (or of
// the header's first-IFD offset) and the offset it holds.
struct TLink {
    int64_t at = 4;
    uint32_t held = 0;
    // The IFDs in the chain before the new one is added.
    int pages = 0;
};

// Picks the link that page number index hangs from: in a file of 3 pages, index 0 takes the
// header's link and index 1 the one in the first IFD. An index that no page has takes the final
// link, which holds 0. The walk goes on to the end after the pick, because the pages must be
// counted and a damaged chain has to be found before anything is written.
TLink FindLink(TStream& s, int64_t start, int index) {
    const int64_t size = s.Size();
    auto broken = [] { throw EPxImageError("TIFF: the pages of the file cannot be walked to append one"); };
    TLink chosen;
    int64_t at = start + 4;
    int page = 0;
    std::set<uint32_t> seen;
    bool picked = false;
    for (;;) {
        uint32_t offset = 0;
        if (!ReadLe32(s, at, offset)) broken();
        if (!picked && (page == index || offset == 0)) {
            chosen.at = at;
            chosen.held = offset;
            picked = true;
        }
        if (offset == 0) break;
        // An offset met twice means the chain loops and the walk would not end. The sum is taken
        // in 64 bits, so an offset near 4 GB cannot wrap past the size test.
        if (!seen.insert(offset).second || seen.size() > 65535 || offset + int64_t(2) > size) broken();
        uint8_t n[2];
        s.SetPosition(offset);
        if (s.Read(n, 2) != 2) broken();
        // The next link follows the entries: an IFD at 8 with 10 entries has it at 8 + 2 + 120 =
        // 130.
        at = int64_t(offset) + 2 + 12 * int64_t(codec::Le16(n));
        if (at + 4 > size) broken();
        ++page;
    }
    chosen.pages = page;
    return chosen;
}

std::vector<uint8_t> Le32Bytes(uint32_t v) {
    std::vector<uint8_t> b(4);
    codec::PutLe32(b.data(), v);
    return b;
}

} // namespace

// Appends to out without clearing it. The bytes from literal up to pos are pending, copied once a
// repeat, a full literal or the end of the row comes: 1 2 5 5 5 5 gives 1, 1, 2, 253, 5.
void PackBitsEncodeRow(const uint8_t* data, int length, std::vector<uint8_t>& out) {
    int pos = 0, literal = 0;
    auto flush = [&] {
        const int n = pos - literal;
        if (n <= 0) return;
        // The length byte of a literal is one less than its count: 0 for one byte, 127 for 128.
        out.push_back(static_cast<uint8_t>(n - 1));
        out.insert(out.end(), data + literal, data + pos);
        literal = pos;
    };
    while (pos < length) {
        int r = 1;
        while (r < 128 && pos + r < length && data[pos + r] == data[pos]) ++r;
        if (r < 4) {
            // A full literal is put out without moving on; the next pass looks at the same byte
            // again with nothing pending.
            if (pos - literal == 128) flush();
            else ++pos;
        } else {
            flush();
            // As a byte, 1 - r is 253 for a run of 4 and 129 for one of 128. With r kept to 128
            // the value 128, which PackBits reserves as a no-op, does not come up.
            out.push_back(static_cast<uint8_t>(1 - r));
            out.push_back(data[pos]);
            pos += r;
            literal = pos;
        }
    }
    flush();
}

int WriteTIFFStream(TStream& stream, bool append, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress) {
    if (bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0) throw EPxImageError("TIFF: the image is empty");
    const auto pf = bitmap.GetPixelFormat();
    if (pf != Pixel1Bit && pf != Pixel24RGB) throw EPxImageError("TIFF: only 1-bit and 24-bit images are written");
    // These refer to the caller's record, so the corrections below are seen there at once, even if
    // the write fails later.
    int& bits = params.FBitsPerSample;
    int& samples = params.FSamplesPerPixel;
    // Fax pages are WhiteIsZero unless BlackIsZero was asked for.
    const bool blackIsZero = params.FTIFFPhotometric == 1;

    // The working bitmap: the caller's, or a converted copy (an image of two
    // colours keeps them apart, others are thresholded or dithered).
    TPxBitmap* work = &bitmap;
    // Owners of the converted copies. They must last until the strip is written, since work points
    // into them; the caller's bitmap keeps its format.
    std::unique_ptr<TPxBitmap> owned;
    std::optional<codec::OneBitSource> oneBitSource;
    const bool oneBitRequest = bits == 1 && samples == 1;
    if (!oneBitRequest && pf != Pixel24RGB) {
        owned = std::make_unique<TPxBitmap>();
        owned->AssignBitmap(bitmap);
        owned->SetPixelFormat(Pixel24RGB);
        work = owned.get();
    } else if (oneBitRequest && pf != Pixel1Bit) {
        oneBitSource.emplace(bitmap, true);
        work = &oneBitSource->Bitmap();
    }
    // From here on this, and not the requested layout, separates bilevel pages from the others.
    const bool oneBit = work->GetPixelFormat() == Pixel1Bit;

    // Palette pages.
    std::vector<TRGBTriple> palette;
    std::unique_ptr<TPxQuantizer> quant;
    // One sample of 2 to 8 bits: the image is reduced to 1 << bits colours, 16 for 4 bits.
    if (samples == 1 && bits > 1 && bits <= 8 && !oneBit) {
        params.FTIFFPhotometric = 3;
        palette.resize(size_t(1) << bits);
        quant = std::make_unique<TPxQuantizer>(*work, palette.data(), 0x7FFFFFF, 1 << bits, -1, 0);
        // Index rows can go uncompressed, through LZW or through PackBits; a request for fax or
        // JPEG falls back to uncompressed.
        if (params.FTIFFCompression != 5 && params.FTIFFCompression != 8) params.FTIFFCompression = 0;
        // The page then counts as gray and gets no colour map.
        if (quant->IsGrayIdentity()) params.FTIFFPhotometric = 1;
    }
    // Corrections, in this order.
    uint8_t& photometric = params.FTIFFPhotometric;
    if (photometric == 3 && samples > 1) photometric = 2;
    // Deeper samples are not written: a request for 16 bits becomes 8-bit RGB.
    if (bits > 8) {
        samples = 3;
        bits = 8;
        photometric = 2;
    }
    if ((photometric == 0 || photometric == 1) && bits == 8 && samples == 3) photometric = 2;
    if (photometric == 2 && samples == 1 && bits == 1) photometric = 1;
    // YCbCr comes from the JPEG writer alone; with another compression the page is RGB.
    if (photometric == 6 && params.FTIFFCompression != 7) photometric = 2;

    TStripRecord r;
    switch (photometric) {
    case 0: case 1: r.kind = kindGray; break;
    case 3: r.kind = kindPalette; break;
    case 5: r.kind = kindCMYK; samples = 4; break;
    case 7: r.kind = kindLab; break;
    default: r.kind = kindRGB; break;
    }
    // A palette or gray kind needs the quantiser's indices; without them
    // (a layout of several samples) the page is RGB.
    if ((r.kind == kindGray || r.kind == kindPalette) && !oneBit && !quant) r.kind = kindRGB;
    // Colour kinds are built from whole bytes, so a request for 4 bits and 3 samples also ends up
    // with 8.
    if (!oneBit && r.kind != kindGray && r.kind != kindPalette) bits = 8;

    bool ccitt = false;
    switch (params.FTIFFCompression) {
    case 1: r.tag = 2; ccitt = true; break;
    case 2: r.tag = 3; ccitt = true; break;
    case 3: r.tag = 3; r.twoD = true; ccitt = true; break;
    case 4: r.tag = 4; ccitt = true; break;
    case 5:
        r.tag = 5;
        r.predictor = 2;
        // The caller's own encoder goes before the installed hook.
        r.lzw = params.FTIFFLZWEncode ? params.FTIFFLZWEncode : TIFFLZWEncodeHook;
        // Not written uncompressed behind the caller's back.
        if (!r.lzw) throw EPxImageError("TIFF: no LZW encoder is installed");
        break;
    // JPEG overrides the kind chosen above, whatever photometric was asked for.
    case 7: r.tag = 7; r.kind = kindYCbCr; r.jpegQuality = params.FTIFFJpegQuality; break;
    case 8: r.tag = 32773; break;
    default: r.tag = 1; break;
    }
    // Fax codes only bilevel pages, JPEG only 24-bit ones: the others are
    // written uncompressed.
    if ((ccitt && !oneBit) || (r.tag == 7 && oneBit)) {
        r.tag = 1;
        r.twoD = false;
        ccitt = false;
        if (r.kind == kindYCbCr) r.kind = kindRGB;
    }
    // blackIsZero was read before the corrections, one of which sets the photometric to 1 itself,
    // so it still reflects the caller's wish.
    if (ccitt && !blackIsZero) r.kind = kindWhiteIsZero;
    if (!(bits == 8 && (samples == 1 || samples == 3) && r.kind != kindPalette && r.kind != kindGray)) r.predictor = 1;
    if (oneBit) r.predictor = 1;
    r.bits = bits;
    r.quant = quant.get();
    // What was written, for the caller.
    params.FTIFFCompression = [&]() -> uint8_t {
        // Maps the tag back to the parameter's numbering, so that a fallback becomes visible:
        // Group 4 asked for a 24-bit page comes back as 0.
        switch (r.tag) {
        case 2: return 1;
        case 3: return r.twoD ? 3 : 2;
        case 4: return 4;
        case 5: return 5;
        case 7: return 7;
        case 32773: return 8;
        default: return 0;
        }
    }();
    if (oneBit) {
        bits = 1;
        samples = 1;
    } else if (r.kind == kindGray || r.kind == kindPalette) {
        samples = 1;
    } else if (r.kind != kindCMYK) {
        samples = 3;
    }
    if (r.kind == kindYCbCr) photometric = 6;
    if (ccitt) photometric = r.kind == kindWhiteIsZero ? 0 : 1;

    // Header.
    const int64_t start = stream.Position();
    TLink link;
    int pages = 1;
    if (append) {
        uint8_t mark[4];
        // The values, the IFD and the patched link are all put out little-endian, so they cannot
        // be mixed into a big-endian file.
        if (stream.Read(mark, 4) != 4 || mark[0] != 'I' || mark[1] != 'I') {
            throw EPxImageError("TIFF: pages are appended only to little-endian (\"II\") TIFF files");
        }
        // Before the first write, so that a broken chain raises with the file unchanged.
        link = FindLink(stream, start, params.FTIFFImageIndex);
        pages = link.pages + 1;
        // The new page goes behind everything there; of the existing bytes, just the 4 of the link
        // are overwritten.
        stream.Seek(0, TSeekOrigin::End);
    } else {
        // The first-IFD offset stays 0 until the IFD is in the stream.
        static const uint8_t placeholder[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};
        if (!WriteOrFlag(stream, progress, placeholder, 8)) return 0;
    }

    TTagList tags(stream, progress);
    const int w = work->GetWidth(), h = work->GetHeight();
    bool ok = tags.Long(256, uint32_t(w)) && tags.Long(257, uint32_t(h));
    if (ok) {
        if (oneBit) ok = tags.Shorts(258, {1});
        else if (r.kind == kindGray || r.kind == kindPalette) ok = tags.Shorts(258, {uint32_t(bits)});
        else if (r.kind == kindCMYK) ok = tags.Shorts(258, {8, 8, 8, 8});
        else ok = tags.Shorts(258, {8, 8, 8});
    }
    ok = ok && tags.Shorts(259, {uint32_t(r.tag)});
    // Bilevel pages carry 0 or 1 whatever their kind, and Lab is 8 in the file although its kind
    // is 7. The other kinds equal their tag values.
    const uint32_t photoTag = oneBit ? (r.kind == kindWhiteIsZero ? 0u : 1u) : r.kind == kindLab ? 8u : uint32_t(r.kind);
    ok = ok && tags.Shorts(262, {photoTag});
    if (ok && !params.FTIFFDocumentName.empty()) ok = tags.Ascii(269, params.FTIFFDocumentName);
    if (ok && !params.FTIFFImageDescription.empty()) ok = tags.Ascii(270, params.FTIFFImageDescription);
    // Taken after the tags above, because their longer values have moved the stream. Tag 273 is a
    // single LONG kept in its entry, so the strip starts exactly here.
    const int64_t stripAt = stream.Position();
    ok = ok && tags.Long(273, static_cast<uint32_t>(stripAt));
    if (!ok) return 0;

    {
        TStripBuffer strip(stream, progress);
        if (oneBit) WriteBilevelStrip(strip, *work, r, progress);
        else if (r.tag == 7) WriteJpegStrip(strip, *work, r, progress);
        else WriteColourStrip(strip, *work, r, progress);
        // A failure in this last flush is caught by the Aborted test below.
        if (!codec::Aborted(progress)) strip.Flush();
    }
    if (codec::Aborted(progress)) return 0;
    // Read after the flush, or the bytes still held would be missing from the strip's length.
    const int64_t stripEnd = stream.Position();

    // Rows per strip equals the height, as a single strip holds the page.
    ok = tags.Shorts(277, {uint32_t(samples)}) && tags.Long(278, uint32_t(h)) &&
         tags.Long(279, static_cast<uint32_t>(stripEnd - stripAt));
    if (ok && r.predictor == 2) ok = tags.Shorts(317, {2});
    ok = ok && tags.Rational(282, uint32_t(params.FDpiX), 1) && tags.Rational(283, uint32_t(params.FDpiY), 1);
    if (ok && !params.FTIFFPageName.empty()) ok = tags.Ascii(285, params.FTIFFPageName);
    ok = ok && tags.Rational(286, uint32_t(params.FTIFFXPos) * 10000u, 10000) &&
         tags.Rational(287, uint32_t(params.FTIFFYPos) * 10000u, 10000);
    if (ok && r.tag == 3) ok = tags.Long(292, r.twoD ? 1 : 0);
    // Unit 2 is the inch, matching the dots per inch written above.
    ok = ok && tags.Shorts(296, {2});
    if (ok && (params.FTIFFPageNumber != 0 || params.FTIFFPageCount != 0))
        ok = tags.Shorts(297, {uint32_t(params.FTIFFPageNumber) & 0xFFFF, uint32_t(params.FTIFFPageCount) & 0xFFFF});
    // No entry for an empty list: libtiff refuses a file with an IPTC count of 0.
    if (ok && params.FIPTCInfo.Count() > 0) {
        std::vector<uint8_t> iptc = params.FIPTCInfo.SaveToBuffer(false);
        // Rounded up to whole LONGs: 10 bytes give count 3 and are padded to 12.
        const auto count = static_cast<uint32_t>((iptc.size() + 3) / 4);
        iptc.resize(size_t(count) * 4, 0); // whole LONGs: a reader takes count x 4 bytes
        ok = tags.Add(33723, tLong, count, iptc);
    }
    if (ok && r.kind == kindPalette && !oneBit) {
        const size_t n = size_t(1) << bits;
        // All reds, then all greens, then all blues: with 16 colours the green of entry 2 is at
        // 18. Each 8-bit value becomes the high byte of a SHORT, 255 turning into 65280.
        std::vector<uint32_t> map(3 * n);
        for (size_t i = 0; i < n; ++i) {
            map[i] = uint32_t(palette[i].rgbtRed) << 8;
            map[n + i] = uint32_t(palette[i].rgbtGreen) << 8;
            map[2 * n + i] = uint32_t(palette[i].rgbtBlue) << 8;
        }
        ok = tags.Shorts(320, map);
    }
    if (!ok) return 0;

    // The IFD at an even position, then the link to it.
    if (stream.Position() & 1) {
        const uint8_t zero = 0;
        if (!WriteOrFlag(stream, progress, &zero, 1)) return 0;
    }
    const auto ifdAt = static_cast<uint32_t>(stream.Position());
    // The new IFD takes over the offset its link held, so the pages behind it stay in the chain.
    const std::vector<uint8_t> ifd = tags.IFD(append ? link.held : 0);
    if (!WriteOrFlag(stream, progress, ifd.data(), int64_t(ifd.size()))) return 0;
    const int64_t end = stream.Position();
    stream.SetPosition(append ? link.at : start + 4);
    const std::vector<uint8_t> at = Le32Bytes(ifdAt);
    if (!WriteOrFlag(stream, progress, at.data(), 4)) return 0;
    // Leaves the stream behind the page and not behind the patched link.
    stream.SetPosition(end);
    return pages;
}

void WriteTIFFCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress) {
    // The page count is dropped; a failed write shows in progress or as an exception.
    WriteTIFFStream(stream, false, bitmap, params, progress);
}

} // namespace sx
