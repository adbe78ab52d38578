#include "io/mio/avi.h"

#include "core/dib/dibread.h"
#include "core/dib/yuv.h"
#include "core/pxbitmap.h"
#include "core/pxprogress.h"
#include "io/codecs/jpeg/jpeg.h"
#include "io/codecutil.h"
#include "io/formats.h"
#include "io/ioparams.h"
#include "platform/forksafe.h"
#include "platform/rowpool.h"
#include "platform/streams.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace sx {

namespace {

using codec::Le16;
using codec::Le32;

constexpr uint32_t Fcc(const char (&s)[5]) { return MakeFourCC(std::string_view(s, 4)); }

[[noreturn]] void AviFail(const std::string& what) { throw EPxImageError("AVI: " + what); }

// A code for a message: its four characters when they are printable.
std::string CodeName(uint32_t c) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const char ch = static_cast<char>((c >> (8 * i)) & 0xFF);
        if (ch < 0x20 || ch > 0x7E) return std::to_string(c);
        s += ch;
    }
    return s;
}

bool Printable(uint32_t c) { return CodeName(c).size() == 4 && c != 0; }

// Four characters compared without regard to case ("MJPG", "mjpg").
uint32_t UpperFcc(uint32_t c) {
    uint32_t r = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t ch = static_cast<uint8_t>(c >> (8 * i));
        if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 32);
        r |= uint32_t(ch) << (8 * i);
    }
    return r;
}

// The Huffman tables every baseline decoder assumes for motion JPEG frames
// that leave them out, as one DHT segment.
const std::vector<uint8_t>& StandardHuffmanSegment() {
    constinit static TMadeOnce<std::vector<uint8_t>> segment;
    return segment.Get([] {
        static const uint8_t dcBits[2][16] = {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                                              {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}};
        static const uint8_t acBits[2][16] = {{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D},
                                              {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}};
        static const uint8_t acLuma[162] = {
            0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22,
            0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33,
            0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x34,
            0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55,
            0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76,
            0x77, 0x78, 0x79, 0x7A, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96,
            0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5,
            0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4,
            0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1,
            0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA};
        static const uint8_t acChroma[162] = {
            0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13,
            0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52, 0xF0, 0x15, 0x62,
            0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A, 0x26, 0x27, 0x28, 0x29,
            0x2A, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54,
            0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75,
            0x76, 0x77, 0x78, 0x79, 0x7A, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94,
            0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3,
            0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2,
            0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA,
            0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA};
        std::vector<uint8_t> s = {0xFF, 0xC4, 0, 0};
        auto table = [&s](uint8_t classAndId, const uint8_t* bits, const uint8_t* values, size_t count) {
            s.push_back(classAndId);
            s.insert(s.end(), bits, bits + 16);
            s.insert(s.end(), values, values + count);
        };
        const uint8_t dcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        table(0x00, dcBits[0], dcValues, 12);
        table(0x10, acBits[0], acLuma, 162);
        table(0x01, dcBits[1], dcValues, 12);
        table(0x11, acBits[1], acChroma, 162);
        const size_t length = s.size() - 2;
        s[2] = static_cast<uint8_t>(length >> 8);
        s[3] = static_cast<uint8_t>(length);
        return s;
    });
}

// Puts the standard tables in front of the scan of a JPEG frame that defines
// none (not every libjpeg falls back to them by itself). A frame whose
// markers cannot be followed is left for the decoder to refuse.
void AddMissingHuffmanTables(std::vector<uint8_t>& frame) {
    size_t p = 0;
    while (p + 1 < frame.size() && !(frame[p] == 0xFF && frame[p + 1] == 0xD8)) ++p;
    if (p + 1 >= frame.size()) return;
    p += 2;
    while (p + 1 < frame.size()) {
        if (frame[p] != 0xFF) return;
        const uint8_t m = frame[p + 1];
        if (m == 0xFF) { // fill byte
            ++p;
            continue;
        }
        if (m == 0xC4) return;
        if (m == 0xDA) {
            const auto& dht = StandardHuffmanSegment();
            frame.insert(frame.begin() + static_cast<std::ptrdiff_t>(p), dht.begin(), dht.end());
            return;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) { // markers without a segment
            p += 2;
            continue;
        }
        if (m == 0xD9 || p + 3 >= frame.size()) return;
        p += 2 + ((size_t(frame[p + 2]) << 8) | frame[p + 3]);
    }
}

// Bytes of decoded frames and their chunks that ReadFrames holds at once.
constexpr uint64_t kWindowBytes = uint64_t(64) << 20;

} // namespace

struct TAviReader::TImpl {
    struct TChunk {
        uint32_t Id = 0;
        int64_t Data = 0; // position of the data
        uint32_t Size = 0;
        uint32_t ListType = 0; // of a "RIFF" or "LIST" chunk
    };

    // What one frame decodes from, read on the calling thread.
    struct TJob {
        int Source = 0; // the chunk shown: an earlier one for a dropped frame
        std::vector<uint8_t> Bytes;
        std::vector<uint8_t> Format; // of a palettised stream, as the changes before the frame left it
    };

    // A frame of ReadFrames on its way: read, then decoded, then taken.
    struct TSlot {
        enum : int { Free, Queued, Done };
        TJob Job;
        TIOParamsVals Params;
        TPxBitmap Bitmap;
        int Bits = 0;
        std::exception_ptr Error; // of reading or decoding
        std::atomic<int> State{Free};
    };

    TStream& FStream;
    int64_t FFileSize = 0;
    int FWidth = 0;
    int FHeight = 0;
    int FBitCount = 0;
    int FDelay = 100;
    uint32_t FCompression = 0; // the format's value; 0 and 3 uncompressed
    uint32_t FHandler = 0;     // the stream header's codec code
    bool FJpeg = false;
    std::vector<uint8_t> FFormat; // the stream format: a DIB header and its palette
    int FStreamNo = 0;
    uint32_t FLength = 0; // of the stream, in frames
    struct TFrame {
        int64_t Pos; // the chunk's header
        uint32_t Size;
        size_t Changes = 0; // palette changes before the frame
    };
    std::vector<TFrame> FFrames;
    // Palette changes ("00pc") of a palettised stream, in file order; they
    // apply to the frames after them.
    std::vector<TFrame> FChanges;
    std::vector<uint8_t> FPalettedFormat; // FFormat with FApplied changes made
    size_t FApplied = 0;
    // Of ReadFrame; ReadFrames gives each frame on its way its own. The
    // decoder's settings in them keep their defaults.
    TJob FJob;
    TIOParamsVals FJpegParams;

    explicit TImpl(TStream& s) : FStream(s) {}

    void ReadAt(int64_t pos, void* dst, int64_t n) {
        FStream.SetPosition(pos);
        if (FStream.Read(dst, n) != n) AviFail("the file ends early");
    }

    // The chunk at pos, inside a parent ending at end. A chunk running past the
    // end of the file is cut to it (a capture that stopped early), past its
    // parent refused.
    TChunk ChunkAt(int64_t pos, int64_t end, bool clampToFile) {
        uint8_t h[12];
        ReadAt(pos, h, 8);
        TChunk c;
        c.Id = Le32(h);
        c.Size = Le32(h + 4);
        c.Data = pos + 8;
        if (c.Data + int64_t(c.Size) > end) {
            if (!clampToFile || end != FFileSize)
                AviFail("chunk \"" + CodeName(c.Id) + "\" of " + std::to_string(c.Size) + " bytes at " +
                     std::to_string(pos) + " runs past its end");
            c.Size = static_cast<uint32_t>(end - c.Data);
        }
        if (c.Id == Fcc("RIFF") || c.Id == Fcc("LIST")) {
            if (c.Size < 4) AviFail("list \"" + CodeName(c.Id) + "\" at " + std::to_string(pos) + " is too short");
            ReadAt(c.Data, h + 8, 4);
            c.ListType = Le32(h + 8);
        }
        return c;
    }

    // Calls f for each chunk of the list whose data starts at first and ends at end.
    template <class F>
    void EachChunk(int64_t first, int64_t end, bool clampToFile, F f) {
        for (int64_t pos = first; pos + 8 <= end;) {
            const TChunk c = ChunkAt(pos, end, clampToFile);
            if (!f(c)) return;
            pos = c.Data + int64_t(c.Size) + (c.Size & 1);
        }
    }

    void Open() {
        const int64_t base = FStream.Position();
        FFileSize = FStream.Size();
        if (FFileSize - base < 12) AviFail("not a RIFF AVI file");
        const TChunk riff = ChunkAt(base, FFileSize, true);
        if (riff.Id != Fcc("RIFF") || riff.ListType != Fcc("AVI ")) AviFail("not a RIFF AVI file");

        TChunk header{}, movie{}, index{};
        std::vector<TChunk> extraMovies; // of the "AVIX" parts of large files
        EachChunk(riff.Data + 4, riff.Data + riff.Size, true, [&](const TChunk& c) {
            if (c.Id == Fcc("LIST") && c.ListType == Fcc("hdrl") && !header.Id) header = c;
            if (c.Id == Fcc("LIST") && c.ListType == Fcc("movi") && !movie.Id) movie = c;
            if (c.Id == Fcc("idx1") && !index.Id) index = c;
            return true;
        });
        // Parts after the first, each a RIFF "AVIX" with a movie list of its own.
        EachChunk(riff.Data + riff.Size + (riff.Size & 1), FFileSize, true, [&](const TChunk& c) {
            if (c.Id != Fcc("RIFF") || c.ListType != Fcc("AVIX")) return false;
            EachChunk(c.Data + 4, c.Data + c.Size, true, [&](const TChunk& m) {
                if (m.Id == Fcc("LIST") && m.ListType == Fcc("movi")) extraMovies.push_back(m);
                return true;
            });
            return true;
        });
        if (!header.Id) AviFail("no header list");
        ReadHeaders(header);
        if (!movie.Id) AviFail("no movie list");

        // The index covers only the first part of a file in parts: those are walked.
        if (!index.Id || !extraMovies.empty() || !ReadIndex(index, movie)) {
            FFrames.clear();
            Walk(movie);
            for (const TChunk& m : extraMovies) Walk(m);
        }
        // Never more frames than the header announces, nor than were found.
        if (FLength != 0 && FLength < FFrames.size()) FFrames.resize(FLength);
    }

    void ReadHeaders(const TChunk& header) {
        uint32_t period = 0;
        bool found = false;
        int streamNo = 0;
        EachChunk(header.Data + 4, header.Data + header.Size, false, [&](const TChunk& c) {
            if (c.Id == Fcc("avih") && c.Size >= 4) {
                uint8_t b[4];
                ReadAt(c.Data, b, 4);
                period = Le32(b);
            }
            if (c.Id != Fcc("LIST") || c.ListType != Fcc("strl")) return true;
            const int no = streamNo++;
            if (no > 99) return false; // chunk names hold two digits
            TChunk strh{}, strf{};
            EachChunk(c.Data + 4, c.Data + c.Size, false, [&](const TChunk& s) {
                if (s.Id == Fcc("strh") && !strh.Id) strh = s;
                if (s.Id == Fcc("strf") && !strf.Id) strf = s;
                return true;
            });
            if (!strh.Id || strh.Size < 36) return true;
            uint8_t h[36];
            ReadAt(strh.Data, h, 36);
            if (Le32(h) != Fcc("vids")) return true;
            if (!strf.Id) AviFail("the video stream has no format");
            if (strf.Size < 40) AviFail("the video format of " + std::to_string(strf.Size) + " bytes is too short");
            // A format larger than the largest header with masks and a full palette is cut there.
            FFormat.resize(std::min<uint32_t>(strf.Size, 124 + 12 + 1024));
            ReadAt(strf.Data, FFormat.data(), int64_t(FFormat.size()));
            FStreamNo = no;
            FHandler = Le32(h + 4);
            const uint32_t scale = Le32(h + 20), rate = Le32(h + 24);
            FLength = Le32(h + 32);
            if (scale != 0 && rate != 0)
                FDelay = static_cast<int>(std::min<uint64_t>(uint64_t(1000) * scale / rate, INT_MAX));
            else
                FDelay = -1; // from the main header, below
            found = true;
            return false;
        });
        if (!found) AviFail("no video stream");
        if (FDelay < 0) FDelay = period >= 1000 ? static_cast<int>(period / 1000) : 100;
        CheckFormat();
    }

    void CheckFormat() {
        const uint8_t* f = FFormat.data();
        const int32_t w = static_cast<int32_t>(Le32(f + 4)), h = static_cast<int32_t>(Le32(f + 8));
        FBitCount = Le16(f + 14);
        FCompression = Le32(f + 16);
        if (UpperFcc(FCompression) == Fcc("MJPG")) {
            FJpeg = true;
            FBitCount = 24;
        } else if (FCompression != 0 && FCompression != 3 && !FindYuvFormat(FCompression)) {
            // Name the codec by the format's code, else by the stream header's.
            const uint32_t code = Printable(FCompression) || !Printable(FHandler) ? FCompression : FHandler;
            AviFail("compression \"" + CodeName(code) + "\" is not supported");
        }
        if (w <= 0 || h == 0 || h == INT32_MIN)
            AviFail("frame size " + std::to_string(w) + " x " + std::to_string(h));
        FWidth = w;
        FHeight = h < 0 ? -h : h;
        codec::CheckImageSize(FWidth, FHeight, 24, "AVI");
    }

    // A chunk of the stream: "00" and then the two letters for stream 0.
    bool IsOwn(uint32_t id, char c2, char c3) const {
        const char a = static_cast<char>('0' + FStreamNo / 10), b = static_cast<char>('0' + FStreamNo % 10);
        return static_cast<char>(id & 0xFF) == a && static_cast<char>((id >> 8) & 0xFF) == b &&
               static_cast<char>(id >> 16) == c2 && static_cast<char>(id >> 24) == c3;
    }
    // A frame chunk: "00db" or "00dc".
    bool IsFrame(uint32_t id) const { return IsOwn(id, 'd', 'b') || IsOwn(id, 'd', 'c'); }
    // A palette change: "00pc", of streams with a palette only.
    bool IsPaletteChange(uint32_t id) const { return Palettised() && IsOwn(id, 'p', 'c'); }
    bool Palettised() const { return !FJpeg && FBitCount <= 8 && (FCompression == 0 || FCompression == 3); }

    // Takes a frame or palette-change chunk of the stream in file order.
    void Add(uint32_t id, int64_t pos, uint32_t size) {
        if (IsFrame(id)) FFrames.push_back({pos, size, FChanges.size()});
        else if (IsPaletteChange(id)) FChanges.push_back({pos, size});
    }

    void Walk(const TChunk& movie) {
        EachChunk(movie.Data + 4, movie.Data + movie.Size, true, [&](const TChunk& c) {
            if (c.Id == Fcc("LIST") && c.ListType == Fcc("rec ")) {
                EachChunk(c.Data + 4, c.Data + c.Size, true, [&](const TChunk& r) {
                    Add(r.Id, r.Data - 8, r.Size);
                    return true;
                });
            } else {
                Add(c.Id, c.Data - 8, c.Size);
            }
            return true;
        });
    }

    // The frames of the index; false when it points nowhere sensible (the
    // movie list is then walked). Offsets count from the movie list's type
    // code, or, in some writers' files, from the file's start.
    bool ReadIndex(const TChunk& index, const TChunk& movie) {
        const uint32_t entries = index.Size / 16;
        std::vector<uint8_t> data(size_t(entries) * 16);
        if (entries) ReadAt(index.Data, data.data(), int64_t(data.size()));
        int64_t origin = -1;
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t* e = data.data() + size_t(i) * 16;
            const uint32_t id = Le32(e), offset = Le32(e + 8), size = Le32(e + 12);
            if (!IsFrame(id) && !IsPaletteChange(id)) continue;
            if (origin < 0) {
                // The first entry decides, by the chunk it finds there.
                for (const int64_t o : {movie.Data, int64_t(0)}) {
                    uint8_t h[4];
                    if (o + int64_t(offset) + 8 > FFileSize) continue;
                    ReadAt(o + int64_t(offset), h, 4);
                    if (Le32(h) == id) {
                        origin = o;
                        break;
                    }
                }
                if (origin < 0) return false;
            }
            const int64_t pos = origin + int64_t(offset);
            if (pos + 8 + int64_t(size) > FFileSize)
                AviFail("index entry " + std::to_string(i) + " lies past the end of the file");
            Add(id, pos, size);
        }
        return origin >= 0;
    }

    // Reads the chunk frame index shows and works out its palette. The
    // stream and the palette state are the reader's: one thread at a time.
    void Prepare(int index, TJob& job) {
        if (index < 0 || size_t(index) >= FFrames.size())
            AviFail("frame " + std::to_string(index) + " of " + std::to_string(FFrames.size()));
        // A dropped frame (an empty chunk) shows the one before it.
        int i = index;
        while (i >= 0 && FFrames[size_t(i)].Size == 0) --i;
        if (i < 0) AviFail("frame " + std::to_string(index) + " is empty");
        const TFrame& fr = FFrames[size_t(i)];
        uint8_t h[8];
        ReadAt(fr.Pos, h, 8);
        if (!IsFrame(Le32(h)))
            AviFail("index entry of frame " + std::to_string(i) + " points at \"" + CodeName(Le32(h)) + "\"");
        job.Source = i;
        job.Bytes.resize(fr.Size);
        ReadAt(fr.Pos + 8, job.Bytes.data(), fr.Size);
        // The palette as the changes up to the frame shown left it.
        if (!FJpeg) job.Format = FormatAt(FFrames[size_t(index)].Changes);
    }

    // Decodes a prepared frame. Touches the job, params and bitmap and only
    // reads the rest, so that frames decode side by side.
    int Decode(TJob& job, TIOParamsVals& params, TPxBitmap& bitmap) const {
        if (FJpeg) return ReadJpegFrame(job.Source, job.Bytes, params, bitmap);
        try {
            return ReadDIBToPxBitmap(job.Format.data(), job.Format.size(), bitmap,
                                     TDibBits{job.Bytes.data(), job.Bytes.size()});
        } catch (const EDibError& e) {
            AviFail("frame " + std::to_string(job.Source) + ": " + e.what());
        }
    }

    int ReadFrame(int index, TPxBitmap& bitmap) {
        Prepare(index, FJob);
        return Decode(FJob, FJpegParams, bitmap);
    }

    // The calling thread reads the chunks in order into a ring of slots and
    // hands the frames out in order; the decoding threads decode the frames
    // read, claiming them in order. A slot is read again only after
    // its frame was taken, which bounds the frames in flight.
    int ReadFrames(int first, int count, const TTakeFrame& take) {
        if (count <= 0) return 0;
        const uint64_t frameBytes = uint64_t(FWidth) * uint64_t(FHeight) * uint64_t(3 + std::max(1, FBitCount / 8));
        const int threads = FilterThreadCount();
        const int window = static_cast<int>(
            std::clamp<uint64_t>(kWindowBytes / std::max<uint64_t>(frameBytes, 1), 1, uint64_t(2 * threads)));
        std::unique_ptr<TSlot[]> slots(new TSlot[size_t(window)]);
        auto slot = [&](int k) -> TSlot& { return slots[size_t(k % window)]; };
        std::atomic<int> read{0};    // frames read and ready to decode
        std::atomic<int> claimed{0}; // frames a thread has begun to decode
        std::atomic<bool> stop{false};
        std::atomic<uint32_t> signal{0}; // changes when more are read, and at the end
        // One frame read wakes one helper: the others would find nothing.
        auto wakeHelpers = [&](bool one) {
            signal.fetch_add(1, std::memory_order_release);
            if (one) signal.notify_one();
            else signal.notify_all();
        };
        auto decode = [&](TSlot& s) {
            try {
                s.Bits = Decode(s.Job, s.Params, s.Bitmap);
            } catch (...) {
                s.Error = std::current_exception();
            }
            s.State.store(TSlot::Done, std::memory_order_release);
            s.State.notify_all();
        };
        // Starts decoding the next frame read, if there is one.
        auto claimNext = [&] {
            for (int k = claimed.load(); k < read.load(std::memory_order_acquire);)
                if (claimed.compare_exchange_weak(k, k + 1)) {
                    decode(slot(k));
                    return true;
                }
            return false;
        };
        int taken = 0;
        std::exception_ptr failure;
        auto caller = [&] {
            int next = 0; // the next frame to read
            bool readFailed = false;
            while (taken < count) {
                // Read ahead as far as the window allows.
                const int before = next;
                for (; !readFailed && next < count && next < taken + window; ++next) {
                    TSlot& s = slot(next);
                    s.Error = nullptr;
                    try {
                        Prepare(first + next, s.Job);
                        s.State.store(TSlot::Queued, std::memory_order_relaxed);
                        read.store(next + 1, std::memory_order_release);
                    } catch (...) {
                        // Raised when its turn comes; nothing after it is read.
                        s.Error = std::current_exception();
                        readFailed = true;
                        s.State.store(TSlot::Done, std::memory_order_relaxed);
                    }
                }
                if (next != before) wakeHelpers(next - before == 1);

                TSlot& s = slot(taken);
                if (s.State.load(std::memory_order_acquire) != TSlot::Done) {
                    // Decoded here when no thread has begun it, else awaited.
                    int k = taken;
                    if (!(k < read.load(std::memory_order_acquire) && claimed.compare_exchange_strong(k, k + 1)))
                        s.State.wait(TSlot::Queued, std::memory_order_acquire);
                    else
                        decode(s);
                    continue;
                }
                if (s.Error) std::rethrow_exception(s.Error);
                const bool more = take(first + taken, s.Bitmap, s.Bits);
                ++taken;
                s.State.store(TSlot::Free, std::memory_order_relaxed);
                if (!more) break;
            }
        };
        auto helper = [&] {
            for (;;) {
                const uint32_t seen = signal.load(std::memory_order_acquire);
                if (stop.load()) return;
                if (claimNext()) continue;
                if (claimed.load() >= count) return;
                signal.wait(seen, std::memory_order_acquire);
            }
        };

        // Decoding threads of the load's own, not the filter threads: take
        // may start filter work, and other threads' filter work (a loader's
        // thumbnail) must not wait for the whole load.
        std::vector<std::thread> helpers;
        const int extra = std::min({threads, window, count}) - 1;
        try {
            for (int h = 0; h < extra; ++h) helpers.emplace_back(helper);
        } catch (const std::system_error&) {
            // No more threads to be had: fewer decode ahead.
        }
        try {
            caller();
        } catch (...) {
            failure = std::current_exception();
        }
        stop.store(true);
        wakeHelpers(false);
        for (std::thread& t : helpers) t.join();
        if (failure) std::rethrow_exception(failure);
        return taken;
    }

    // The stream format with the first `changes` palette changes made: from
    // the last state on when reading forward, else from the start.
    const std::vector<uint8_t>& FormatAt(size_t changes) {
        if (changes == 0) return FFormat;
        if (FApplied == 0 || changes < FApplied) {
            FPalettedFormat = FFormat;
            FApplied = 0;
        }
        for (; FApplied < changes; ++FApplied) ApplyChange(FApplied);
        return FPalettedFormat;
    }

    // A palette change: first entry, entry count (0: 256), flags, then the
    // entries as red, green, blue, flags. It must lie within the palette.
    void ApplyChange(size_t k) {
        const TFrame& c = FChanges[k];
        const std::string where = "palette change " + std::to_string(k) + " at " + std::to_string(c.Pos);
        uint8_t h[8];
        ReadAt(c.Pos, h, 8);
        if (!IsPaletteChange(Le32(h))) AviFail("index entry of " + where + " points at \"" + CodeName(Le32(h)) + "\"");
        if (c.Size < 4) AviFail(where + " is too short");
        uint8_t head[4];
        ReadAt(c.Pos + 8, head, 4);
        const size_t first = head[0], count = head[1] == 0 ? 256 : head[1];
        if (c.Size < 4 + 4 * count)
            AviFail(where + " holds " + std::to_string((c.Size - 4) / 4) + " of its " + std::to_string(count) + " entries");
        const uint8_t* f = FFormat.data();
        const uint32_t headerSize = Le32(f), used = Le32(f + 32);
        const size_t entries = used != 0 ? used : size_t(1) << FBitCount;
        if (first + count > entries)
            AviFail(where + " sets entries " + std::to_string(first) + " to " + std::to_string(first + count - 1) +
                 " of a palette of " + std::to_string(entries));
        std::vector<uint8_t> quads(4 * count);
        ReadAt(c.Pos + 12, quads.data(), int64_t(quads.size()));
        for (size_t e = 0; e < count; ++e) {
            const size_t at = size_t(headerSize) + 4 * (first + e);
            // A palette the format lacks is the DIB reader's error.
            if (headerSize > FPalettedFormat.size() || at + 4 > FPalettedFormat.size()) break;
            FPalettedFormat[at] = quads[4 * e + 2];
            FPalettedFormat[at + 1] = quads[4 * e + 1];
            FPalettedFormat[at + 2] = quads[4 * e];
            FPalettedFormat[at + 3] = 0;
        }
    }

    int ReadJpegFrame(int i, std::vector<uint8_t>& bytes, TIOParamsVals& params, TPxBitmap& bitmap) const {
        AddMissingHuffmanTables(bytes);
        TMemoryStream m(std::move(bytes));
        std::atomic<bool> stopped = false;
        TPxProgressRec progress;
        progress.Aborting = &stopped;
        TPxReadArgs args;
        args.size = m.Size();
        try {
            // The size first: a frame never decodes larger than the stream announced.
            args.paramsOnly = true;
            ReadJPEGStream(m, nullptr, bitmap, params, progress, args, false);
            if (params.FWidth != FWidth || params.FHeight != FHeight)
                AviFail("frame " + std::to_string(i) + " is " + std::to_string(params.FWidth) + " x " +
                     std::to_string(params.FHeight) + ", the stream " + std::to_string(FWidth) + " x " +
                     std::to_string(FHeight));
            args.paramsOnly = false;
            m.SetPosition(0);
            ReadJPEGStream(m, nullptr, bitmap, params, progress, args, false);
        } catch (const EPxImageError& e) {
            if (std::string_view(e.what()).starts_with("AVI: ")) throw;
            AviFail("frame " + std::to_string(i) + ": " + e.what());
        }
        if (stopped) AviFail("frame " + std::to_string(i) + " is cut short");
        return 24;
    }
};

TAviReader::TAviReader(TStream& stream) : FImpl(std::make_unique<TImpl>(stream)) { FImpl->Open(); }
TAviReader::~TAviReader() = default;

int TAviReader::FrameCount() const { return static_cast<int>(std::min<size_t>(FImpl->FFrames.size(), INT_MAX)); }
int TAviReader::Width() const { return FImpl->FWidth; }
int TAviReader::Height() const { return FImpl->FHeight; }
int TAviReader::BitCount() const { return FImpl->FBitCount; }
int TAviReader::DelayMs() const { return FImpl->FDelay; }

std::string TAviReader::Compression() const {
    if (FImpl->FCompression == 0 || FImpl->FCompression == 3) return "DIB ";
    return CodeName(FImpl->FCompression);
}

int TAviReader::ReadFrame(int index, TPxBitmap& bitmap) { return FImpl->ReadFrame(index, bitmap); }

int TAviReader::ReadFrames(int first, int count, const TTakeFrame& take) {
    return FImpl->ReadFrames(first, count, take);
}

} // namespace sx
