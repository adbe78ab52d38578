/*
 * Reads and writes Truevision TGA pictures. The reader takes author, date, gamma and the like from
 * the extension area that the footer at the end points to, then goes back to the start for the
 * header, image ID and colour map, and last decodes the pixels row by row through one buffered
 * source. The writer picks a depth from the parameters and the bitmap, reduces colours where
 * needed, then writes header, rows, extension and footer strictly in that order. Both sides pass
 * their settings through TIOParamsVals, and the writer changes some of them to match what it
 * really wrote.
 */
#include "io/codecs/tga/tga.h"

#include "core/colour/reduce.h"
#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "io/codecutil.h"
#include "io/ioparams.h"
#include "io/pixrows.h"
#include "io/quant/quantizer.h"
#include "platform/streams.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sx {

namespace {

using codec::Aborted;
using codec::Le16;
using codec::Le32;
using codec::PutLe16;
using codec::PutLe32;
using codec::Report;
using codec::WriteOrFlag;

constexpr int TgaHeaderSize = 18;
// Bytes the extension area takes in the file; the reader wants this many in front of the footer
// before it touches them.
constexpr int ExtensionSize = 495;
// Two 32-bit offsets (8 bytes) followed by the 18 bytes of Signature, counting its zero byte.
constexpr int FooterSize = 26;
constexpr char Signature[] = "TRUEVISION-XFILE."; // 17 characters and a zero byte


// The fixed header in memory. Read and Write go byte by byte, so neither struct padding nor the
// byte order of the machine matters; the two must be kept in step. Both need a buffer of
// TgaHeaderSize bytes.
struct TTgaHeader {
    uint8_t IdLength = 0, ColorMapType = 0, ImageType = 0;
    uint16_t FirstEntry = 0, MapLength = 0;
    uint8_t EntryBits = 0;
    uint16_t XOrigin = 0, YOrigin = 0, Width = 0, Height = 0;
    uint8_t Depth = 0, Descriptor = 0;

    void Read(const uint8_t* b) {
        IdLength = b[0];
        ColorMapType = b[1];
        ImageType = b[2];
        FirstEntry = Le16(b + 3);
        MapLength = Le16(b + 5);
        EntryBits = b[7];
        XOrigin = Le16(b + 8);
        YOrigin = Le16(b + 10);
        Width = Le16(b + 12);
        Height = Le16(b + 14);
        Depth = b[16];
        Descriptor = b[17];
    }
    void Write(uint8_t* b) const {
        b[0] = IdLength;
        b[1] = ColorMapType;
        b[2] = ImageType;
        PutLe16(b + 3, FirstEntry);
        PutLe16(b + 5, MapLength);
        b[7] = EntryBits;
        PutLe16(b + 8, XOrigin);
        PutLe16(b + 10, YOrigin);
        PutLe16(b + 12, Width);
        PutLe16(b + 14, Height);
        b[16] = Depth;
        b[17] = Descriptor;
    }
    // 1 to 3 are colour-mapped, true-colour and black-and-white images; 9 to 11 are the same three
    // in run-length form, which is why the reader tests for 9 and up and the writer adds 8.
    bool KnownType() const { return (ImageType >= 1 && ImageType <= 3) || (ImageType >= 9 && ImageType <= 11); }
    // Wider than what can be decoded: a depth of 4 passes here, so its parameters can be read, but
    // ReadTGAStream refuses its pixels.
    bool KnownDepth() const {
        return Depth == 1 || Depth == 4 || Depth == 8 || Depth == 16 || Depth == 24 || Depth == 32;
    }
};

// The fields of the extension area that travel in the parameters.
namespace ext {
// Byte offsets from the start of the extension area, shared by reader and writer.
constexpr int Size = 0, Author = 2, Date = 367, JobName = 379, KeyColour = 470, Aspect = 474, Gamma = 478;
}

// Days since 1899-12-30 and back, with the time of day as the fraction.
constexpr int DaysTo1970 = 25569;

// Gives no value for a day the calendar lacks, such as 30 February. The time of day is not
// checked, so the caller must do that. Example: 2 January 1970, 12:00:00 is day 1 after the epoch,
// 1 + 25569 = 25570, plus 43200 / 86400, which makes 25570.5.
std::optional<double> EncodeDate(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    const year_month_day ymd{std::chrono::year(year), std::chrono::month(unsigned(month)), std::chrono::day(unsigned(day))};
    if (!ymd.ok()) return std::nullopt;
    const int days = sys_days(ymd).time_since_epoch().count() + DaysTo1970;
    return days + (hour * 3600 + minute * 60 + second) / 86400.0;
}

// Returns month, day, year, hour, minute, second, the order in which the extension area stores
// them. Rounding down rather than towards zero keeps the fraction positive for dates before the
// base day: -0.25 becomes day -1 and 0.75 of a day.
std::array<int, 6> DecodeDate(double date) {
    using namespace std::chrono;
    const double whole = std::floor(date);
    const year_month_day ymd{sys_days(days(static_cast<int>(whole) - DaysTo1970))};
    int secs = static_cast<int>(std::lround((date - whole) * 86400));
    // Rounding can reach 86400 just before midnight, which would come out as hour 24; the limit
    // makes it 23:59:59.
    secs = std::clamp(secs, 0, 86399);
    return {static_cast<int>(unsigned(ymd.month())), static_cast<int>(unsigned(ymd.day())), int(ymd.year()),
            secs / 3600, secs / 60 % 60, secs % 60};
}

// Text up to the first zero byte, or all n bytes when the field has none, so an unterminated field
// is not read past its end.
std::string FieldText(const uint8_t* p, int n) { return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n)); }

[[noreturn]] void TgaFail(const std::string& why) { throw EPxImageError("Error reading TGA: " + why); }

// Pixel values of one image, raw or in run-length packets; a packet may run
// on into the next row.
class TPixelSource {
public:
    // Keeps a reference to the reader, which must outlive this object. At most 4 bytes a pixel fit
    // in FValue.
    TPixelSource(codec::BoundedReader& in, int bytes, bool rle) : FIn(in), FBytes(bytes), FRle(rle) {}
    // Delivers one pixel value of FBytes bytes. In run-length data a header of 0x82 means 3 pixels
    // of one value: the value is read once and copied for this call and the next two. A header of
    // 0x02 means 3 separate values, each read when its call comes. The packet state lives in the
    // fields, so a caller can stop at the end of a row and go on with the next.
    void Next(uint8_t* px) {
        if (!FRle) {
            Fill(px);
            return;
        }
        if (FLeft == 0) {
            const uint8_t h = Byte();
            FLeft = (h & 0x7F) + 1;
            FRun = h & 0x80;
            if (FRun) Fill(FValue);
        }
        --FLeft;
        if (FRun) std::memcpy(px, FValue, static_cast<size_t>(FBytes));
        else Fill(px);
    }

private:
    uint8_t Byte() {
        if (FPos == FEnd) Refill();
        return FBuf[FPos++];
    }
    void Fill(uint8_t* px) {
        for (int i = 0; i < FBytes; ++i) px[i] = Byte();
    }
    // Reading goes through a buffer of 8192 bytes.
    void Refill() {
        // A refill may take in bytes beyond the last pixel, so the reader's position says nothing
        // about where the pixels end. The extension area is therefore read before decoding starts.
        // Only a refill that brings nothing is an error; a short one is used as it is.
        FEnd = static_cast<int>(FIn.ReadSome(FBuf, sizeof FBuf));
        FPos = 0;
        if (FEnd == 0) TgaFail("the image data end early");
    }
    codec::BoundedReader& FIn;
    int FBytes;
    bool FRle;
    // Pixels still to come from the current packet; 0 makes the next call read a packet header.
    int FLeft = 0;
    bool FRun = false;
    uint8_t FValue[4] = {};
    uint8_t FBuf[8192];
    int FPos = 0, FEnd = 0;
};

// Three 5-bit levels, blue lowest, each scaled by 8, so the brightest level is 248 and not 255.
// The top bit is ignored. Example: 0x7C00 gives blue 0, green 0, red 248.
TRGBTriple From16(int v) {
    return {static_cast<uint8_t>((v & 31) * 8), static_cast<uint8_t>(((v >> 5) & 31) * 8),
            static_cast<uint8_t>(((v >> 10) & 31) * 8)};
}

} // namespace

// TGA has no signature at its start, so this only judges whether the header is plausible, and
// other data can pass by chance. The position is put back before the result is known, on a short
// read too.
bool IsTGAStream(TStream& stream) {
    const int64_t p0 = stream.Position();
    uint8_t b[TgaHeaderSize];
    const bool got = stream.Read(b, TgaHeaderSize) == TgaHeaderSize;
    stream.SetPosition(p0);
    if (!got) return false;
    TTgaHeader h;
    h.Read(b);
    return h.KnownType() && h.KnownDepth() && h.ColorMapType < 2;
}

// ---- reader

void ReadTGAStream(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, int64_t size, TPxProgressRec& progress,
                   bool paramsOnly, bool compositeAlpha) {
    const int64_t start = stream.Position();
    const int64_t left = stream.Size() - start;
    // A size that is missing or too large falls back to the rest of the stream. All offsets below
    // count from start, so a picture embedded in a larger stream works.
    if (size <= 0 || size > left) size = left;
    codec::BoundedReader in(stream, size, "TGA");

    // Defaults come first, because the extension area may be absent or hold zeros for fields that
    // were not set; values left from an earlier picture must not survive.
    params.FTGAAuthor.clear();
    params.FTGAJobName.clear();
    params.FTGADate = TodayDate();
    params.FTGABackground = {0, 0, 0};
    params.FTGAAspectRatio = 1.0;
    params.FTGAGamma = 2.2;
    if (size >= TgaHeaderSize + FooterSize) {
        uint8_t foot[FooterSize];
        in.SeekTo(start + size - FooterSize);
        in.Read(foot, FooterSize);
        // Relative to the start of the picture. The test below also drops an offset of 0, which
        // stands for no extension area, and adds in 64 bits so that a huge offset cannot wrap
        // round and pass.
        const uint32_t offset = Le32(foot);
        // An extension area outside the image is ignored, never read.
        if (std::memcmp(foot + 8, Signature, sizeof Signature) == 0 && offset >= TgaHeaderSize &&
            int64_t(offset) + ExtensionSize <= size - FooterSize) {
            uint8_t e[ExtensionSize];
            in.SeekTo(start + offset);
            in.Read(e, ExtensionSize);
            params.FTGAAuthor = FieldText(e + ext::Author, 41);
            params.FTGAJobName = FieldText(e + ext::JobName, 41);
            int v[6];
            for (int i = 0; i < 6; ++i) v[i] = Le16(e + ext::Date + 2 * i);
            // v holds month, day, year, hour, minute, second. The ranges are checked here and the
            // day of the month by EncodeDate; if either says no, today's date stays.
            if (v[0] && v[1] && v[2] && v[2] < 2500 && v[0] < 13 && v[1] < 32 && v[3] < 24 && v[4] < 60 && v[5] < 60)
                if (auto d = EncodeDate(v[2], v[0], v[1], v[3], v[4], v[5])) params.FTGADate = *d;
            // Stored as alpha, red, green, blue. The alpha byte is passed over, and the triple
            // takes blue first.
            params.FTGABackground = {e[ext::KeyColour + 3], e[ext::KeyColour + 2], e[ext::KeyColour + 1]};
            const int an = Le16(e + ext::Aspect), ad = Le16(e + ext::Aspect + 2);
            // A zero in either half means the field is not set, and the default stays; this also
            // keeps the division from meeting a zero.
            if (an && ad) params.FTGAAspectRatio = double(an) / ad;
            const int gn = Le16(e + ext::Gamma), gd = Le16(e + ext::Gamma + 2);
            if (gn && gd) params.FTGAGamma = double(gn) / gd;
        }
    }

    in.SeekTo(start);
    uint8_t raw[TgaHeaderSize];
    in.Read(raw, TgaHeaderSize);
    TTgaHeader h;
    h.Read(raw);
    if (!h.KnownType() || !h.KnownDepth())
        TgaFail("image type " + std::to_string(h.ImageType) + " of " + std::to_string(h.Depth) + " bits");
    params.FTGAXPos = h.XOrigin;
    params.FTGAYPos = h.YOrigin;
    std::string id(h.IdLength, '\0');
    in.Read(id.data(), h.IdLength);
    // The ID may end in a zero byte, as the writer's own does, or fill its whole length without
    // one.
    params.FTGAImageID = id.substr(0, strnlen(id.c_str(), id.size()));

    // A 3-3-2 colour cube until a colour map says otherwise.
    std::array<TRGBTriple, 256> palette;
    // Two bits of blue, three of green, three of red, each spread so that its highest level is
    // 252: 3 * 64 + 60 and 7 * 32 + 28. Index 0 gives 60, 28, 28.
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<uint8_t>((i & 3) * 64 + 60), static_cast<uint8_t>((i >> 2 & 7) * 32 + 28),
                      static_cast<uint8_t>((i >> 5) * 32 + 28)};
    params.FTGAGrayed = false;
    if (h.ColorMapType == 1) {
        // Rounded up to whole bytes, so 15-bit entries take 2. The largest possible size byte,
        // 255, gives 32, the size of the buffer below.
        const int entryBytes = (h.EntryBits + 7) / 8;
        for (int i = 0; i < h.MapLength; ++i) {
            uint8_t e[32] = {}; // an entry size byte asks for at most 32 bytes
            // Each entry is read even when it is then dropped, since the pixel data begin right
            // after the map.
            in.Read(e, entryBytes);
            const int at = h.FirstEntry + i;
            if (at >= 256) continue; // a map larger than a byte index reaches
            if (h.EntryBits == 15 || h.EntryBits == 16) palette[at] = From16(Le16(e));
            else if (h.EntryBits == 24 || h.EntryBits == 32) palette[at] = {e[0], e[1], e[2]};
        }
        params.SetColorMap(palette.data(), std::min<int>(h.MapLength, 256));
    } else {
        if (h.Depth == 8) {
            for (int i = 0; i < 256; ++i)
                palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
            // Remembered so that writing the picture again with these parameters gives grey levels
            // instead of a colour map.
            params.FTGAGrayed = true;
        } else if (h.Depth == 1) {
            palette[0] = {0, 0, 0};
            palette[1] = {255, 255, 255};
        }
        params.SetColorMap(nullptr, 0);
    }
    const bool rle = h.ImageType >= 9;
    params.FTGACompressed = rle;

    const int w = h.Width, height = h.Height;
    params.FWidth = w;
    params.FHeight = height;
    params.FDpiX = ScreenDpiX;
    params.FDpiY = ScreenDpiY;
    switch (h.Depth) {
    case 1: params.FBitsPerSample = 1, params.FSamplesPerPixel = 1; break;
    case 8: params.FBitsPerSample = 8, params.FSamplesPerPixel = 1; break;
    case 16: params.FBitsPerSample = 5, params.FSamplesPerPixel = 3; break;
    case 24: params.FBitsPerSample = 8, params.FSamplesPerPixel = 3; break;
    case 32: params.FBitsPerSample = 8, params.FSamplesPerPixel = 4; break;
    default: params.FBitsPerSample = 4, params.FSamplesPerPixel = 1; break;
    }
    // Everything a caller can learn without decoding is set by now; the bitmap has not been
    // touched.
    if (paramsOnly) return;
    if (h.Depth == 4) TgaFail("4-bit images are not supported");
    if (h.Depth == 1 && rle) TgaFail("run-length coded 1-bit images are not supported");

    const bool mono = h.Depth == 1;
    const int pixelBytes = std::max(h.Depth / 8, 1);
    // What is left of the file must be able to hold the pixels the header
    // declares, before anything is allocated: raw data byte for byte, run-length
    // data at most 128 pixels a packet of one header byte and one pixel value.
    const int64_t pixels = int64_t(w) * height;
    // Still counts an extension area and footer behind the pixels, so this test only rules out the
    // impossible; data that run short later fail in Refill. Example for 24-bit run-length data:
    // 400 bytes hold at most 400 / 4 = 100 packets, so 12800 pixels.
    const int64_t available = in.Left();
    const bool fits = rle    ? pixels <= available / (1 + pixelBytes) * 128
                      : mono ? int64_t((w + 7) / 8) * height <= available
                             : pixels * pixelBytes <= available;
    if (!fits)
        TgaFail(std::to_string(available) + " bytes of image data cannot hold " + std::to_string(w) + " x " +
             std::to_string(height) + " pixels");
    codec::AllocateCleared(bitmap, w, height, mono ? Pixel1Bit : Pixel24RGB, "TGA");
    TPxBitmap* mask = nullptr;
    // Bit 3 of the descriptor belongs to the count of alpha bits, set when that count is 8.
    // Without it the fourth byte is read but dropped.
    if (h.Depth == 32 && (h.Descriptor & 0x08) && !compositeAlpha) {
        mask = bitmap.GetAlphaChannel();
        // Rows not reached because of an abort keep 255. Clearing the full flag matters when
        // writing, as WriteTGAStream leaves out a mask that is marked full.
        mask->Fill(255);
        mask->SetFull(false);
    }
    const bool topDown = h.Descriptor & 0x20, mirrored = h.Descriptor & 0x10;
    const int rowBytes = mono ? (w + 7) / 8 : w * 3;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes)), alpha(static_cast<size_t>(w));
    // For 1-bit images a "pixel" of this source is one byte, that is, eight pixels.
    TPixelSource src(in, pixelBytes, rle);
    progress.Per1 = 100.0 / height;
    progress.Val = 0;
    for (int i = 0; i < height; ++i) {
        if (Aborted(progress)) return;
        if (mono) {
            // (width + 7) div 8 bytes, the first pixel in the top bit, 1 = white.
            for (int k = 0; k < rowBytes; ++k) src.Next(&row[k]);
            // Clears the unused bits after the last pixel. For a width of 10, w & 7 is 2, 0xFF00
            // >> 2 is 0x3FC0, and its low byte 0xC0 keeps the top two bits.
            if (w & 7) row[rowBytes - 1] &= static_cast<uint8_t>(0xFF00 >> (w & 7));
            if (mirrored) {
                // Whole bytes cannot simply be reversed, because the padding would end up in front
                // whenever the width is no multiple of 8.
                std::vector<uint8_t> flipped(row.size(), 0);
                for (int x = 0; x < w; ++x) SetBit(flipped.data(), w - 1 - x, GetBit(row.data(), x));
                row.swap(flipped);
            }
        } else {
            TRGBTriple* out = reinterpret_cast<TRGBTriple*>(row.data());
            for (int x = 0; x < w; ++x) {
                uint8_t px[4];
                src.Next(px);
                switch (h.Depth) {
                case 8: out[x] = palette[px[0]]; break;
                case 16: out[x] = From16(Le16(px)); break;
                // Only 24 and 32 bits arrive here. The file stores blue, green, red, the order of
                // TRGBTriple.
                default:
                    out[x] = {px[0], px[1], px[2]};
                    if (h.Depth == 32) alpha[x] = px[3];
                    break;
                }
            }
            if (mirrored) {
                std::reverse(out, out + w);
                std::reverse(alpha.begin(), alpha.end());
            }
        }
        // Rows are stored from the bottom up unless descriptor bit 5 is set.
        const int y = topDown ? i : height - 1 - i;
        std::memcpy(bitmap.Scanline<uint8_t>(y), row.data(), row.size());
        if (mask) std::memcpy(mask->Scanline<uint8_t>(y), alpha.data(), alpha.size());
        ++progress.Val;
        Report(progress, static_cast<int>(progress.Val * progress.Per1));
    }
}

// ---- writer

namespace {

// Run-length packets of one row of n pixels of `bytes` bytes: runs of 2 to
// 128 equal pixels, raw packets of at most 127 (128 when that reaches the
// end of the row) that stop where two equal neighbours begin a run.
void EncodeRow(const uint8_t* px, int n, int bytes, std::vector<uint8_t>& out) {
    // EncodeRow is called once per row, so the packets it makes never cross a row boundary,
    // although TPixelSource accepts such packets. Example: the pixels A B B give a raw packet 0x00
    // A, then a run 0x81 B.
    auto same = [&](int a, int b) { return std::memcmp(px + a * bytes, px + b * bytes, size_t(bytes)) == 0; };
    int i = 0;
    while (i < n) {
        if (i + 1 < n && same(i, i + 1)) {
            int run = 2;
            while (i + run < n && run < 128 && same(i, i + run)) ++run;
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), px + i * bytes, px + (i + 1) * bytes);
            i += run;
            continue;
        }
        // The first pixel here is known to differ from its neighbour or to be the last, so the
        // loop below takes at least one pixel and the packet is never empty.
        const int first = i;
        while (i < n && !(i + 1 < n && same(i, i + 1)) && i - first < 127) ++i;
        // With one pixel left over, taking it as the 128th saves a packet of its own. It cannot be
        // the start of a run, being the last of the row. A row of 128 different pixels thus
        // becomes one packet with header 127.
        if (i - first == 127 && i == n - 1) ++i;
        out.push_back(static_cast<uint8_t>(i - first - 1));
        out.insert(out.end(), px + first * bytes, px + i * bytes);
    }
}

} // namespace

void WriteTGAStream(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress) {
    // Nothing written is a failure, never a file of no picture.
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (w <= 0 || h <= 0 || bitmap.GetPixelFormat() == PixelNone)
        throw EPxImageError("Error writing TGA: the image is empty");
    if (bitmap.GetPixelFormat() != Pixel24RGB && bitmap.GetPixelFormat() != Pixel1Bit)
        throw EPxImageError("Error writing TGA: only 24-bit and 1-bit images are written");
    // Width and height are 16-bit fields in the header.
    if (w > 65535 || h > 65535) throw EPxImageError("Error writing TGA: the image is larger than 65535 pixels");
    const int64_t start = stream.Position();

    TPxBitmap* alphaSrc = bitmap.HasAlphaChannel() ? bitmap.GetAlphaChannel() : nullptr;
    // The mask must match the bitmap in size, since its rows are later read for w pixels each.
    const bool useAlpha = alphaSrc && !alphaSrc->GetFull() && alphaSrc->GetWidth() == w && alphaSrc->GetHeight() == h;
    // Output depth; 4 bits are written as 16 colours of 8-bit indexes, which
    // every reader decodes, and one sample of another size as 8 bits.
    int depth, colours = 0;
    if (params.FSamplesPerPixel == 1) {
        if (params.FBitsPerSample == 1) depth = 1;
        else {
            depth = 8;
            colours = params.FBitsPerSample == 4 ? 16 : 256;
        }
        // The caller's setting is changed, not just ignored, so the parameters tell what was
        // written. The reader refuses run-length coded 1-bit images; 32-bit output is kept raw in
        // the same way below.
        if (depth == 1 || colours == 16) params.FTGACompressed = false;
    } else {
        depth = useAlpha ? 32 : 24;
        if (depth == 32) params.FTGACompressed = false;
    }
    const bool grayed = depth == 8 && params.FTGAGrayed;

    std::optional<codec::OneBitSource> one;
    std::unique_ptr<TPxBitmap> copy;
    std::unique_ptr<TPxQuantizer> quant;
    std::vector<TRGBTriple> palette;
    TPxBitmap* source = &bitmap;
    if (depth == 1) {
        one.emplace(bitmap, true);
    } else if (bitmap.GetPixelFormat() != Pixel24RGB) {
        // The quantizer and the row loop work on three bytes a pixel, so a 1-bit bitmap is widened
        // first. The copy has to live until the last row is written.
        copy = std::make_unique<TPxBitmap>();
        copy->Allocate(w, h, Pixel24RGB);
        for (int y = 0; y < h; ++y) codec::GetRowBGR(bitmap, y, copy->Scanline<uint8_t>(y));
        source = copy.get();
    }
    if (colours) {
        // Sized before its buffer goes to the quantizer and not resized afterwards. The parameters
        // receive the map only once the quantizer has been constructed.
        palette.resize(colours);
        quant = std::make_unique<TPxQuantizer>(*source, palette.data(), 0x7FFFFFF, colours, -1, 0);
        params.SetColorMap(palette.data(), colours);
    }
    const bool rle = params.FTGACompressed && (depth == 8 || depth == 24);

    TTgaHeader hd;
    // The extra one is the closing zero byte pushed after the text; 254 + 1 = 255 just fits the
    // length byte.
    std::string id = params.FTGAImageID.substr(0, 254); // its length byte holds the length + 1
    hd.IdLength = static_cast<uint8_t>(id.size() + 1);
    const bool mapped = depth == 8 && !grayed;
    hd.ColorMapType = mapped ? 1 : 0;
    // 1 with a colour map, 3 for grey and 1-bit, 2 for true colour, plus 8 for run-length data.
    // Grey in packets is 3 + 8 = 11.
    hd.ImageType = static_cast<uint8_t>((mapped ? 1 : depth <= 8 ? 3 : 2) + (rle ? 8 : 0));
    if (mapped) {
        hd.MapLength = static_cast<uint16_t>(colours);
        hd.EntryBits = 24;
    }
    hd.XOrigin = static_cast<uint16_t>(params.FTGAXPos);
    hd.YOrigin = static_cast<uint16_t>(params.FTGAYPos);
    hd.Width = static_cast<uint16_t>(w);
    hd.Height = static_cast<uint16_t>(h);
    hd.Depth = static_cast<uint8_t>(depth);
    // 0x20 says the top row comes first, matching the loop below; the 8 is the number of alpha
    // bits, which the reader looks for before it makes a mask.
    hd.Descriptor = static_cast<uint8_t>(0x20 | (depth == 32 ? 8 : 0));
    std::vector<uint8_t> head(TgaHeaderSize);
    hd.Write(head.data());
    head.insert(head.end(), id.begin(), id.end());
    head.push_back(0);
    for (const TRGBTriple& c : mapped ? palette : std::vector<TRGBTriple>{})
        head.insert(head.end(), {c.rgbtBlue, c.rgbtGreen, c.rgbtRed});
    WriteOrFlag(stream, progress, head.data(), int64_t(head.size()));

    const int pixelBytes = depth == 1 ? 1 : depth / 8;
    const int rowBytes = depth == 1 ? (w + 7) / 8 : w * pixelBytes;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes)), enc;
    std::vector<uint8_t> gray(grayed ? 256 : 0);
    for (size_t i = 0; i < gray.size(); ++i) gray[i] = static_cast<uint8_t>(TripleToGray(palette[i]));
    progress.Per1 = 100.0 / h;
    progress.Val = 0;
    for (int y = 0; y < h && !Aborted(progress); ++y) {
        if (depth == 1) {
            std::memcpy(row.data(), one->Row(y), row.size());
        } else {
            const uint8_t* px = source->Scanline<uint8_t>(y);
            if (depth == 8) {
                ConvertRowBitDepth(px, row.data(), 24, 8, w, palette, quant.get());
                if (grayed)
                    for (uint8_t& v : row) v = gray[v];
            } else if (depth == 24) {
                std::memcpy(row.data(), px, row.size());
            } else {
                const uint8_t* a = alphaSrc->Scanline<uint8_t>(y);
                for (int x = 0; x < w; ++x) {
                    // Interleaves three colour bytes with the mask's byte: pixel x goes to offset
                    // 4 * x, with alpha last.
                    std::memcpy(&row[4 * size_t(x)], px + 3 * x, 3);
                    row[4 * size_t(x) + 3] = a[x];
                }
            }
        }
        if (rle) {
            enc.clear();
            EncodeRow(row.data(), w, pixelBytes, enc);
            WriteOrFlag(stream, progress, enc.data(), int64_t(enc.size()));
        } else {
            WriteOrFlag(stream, progress, row.data(), int64_t(row.size()));
        }
        ++progress.Val;
        Report(progress, static_cast<int>(progress.Val * progress.Per1));
    }

    // Starts as all zeros, so fields not set below read as unset, and texts cut to 40 characters
    // keep a closing zero in their 41-byte fields.
    std::array<uint8_t, ExtensionSize> e{};
    PutLe16(e.data() + ext::Size, ExtensionSize);
    std::memcpy(e.data() + ext::Author, params.FTGAAuthor.data(), std::min<size_t>(params.FTGAAuthor.size(), 40));
    const auto date = DecodeDate(params.FTGADate);
    for (int i = 0; i < 6; ++i) PutLe16(e.data() + ext::Date + 2 * i, date[i]);
    std::memcpy(e.data() + ext::JobName, params.FTGAJobName.data(), std::min<size_t>(params.FTGAJobName.size(), 40));
    e[ext::KeyColour + 1] = params.FTGABackground.rgbtRed;
    e[ext::KeyColour + 2] = params.FTGABackground.rgbtGreen;
    e[ext::KeyColour + 3] = params.FTGABackground.rgbtBlue;
    // Ratios over 10000, as far as 16 bits hold them.
    auto ratio = [](double v) { return static_cast<int>(std::clamp(std::trunc(v * 10000), 0.0, 65535.0)); };
    PutLe16(e.data() + ext::Aspect, ratio(params.FTGAAspectRatio));
    PutLe16(e.data() + ext::Aspect + 2, 10000);
    PutLe16(e.data() + ext::Gamma, ratio(params.FTGAGamma));
    PutLe16(e.data() + ext::Gamma + 2, 10000);
    // Taken after the last row, as run-length data make the image size unknown beforehand.
    const int64_t extAt = stream.Position();
    WriteOrFlag(stream, progress, e.data(), ExtensionSize);
    uint8_t foot[FooterSize] = {};
    // Counted from the start of the picture, not of the stream, just as the reader adds it to its
    // own start. The second offset stays 0: there is no developer area.
    PutLe32(foot, static_cast<uint32_t>(extAt - start));
    std::memcpy(foot + 8, Signature, sizeof Signature);
    WriteOrFlag(stream, progress, foot, FooterSize);
}

void ReadTGACodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                  const TPxReadArgs& args) {
    // Either flag only keeps the mask from being made; the colours are not blended with the alpha
    // values here.
    ReadTGAStream(stream, bitmap, params, args.size, progress, args.paramsOnly, args.compositeAlpha || args.noAlpha);
}

void WriteTGACodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress) {
    WriteTGAStream(stream, bitmap, params, progress);
}

} // namespace sx
