/*
 * Reads one page of a TIFF stream: its tags into a parameter record and its picture into a bitmap.
 * ReadTIFFStream finds the page, GatherVars collects what decoding needs, WriteFields fills the
 * record, and after the layout checks TPageDecoder fetches the strips or tiles. There a TRowSource
 * undoes the compression row by row and Convert turns each row into blue-green-red or one-bit
 * pixels; JPEG data take their own route. The checks must come before the decoder is built, since
 * it relies on RowKindOf and RequireChunks having passed.
 */
#include "io/codecs/tiff/tiffread.h"

#include "core/geometry/flip.h"
#include "core/geometry/rotateshear.h"
#include "core/util/cielab.h"
#include "io/codecs/ccitt/ccitt.h"
#include "io/codecs/jpeg/jpeg.h"
#include "io/codecs/tiff/tiffdir.h"
#include "io/codecutil.h"
#include "io/ioparams.h"
#include "platform/streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace sx {

namespace {

constexpr const char* kTiffFmt = "TIFF";

// Tags read from a page.
enum : uint16_t {
    tagWidth = 256, tagLength = 257, tagBits = 258, tagCompression = 259, tagPhotometric = 262, tagFillOrder = 266,
    tagDocumentName = 269, tagDescription = 270, tagMake = 271, tagModel = 272, tagStripOffsets = 273,
    tagOrientation = 274, tagSamples = 277, tagRowsPerStrip = 278, tagStripByteCounts = 279, tagXRes = 282,
    tagYRes = 283, tagPlanar = 284, tagPageName = 285, tagXPos = 286, tagYPos = 287, tagT4Options = 292,
    tagResUnit = 296, tagPageNumber = 297, tagSoftware = 305, tagDateTime = 306, tagPredictor = 317,
    tagWhitePoint = 318, tagPrimaries = 319, tagColorMap = 320, tagTileWidth = 322, tagTileLength = 323,
    tagTileOffsets = 324, tagTileByteCounts = 325, tagExtraSamples = 338, tagJpegTables = 347, tagJpegProc = 512,
    tagJpegIFOffset = 513, tagJpegIFLength = 514, tagYCbCrCoefficients = 529, tagYCbCrPositioning = 531,
    tagRefBlackWhite = 532, tagCopyright = 33432, tagIPTC = 33723, tagExifIFD = 34665,
};

// What one page is decoded from.
struct TTIFFVars {
    // 64-bit because a LONG tag reaches 4294967295; ReadTIFFStream narrows them for the bitmap
    // only after its size checks.
    int64_t width = 0, length = 0;
    int samples = 1, bits = 1;
    int64_t rowsPerStrip = 0;
    // -1 when the tag is absent. One positive value is enough to make the page tiled; the decoder
    // then insists on both.
    int64_t tileWidth = -1, tileLength = -1;
    int photometric = 2, planar = 1, orientation = 1, compression = 1, predictor = 1;
    int t4Options = 0, fillOrder = 1, extraSamples = 0, jpegProcess = 0;
    int64_t jpegIFOffset = 0, jpegIFLength = 0;
    // Offsets and byte counts are paired by index; a count that is missing or zero means up to the
    // stream's end (see Chunk).
    std::vector<uint32_t> stripOffsets, stripByteCounts, tileOffsets, tileByteCounts;
    std::vector<TRGBTriple> colorMap;
    std::vector<uint8_t> jpegTables;
    std::string software;
    bool intel = true;
    TTIFFLZWDecodeProc lzw = nullptr;
};

// Converting an out-of-range double to int is undefined in C++, so the value is bounded first:
// 4294967295 becomes 2147483647. NaN, the one value unequal to itself, becomes 0.
int Clamp32(double v) {
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

std::string LayoutName(const TTIFFVars& v) {
    return "photometric " + std::to_string(v.photometric) + ", " + std::to_string(v.samples) + " samples of " +
           std::to_string(v.bits) + " bits";
}

std::string CompressionName(int c) {
    switch (c) {
    case 2: return "CCITT modified Huffman";
    case 3: return "CCITT Group 3 fax";
    case 4: return "CCITT Group 4 fax";
    case 6: return "old-style JPEG";
    case 8: case 32946: return "deflate";
    case 34712: return "JPEG 2000";
    case 34925: return "LZMA";
    case 50000: return "Zstandard";
    default: return "compression " + std::to_string(c);
    }
}

// ---- fields

void ReadExifFields(const TTIFFDirectory& d, TIOParamsVals& p) {
    // Each field is assigned, so a tag absent from this page resets what an earlier page left, to
    // an empty text or 0.
    p.FEXIFMake = d.GetString(tagMake);
    p.FEXIFModel = d.GetString(tagModel);
    p.FEXIFDateTime = d.GetString(tagDateTime);
    // The default 0 tells an absent tag from a stored 1, whereas GatherVars takes 1 for decoding.
    p.FEXIFOrientation = static_cast<int>(d.GetTagValue(tagOrientation, 0));
    p.FEXIFXResolution = d.GetRational(tagXRes);
    p.FEXIFYResolution = d.GetRational(tagYRes);
    p.FEXIFResolutionUnit = static_cast<int>(d.GetTagValue(tagResUnit, 0));
    p.FEXIFSoftware = d.GetString(tagSoftware);
    for (uint32_t i = 0; i < 2; ++i) p.FEXIFWhitePoint[i] = d.GetRational(tagWhitePoint, i);
    p.FEXIFYCbCrPositioning = static_cast<int>(d.GetTagValue(tagYCbCrPositioning, 0));
    for (uint32_t i = 0; i < 6; ++i) p.FEXIFPrimaryChromaticities[i] = d.GetRational(tagPrimaries, i);
    for (uint32_t i = 0; i < 3; ++i) p.FEXIFYCbCrCoefficients[i] = d.GetRational(tagYCbCrCoefficients, i);
    for (uint32_t i = 0; i < 6; ++i) p.FEXIFReferenceBlackWhite[i] = d.GetRational(tagRefBlackWhite, i);
    p.FEXIFCopyright = d.GetString(tagCopyright);
}

// A 4-character version field, from the value field.
std::string VersionText(const TTIFFDirectory& d, uint16_t tag) {
    // Four characters come back whatever they are, zero bytes included, unlike GetString's text:
    // the stored bytes 30 32 33 30 give "0230".
    const TTIFFEntry* e = d.Find(tag);
    if (!e) return "";
    return std::string(reinterpret_cast<const char*>(e->Value), 4);
}

// The fields of the EXIF IFD.
void ReadExifIFD(const TTIFFDirectory& d, TIOParamsVals& p) {
    // Both helpers give 0 for an absent tag, so the record cannot show whether a 0 was stored.
    auto r = [&](uint16_t t) { return d.GetRational(t); };
    auto i = [&](uint16_t t) { return static_cast<int>(d.GetTagValue(t, 0)); };
    p.FEXIFExposureTime = r(33434);
    p.FEXIFFNumber = r(33437);
    p.FEXIFExposureProgram = i(34850);
    p.FEXIFISOSpeedRatings[0] = static_cast<int>(d.GetArrayItem(34855, 0, 0));
    p.FEXIFISOSpeedRatings[1] = static_cast<int>(d.GetArrayItem(34855, 1, 0));
    p.FEXIFExifVersion = VersionText(d, 0x9000);
    p.FEXIFDateTimeOriginal = d.GetString(36867);
    p.FEXIFDateTimeDigitized = d.GetString(36868);
    p.FEXIFCompressedBitsPerPixel = r(37122);
    p.FEXIFShutterSpeedValue = r(37377);
    p.FEXIFApertureValue = r(37378);
    p.FEXIFBrightnessValue = r(37379);
    p.FEXIFExposureBiasValue = r(37380);
    p.FEXIFMaxApertureValue = r(37381);
    p.FEXIFSubjectDistance = r(37382);
    p.FEXIFMeteringMode = i(37383);
    p.FEXIFLightSource = i(37384);
    p.FEXIFFlash = i(37385);
    p.FEXIFFocalLength = r(37386);
    p.FEXIFSubsecTime = d.GetString(37520);
    p.FEXIFSubsecTimeOriginal = d.GetString(37521);
    p.FEXIFSubsecTimeDigitized = d.GetString(37522);
    p.FEXIFFlashPixVersion = VersionText(d, 40960);
    p.FEXIFColorSpace = i(40961);
    p.FEXIFPixelXDimension = i(40962);
    p.FEXIFPixelYDimension = i(40963);
    p.FEXIFRelatedSoundFile = d.GetString(40964);
    p.FEXIFFocalPlaneXResolution = r(41486);
    p.FEXIFFocalPlaneYResolution = r(41487);
    p.FEXIFFocalPlaneResolutionUnit = i(41488);
    p.FEXIFExposureIndex = r(41493);
    p.FEXIFSensingMethod = i(41495);
    p.FEXIFFileSource = i(41728);
    p.FEXIFSceneType = i(41729);
    // A character code of 8 bytes, then the comment.
    const std::vector<uint8_t> c = d.GetBytes(37510);
    // At most 8 bytes go to the code: "ASCII", three zeros and "Hello" split into "ASCII" and
    // "Hello". An entry under 8 bytes is all code and leaves an empty comment.
    const size_t code = std::min<size_t>(c.size(), 8);
    auto text = [](const uint8_t* b, const uint8_t* e) {
        std::string s(b, e);
        const size_t z = s.find('\0');
        if (z != std::string::npos) s.resize(z);
        return s;
    };
    p.FEXIFUserCommentCode = text(c.data(), c.data() + code);
    p.FEXIFUserComment = text(c.data() + code, c.data() + c.size());
}

TTIFFVars GatherVars(const TTIFFDirectory& d) {
    TTIFFVars v;
    v.intel = d.Intel();
    v.width = d.GetTagValue(tagWidth, 0);
    v.length = d.GetTagValue(tagLength, 0);
    v.samples = static_cast<int>(d.GetTagValue(tagSamples, 1));
    // Without the tag a sample has 1 bit. With it the first size speaks for the whole pixel, so 8,
    // 8, 8 passes and 5, 6, 5 is refused.
    const std::vector<uint32_t> bits = d.GetArray(tagBits);
    v.bits = bits.empty() ? 1 : static_cast<int>(bits[0]);
    for (uint32_t b : bits)
        if (static_cast<int>(b) != v.bits) throw EPxImageError("TIFF: the samples of a pixel have different sizes");
    v.rowsPerStrip = d.GetTagValue(tagRowsPerStrip, v.length);
    // A row count of 0 or the all-ones value means one strip for the whole page. RequireChunks
    // divides by the result, which is thus positive for a page that has rows.
    if (v.rowsPerStrip <= 0 || v.rowsPerStrip == 0xFFFFFFFF) v.rowsPerStrip = v.length;
    v.tileWidth = d.Has(tagTileWidth) ? d.GetTagValue(tagTileWidth, -1) : -1;
    v.tileLength = d.Has(tagTileLength) ? d.GetTagValue(tagTileLength, -1) : -1;
    v.photometric = static_cast<int>(d.GetTagValue(tagPhotometric, 2));
    v.planar = static_cast<int>(d.GetTagValue(tagPlanar, 1));
    v.orientation = static_cast<int>(d.GetTagValue(tagOrientation, 1));
    v.compression = static_cast<int>(d.GetTagValue(tagCompression, 1));
    v.predictor = static_cast<int>(d.GetTagValue(tagPredictor, 1));
    v.t4Options = static_cast<int>(d.GetTagValue(tagT4Options, 0));
    v.fillOrder = static_cast<int>(d.GetTagValue(tagFillOrder, 1));
    v.extraSamples = static_cast<int>(d.GetArrayItem(tagExtraSamples, 0, 0));
    v.jpegProcess = static_cast<int>(d.GetTagValue(tagJpegProc, 0));
    v.jpegIFOffset = d.GetTagValue(tagJpegIFOffset, 0);
    v.jpegIFLength = d.GetTagValue(tagJpegIFLength, 0);
    v.stripOffsets = d.GetArray(tagStripOffsets);
    v.stripByteCounts = d.GetArray(tagStripByteCounts);
    v.tileOffsets = d.GetArray(tagTileOffsets);
    v.tileByteCounts = d.GetArray(tagTileByteCounts);
    v.jpegTables = d.GetBytes(tagJpegTables);
    v.software = d.GetString(tagSoftware);
    // A bilevel page without a photometric tag is WhiteIsZero.
    if (v.samples == 1 && v.bits == 1 && v.compression >= 1 && v.compression <= 4 && v.photometric == 2)
        v.photometric = 0;
    if (v.bits >= 1 && v.bits <= 8 && d.Has(tagColorMap)) {
        const std::vector<uint32_t> map = d.GetArray(tagColorMap);
        // The file keeps its map as n reds, n greens and n blues of 16 bits, of which the high
        // byte is used. With 4 bits n is 16, and colour 3 comes from items 3, 19 and 35. Items
        // past a short map count as 0.
        const size_t n = size_t(1) << v.bits;
        v.colorMap.resize(n);
        auto at = [&](size_t i) { return i < map.size() ? static_cast<uint8_t>(map[i] >> 8) : uint8_t(0); };
        for (size_t i = 0; i < n; ++i) v.colorMap[i] = TRGBTriple{at(i + 2 * n), at(i + n), at(i)};
    }
    return v;
}

// Folds tag values into the record's small codes. Group 3 fax takes two of them, 2 for
// one-dimensional and 3 for two-dimensional rows, by bit 0 of the T4 options; schemes not listed
// share 9.
uint8_t CompressionField(const TTIFFVars& v) {
    switch (v.compression) {
    case 1: return 0;
    case 2: return 1;
    case 3: return (v.t4Options & 1) ? 3 : 2;
    case 4: return 4;
    case 5: return 5;
    case 6: return 6;
    case 7: return 7;
    case 32773: return 8;
    default: return 9;
    }
}

// Runs before the layout checks, so a caller that catches a decoding error still has the page's
// fields. The sizes are those stored, before any turn by orientation.
void WriteFields(const TTIFFDirectory& d, const TTIFFVars& v, TIOParamsVals& p) {
    p.FBitsPerSample = v.bits;
    p.FSamplesPerPixel = v.samples;
    p.FWidth = Clamp32(double(v.width));
    p.FHeight = Clamp32(double(v.length));
    p.FTIFFOrientation = v.orientation;
    p.FTIFFPlanarConfig = v.planar;
    p.FTIFFDocumentName = d.GetString(tagDocumentName);
    p.FTIFFImageDescription = d.GetString(tagDescription);
    p.FTIFFPageName = d.GetString(tagPageName);
    p.FTIFFPageNumber = static_cast<int>(d.GetArrayItem(tagPageNumber, 0, 0));
    p.FTIFFPageCount = static_cast<int>(d.GetArrayItem(tagPageNumber, 1, 0));
    p.FTIFFCompression = CompressionField(v);
    // CIELab, 8 in the file, becomes 7 here; other values outside 0 to 6 leave the field as it
    // was.
    if (v.photometric >= 0 && v.photometric <= 6) p.FTIFFPhotometric = static_cast<uint8_t>(v.photometric);
    else if (v.photometric == 8) p.FTIFFPhotometric = 7;
    ReadExifFields(d, p);
    p.FColorMap.clear();
    p.FColorMapCount = 0;
    if (!v.colorMap.empty()) p.SetColorMap(v.colorMap.data(), static_cast<int>(v.colorMap.size()));
    // Unit 3 is the centimetre: 118 per cm times 2.54 is 299.72, cut to 299 below. Without the tag
    // the unit is the inch.
    const double f = d.GetTagValue(tagResUnit, 2) == 3 ? 2.54 : 1.0;
    p.FDpiX = Clamp32(std::trunc(d.GetRational(tagXRes) * f));
    p.FDpiY = Clamp32(std::trunc(d.GetRational(tagYRes) * f));
    if (p.FDpiX == 0) p.FDpiX = ScreenDpiX;
    if (p.FDpiY == 0) p.FDpiY = ScreenDpiY;
    p.FTIFFXPos = Clamp32(std::trunc(d.GetRational(tagXPos) * f));
    p.FTIFFYPos = Clamp32(std::trunc(d.GetRational(tagYPos) * f));
    // IPTC datasets, counted in units of the entry's type.
    if (const TTIFFEntry* e = d.Find(tagIPTC)) {
        const std::vector<uint8_t> b = d.GetBytes(tagIPTC);
        // Empty bytes with a non-zero count mean the data could not be read; the old datasets are
        // then cleared rather than kept.
        if (!b.empty() || e->Count == 0) p.FIPTCInfo.LoadFromBuffer(b.data(), static_cast<int>(b.size()));
        else p.FIPTCInfo.Clear();
    } else {
        p.FIPTCInfo.Clear();
    }
}

// ---- rows

enum class TRowKind { RGB8, RGB16, RGB555, PaletteAlpha, Palette, Gray, Gray16, GrayAlpha, Bilevel, CMYK, Lab };

// Names the one conversion for a photometric, sample and bit combination, or nothing when there is
// none. The switch in Convert and the checks in ReadTIFFStream both rest on it, so a new kind
// needs an entry here and a case there.
std::optional<TRowKind> RowKindOf(const TTIFFVars& v) {
    const int ph = v.photometric, s = v.samples, b = v.bits;
    if (ph == 2 && (s == 3 || s == 4) && b == 8) return TRowKind::RGB8;
    if (ph == 2 && (s == 3 || s == 4) && b == 16) return TRowKind::RGB16;
    if (ph == 2 && s == 1 && b == 16) return TRowKind::RGB555;
    if (ph == 3 && s == 2 && b == 8) return TRowKind::PaletteAlpha;
    if (ph == 3 && s == 1 && b <= 8) return TRowKind::Palette;
    if ((ph == 0 || ph == 1) && s == 1 && (b == 8 || b == 4)) return TRowKind::Gray;
    if ((ph == 0 || ph == 1) && s == 1 && b == 16) return TRowKind::Gray16;
    if ((ph == 0 || ph == 1) && s == 2 && b == 8) return TRowKind::GrayAlpha;
    if ((ph == 0 || ph == 1) && s == 1 && b == 1) return TRowKind::Bilevel;
    if (ph == 5 && s == 4 && b == 8) return TRowKind::CMYK;
    if (ph == 8 && s == 3 && b == 8) return TRowKind::Lab;
    return std::nullopt;
}

bool IsCCITT(int compression) { return compression >= 2 && compression <= 4; }

// The decoded bytes of one strip or tile, row by row, from one compressed
// plane: uncompressed, CCITT fax, PackBits or LZW. A row it cannot complete
// is nullptr, except a fax row whose data ended: that row comes with the
// reason set, white where the data ended.
class TRowSource {
public:
    // Keeps pointers into the caller's compressed bytes, which must outlive the source. FRow is
    // the output row for PackBits and fax; uncompressed and LZW rows are handed out from
    // elsewhere.
    TRowSource(const TTIFFVars& v, const uint8_t* data, int64_t size, int64_t rowBytes, int64_t width)
        : FComp(v.compression), FLzw(v.lzw), FData(data), FEnd(data + size), FH(rowBytes),
          FRow(static_cast<size_t>(rowBytes)), FFax(FaxState(v, data, size, width)),
          FTwoD(FComp == 4 || (FComp == 3 && (v.t4Options & 1))) {}
    // The LZW state is made by the first row's call and freed by a closing call with null data;
    // without it the decoder's memory would leak. FState stays null under other schemes.
    ~TRowSource() {
        if (FState) FLzw(nullptr, 0, 0, FState);
    }
    TRowSource(const TRowSource&) = delete;
    TRowSource& operator=(const TRowSource&) = delete;

    // Built here rather than emplaced: GCC takes emplace's reset of the empty
    // member for a read of uninitialised vectors.
    static std::optional<TCCITTDecodeState> FaxState(const TTIFFVars& v, const uint8_t* data, int64_t size,
                                                     int64_t width) {
        if (!IsCCITT(v.compression)) return std::nullopt;
        return std::optional<TCCITTDecodeState>(std::in_place, data, size, static_cast<int>(width), v.fillOrder);
    }

    // The next row (H bytes), or nullptr with the reason.
    const uint8_t* Next(const char*& why) {
        // The returned pointer is to be used before the next call: it shows the input itself
        // (uncompressed), the LZW decoder's buffer or FRow.
        switch (FComp) {
        case 1:
            if (FEnd - FData < FH) return Short(why);
            FData += FH;
            return FData - FH;
        case 5: {
            if (FH > std::numeric_limits<int>::max()) return Short(why);
            // From the second row on the decoder keeps its own place in the strip, so FData does
            // not move here.
            const uint8_t* r = FLzw(FData, FEnd - FData, static_cast<int>(FH), FState);
            if (!r) why = "truncated or corrupt LZW data in TIFF";
            return r;
        }
        case 32773: return PackBits(why);
        case 2: case 3: case 4: {
            TCCITTDecodeState& f = *FFax;
            // Only Group 3 and Group 4 reach the two-dimensional decoder; its last argument tells
            // them apart.
            const bool complete = FComp == 2 ? CCITTDecodeRowMH(FRow.data(), f)
                                  : FTwoD    ? CCITTDecodeRow2D(FRow.data(), f, FComp == 3)
                                             : CCITTDecodeRow1D(FRow.data(), f);
            if (!complete) why = "truncated fax data";
            return FRow.data();
        }
        default: why = "unsupported TIFF compression"; return nullptr;
        }
    }

private:
    const uint8_t* Short(const char*& why) {
        why = "truncated TIFF data";
        return nullptr;
    }

    // Runs are clamped to the row and to the strip's end.
    const uint8_t* PackBits(const char*& why) {
        // Each run opens with a signed byte n: 0 to 127 means n + 1 literal bytes, -1 to -127
        // means the next byte 1 - n times, -128 means nothing. So 2 is followed by 3 literals, and
        // -2 (FE) by one byte that is written 3 times.
        int64_t out = 0;
        uint8_t* row = FRow.data();
        while (out < FH) {
            if (FData >= FEnd) return Short(why);
            const auto n = static_cast<int8_t>(*FData++);
            if (n >= 0) {
                int64_t k = std::min<int64_t>({int64_t(n) + 1, FH - out, FEnd - FData});
                std::memcpy(row + out, FData, static_cast<size_t>(k));
                // The input advances by the whole run even when the row took only part: with 4
                // bytes of row left, a run of 10 literals copies 4 and skips 10, so the next row
                // starts at a run byte.
                FData += n + 1 <= FEnd - FData ? n + 1 : FEnd - FData;
                out += k;
            } else if (n != -128) {
                if (FData >= FEnd) return Short(why);
                const int64_t k = std::min<int64_t>(1 - int64_t(n), FH - out);
                std::memset(row + out, *FData++, static_cast<size_t>(k));
                out += k;
            }
        }
        return row;
    }

    // FTwoD's initializer reads FComp, and members are set in the order declared here, so FComp
    // must stay ahead of it.
    int FComp;
    TTIFFLZWDecodeProc FLzw;
    const uint8_t* FData;
    const uint8_t* FEnd;
    int64_t FH;
    std::vector<uint8_t> FRow;
    void* FState = nullptr;
    std::optional<TCCITTDecodeState> FFax;
    bool FTwoD = false;
};

// Undoes horizontal differencing: each sample plus the one before it in its channel.
void UndoPredictor(uint8_t* row, int64_t pixels, int samples, int bits, bool intel) {
    // Works left to right in place, since each sum needs its finished left neighbour. The first
    // pixel is stored as it is. Sums wrap: 250, then a difference of 10, gives 4. Other sample
    // sizes are left alone.
    if (bits == 8) {
        for (int64_t i = samples; i < pixels * samples; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - samples]);
    } else if (bits == 16) {
        const int64_t step = int64_t(samples) * 2;
        for (int64_t i = step; i < pixels * step; i += 2) {
            uint8_t* a = row + i;
            const uint8_t* b = row + i - step;
            // 16-bit samples are added as whole numbers in the file's byte order so that the carry
            // reaches the high byte: 00FF plus 0001 gives 0100.
            if (intel) {
                const auto v = static_cast<uint16_t>((a[0] | a[1] << 8) + (b[0] | b[1] << 8));
                a[0] = v & 0xFF;
                a[1] = static_cast<uint8_t>(v >> 8);
            } else {
                const auto v = static_cast<uint16_t>((a[0] << 8 | a[1]) + (b[0] << 8 | b[1]));
                a[0] = static_cast<uint8_t>(v >> 8);
                a[1] = v & 0xFF;
            }
        }
    }
}

// Samples of 2 to 7 bits, one byte each, most significant first.
void Unpack(const uint8_t* in, uint8_t* out, int64_t n, int bits) {
    if (bits == 4) {
        // Even pixels sit in the high half of a byte: A5 gives 10, then 5.
        for (int64_t i = 0; i < n; ++i) out[i] = (i & 1) ? in[i >> 1] & 0x0F : in[i >> 1] >> 4;
        return;
    }
    const int mask = (1 << bits) - 1;
    int64_t bit = 0;
    for (int64_t i = 0; i < n; ++i, bit += bits) {
        // A 16-bit window over two bytes lets a sample cross a byte edge: with 3 bits, sample 2
        // starts at bit 6, and a shift of 16 - 3 - 6 = 7 brings it down. The second byte is read
        // only when the sample reaches into it, which keeps the last sample from reading past the
        // row.
        const int64_t byte = bit >> 3;
        const int shift = 16 - bits - int(bit & 7);
        const unsigned window = unsigned(in[byte]) << 8 | (shift < 8 ? in[byte + 1] : 0u);
        out[i] = static_cast<uint8_t>((window >> shift) & mask);
    }
}

// One page's decoding into the bitmap.
class TPageDecoder {
public:
    TPageDecoder(TStream& s, const TTIFFVars& v, TPxBitmap& b, TPxProgressRec& pr, TPxBitmap* alpha, int64_t base)
        : FS(s), FV(v), FB(b), FPr(pr), FAlpha(alpha), FBase(base), FSize(s.Size()) {
        // JPEG pages have no row kind, their samples being decoded by the JPEG reader. For the
        // others the caller must have checked RowKindOf, or this dereferences an empty optional.
        if (v.compression != 7) FKind = *RowKindOf(v);
        // Pages whose software text begins so have 16-bit grays taken from bits 4 to 11 instead of
        // 8 to 15: 0FFF gives 255 rather than 15.
        FGrayShift = v.software.compare(0, 15, "Look@Molli v1.1") == 0 ? 4 : 8;
    }

    // Strips or tiles, by the page's tags (RequireChunks has made sure they
    // are there).
    void Run() {
        const bool tiled = FV.tileWidth > 0 || FV.tileLength > 0;
        if (tiled) {
            // A tiled page without tile offsets may hold them in the strip tags. RequireChunks
            // makes the same choice, and the two must agree.
            if (!FV.tileOffsets.empty()) Tiles(FV.tileOffsets, FV.tileByteCounts);
            else Tiles(FV.stripOffsets, FV.stripByteCounts);
        } else {
            Strips();
        }
    }

private:
    void Strips() {
        const std::vector<uint32_t>& off = FV.stripOffsets;
        // Per1 is the percentage one row is worth, Per2 that of one strip. Val counts rows, or
        // strips when JPEG data come in several.
        FPr.Per1 = 100.0 / double(FV.length);
        FPr.Per2 = 100.0 / double(off.size());
        FPr.Val = 0;
        FChunks = off.size();
        if (FV.planar == 2) {
            // The offsets list the strips of the red plane, then the green, then the blue: of 6
            // offsets n is 2, and strip 0 takes numbers 0, 2 and 4.
            const size_t n = off.size() / 3;
            FChunks = n;
            for (size_t i = 0; i < n; ++i) {
                const int64_t y0 = int64_t(i) * FV.rowsPerStrip;
                if (y0 >= FV.length) break;
                std::vector<uint8_t> planes[3] = {Chunk(off, FV.stripByteCounts, i),
                                                  Chunk(off, FV.stripByteCounts, n + i),
                                                  Chunk(off, FV.stripByteCounts, 2 * n + i)};
                // A stop can cut Chunk short; decoding the part would raise a truncation error for
                // a read that was merely stopped.
                if (codec::Aborted(FPr)) return;
                DecodePlanar(planes, y0, std::min(FV.rowsPerStrip, FV.length - y0));
                if (codec::Aborted(FPr)) return;
            }
            return;
        }
        for (size_t i = 0; i < off.size(); ++i) {
            // The last strip is cut at the image's end: with 40 rows and 16 per strip, strip 2
            // starts at 32 and has 8 rows.
            const int64_t y0 = int64_t(i) * FV.rowsPerStrip;
            if (y0 >= FV.length) break;
            const std::vector<uint8_t> data = Chunk(off, FV.stripByteCounts, i);
            if (codec::Aborted(FPr)) return;
            DecodeChunk(data, y0, std::min(FV.rowsPerStrip, FV.length - y0), FV.width, 0);
            if (codec::Aborted(FPr)) return;
        }
    }

    // Tiles past the image's grid are ignored; edge tiles are cut at the image's edges.
    void Tiles(const std::vector<uint32_t>& off, const std::vector<uint32_t>& counts) {
        if (FV.planar == 2) throw EPxImageError("TIFF: tiles in separate planes are not supported");
        const int64_t tw = FV.tileWidth, tl = FV.tileLength;
        if (tw <= 0 || tl <= 0) throw EPxImageError("TIFF: a tile has no width or no length");
        // Both counts round up, so a width of 100 with tiles of 64 has 2 across.
        const int64_t across = (FV.width + tw - 1) / tw, down = (FV.length + tl - 1) / tl;
        FPr.Per1 = 100.0 / double(FV.length * across); // every tile counts its rows
        FPr.Per2 = 100.0 / double(off.size());
        FPr.Val = 0;
        FChunks = off.size();
        const size_t n = static_cast<size_t>(std::min<int64_t>(int64_t(off.size()), across * down));
        for (size_t i = 0; i < n; ++i) {
            // Tiles run left to right, then down: with 3 across and sides of 64, tile 5 starts at
            // x 128, y 64.
            const int64_t x0 = int64_t(i) % across * tw, y0 = int64_t(i) / across * tl;
            const std::vector<uint8_t> data = Chunk(off, counts, i);
            if (codec::Aborted(FPr)) return;
            DecodeChunk(data, y0, tl, tw, x0);
            if (codec::Aborted(FPr)) return;
        }
    }

    std::vector<uint8_t> Chunk(const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& counts, size_t i) {
        std::vector<uint8_t> data;
        if (i >= offsets.size()) return data;
        const int64_t pos = FBase + offsets[i];
        if (pos >= FSize) return data; // RequireChunks has refused such a page
        // A missing or zero byte count takes the bytes up to the stream's end; the row loops stop
        // after the rows they need.
        int64_t n = i < counts.size() && counts[i] != 0 ? int64_t(counts[i]) : FSize - pos;
        n = std::min(n, FSize - pos); // capped at the stream's end
        data.resize(static_cast<size_t>(n));
        FS.SetPosition(pos);
        // In parts: a page of one strip is a read of the whole image, which
        // hears a stop between parts (the caller then drops what it got).
        constexpr int64_t kPart = int64_t(4) << 20;
        int64_t got = 0;
        while (got < n) {
            const int64_t part = FS.Read(data.data() + got, std::min(n - got, kPart));
            if (part <= 0) break;
            got += part;
            if (codec::Aborted(FPr)) break;
        }
        // A short read keeps what arrived; the rows it covers are still converted before the
        // decoder reports the missing ones.
        data.resize(static_cast<size_t>(got));
        return data;
    }

    // Rows end on a byte edge, so the bits round up: 17 one-bit pixels take 3 bytes. In separate
    // planes a row holds one sample per pixel.
    int64_t RowBytes(int64_t w, bool planar) const {
        return ((planar ? w : w * FV.samples) * FV.bits + 7) / 8;
    }

    // Rows of the chunk from y0 on (those past the image are decoded and dropped).
    void DecodeChunk(const std::vector<uint8_t>& data, int64_t y0, int64_t rows, int64_t w, int64_t x0) {
        if (FV.compression == 7) return DecodeJPEG(data, y0, rows, w, x0);
        const int64_t h = RowBytes(w, false);
        TRowSource src(FV, data.data(), int64_t(data.size()), h, w);
        // Rows are decoded at the chunk's full width w, but only the part inside the image is
        // written: at x 64 of an image 100 wide, a tile of 64 shows 36 pixels.
        const int64_t visible = std::min(w, FV.width - x0);
        for (int64_t r = 0; r < rows && y0 + r < FV.length; ++r) {
            const char* why = nullptr;
            const uint8_t* row = src.Next(why);
            if (!row) Fail(why);
            // A fax row that ended early comes with both a row and a reason: it is converted first
            // so that the bitmap keeps it, then the error is raised.
            Convert(row, w, y0 + r, x0, visible);
            if (why) Fail(why);
            if (RowDone()) return;
        }
    }

    void DecodePlanar(const std::vector<uint8_t> (&planes)[3], int64_t y0, int64_t rows) {
        // One source per plane, advanced in step. The caller has let through 8-bit RGB only, so
        // each plane gives one byte per pixel and h equals the width.
        const int64_t h = RowBytes(FV.width, true);
        TRowSource r(FV, planes[0].data(), int64_t(planes[0].size()), h, FV.width);
        TRowSource g(FV, planes[1].data(), int64_t(planes[1].size()), h, FV.width);
        TRowSource b(FV, planes[2].data(), int64_t(planes[2].size()), h, FV.width);
        for (int64_t k = 0; k < rows; ++k) {
            const char* why = nullptr;
            const uint8_t* pr = r.Next(why);
            std::vector<uint8_t> red, green;
            if (pr) red.assign(pr, pr + h);
            // A plane is read only if the one before it gave a row, so the reason reported is that
            // of the first failure.
            const uint8_t* pg = pr ? g.Next(why) : nullptr;
            if (pg) green.assign(pg, pg + h);
            const uint8_t* pb = pg ? b.Next(why) : nullptr;
            if (!pb) Fail(why);
            uint8_t* dst = FB.Scanline(static_cast<int>(y0 + k));
            for (int64_t x = 0; x < FV.width; ++x) {
                dst[3 * x] = pb[x];
                dst[3 * x + 1] = green[size_t(x)];
                dst[3 * x + 2] = red[size_t(x)];
            }
            if (RowDone()) return;
        }
    }

    // A JPEG strip or tile: its own scratch record, so the page keeps its size
    // and resolution; RGB pages read their components as they are.
    void DecodeJPEG(const std::vector<uint8_t>& data, int64_t y0, int64_t rows, int64_t w, int64_t x0) {
        TMemoryStream strip(data);
        std::optional<TMemoryStream> tables;
        if (!FV.jpegTables.empty()) tables.emplace(FV.jpegTables);
        TPxBitmap scratch;
        TIOParamsVals sp;
        TPxProgressRec quiet;
        // A JPEG that is one of several reports to this record, which shares only the stop flag,
        // so its percentages stay out of the page's count. A single JPEG reports for the whole
        // page.
        quiet.Aborting = FPr.Aborting;
        TPxReadArgs args;
        args.size = int64_t(data.size());
        ReadJPEGStream(strip, tables ? &*tables : nullptr, scratch, sp, FChunks == 1 ? FPr : quiet, args,
                       FV.photometric == 2);
        if (codec::Aborted(FPr)) return;
        // Copies no more than the chunk, the decoded JPEG and the image all have. A JPEG smaller
        // than its strip or tile leaves the rest as allocated.
        const int64_t cw = std::min({w, int64_t(scratch.GetWidth()), FV.width - x0});
        const int64_t ch = std::min({rows, int64_t(scratch.GetHeight()), FV.length - y0});
        for (int64_t r = 0; r < ch; ++r)
            std::memcpy(FB.Scanline(static_cast<int>(y0 + r)) + x0 * 3, scratch.Scanline(static_cast<int>(r)),
                        static_cast<size_t>(cw * 3));
        if (FChunks > 1) {
            ++FPr.Val;
            codec::Report(FPr, static_cast<int>(FPr.Val * FPr.Per2));
        }
    }

    // Progress after a row; true when the read is to stop.
    bool RowDone() {
        ++FPr.Val;
        codec::Report(FPr, static_cast<int>(FPr.Val * FPr.Per1));
        return codec::Aborted(FPr);
    }

    // Values are dropped when the page is read without an alpha channel, so Convert need not test
    // for one.
    void Alpha(int64_t y, int64_t x, uint8_t a) {
        if (FAlpha) FAlpha->Scanline(static_cast<int>(y))[x] = a;
    }

    // One decoded row (w pixels of the chunk) into bitmap row y from pixel x0,
    // the first n of them.
    void Convert(const uint8_t* in, int64_t w, int64_t y, int64_t x0, int64_t n) {
        const int spp = FV.samples;
        // Predictor 2 is undone only under LZW.
        const bool differenced = FV.predictor == 2 && FV.compression == 5 && (FV.bits == 8 || FV.bits == 16);
        // 8-bit RGB rows add up the differences as they convert; others are
        // undone first, in place: the row is then the LZW decoder's own buffer.
        if (differenced && FKind != TRowKind::RGB8) UndoPredictor(const_cast<uint8_t*>(in), w, spp, FV.bits, FV.intel);
        uint8_t* dst = FB.Scanline(static_cast<int>(y));
        switch (FKind) {
        case TRowKind::RGB8:
            if (differenced) {
                // The running sums start at 0 for each row and wrap at 256. Being local, they
                // leave the row buffer untouched and need only the visible pixels.
                uint8_t r = 0, g = 0, b = 0, a = 0;
                for (int64_t x = 0; x < n; ++x, in += spp) {
                    uint8_t* d = dst + (x0 + x) * 3;
                    d[0] = b = static_cast<uint8_t>(b + in[2]);
                    d[1] = g = static_cast<uint8_t>(g + in[1]);
                    d[2] = r = static_cast<uint8_t>(r + in[0]);
                    if (spp == 4) Alpha(y, x0 + x, a = static_cast<uint8_t>(a + in[3]));
                }
                break;
            }
            for (int64_t x = 0; x < n; ++x, in += spp) {
                uint8_t* d = dst + (x0 + x) * 3;
                d[0] = in[2];
                d[1] = in[1];
                d[2] = in[0];
                if (spp == 4) Alpha(y, x0 + x, in[3]);
            }
            break;
        case TRowKind::RGB16: {
            // Only the high byte survives, so hexadecimal 1234 becomes 12: it is the second of the
            // pair in Intel order, the first otherwise.
            const int hi = FV.intel ? 1 : 0; // the high-order byte, in the file's byte order
            for (int64_t x = 0; x < n; ++x, in += 2 * spp) {
                uint8_t* d = dst + (x0 + x) * 3;
                d[0] = in[4 + hi];
                d[1] = in[2 + hi];
                d[2] = in[hi];
            }
            break;
        }
        case TRowKind::RGB555:
            for (int64_t x = 0; x < n; ++x, in += 2) {
                const int v = in[0] | in[1] << 8;
                uint8_t* d = dst + (x0 + x) * 3;
                // Five bits are scaled by 8, so 31 gives 248; the top bit of the 16 is ignored.
                d[2] = static_cast<uint8_t>((v >> 10 & 31) * 8);
                d[1] = static_cast<uint8_t>((v >> 5 & 31) * 8);
                d[0] = static_cast<uint8_t>((v & 31) * 8);
            }
            break;
        case TRowKind::PaletteAlpha:
            for (int64_t x = 0; x < n; ++x, in += 2) {
                Put(dst, x0 + x, Map(in[0]));
                Alpha(y, x0 + x, static_cast<uint8_t>(255 - in[1]));
            }
            break;
        case TRowKind::Palette: {
            if (FV.bits < 8) {
                // The row's w pixels are unpacked to a byte each and read from this buffer, which
                // is kept from row to row.
                FUnpacked.resize(static_cast<size_t>(w));
                Unpack(in, FUnpacked.data(), w, FV.bits);
                in = FUnpacked.data();
            }
            for (int64_t x = 0; x < n; ++x) Put(dst, x0 + x, Map(in[x]));
            break;
        }
        case TRowKind::Gray:
        case TRowKind::GrayAlpha: {
            if (FV.bits == 4) {
                FUnpacked.resize(static_cast<size_t>(w));
                Unpack(in, FUnpacked.data(), w, 4);
                for (auto& g : FUnpacked) g = static_cast<uint8_t>(g * 16);
                in = FUnpacked.data();
            }
            // With alpha the samples alternate, gray at even bytes and alpha at odd ones.
            const int step = FKind == TRowKind::GrayAlpha ? 2 : 1;
            for (int64_t x = 0; x < n; ++x, in += step) {
                const uint8_t g = FV.photometric == 0 ? static_cast<uint8_t>(255 - in[0]) : in[0];
                uint8_t* d = dst + (x0 + x) * 3;
                d[0] = d[1] = d[2] = g;
                if (step == 2) Alpha(y, x0 + x, in[1]);
            }
            break;
        }
        case TRowKind::Gray16:
            for (int64_t x = 0; x < n; ++x, in += 2) {
                const int v = FV.intel ? in[0] | in[1] << 8 : in[0] << 8 | in[1];
                // WhiteIsZero is turned round at 16 bits, before the shift: 0 becomes 65535, then
                // 255.
                const int s = (FV.photometric == 0 ? 65535 - v : v) >> FGrayShift;
                uint8_t* d = dst + (x0 + x) * 3;
                d[0] = d[1] = d[2] = static_cast<uint8_t>(s);
            }
            break;
        case TRowKind::Bilevel: {
            // Fax rows come white as 1; BlackIsZero pages are their negatives.
            const bool invert = (FV.photometric == 0 && !IsCCITT(FV.compression)) ||
                                (FV.photometric == 1 && IsCCITT(FV.compression));
            // Strips start at x 0 and take this path: whole bytes are copied, inverted where
            // needed. That works only from a byte edge of the bitmap row.
            if ((x0 & 7) == 0) {
                uint8_t* d = dst + x0 / 8;
                const int64_t bytes = (n + 7) / 8;
                for (int64_t i = 0; i < bytes; ++i) d[i] = invert ? static_cast<uint8_t>(~in[i]) : in[i];
            } else {
                for (int64_t x = 0; x < n; ++x) {
                    // Comparing with invert flips the bit. Each pixel is set or cleared by itself,
                    // leaving its neighbours in the byte alone: pixel 13 is mask 04 of byte 1.
                    const bool bit = ((in[x >> 3] >> (7 - (x & 7))) & 1) != invert;
                    const int64_t px = x0 + x;
                    if (bit) dst[px >> 3] |= static_cast<uint8_t>(0x80 >> (px & 7));
                    else dst[px >> 3] &= static_cast<uint8_t>(~(0x80 >> (px & 7)));
                }
            }
            break;
        }
        case TRowKind::CMYK:
            for (int64_t x = 0; x < n; ++x, in += 4) {
                // Ink values are turned into light and dimmed by black: cyan 0 with black 55 gives
                // red 255 * 200 / 255 = 200.
                const int k = 255 - in[3];
                uint8_t* d = dst + (x0 + x) * 3;
                d[2] = static_cast<uint8_t>((255 - in[0]) * k / 255);
                d[1] = static_cast<uint8_t>((255 - in[1]) * k / 255);
                d[0] = static_cast<uint8_t>((255 - in[2]) * k / 255);
            }
            break;
        case TRowKind::Lab:
            // The second and third bytes are signed: F6 means -10.
            for (int64_t x = 0; x < n; ++x, in += 3)
                Put(dst, x0 + x, CIELabToRGB(TCIELab{in[0], static_cast<int8_t>(in[1]), static_cast<int8_t>(in[2])}));
            break;
        }
    }

    // An index beyond the map, or a page without one, gives black.
    TRGBTriple Map(uint8_t i) const { return i < FV.colorMap.size() ? FV.colorMap[i] : TRGBTriple{0, 0, 0}; }
    static void Put(uint8_t* dst, int64_t x, const TRGBTriple& c) {
        dst[3 * x] = c.rgbtBlue;
        dst[3 * x + 1] = c.rgbtGreen;
        dst[3 * x + 2] = c.rgbtRed;
    }
    [[noreturn]] static void Fail(const char* why) { throw EPxImageError(why); }

    TStream& FS;
    // Held by reference, so the caller's record must live as long as the decoder.
    const TTIFFVars& FV;
    TPxBitmap& FB;
    TPxProgressRec& FPr;
    TPxBitmap* FAlpha;
    int64_t FBase, FSize;
    TRowKind FKind = TRowKind::RGB8;
    int FGrayShift = 8;
    size_t FChunks = 1;
    std::vector<uint8_t> FUnpacked;
};

// A page without the strips or tiles that cover it has no picture: that is
// an error, never a blank image, and it is found before the image is
// allocated (a header may declare millions of rows).
void RequireChunks(const TTIFFVars& v, int64_t base, int64_t fileSize) {
    auto missing = [](const std::string& why) { throw EPxImageError("Error reading TIFF: " + why); };
    const bool tiled = v.tileWidth > 0 || v.tileLength > 0;
    const bool tileTags = tiled && !v.tileOffsets.empty();
    const std::vector<uint32_t>& offsets = tileTags ? v.tileOffsets : v.stripOffsets;
    const char* kind = tiled ? "tile" : "strip";
    if (offsets.empty()) missing(std::string("the page has no ") + kind + " offsets");
    int64_t needed;
    if (tiled) {
        if (v.tileWidth <= 0 || v.tileLength <= 0) return; // the decoder says what is wrong
        needed = (v.width + v.tileWidth - 1) / v.tileWidth * ((v.length + v.tileLength - 1) / v.tileLength);
    } else {
        // 100 rows at 16 per strip need 7 strips, or 21 when the three planes are separate.
        needed = (v.length + v.rowsPerStrip - 1) / v.rowsPerStrip * (v.planar == 2 ? 3 : 1);
    }
    if (int64_t(offsets.size()) < needed)
        missing("the page has " + std::to_string(offsets.size()) + " " + kind + "s of the " + std::to_string(needed) +
                " it needs");
    // Only the first `needed` offsets are checked; surplus ones do not make a page fail here.
    for (size_t i = 0; i < size_t(needed); ++i)
        if (base + offsets[i] >= fileSize) missing(std::string(kind) + " " + std::to_string(i) + " lies outside the file");
}

// Orientation by the tag: mirrors and quarter turns, counter-clockwise angles.
void Orient(TPxBitmap& b, int orientation) {
    // The alpha channel gets the same turn as the picture, or the two would no longer line up.
    auto turn = [&](double angle) {
        RotateKernel(b, false, nullptr, angle, TRGBTriple{0, 0, 0}, {});
        if (b.HasAlphaChannel()) RotateKernel(*b.GetAlphaChannel(), false, nullptr, angle, TRGBTriple{0, 0, 0}, {});
    };
    auto flip = [&](int direction) {
        FlipKernel(b, direction);
        if (b.HasAlphaChannel()) FlipKernel(*b.GetAlphaChannel(), direction);
    };
    switch (orientation) {
    case 2: flip(0); break;
    case 3: flip(1); flip(0); break;
    case 4: flip(1); break;
    // The quarter turn takes (x, y) to (H-1-y, x), H being the height, and the mirror then gives
    // (y, x). The order matters: mirroring first would give orientation 7 instead.
    case 5: turn(-90); flip(0); break; // transpose
    case 6: turn(-90); break;
    case 7: turn(90); flip(0); break; // transverse
    case 8: turn(90); break;
    default: break;
    }
}

void ReadOldJPEG(TStream& s, const TTIFFVars& v, int64_t base, TPxBitmap& b, TPxProgressRec& pr) {
    const int64_t size = s.Size();
    const int64_t pos = base + v.jpegIFOffset;
    if (pos >= size) throw EPxImageError("TIFF: the JPEG data lie outside the file");
    // A length of 0 takes the rest of the stream, and a longer one is cut to it.
    const int64_t n = v.jpegIFLength > 0 ? std::min(v.jpegIFLength, size - pos) : size - pos;
    std::vector<uint8_t> data(static_cast<size_t>(n));
    s.SetPosition(pos);
    data.resize(static_cast<size_t>(std::max<int64_t>(s.Read(data.data(), n), 0)));
    TMemoryStream m(std::move(data));
    // The JPEG reader writes its fields to this throwaway record, so those of the TIFF page stand.
    TIOParamsVals own;
    TPxReadArgs args;
    args.size = m.Size();
    ReadJPEGStream(m, nullptr, b, own, pr, args, false);
}

} // namespace

int ReadTIFFStream(TPxBitmap* bitmap, TStream& stream, TIOParamsVals* params, TPxProgressRec& progress,
                   const TPxReadArgs& args) {
    // Zeroed first, so a read that fails before the pages are counted does not leave an old count.
    if (params) params->FTIFFImageCount = 0;
    // The header is read where the stream stands; its offsets count from the base.
    const int64_t start = stream.Position();
    const int64_t base = args.offsetsFromPosition ? start : 0;
    TTIFFHeader header;
    if (!ReadTIFFHeader(stream, start, header)) throw EPxImageError("Not a TIFF file: no byte-order mark");
    if (header.Version == 43) throw EPxImageError("BigTIFF files are not supported");
    // Counting alone finds no page quietly; a read of a page that is not
    // there is an error, so that no caller takes it for an empty image.
    if (header.FirstIFD == 0) {
        if (!params) return 0;
        throw EPxImageError("Error reading TIFF: the file holds no page");
    }
    TTIFFDirectory dir(stream, base, header.Intel);
    bool found = false;
    // Without params this is a count only, and -1 keeps the walk from loading a page.
    const int count = dir.Walk(header.FirstIFD, params ? params->FTIFFImageIndex : -1, found);
    if (!params) return count;
    params->FTIFFImageCount = count;
    if (!found) {
        if (count == 0) throw EPxImageError("Error reading TIFF: the first page's directory lies outside the file");
        throw EPxImageError("Error reading TIFF: the file holds " + std::to_string(count) + " pages, no page " +
                            std::to_string(params->FTIFFImageIndex + 1));
    }

    TIOParamsVals& p = *params;
    const TTIFFVars v = [&] {
        TTIFFVars t = GatherVars(dir);
        // A decoder set in the record goes before the one installed for the program.
        t.lzw = p.FTIFFLZWDecode ? p.FTIFFLZWDecode : TIFFLZWDecodeHook;
        return t;
    }();
    WriteFields(dir, v, p);
    const int64_t exifIFD = dir.GetTagValue(tagExifIFD, 0);
    if (exifIFD > 0) {
        // A directory of its own, since loading into dir would drop the page's entries. If it
        // cannot be loaded, the page is still read, without these fields.
        TTIFFDirectory exif(stream, base, header.Intel);
        if (exif.Load(static_cast<uint32_t>(exifIFD))) ReadExifIFD(exif, p);
    }
    if (v.compression == 5 && !v.lzw) throw EPxImageError("TIFF: no LZW decoder is installed");
    // A null bitmap or paramsOnly ends here: the fields are complete and no pixel has been
    // touched.
    if (args.paramsOnly || !bitmap) return count;
    TPxBitmap& b = *bitmap;

    // Old-style JPEG (6) is read as one whole JPEG stream, with the bitmap left for the JPEG
    // reader to set up, so the layout checks do not apply. Process 2 and above falls through and
    // is refused as unsupported.
    if (v.compression == 6 && v.jpegProcess < 2) {
        ReadOldJPEG(stream, v, base, b, progress);
    } else {
        if (v.width <= 0 || v.length <= 0) throw EPxImageError("TIFF: the image has no width or no length");
        const bool known = v.compression == 1 || IsCCITT(v.compression) || v.compression == 5 ||
                           v.compression == 7 || v.compression == 32773;
        if (!known) throw EPxImageError("TIFF: " + CompressionName(v.compression) + " pages are not supported");
        if (v.compression != 7 && !RowKindOf(v))
            throw EPxImageError("TIFF: pages of " + LayoutName(v) + " are not supported");
        // The fax decoders give one-bit rows; under another layout Convert would read them as
        // wider samples.
        if (IsCCITT(v.compression) && RowKindOf(v) != TRowKind::Bilevel)
            throw EPxImageError("TIFF: " + CompressionName(v.compression) + " pages of " + LayoutName(v) +
                                " are not supported");
        if (v.planar == 2 && !(v.photometric == 2 && v.samples == 3 && v.bits == 8 && v.compression != 7))
            throw EPxImageError("TIFF: separate planes of " + LayoutName(v) + " are not supported");
        if (v.tileWidth > 65536 || v.tileLength > 65536)
            throw EPxImageError("TIFF: tiles of more than 65536 pixels a side are not supported");
        // A tile may be larger than the image, so it is measured apart; row buffers are sized by
        // the tile's or the strip's width.
        if (v.tileWidth > 0 && v.tileLength > 0) codec::CheckImageSize(v.tileWidth, v.tileLength, 24, kTiffFmt);
        codec::CheckImageSize(v.width, std::min(v.rowsPerStrip, v.length), 24, kTiffFmt);
        RequireChunks(v, base, stream.Size());
        // Must match the row kind: Bilevel writes single bits, the others three bytes a pixel. A
        // 1-bit palette page needs colours and JPEG rows are copied as three bytes a pixel, so
        // both get Pixel24RGB.
        const bool oneBit = v.bits == 1 && v.samples == 1 && v.photometric != 3 && v.compression != 7;
        codec::AllocateCleared(b, static_cast<int>(v.width), static_cast<int>(v.length),
                               oneBit ? Pixel1Bit : Pixel24RGB, kTiffFmt);
        TPxBitmap* alpha = nullptr;
        const bool hasAlpha = (v.samples == 4 && v.extraSamples == 2) || (v.samples == 2 && v.bits == 8) ||
                              (v.samples == 4 && v.photometric == 2);
        if (!args.noAlpha && hasAlpha && v.compression != 7 && !oneBit) {
            // The channel starts at 255 throughout, and pixels whose rows are not reached keep
            // that.
            alpha = b.GetAlphaChannel();
            alpha->Fill(255);
            alpha->SetFull(false);
        }
        TPageDecoder(stream, v, b, progress, alpha, base).Run();
    }
    // Done last, on the finished picture, since rows are written in stored order. A stopped read
    // is left unturned.
    if (p.FTIFFAutoOrientation && v.orientation != 1 && !codec::Aborted(progress)) Orient(b, v.orientation);
    return count;
}

// A stream that is no TIFF, or a BigTIFF one, counts as 0 pages instead of raising.
int CountTIFFPages(TStream& stream) {
    std::atomic<bool> aborting = false;
    TPxProgressRec progress;
    progress.Aborting = &aborting;
    try {
        return ReadTIFFStream(nullptr, stream, nullptr, progress, TPxReadArgs{});
    } catch (const EPxImageError&) {
        return 0;
    }
}

void ReadTIFFCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                   const TPxReadArgs& args) {
    // Cleared first so that a read that raises leaves 0, not a stale number.
    if (args.imageCount) *args.imageCount = 0;
    const int count = ReadTIFFStream(&bitmap, stream, &params, progress, args);
    if (args.imageCount) *args.imageCount = count;
}

} // namespace sx
