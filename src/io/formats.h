#pragma once
// The format registry: one row per image format with its name, extensions,
// content test, reader and writer. The I/O component, the dialogs and the
// parameter record's description all consult it; a new codec is a new row.
#include "core/pxtypes.h"
#include "platform/exceptions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sx {

class TStream;
class TPxBitmap;
class TIOParamsVals;
struct TPxProgressRec;

using TPxFileFormatId = int;
inline constexpr TPxFileFormatId iffUnknown = 0, iffTIFF = 1, iffGIF = 2, iffJPEG = 3, iffPCX = 4, iffBMP = 5,
                                 iffICO = 6, iffCUR = 7, iffPNG = 8, iffWMF = 9, iffEMF = 10, iffTGA = 11,
                                 iffPXM = 12, iffJP2 = 13, iffJ2K = 14;

// A malformed, truncated or hostile file. Codecs raise it; the I/O component
// turns it into Aborting plus its message, so it never reaches the user as a crash.
class EPxImageError : public Exception {
    using Exception::Exception;
};

// LZW routines installed by the application (the GIF and TIFF codecs call the
// copies kept in each TIOParamsVals).
// The TIFF decoder is also told the strip's size: its end is the stream's end.
using TTIFFLZWDecodeProc = uint8_t* (*)(const uint8_t* data, int64_t size, int count, void*& state);
using TTIFFLZWEncodeProc = void (*)(const uint8_t* data, int count, TStream* stream, void*& state);
using TGIFLZWDecodeProc = void (*)(TStream& stream, int height, int width, bool interlaced, uint8_t* buffer);
using TGIFLZWEncodeProc = void (*)(TStream& stream, int height, int width, bool interlaced, const uint8_t* buffer,
                                   int codeSize);

extern TGIFLZWDecodeProc GIFLZWDecodeHook;
extern TGIFLZWEncodeProc GIFLZWEncodeHook;
extern TTIFFLZWDecodeProc TIFFLZWDecodeHook;
extern TTIFFLZWEncodeProc TIFFLZWEncodeHook;

// Screen resolution, used where a file gives none. The view sets it at start-up.
extern int ScreenDpiX;
extern int ScreenDpiY;

// Largest pixel buffer a reader allocates (bytes). Headers asking for more
// are refused with a message instead of an allocation attempt.
extern int64_t IOMaxImageBytes;

// Hooks of a registry row (the names follow the registry's public shape).
using TPxReadFormatProc = void (*)(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params,
                                   TPxProgressRec& progress, bool preview);
using TPxWriteFormatProc = void (*)(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params,
                                    TPxProgressRec& progress);
using TPxTryFormatProc = bool (*)(TStream& stream);

// What the I/O component calls for a built-in format. Readers raise
// EPxImageError on bad data and stop quietly when Aborting is set.
struct TPxReadArgs {
    bool paramsOnly = false;
    int64_t size = 0; // bytes the image occupies from the position; 0 = unknown
    bool noAlpha = false;        // transparency is not asked for
    bool compositeAlpha = false; // transparency is blended onto the background instead
    int* imageCount = nullptr;   // receives the frames or pages met, for the loads that return them
    // TIFF: offsets count from the position at entry, else from the stream's start.
    bool offsetsFromPosition = true;
};
using TPxCodecReadProc = void (*)(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params,
                                  TPxProgressRec& progress, const TPxReadArgs& args);
using TPxCodecWriteProc = void (*)(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params,
                                   TPxProgressRec& progress);

// Work of a format around its codec: after every read (file, stream and
// parameters only), and before a write.
using TPxParamsProc = void (*)(TIOParamsVals& params);

// How a format's stream entries use the 12-byte stream header.
enum class TPxHeaderRead : uint8_t {
    None,
    Probe,    // looked for whatever StreamHeaders says; without it the stream is read as it stands
    Required, // with StreamHeaders: a stream without it fails
    // As Required, and an older 4-byte header is taken too: the magic's first
    // three characters and a zero byte, with no length (the image runs on to
    // the stream's end).
    RequiredOrShort,
};
enum class TPxHeaderWrite : uint8_t {
    None,
    Always,        // with StreamHeaders, and patched after the writer even when it failed
    UnlessAborted, // with StreamHeaders, patched only after a writer that succeeded
};

// One test of content detection: run in the order of the ranks over all rows,
// only on a stream longer than SizeAbove bytes; it may read from the position
// it is given, which is restored after it.
struct TPxDetectStep {
    int Rank = 0;
    int64_t SizeAbove = 0;
    TPxTryFormatProc Test = nullptr;
};

struct TPxFileFormatRec {
    TPxFileFormatId FormatId = iffUnknown;
    std::string FullName;   // at most 80 characters
    std::string Extensions; // upper case, without dots, ";"-separated
    TPxReadFormatProc ReadHook = nullptr;
    TPxWriteFormatProc WriteHook = nullptr;
    TPxTryFormatProc TestHook = nullptr;

    // ---- What the I/O component knows of a built-in format; a row added at
    // run time has none of it and is reached through its hooks.
    // Extensions the component's own dispatch takes for this format (as
    // Extensions, which they may differ from).
    std::string ComponentExtensions{};
    // Loads and saves go through the component's own entries, not the hooks.
    bool BuiltinLoad = false;
    bool BuiltinSave = false;
    // File loads import a metafile; stream loads go through the hooks.
    bool ImportsMetafile = false;
    // The codec opens the file itself, so a file entry starts with Aborting clear.
    bool ReadsByName = false;
    bool WritesByName = false;
    // Content tests, each at its place in the detection order.
    std::vector<TPxDetectStep> Detect{};
    // Content of this format takes the kind its file's extension names (an
    // icon named ".cur" is a cursor).
    bool KindFromExtension = false;

    // Built-in codec of the row (nullptr until that codec exists).
    TPxCodecReadProc CodecRead = nullptr;
    TPxCodecWriteProc CodecWrite = nullptr;
    // Bit depths (bits per pixel) the writer can produce: depth choice clamps to these.
    std::vector<int> WriteDepths{};
    // Loads set the attached view's resolution (per file and stream entries).
    bool FileSetsViewDpi = true;
    bool StreamSetsViewDpi = false;
    // The stream header: its magic and when it is read and written.
    std::string StreamMagic{};
    TPxHeaderRead HeaderRead = TPxHeaderRead::None;
    TPxHeaderWrite HeaderWrite = TPxHeaderWrite::None;
    TPxParamsProc AfterRead = nullptr;
    TPxParamsProc BeforeWrite = nullptr;
    // The parameter field that carries the component's Background: file
    // loads seed it from Background, every load hands it back.
    TRGBTriple TIOParamsVals::*BackgroundField = nullptr;
    // The Background every load hands back, where the format decides it from
    // several fields.
    TRGBTriple (*LoadedBackground)(const TIOParamsVals& params) = nullptr;
};

// The hooks the built-in rows carry: they only mark a format readable/writable.
void ReadBuiltinFormat(TStream&, TPxBitmap&, TIOParamsVals&, TPxProgressRec&, bool);
void WriteBuiltinFormat(TStream&, TPxBitmap&, TIOParamsVals&, TPxProgressRec&);
bool TryBuiltinFormat(TStream&);

// A row whose format the I/O component can read: its read hook is set (GIF
// only while the LZW routines are installed).
inline bool FormatCanRead(const TPxFileFormatRec& r) { return r.ReadHook != nullptr; }
// A row whose format the I/O component can write: a built-in writer, or a
// write hook of the row's own; GIF only while the LZW routines are installed.
inline bool FormatCanWrite(const TPxFileFormatRec& r) {
    return r.WriteHook && (r.CodecWrite || r.WriteHook != WriteBuiltinFormat);
}

void BuildFileFormatRegistry();
void AddFileFormat(const TPxFileFormatRec& rec);
void FreeFileFormatRegistry();
const std::vector<TPxFileFormatRec>& FileFormatRegistry();
TPxFileFormatRec* FindFileFormat(TPxFileFormatId id);
std::string GetFileFormatExt(TPxFileFormatId id, int index);
int GetFileFormatExtCount(TPxFileFormatId id);
// ext without its dot, any case.
TPxFileFormatRec* FindFileFormatByExt(const std::string& ext);
// The built-in row whose component extensions hold ext (without its dot, any case).
TPxFileFormatRec* FindComponentFormatByExt(const std::string& ext);
void UpdateGIFFormatHooks();


TPxFileFormatId DetectStreamFormat(TStream& stream);
TPxFileFormatId DetectFileFormat(const std::string& fileName, bool checkExtension);

// The 12-byte stream header: magic, 4 zero bytes, 32-bit little-endian length.
struct TPxStreamHeader {
    std::string magic; // text up to the first zero byte within the first five
    int32_t length = 0;
};
bool ReadStreamHeader(TStream& stream, TPxStreamHeader& header); // false when fewer than 12 bytes
// At most four characters of magic count; a shorter one is padded with zero bytes.
void WriteStreamHeader(TStream& stream, const std::string& magic, int32_t length);

// Lower-case extension with its dot ("" when none), from the last "." of the name.
std::string ExtractFileExtLower(const std::string& fileName);

} // namespace sx
