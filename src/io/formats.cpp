/*
 * Keeps the table of image formats and finds a row by id, by extension or by the content of a
 * stream. The table is built from constant rows on first use, and the lookups make sure it exists
 * before they touch it, so they also work after it has been freed. Content detection gathers the
 * tests of all rows, sorts them by rank and runs each from the same stream position until one says
 * yes. The 12-byte stream header is read and written here too, and some of the content tests rest
 * on that reader.
 */
#include "io/formats.h"

#include "io/asciicase.h"
#include "io/codecs/bmp/bmp.h"
#include "io/codecs/gif/gif.h"
#include "io/codecs/ico/ico.h"
#include "io/codecs/j2k/j2k.h"
#include "io/codecs/jpeg/jpeg.h"
#include "io/codecs/pcx/pcx.h"
#include "io/codecs/png/png.h"
#include "io/codecs/tga/tga.h"
#include "io/codecs/pnm/pnm.h"
#include "io/codecs/tiff/tiffread.h"
#include "io/codecs/tiff/tiffwrite.h"
#include "io/ioparams.h"

#include "platform/streams.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace sx {

// The registry doesn't watch these pointers: after the GIF pair changes, UpdateGIFFormatHooks has
// to run before the GIF row follows them.
TGIFLZWDecodeProc GIFLZWDecodeHook = nullptr;
TGIFLZWEncodeProc GIFLZWEncodeHook = nullptr;
TTIFFLZWDecodeProc TIFFLZWDecodeHook = nullptr;
TTIFFLZWEncodeProc TIFFLZWEncodeHook = nullptr;
int ScreenDpiX = 96;
int ScreenDpiY = 96;
// The cast comes before the shift because 2 << 30 doesn't fit a 32-bit int; the limit is
// 2,147,483,648 bytes.
int64_t IOMaxImageBytes = int64_t(2) << 30;

namespace {

// A function-local static is constructed on the first call, so static initialisers of other files
// can use the registry safely in any order. The owner itself is returned by reference, since
// building and freeing replace the whole table.
std::unique_ptr<std::vector<TPxFileFormatRec>>& Registry() {
    static std::unique_ptr<std::vector<TPxFileFormatRec>> reg;
    return reg;
}

void EnsureRegistry() {
    if (!Registry()) BuildFileFormatRegistry();
}

// ---- content tests of the stream headers and of formats whose codec is not here yet

bool StreamHeaderIs(TStream& s, const char* magic) {
    // The match is exact: the reader keeps up to five characters, so a stream starting with
    // "TIFFX" doesn't pass for "TIFF".
    TPxStreamHeader h;
    return ReadStreamHeader(s, h) && h.magic == magic;
}
bool HasJFIFStreamHeader(TStream& s) { return StreamHeaderIs(s, "JFIF"); }
bool HasPCX2StreamHeader(TStream& s) { return StreamHeaderIs(s, "PCX2"); }
bool HasTIFFStreamHeader(TStream& s) { return StreamHeaderIs(s, "TIFF"); }

// The older 4-byte PCX header: "PCX" and a zero byte.
bool HasOldPCXStreamHeader(TStream& s) {
    char b[4];
    if (s.Read(b, 4) != 4) return false;
    // strnlen stops at the zero byte, so "PCX" plus zero gives length 3 and matches, while "PCX2"
    // gives four characters and doesn't.
    return std::string(b, strnlen(b, 4)) == "PCX";
}

bool HasGIFSignature(TStream& s) {
    char b[3];
    return s.Read(b, 3) == 3 && std::memcmp(b, "GIF", 3) == 0;
}

// Manufacturer byte 0x0A and a version of at most 5.
bool HasPCXSignature(TStream& s) {
    uint8_t b[2];
    return s.Read(b, 2) == 2 && b[0] == 0x0A && b[1] <= 5;
}

// "II" or "MM" byte order.
bool HasTIFFByteOrder(TStream& s) {
    uint8_t b[2];
    return s.Read(b, 2) == 2 && b[0] == b[1] && (b[0] == 'I' || b[0] == 'M');
}

// The built-in formats in registry order (lookups by extension and the
// dialogs' lists follow it), made on first use: the registry may be asked for
// before this file's statics exist. A row whose component extensions are not
// given takes its registry extensions. The detection ranks give the order in
// which content is tried; a step without a test waits for its codec.
const std::vector<TPxFileFormatRec>& BuiltinRows() {
    // Each Detect entry is rank, size, test: {7, 12, HasTIFFStreamHeader} runs at rank 7 and needs
    // at least 13 bytes. Where a format has both a stream header test and a bare content test, the
    // header test has the lower rank. Rows without Detect, such as WMF, are never found by these
    // ranked tests.
    static const std::vector<TPxFileFormatRec> rows = {
        {.FormatId = iffTIFF, .FullName = "TIFF Bitmap", .Extensions = "TIF;TIFF;FAX;G3N;G3F", .BuiltinLoad = true,
         .BuiltinSave = true, .Detect = {{7, 12, HasTIFFStreamHeader}, {8, 8, HasTIFFByteOrder}},
         .CodecRead = ReadTIFFCodec, .CodecWrite = WriteTIFFCodec, .WriteDepths = {1, 4, 8, 24},
         .StreamSetsViewDpi = true, .StreamMagic = "TIFF",
         .HeaderRead = TPxHeaderRead::Required, .HeaderWrite = TPxHeaderWrite::Always},
        {.FormatId = iffGIF, .FullName = "CompuServe Bitmap", .Extensions = "GIF", .BuiltinLoad = true,
         .BuiltinSave = true, .ReadsByName = true, .WritesByName = true, .Detect = {{2, 13, HasGIFSignature}},
         .CodecRead = ReadGIFCodec, .CodecWrite = WriteGIFCodec, .LoadedBackground = GIFLoadedBackground},
        {.FormatId = iffJPEG, .FullName = "JPEG Bitmap", .Extensions = "JPG;JPEG;JPE", .BuiltinLoad = true,
         .BuiltinSave = true, .Detect = {{1, 12, HasJFIFStreamHeader}, {14, 0, IsJPEGStream}}, .CodecRead = ReadJPEGCodec,
         .CodecWrite = WriteJPEGCodec, .WriteDepths = {24}, .StreamSetsViewDpi = true, .StreamMagic = "JFIF",
         .HeaderRead = TPxHeaderRead::Probe, .HeaderWrite = TPxHeaderWrite::Always, .AfterRead = ReadJPEGExtras,
         .BeforeWrite = StoreJPEGExtras},
        {.FormatId = iffPCX, .FullName = "PaintBrush", .Extensions = "PCX", .BuiltinLoad = true, .BuiltinSave = true,
         .ReadsByName = true,
         .Detect = {{3, 12, HasPCX2StreamHeader}, {4, 4, HasOldPCXStreamHeader}, {6, 128, HasPCXSignature}},
         .CodecRead = ReadPCXCodec, .CodecWrite = WritePCXCodec, .WriteDepths = {1, 4, 8, 24},
         .StreamSetsViewDpi = true, .StreamMagic = "PCX2", .HeaderRead = TPxHeaderRead::RequiredOrShort,
         .HeaderWrite = TPxHeaderWrite::UnlessAborted},
        {.FormatId = iffBMP, .FullName = "Windows Bitmap", .Extensions = "BMP;DIB;RLE", .BuiltinLoad = true,
         .BuiltinSave = true, .Detect = {{5, 14, IsBMPStream}}, .CodecRead = ReadBMPCodec, .CodecWrite = WriteBMPCodec,
         .WriteDepths = {1, 4, 8, 24}},
        {.FormatId = iffICO, .FullName = "Windows Icon", .Extensions = "ICO", .BuiltinLoad = true,
         .Detect = {{10, 22, IsICOStream}}, .KindFromExtension = true,
         .CodecRead = ReadICOCodec},
        {.FormatId = iffCUR, .FullName = "Windows Cursor", .Extensions = "CUR", .BuiltinLoad = true,
         .Detect = {{11, 22, IsCURStream}}, .KindFromExtension = true,
         .CodecRead = ReadCURCodec},
        {.FormatId = iffPNG, .FullName = "Portable Network Graphics", .Extensions = "PNG", .BuiltinLoad = true,
         .BuiltinSave = true, .Detect = {{9, 8, IsPNGStream}}, .CodecRead = ReadPNGCodec, .CodecWrite = WritePNGCodec,
         .WriteDepths = {1, 4, 8, 24}, .StreamSetsViewDpi = true, .BackgroundField = &TIOParamsVals::FPNGBackground},
        {.FormatId = iffWMF, .FullName = "Windows Metafile", .Extensions = "WMF", .ImportsMetafile = true},
        {.FormatId = iffEMF, .FullName = "Enhanced Windows Metafile", .Extensions = "EMF", .ImportsMetafile = true},
        // The component's own table knows ".win" where the registry lists "PIX".
        {.FormatId = iffTGA, .FullName = "Targa Bitmap", .Extensions = "TGA;TARGA;VDA;ICB;VST;PIX",
         .ComponentExtensions = "TGA;TARGA;VDA;ICB;VST;WIN", .BuiltinLoad = true, .BuiltinSave = true,
         .Detect = {{12, 0, IsTGAStream}}, .CodecRead = ReadTGACodec, .CodecWrite = WriteTGACodec,
         .WriteDepths = {1, 4, 8, 24}},
        {.FormatId = iffPXM, .FullName = " Portable Pixmap, GreyMap, BitMap", .Extensions = "PXM;PPM;PGM;PBM",
         .BuiltinLoad = true, .BuiltinSave = true, .Detect = {{13, 0, IsPXMStream}}, .CodecRead = ReadPXMCodec,
         .CodecWrite = WritePXMCodec, .WriteDepths = {1, 8, 24}, .FileSetsViewDpi = false},
        {.FormatId = iffJP2, .FullName = "JPEG2000", .Extensions = "JP2", .BuiltinLoad = true, .BuiltinSave = true,
         .Detect = {{15, 11, IsJP2Stream}},
         .CodecRead = ReadJ2000Codec, .CodecWrite = WriteJP2Codec},
        {.FormatId = iffJ2K, .FullName = "JPEG2000 Code Stream", .Extensions = "J2K;JPC;J2C", .BuiltinLoad = true,
         .BuiltinSave = true, .Detect = {{16, 3, IsJ2KStream}},
         .CodecRead = ReadJ2000Codec, .CodecWrite = WriteJ2KCodec},
    };
    return rows;
}

// Built once before main: the registry exists before any component.
struct RegistryInit {
    // Does nothing when another file's static has already asked for the registry.
    RegistryInit() { EnsureRegistry(); }
} registryInit;

// Empty items are kept: "" gives one empty string, and a trailing ";" adds one at the end, because
// the loop still runs when p equals the size. Callers have to skip or stop at them.
std::vector<std::string> SplitExts(const std::string& list) {
    std::vector<std::string> out;
    size_t p = 0;
    while (p <= list.size()) {
        size_t q = list.find(';', p);
        if (q == std::string::npos) q = list.size();
        out.push_back(list.substr(p, q - p));
        p = q + 1;
    }
    return out;
}

// The member pointer picks which of a row's two lists is searched. The first match in registry
// order wins, so a row added later can't take over an extension that a built-in row has. Empty
// items are skipped, so an empty ext finds nothing.
TPxFileFormatRec* FindByExt(const std::string& ext, std::string TPxFileFormatRec::*list) {
    EnsureRegistry();
    std::string e = AsciiLower(ext);
    for (auto& r : *Registry())
        for (const auto& x : SplitExts(r.*list))
            if (!x.empty() && AsciiLower(x) == e) return &r;
    return nullptr;
}

} // namespace

void ReadBuiltinFormat(TStream&, TPxBitmap&, TIOParamsVals&, TPxProgressRec&, bool) {}
// The address is what counts: FormatCanWrite compares a row's WriteHook with it to tell a built-in
// mark from a hook that really writes.
void WriteBuiltinFormat(TStream&, TPxBitmap&, TIOParamsVals&, TPxProgressRec&) {}
bool TryBuiltinFormat(TStream&) { return false; }

// Replaces the whole table, so rows added at run time are dropped and pointers to old rows dangle.
// The rows are copied by value, which leaves the constant ones untouched, and the new table is
// installed only once it is complete.
void BuildFileFormatRegistry() {
    auto reg = std::make_unique<std::vector<TPxFileFormatRec>>();
    for (TPxFileFormatRec r : BuiltinRows()) {
        r.ReadHook = ReadBuiltinFormat;
        r.WriteHook = r.BuiltinSave ? WriteBuiltinFormat : nullptr;
        r.TestHook = nullptr; // the built-in content test always says no
        // TGA keeps its own list; the other built-in rows get a copy of Extensions, so the
        // component lookup needs no fallback.
        if (r.ComponentExtensions.empty()) r.ComponentExtensions = r.Extensions;
        reg->push_back(std::move(r));
    }
    Registry() = std::move(reg);
}

// The built-in rows must exist first, so an added row comes after them. Appending may move the
// rows in memory: don't keep a TPxFileFormatRec pointer across this call. ComponentExtensions
// isn't filled in here, so a row that leaves it empty is found only through Extensions.
void AddFileFormat(const TPxFileFormatRec& rec) {
    EnsureRegistry();
    Registry()->push_back(rec);
}

// The next lookup builds the table again with the built-in rows alone.
void FreeFileFormatRegistry() { Registry().reset(); }

const std::vector<TPxFileFormatRec>& FileFormatRegistry() {
    EnsureRegistry();
    return *Registry();
}

TPxFileFormatRec* FindFileFormat(TPxFileFormatId id) {
    EnsureRegistry();
    for (auto& r : *Registry())
        if (r.FormatId == id) return &r;
    return nullptr;
}

// An unknown id, a negative index and an index past the end all give "". For iffTIFF, index 1
// gives "TIFF" and index 5 gives "".
std::string GetFileFormatExt(TPxFileFormatId id, int index) {
    auto* r = FindFileFormat(id);
    if (!r || index < 0) return "";
    auto exts = SplitExts(r->Extensions);
    return index < static_cast<int>(exts.size()) ? exts[index] : "";
}

int GetFileFormatExtCount(TPxFileFormatId id) {
    int n = 0;
    while (!GetFileFormatExt(id, n).empty()) ++n;
    // Counting stops at the first empty result, so an empty item inside a list would hide those
    // after it.
    return n;
}

TPxFileFormatRec* FindFileFormatByExt(const std::string& ext) { return FindByExt(ext, &TPxFileFormatRec::Extensions); }

TPxFileFormatRec* FindComponentFormatByExt(const std::string& ext) {
    // "win" finds the Targa row here but not through FindFileFormatByExt; for "pix" it is the
    // other way round.
    return FindByExt(ext, &TPxFileFormatRec::ComponentExtensions);
}

// Must be called again after the registry is rebuilt, because a build sets both GIF hooks whatever
// routines are installed.
void UpdateGIFFormatHooks() {
    if (auto* r = FindFileFormat(iffGIF)) {
        r->ReadHook = GIFLZWDecodeHook ? ReadBuiltinFormat : nullptr;
        r->WriteHook = GIFLZWEncodeHook ? WriteBuiltinFormat : nullptr;
    }
}

// ---- stream header

bool ReadStreamHeader(TStream& stream, TPxStreamHeader& header) {
    uint8_t b[12];
    // A short read leaves header unchanged, but the stream may have moved; going back is up to the
    // caller.
    if (stream.Read(b, 12) != 12) return false;
    size_t n = 0;
    while (n < 5 && n < 12 && b[n] != 0) ++n;
    header.magic.assign(reinterpret_cast<const char*>(b), n);
    // Assembled in unsigned arithmetic, so the machine's byte order doesn't matter: bytes 2C 01 00
    // 00 give 300. A set top bit gives a negative length.
    header.length = static_cast<int32_t>(uint32_t(b[8]) | uint32_t(b[9]) << 8 | uint32_t(b[10]) << 16 |
                                         uint32_t(b[11]) << 24);
    return true;
}

void WriteStreamHeader(TStream& stream, const std::string& magic, int32_t length) {
    // The zero fill pads a short magic and also supplies the zero byte after a four-character one,
    // where ReadStreamHeader ends the text.
    uint8_t b[12] = {};
    std::memcpy(b, magic.data(), std::min<size_t>(magic.size(), 4));
    auto u = static_cast<uint32_t>(length);
    b[8] = u & 0xFF;
    b[9] = (u >> 8) & 0xFF;
    b[10] = (u >> 16) & 0xFF;
    b[11] = (u >> 24) & 0xFF;
    stream.WriteBuffer(b, 12);
}

// ---- content detection

TPxFileFormatId DetectStreamFormat(TStream& stream) {
    EnsureRegistry();
    // The content tests of all rows in the order of their ranks.
    std::vector<std::pair<TPxDetectStep, TPxFileFormatId>> steps;
    for (const auto& r : *Registry())
        for (const auto& d : r.Detect)
            if (d.Test) steps.emplace_back(d, r.FormatId);
    // Stable, so steps of equal rank keep registry order and a built-in test goes before an added
    // one.
    std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.first.Rank < b.first.Rank; });

    int64_t p0 = 0;
    try {
        // This is the size of the whole stream, not what remains after p0, so a test can still
        // meet a short read and must check for it.
        const int64_t size = stream.Size();
        p0 = stream.Position();
        // Goes back both before and after the test, so a test may read freely and a hit leaves the
        // stream where the caller had it.
        auto hit = [&](TPxTryFormatProc test) {
            stream.SetPosition(p0);
            const bool yes = test(stream);
            stream.SetPosition(p0);
            return yes;
        };
        // Rows added with a content test of their own are asked first.
        for (const auto& r : *Registry())
            if (r.TestHook && hit(r.TestHook)) return r.FormatId;
        for (const auto& [step, id] : steps)
            if (size > step.SizeAbove && hit(step.Test)) return id;
    } catch (...) { // unreadable content is no format
    }
    // Reached after a failed test too, which may have left the stream elsewhere. The seek can
    // throw on the same broken stream, hence its own try.
    try {
        stream.SetPosition(p0);
    } catch (...) {
    }
    return iffUnknown;
}

std::string ExtractFileExtLower(const std::string& fileName) {
    size_t slash = fileName.find_last_of('/');
    size_t dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a directory: "a.b/c" has no extension, while
    // "a.b/c.TIF" gives ".tif".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return AsciiLower(fileName.substr(dot));
}

TPxFileFormatId DetectFileFormat(const std::string& fileName, bool checkExtension) {
    TPxFileFormatId result = iffUnknown;
    try {
        TFileStream f(fileName, TFileStream::fmOpenRead);
        result = DetectStreamFormat(f);
    } catch (...) {
        return iffUnknown;
    }
    // With the check on, a missing or unregistered extension gives iffUnknown even though the
    // content was recognised.
    if (checkExtension && result != iffUnknown) {
        std::string ext = ExtractFileExtLower(fileName);
        if (!ext.empty()) ext.erase(0, 1);
        auto* r = ext.empty() ? nullptr : FindFileFormatByExt(ext);
        if (!r) return iffUnknown;
        // Comes before the mismatch test, so icon content in a file named ".cur" is reported as
        // iffCUR. FindFileFormat can't return null here, as result came from a registry row.
        if (FindFileFormat(result)->KindFromExtension) return r->FormatId;
        // Ids are compared, not families: a code stream (iffJ2K) named ".jp2" is refused.
        if (r->FormatId != result) return iffUnknown;
    }
    return result;
}

} // namespace sx
