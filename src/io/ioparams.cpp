/*
 * Sets the record of image parameters to its defaults, copies it, describes it in words and
 * reaches its fields by name. The constructor runs Reset for the starting state; Assign copies one
 * record into another, while CopyCompressionParams moves just the encoding choices. The table
 * kParamNames pairs names with member pointers and serves both directions: SetParamByName parses
 * text into a field, ParamTexts lists the texts a record holds. Resetting and copying name their
 * fields one by one, so a new field has to be added to each by hand. Nothing here locks, so
 * callers must keep two threads off one record.
 */
#include "io/ioparams.h"

#include "core/pxbitmap.h"
#include "platform/numtext.h"

#include <cctype>
#include <chrono>
#include <climits>
#include <ctime>
#include <strings.h>
#include <type_traits>
#include <variant>

namespace sx {

// Today's local date as a whole number of days, the form FTGADate holds; the time of day is
// dropped. On 1 March 2024 the result is 45352.
double TodayDate() {
    std::time_t t = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&t, &tmv);
    // Days from 1899-12-30 to the local date (civil-from-days arithmetic).
    int y = tmv.tm_year + 1900, m = tmv.tm_mon + 1, d = tmv.tm_mday;
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at the very end. For 1 January 1970, y becomes 1969.
    y -= m <= 2;
    // An era is 400 years, the span after which the Gregorian calendar repeats. Integer division
    // truncates toward zero, so a negative year is moved down by 399 first to round downwards.
    // 1969 gives era 4 and yoe 369.
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    // Days since 1 March, with months numbered from March = 0; (153 * month + 2) / 5 yields the
    // days before a month without a table. January is month 10, so 1 January gives 1532 / 5 = 306.
    int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // Adds the leap days passed so far in the era. yoe stays below 400, so no term for the
    // 400-year rule is needed. The example gives 134685 + 92 - 3 + 306 = 135080.
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, and 719468 moves the zero point from 1 March of
    // year 0 to 1 January 1970. The example ends at 584388 + 135080 - 719468 = 0.
    long days1970 = long(era) * 146097 + doe - 719468;
    // 1 January 1970 is day 25569 when counting from 30 December 1899.
    return double(days1970 + 25569);
}

// FOwner is set here and left alone by Reset and Assign, so a record stays with the component it
// was built for even when its values come from another one.
TIOParamsVals::TIOParamsVals(TImagingIO* owner) : FOwner(owner) { Reset(); }

// Defined here, where core/pxbitmap.h makes TPxBitmap a complete type; destroying the owned
// thumbnail needs that.
TIOParamsVals::~TIOParamsVals() = default;

// The count is a field of its own, so it has to drop to 0 together with the entries; a stale count
// would promise entries that are gone.
void TIOParamsVals::FreeColorMap() {
    FColorMap.clear();
    FColorMapCount = 0;
}

// Replaces the earlier map with a copy, so the caller keeps its own array. colors must point to at
// least count entries; a count of 0 leaves the map empty.
void TIOParamsVals::SetColorMap(const TRGBTriple* colors, int count) {
    FColorMap.assign(colors, colors + count);
    FColorMapCount = count;
}

// Puts the format settings, texts and metadata back to their defaults. FWidth, FHeight, FDpiX and
// FDpiY are not touched, so they keep their values when an existing record is reset.
void TIOParamsVals::Reset() {
    FreeColorMap();
    FFileName.clear();
    FFileType = iffUnknown;
    FBitsPerSample = 8;
    FSamplesPerPixel = 3;
    // Marks the depth above as a mere default; SetParamByName turns this on once a caller has
    // named a depth field.
    FDepthChosen = false;

    FGIFVersion = "GIF89a";
    FGIFImageIndex = 0;
    FGIFXPos = FGIFYPos = 0;
    FGIFDelayTime = 0;
    FGIFTransparent = false;
    FGIFTranspColor = TRGBTriple{0, 0, 0};
    FGIFInterlaced = false;
    FGIFWinWidth = FGIFWinHeight = 0;
    FGIFBackground = TRGBTriple{0, 0, 0};
    FGIFRatio = 0;
    // The LZW routines are picked up at the moment of the reset. The record then keeps them until
    // another Reset, an Assign or a CopyCompressionParams replaces them.
    FGIFLZWDecode = GIFLZWDecodeHook;
    FGIFLZWEncode = GIFLZWEncodeHook;
    FGIFImageCount = 0;
    FGIFComments.clear();

    FTIFFCompression = 0;
    FTIFFPhotometric = 2;
    FTIFFPlanarConfig = 1;
    FTIFFImageIndex = 0;
    FTIFFXPos = FTIFFYPos = 0;
    FTIFFDocumentName.clear();
    FTIFFImageDescription.clear();
    FTIFFPageName.clear();
    FTIFFPageNumber = FTIFFPageCount = 0;
    FTIFFOrientation = 1;
    FTIFFLZWDecode = TIFFLZWDecodeHook;
    FTIFFLZWEncode = TIFFLZWEncodeHook;
    FTIFFImageCount = 0;
    FTIFFAutoOrientation = false;
    FTIFFJpegQuality = 80;

    // GetFileFormatDescription shows how these codes are read: 2 is YCbCr here, while the 1 in
    // FJ2000ColorSpace below is RGB. Each format has its own numbering, so codes cannot be carried
    // from one to another.
    FJpegColorSpace = 2;
    FJpegQuality = 80;
    FJpegDCTMethod = 0;
    FJpegOptimalHuffman = false;
    FJpegSmooth = 0;
    FJpegProgressive = false;
    FJpegScale = 1;
    FJpegMarkers.clear();
    FJpegScaleDenom = 1;
    FOriginalWidth = FOriginalHeight = 0;

    FJ2000ColorSpace = 1;
    FJ2000Rate = 1.0;
    FJ2000ScalableBy = 0;
    FBMPCompression = 0;
    FBMPVersion = 1;
    FPCXVersion = 5;
    FPCXCompression = 1;
    FICOImageIndex = 0;
    FICOBackground = TRGBTriple{255, 255, 255};
    FCURImageIndex = 0;
    FCURHotSpotX = FCURHotSpotY = 0;
    FCURBackground = TRGBTriple{255, 255, 255};

    FPNGInterlaced = false;
    FPNGBackground = TRGBTriple{0, 0, 0};
    FPNGFilter = 0;
    FPNGCompression = 5;
    FTGAXPos = FTGAYPos = 0;
    FTGACompressed = true;
    FTGAImageID.clear();
    FTGAAuthor.clear();
    // This default depends on the clock: records reset on different days differ in this field,
    // which matters when comparing two fresh records.
    FTGADate = TodayDate();
    FTGAJobName.clear();
    FTGABackground = TRGBTriple{0, 0, 0};
    FTGAAspectRatio = 1.0;
    FTGAGamma = 2.2;
    FTGAGrayed = false;

    FIPTCInfo.Clear();
    FPXMComments.clear();
    ResetEXIF();
}

// Shared by Reset and ClearTexts, so a new EXIF field cleared here is covered by both.
void TIOParamsVals::ResetEXIF() {
    FEXIFHasData = false;
    // Frees the thumbnail bitmap, so a pointer to it taken earlier is no longer valid.
    FEXIFThumbnail.reset();
    FEXIFImageDescription.clear();
    FEXIFMake.clear();
    FEXIFModel.clear();
    // EXIF numbers its orientations from 1 to 8, so 0 is none of them; FTIFFOrientation, by
    // contrast, starts at 1.
    FEXIFOrientation = 0;
    FEXIFXResolution = FEXIFYResolution = 0;
    FEXIFResolutionUnit = 0;
    FEXIFSoftware.clear();
    FEXIFDateTime.clear();
    // The array fields keep their fixed length and are zeroed element by element instead of being
    // emptied.
    FEXIFWhitePoint.fill(0);
    FEXIFPrimaryChromaticities.fill(0);
    FEXIFYCbCrCoefficients.fill(0);
    FEXIFYCbCrPositioning = 0;
    FEXIFReferenceBlackWhite.fill(0);
    FEXIFCopyright.clear();
    FEXIFExposureTime = FEXIFFNumber = 0;
    FEXIFExposureProgram = 0;
    FEXIFISOSpeedRatings.fill(0);
    FEXIFExifVersion.clear();
    FEXIFDateTimeOriginal.clear();
    FEXIFDateTimeDigitized.clear();
    FEXIFCompressedBitsPerPixel = FEXIFShutterSpeedValue = FEXIFApertureValue = FEXIFBrightnessValue =
        FEXIFExposureBiasValue = FEXIFMaxApertureValue = FEXIFSubjectDistance = 0;
    FEXIFMeteringMode = FEXIFLightSource = FEXIFFlash = 0;
    FEXIFFocalLength = 0;
    FEXIFSubsecTime.clear();
    FEXIFSubsecTimeOriginal.clear();
    FEXIFSubsecTimeDigitized.clear();
    FEXIFFlashPixVersion.clear();
    FEXIFColorSpace = FEXIFPixelXDimension = FEXIFPixelYDimension = 0;
    FEXIFRelatedSoundFile.clear();
    FEXIFFocalPlaneXResolution = FEXIFFocalPlaneYResolution = 0;
    FEXIFFocalPlaneResolutionUnit = 0;
    FEXIFExposureIndex = 0;
    FEXIFSensingMethod = FEXIFFileSource = FEXIFSceneType = 0;
    FEXIFUserComment.clear();
    FEXIFUserCommentCode.clear();
}

// Covers every source that ParamTexts reads, and more: the EXIF numbers and thumbnail go too, as
// do JPEG markers of all types, not just comments. FFileName, FGIFVersion and the compression
// settings stay.
void TIOParamsVals::ClearTexts() {
    FIPTCInfo.Clear();
    FJpegMarkers.clear();
    ResetEXIF();
    FGIFComments.clear();
    FTIFFDocumentName.clear();
    FTIFFImageDescription.clear();
    FTIFFPageName.clear();
    FTGAImageID.clear();
    FTGAAuthor.clear();
    FTGAJobName.clear();
    FPXMComments.clear();
}

// Copies field by field, the file name and type, the indexes and the LZW routines included. A
// field left out of this list would silently keep its old value in the target. FOwner is
// deliberately absent from the copy.
void TIOParamsVals::Assign(const TIOParamsVals& s) {
    // Assigning a record to itself changes nothing, and the nested Assign calls below never get
    // their own object as the source.
    if (&s == this) return;
    FFileName = s.FFileName;
    FFileType = s.FFileType;
    FBitsPerSample = s.FBitsPerSample;
    FSamplesPerPixel = s.FSamplesPerPixel;
    FDepthChosen = s.FDepthChosen;
    FWidth = s.FWidth;
    FHeight = s.FHeight;
    FDpiX = s.FDpiX;
    FDpiY = s.FDpiY;
    FColorMapCount = s.FColorMapCount;
    FColorMap = s.FColorMap; // an independent copy

    FTIFFCompression = s.FTIFFCompression;
    FTIFFImageIndex = s.FTIFFImageIndex;
    FTIFFPhotometric = s.FTIFFPhotometric;
    FTIFFPlanarConfig = s.FTIFFPlanarConfig;
    FTIFFXPos = s.FTIFFXPos;
    FTIFFYPos = s.FTIFFYPos;
    FTIFFDocumentName = s.FTIFFDocumentName;
    FTIFFImageDescription = s.FTIFFImageDescription;
    FTIFFPageName = s.FTIFFPageName;
    FTIFFPageNumber = s.FTIFFPageNumber;
    FTIFFPageCount = s.FTIFFPageCount;
    FTIFFOrientation = s.FTIFFOrientation;
    FTIFFLZWDecode = s.FTIFFLZWDecode;
    FTIFFLZWEncode = s.FTIFFLZWEncode;
    FTIFFAutoOrientation = s.FTIFFAutoOrientation;
    FTIFFJpegQuality = s.FTIFFJpegQuality;
    FTIFFImageCount = s.FTIFFImageCount;

    FGIFVersion = s.FGIFVersion;
    FGIFImageIndex = s.FGIFImageIndex;
    FGIFXPos = s.FGIFXPos;
    FGIFYPos = s.FGIFYPos;
    FGIFDelayTime = s.FGIFDelayTime;
    FGIFTransparent = s.FGIFTransparent;
    FGIFTranspColor = s.FGIFTranspColor;
    FGIFInterlaced = s.FGIFInterlaced;
    FGIFWinWidth = s.FGIFWinWidth;
    FGIFWinHeight = s.FGIFWinHeight;
    FGIFBackground = s.FGIFBackground;
    FGIFRatio = s.FGIFRatio;
    FGIFLZWDecode = s.FGIFLZWDecode;
    FGIFLZWEncode = s.FGIFLZWEncode;
    FGIFImageCount = s.FGIFImageCount;
    FGIFComments = s.FGIFComments;

    FJpegColorSpace = s.FJpegColorSpace;
    FJpegQuality = s.FJpegQuality;
    FJpegDCTMethod = s.FJpegDCTMethod;
    FJpegOptimalHuffman = s.FJpegOptimalHuffman;
    FJpegSmooth = s.FJpegSmooth;
    FJpegProgressive = s.FJpegProgressive;
    FJpegScale = s.FJpegScale;
    FJpegMarkers = s.FJpegMarkers;
    FJpegScaleDenom = s.FJpegScaleDenom;
    FOriginalWidth = s.FOriginalWidth;
    FOriginalHeight = s.FOriginalHeight;

    FJ2000ColorSpace = s.FJ2000ColorSpace;
    FJ2000Rate = s.FJ2000Rate;
    FJ2000ScalableBy = s.FJ2000ScalableBy;
    FPCXVersion = s.FPCXVersion;
    FPCXCompression = s.FPCXCompression;
    FBMPVersion = s.FBMPVersion;
    FBMPCompression = s.FBMPCompression;
    FICOImageIndex = s.FICOImageIndex;
    FICOBackground = s.FICOBackground;
    FCURImageIndex = s.FCURImageIndex;
    FCURHotSpotX = s.FCURHotSpotX;
    FCURHotSpotY = s.FCURHotSpotY;
    FCURBackground = s.FCURBackground;
    FPNGInterlaced = s.FPNGInterlaced;
    FPNGBackground = s.FPNGBackground;
    FPNGFilter = s.FPNGFilter;
    FPNGCompression = s.FPNGCompression;
    FTGAXPos = s.FTGAXPos;
    FTGAYPos = s.FTGAYPos;
    FTGACompressed = s.FTGACompressed;
    FTGAImageID = s.FTGAImageID;
    FTGAAuthor = s.FTGAAuthor;
    FTGADate = s.FTGADate;
    FTGAJobName = s.FTGAJobName;
    FTGABackground = s.FTGABackground;
    FTGAAspectRatio = s.FTGAAspectRatio;
    FTGAGamma = s.FTGAGamma;
    FTGAGrayed = s.FTGAGrayed;

    FIPTCInfo.Assign(&s.FIPTCInfo);
    FPXMComments = s.FPXMComments;

    FEXIFHasData = s.FEXIFHasData;
    if (s.FEXIFThumbnail) {
        if (!FEXIFThumbnail) FEXIFThumbnail = std::make_unique<TPxBitmap>();
        FEXIFThumbnail->Assign(*s.FEXIFThumbnail);
    }
    FEXIFImageDescription = s.FEXIFImageDescription;
    FEXIFMake = s.FEXIFMake;
    FEXIFModel = s.FEXIFModel;
    FEXIFOrientation = s.FEXIFOrientation;
    FEXIFXResolution = s.FEXIFXResolution;
    FEXIFYResolution = s.FEXIFYResolution;
    FEXIFResolutionUnit = s.FEXIFResolutionUnit;
    FEXIFSoftware = s.FEXIFSoftware;
    FEXIFDateTime = s.FEXIFDateTime;
    FEXIFWhitePoint = s.FEXIFWhitePoint;
    FEXIFPrimaryChromaticities = s.FEXIFPrimaryChromaticities;
    FEXIFYCbCrCoefficients = s.FEXIFYCbCrCoefficients;
    FEXIFYCbCrPositioning = s.FEXIFYCbCrPositioning;
    FEXIFReferenceBlackWhite = s.FEXIFReferenceBlackWhite;
    FEXIFCopyright = s.FEXIFCopyright;
    FEXIFExposureTime = s.FEXIFExposureTime;
    FEXIFFNumber = s.FEXIFFNumber;
    FEXIFExposureProgram = s.FEXIFExposureProgram;
    FEXIFISOSpeedRatings = s.FEXIFISOSpeedRatings;
    FEXIFExifVersion = s.FEXIFExifVersion;
    FEXIFDateTimeOriginal = s.FEXIFDateTimeOriginal;
    FEXIFDateTimeDigitized = s.FEXIFDateTimeDigitized;
    FEXIFCompressedBitsPerPixel = s.FEXIFCompressedBitsPerPixel;
    FEXIFShutterSpeedValue = s.FEXIFShutterSpeedValue;
    FEXIFApertureValue = s.FEXIFApertureValue;
    FEXIFBrightnessValue = s.FEXIFBrightnessValue;
    FEXIFExposureBiasValue = s.FEXIFExposureBiasValue;
    FEXIFMaxApertureValue = s.FEXIFMaxApertureValue;
    FEXIFSubjectDistance = s.FEXIFSubjectDistance;
    FEXIFMeteringMode = s.FEXIFMeteringMode;
    FEXIFLightSource = s.FEXIFLightSource;
    FEXIFFlash = s.FEXIFFlash;
    FEXIFFocalLength = s.FEXIFFocalLength;
    FEXIFSubsecTime = s.FEXIFSubsecTime;
    FEXIFSubsecTimeOriginal = s.FEXIFSubsecTimeOriginal;
    FEXIFSubsecTimeDigitized = s.FEXIFSubsecTimeDigitized;
    FEXIFFlashPixVersion = s.FEXIFFlashPixVersion;
    FEXIFColorSpace = s.FEXIFColorSpace;
    FEXIFPixelXDimension = s.FEXIFPixelXDimension;
    FEXIFPixelYDimension = s.FEXIFPixelYDimension;
    FEXIFRelatedSoundFile = s.FEXIFRelatedSoundFile;
    FEXIFFocalPlaneXResolution = s.FEXIFFocalPlaneXResolution;
    FEXIFFocalPlaneYResolution = s.FEXIFFocalPlaneYResolution;
    FEXIFFocalPlaneResolutionUnit = s.FEXIFFocalPlaneResolutionUnit;
    FEXIFExposureIndex = s.FEXIFExposureIndex;
    FEXIFSensingMethod = s.FEXIFSensingMethod;
    FEXIFFileSource = s.FEXIFFileSource;
    FEXIFSceneType = s.FEXIFSceneType;
    FEXIFUserComment = s.FEXIFUserComment;
    FEXIFUserCommentCode = s.FEXIFUserCommentCode;
}

// Takes over how an image is to be encoded but not what it is: size, resolution, colour map, file
// name, texts, metadata and page or frame indexes of d stay. The depth travels with FDepthChosen,
// so d also learns whether it was picked or just a default.
void TIOParamsVals::CopyCompressionParams(TIOParamsVals& d, const TIOParamsVals& s) {
    d.FBitsPerSample = s.FBitsPerSample;
    d.FSamplesPerPixel = s.FSamplesPerPixel;
    d.FDepthChosen = s.FDepthChosen;
    d.FTIFFCompression = s.FTIFFCompression;
    d.FTIFFPhotometric = s.FTIFFPhotometric;
    d.FTIFFPlanarConfig = s.FTIFFPlanarConfig;
    d.FTIFFOrientation = s.FTIFFOrientation;
    d.FTIFFLZWDecode = s.FTIFFLZWDecode;
    d.FTIFFLZWEncode = s.FTIFFLZWEncode;
    d.FTIFFAutoOrientation = s.FTIFFAutoOrientation;
    d.FTIFFJpegQuality = s.FTIFFJpegQuality;
    d.FGIFInterlaced = s.FGIFInterlaced;
    d.FGIFLZWDecode = s.FGIFLZWDecode;
    d.FGIFLZWEncode = s.FGIFLZWEncode;
    d.FJpegColorSpace = s.FJpegColorSpace;
    d.FJpegQuality = s.FJpegQuality;
    d.FJpegDCTMethod = s.FJpegDCTMethod;
    d.FJpegOptimalHuffman = s.FJpegOptimalHuffman;
    d.FJpegSmooth = s.FJpegSmooth;
    d.FJpegProgressive = s.FJpegProgressive;
    d.FJ2000ColorSpace = s.FJ2000ColorSpace;
    d.FJ2000Rate = s.FJ2000Rate;
    d.FJ2000ScalableBy = s.FJ2000ScalableBy;
    d.FPCXVersion = s.FPCXVersion;
    d.FPCXCompression = s.FPCXCompression;
    d.FBMPVersion = s.FBMPVersion;
    d.FBMPCompression = s.FBMPCompression;
    d.FPNGInterlaced = s.FPNGInterlaced;
    d.FPNGFilter = s.FPNGFilter;
    d.FPNGCompression = s.FPNGCompression;
    d.FTGACompressed = s.FTGACompressed;
    d.FTGAGrayed = s.FTGAGrayed;
}

// Builds the full name, the extension in brackets and a suffix for the format's main setting; a
// TIFF with FTIFFCompression 5 ends in " LZW". A format that is not found contributes no name, and
// one without a case below gets no suffix.
std::string TIOParamsVals::GetFileFormatDescription(const TIOParamsVals& p) {
    std::string text;
    if (auto* r = FindFileFormat(p.FFileType)) {
        std::string ext = GetFileFormatExt(p.FFileType, 0);
        // The cast to unsigned char is required: toupper has undefined behaviour for negative
        // values, which a plain char can hold.
        for (auto& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        text = r->FullName + " (" + ext + ")";
    }
    // Looks up a setting's text by its code. A code outside the list gives an empty string, so an
    // odd value read from a file just leaves the suffix out. The names carry their own leading
    // space, and their order must match the codes.
    auto pick = [](int v, std::initializer_list<const char*> names) -> std::string {
        if (v < 0 || v >= static_cast<int>(names.size())) return "";
        return *(names.begin() + v);
    };
    switch (p.FFileType) {
    case iffTIFF:
        text += pick(p.FTIFFCompression, {" Uncompressed", " Huffman", " Group 3 Fax", " Group 3 Fax 2D",
                                          " Group 4 Fax", " LZW", " Jpeg v.5", " Jpeg", " PackBits RLE"});
        break;
    case iffGIF:
        if (p.FGIFInterlaced) text += " Interlaced";
        break;
    case iffJPEG:
        text += pick(p.FJpegColorSpace, {"", " Gray level", " YCbCr", " CMYK", " YCbCrK"});
        break;
    case iffPCX:
        // The compressed form is the default and goes unmentioned; TGA below names both cases.
        if (p.FPCXCompression == 0) text += " Uncompressed";
        break;
    case iffBMP:
        text += pick(p.FBMPVersion, {" ver.1", " ver.3", " OS/2 v.1", " OS/2 v.2"});
        break;
    case iffPNG:
        if (p.FPNGInterlaced) text += " Interlaced";
        break;
    case iffTGA:
        text += p.FTGACompressed ? " Compressed" : " Uncompressed";
        break;
    case iffJP2:
    case iffJ2K:
        text += pick(p.FJ2000ColorSpace, {" Gray level", " RGB", " YCbCr"});
        break;
    default:
        break;
    }
    return text;
}

// ---- fields by name

namespace {

using P = TIOParamsVals;
using TParamField = std::variant<int P::*, uint8_t P::*, bool P::*, double P::*, std::string P::*, TRGBTriple P::*>;

// One settable field. The name is the member's name without its leading F, and the type held in
// the variant decides how SetParamByName parses the text. Fields such as the colour map, the LZW
// routines and the file name have no entry and cannot be set by name.
struct TParamName {
    const char* name;
    TParamField field;
};

// The plain fields, in the record's order.
const TParamName kParamNames[] = {
    {"BitsPerSample", &P::FBitsPerSample},
    {"SamplesPerPixel", &P::FSamplesPerPixel},
    {"Width", &P::FWidth},
    {"Height", &P::FHeight},
    {"DpiX", &P::FDpiX},
    {"DpiY", &P::FDpiY},
    {"TIFFCompression", &P::FTIFFCompression},
    {"TIFFImageIndex", &P::FTIFFImageIndex},
    {"TIFFPhotometric", &P::FTIFFPhotometric},
    {"TIFFPlanarConfig", &P::FTIFFPlanarConfig},
    {"TIFFXPos", &P::FTIFFXPos},
    {"TIFFYPos", &P::FTIFFYPos},
    {"TIFFDocumentName", &P::FTIFFDocumentName},
    {"TIFFImageDescription", &P::FTIFFImageDescription},
    {"TIFFPageName", &P::FTIFFPageName},
    {"TIFFPageNumber", &P::FTIFFPageNumber},
    {"TIFFPageCount", &P::FTIFFPageCount},
    {"TIFFOrientation", &P::FTIFFOrientation},
    {"TIFFAutoOrientation", &P::FTIFFAutoOrientation},
    {"TIFFJpegQuality", &P::FTIFFJpegQuality},
    {"GIFVersion", &P::FGIFVersion},
    {"GIFImageIndex", &P::FGIFImageIndex},
    {"GIFXPos", &P::FGIFXPos},
    {"GIFYPos", &P::FGIFYPos},
    {"GIFDelayTime", &P::FGIFDelayTime},
    {"GIFTransparent", &P::FGIFTransparent},
    {"GIFTranspColor", &P::FGIFTranspColor},
    {"GIFInterlaced", &P::FGIFInterlaced},
    {"GIFWinWidth", &P::FGIFWinWidth},
    {"GIFWinHeight", &P::FGIFWinHeight},
    {"GIFBackground", &P::FGIFBackground},
    {"GIFRatio", &P::FGIFRatio},
    {"JpegColorSpace", &P::FJpegColorSpace},
    {"JpegQuality", &P::FJpegQuality},
    {"JpegDCTMethod", &P::FJpegDCTMethod},
    {"JpegOptimalHuffman", &P::FJpegOptimalHuffman},
    {"JpegSmooth", &P::FJpegSmooth},
    {"JpegProgressive", &P::FJpegProgressive},
    {"JpegScale", &P::FJpegScale},
    {"J2000ColorSpace", &P::FJ2000ColorSpace},
    {"J2000Rate", &P::FJ2000Rate},
    {"J2000ScalableBy", &P::FJ2000ScalableBy},
    {"PCXVersion", &P::FPCXVersion},
    {"PCXCompression", &P::FPCXCompression},
    {"BMPVersion", &P::FBMPVersion},
    {"BMPCompression", &P::FBMPCompression},
    {"ICOImageIndex", &P::FICOImageIndex},
    {"ICOBackground", &P::FICOBackground},
    {"CURImageIndex", &P::FCURImageIndex},
    {"CURHotSpotX", &P::FCURHotSpotX},
    {"CURHotSpotY", &P::FCURHotSpotY},
    {"CURBackground", &P::FCURBackground},
    {"PNGInterlaced", &P::FPNGInterlaced},
    {"PNGBackground", &P::FPNGBackground},
    {"PNGFilter", &P::FPNGFilter},
    {"PNGCompression", &P::FPNGCompression},
    {"TGAXPos", &P::FTGAXPos},
    {"TGAYPos", &P::FTGAYPos},
    {"TGACompressed", &P::FTGACompressed},
    {"TGAImageID", &P::FTGAImageID},
    {"TGAAuthor", &P::FTGAAuthor},
    {"TGADate", &P::FTGADate},
    {"TGAJobName", &P::FTGAJobName},
    {"TGABackground", &P::FTGABackground},
    {"TGAAspectRatio", &P::FTGAAspectRatio},
    {"TGAGamma", &P::FTGAGamma},
    {"TGAGrayed", &P::FTGAGrayed},
    {"EXIFImageDescription", &P::FEXIFImageDescription},
    {"EXIFMake", &P::FEXIFMake},
    {"EXIFModel", &P::FEXIFModel},
    {"EXIFSoftware", &P::FEXIFSoftware},
    {"EXIFDateTime", &P::FEXIFDateTime},
    {"EXIFCopyright", &P::FEXIFCopyright},
    {"EXIFDateTimeOriginal", &P::FEXIFDateTimeOriginal},
    {"EXIFDateTimeDigitized", &P::FEXIFDateTimeDigitized},
    {"EXIFUserComment", &P::FEXIFUserComment},
};

// Parses v and accepts it within lo..hi, both ends included. out is written on success only, and
// error on failure only. The number passes through an int, so bounds wider than int would not
// widen what is accepted.
bool ParseInt(const std::string& v, long long lo, long long hi, long long& out, std::string& error) {
    int n = 0;
    if (!TryStrToInt(v, n)) {
        error = "'" + v + "' is not a whole number";
        return false;
    }
    if (n < lo || n > hi) {
        error = v + " is outside " + std::to_string(lo) + ".." + std::to_string(hi);
        return false;
    }
    out = n;
    return true;
}

// Parses three numbers separated by commas, as in "255,128,0". out is written after all three have
// passed, so a bad third number does not leave a half-changed colour.
bool ParseColor(const std::string& v, TRGBTriple& out, std::string& error) {
    int rgb[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        // The first two numbers end at the next comma, the last at the end of the text. In
        // "255,128,0" the pieces start at 0, 4 and 8; "255,128" finds no second comma and is
        // refused.
        const size_t comma = i < 2 ? v.find(',', start) : v.size();
        long long c = 0;
        // The npos test must come first, since the length for substr is computed from comma.
        // ParseInt's own message is then replaced by one that shows the whole value.
        if (comma == std::string::npos || !ParseInt(v.substr(start, comma - start), 0, 255, c, error)) {
            error = "'" + v + "' is not a colour R,G,B of 0..255";
            return false;
        }
        rgb[i] = static_cast<int>(c);
        start = comma + 1;
    }
    // The triple takes blue first, the reverse of the text's order: "255,128,0" is stored as 0,
    // 128, 255.
    out = TRGBTriple{static_cast<uint8_t>(rgb[2]), static_cast<uint8_t>(rgb[1]), static_cast<uint8_t>(rgb[0])};
    return true;
}

} // namespace

// Sets one field from text, matching the name without regard to case. On failure params stays
// unchanged and error says why; on success error is not touched, so callers should go by the
// result. Values are checked against the field's type, not against what a codec accepts: any int
// passes for an int field.
bool SetParamByName(TIOParamsVals& params, const std::string& name, const std::string& value, std::string& error) {
    const TParamName* entry = nullptr;
    for (const TParamName& n : kParamNames)
        if (strcasecmp(n.name, name.c_str()) == 0) entry = &n;
    if (!entry) {
        error = "no field " + name;
        return false;
    }
    std::string why;
    // The lambda is compiled once for each member type in the variant, and the if constexpr chain
    // keeps only the branch for that type. Each branch parses into a local or through ParseColor
    // before it writes dst.
    const bool ok = std::visit(
        [&](auto field) {
            auto& dst = params.*field;
            using T = std::remove_reference_t<decltype(dst)>;
            long long n = 0;
            if constexpr (std::is_same_v<T, int>) {
                if (!ParseInt(value, INT_MIN, INT_MAX, n, why)) return false;
                dst = static_cast<int>(n);
            } else if constexpr (std::is_same_v<T, uint8_t>) {
                // The range check comes before the narrowing cast; without it 300 would be stored
                // as 44.
                if (!ParseInt(value, 0, 255, n, why)) return false;
                dst = static_cast<uint8_t>(n);
            } else if constexpr (std::is_same_v<T, bool>) {
                if (value == "1" || strcasecmp(value.c_str(), "true") == 0) dst = true;
                else if (value == "0" || strcasecmp(value.c_str(), "false") == 0) dst = false;
                else {
                    why = "'" + value + "' is not 0, 1, true or false";
                    return false;
                }
            } else if constexpr (std::is_same_v<T, double>) {
                double d = 0;
                if (!TryStrToFloat(value, d)) {
                    why = "'" + value + "' is not a number";
                    return false;
                }
                dst = d;
            } else if constexpr (std::is_same_v<T, std::string>) {
                // Text is taken as it stands, without trimming, and an empty value clears the
                // field.
                dst = value;
            } else {
                // What remains is TRGBTriple, the variant's last type. A new type added to
                // TParamField needs a branch of its own above, or it lands here and does not
                // compile.
                if (!ParseColor(value, dst, why)) return false;
            }
            return true;
        },
        entry->field);
    // The prefix uses the table's spelling, not the caller's: "300" for a one-byte field gives the
    // field's name, then "300 is outside 0..255".
    if (!ok) {
        error = std::string(entry->name) + ": " + why;
        return false;
    }
    // Variants compare equal when they hold the same type and the same member pointer, so this
    // recognises the two depth fields whatever case the name was typed in. It runs after a
    // successful parse, so a refused value does not count as a choice.
    if (entry->field == TParamField(&P::FBitsPerSample) || entry->field == TParamField(&P::FSamplesPerPixel))
        params.FDepthChosen = true;
    return true;
}

// Lists the texts as name and value pairs: first the table's string fields, then the comments and
// the IPTC records. Names can repeat, since two GIF comments give two "GIFComments" pairs, so a
// map keyed by name would lose some. The names added after the table loop are not accepted by
// SetParamByName.
std::vector<std::pair<std::string, std::string>> ParamTexts(const TIOParamsVals& p) {
    std::vector<std::pair<std::string, std::string>> texts;
    // Picks the entries whose variant holds a string member and skips empty ones. FGIFVersion is
    // left out because Reset fills it with "GIF89a", so it would turn up for images that carry no
    // text at all.
    for (const TParamName& n : kParamNames)
        if (auto* f = std::get_if<std::string P::*>(&n.field); f && !(p.**f).empty() && *f != &P::FGIFVersion)
            texts.emplace_back(n.name, p.**f);
    for (const std::string& c : p.FGIFComments) texts.emplace_back("GIFComments", c);
    for (const std::string& c : p.FPXMComments) texts.emplace_back("PXMComments", c);
    // 0xFE is the JPEG comment marker (COM); other markers may hold binary data and are passed
    // over. The string is built from the whole data range, so zero bytes inside it are kept.
    for (const TIOMarker& m : p.FJpegMarkers)
        if (m.Type == 0xFE) texts.emplace_back("JpegComment", std::string(m.Data.begin(), m.Data.end()));
    // The name carries the record and data set numbers: record 2, data set 5 becomes "IPTCInfo
    // 2:5". The explicit length matters, as the data is not assumed to end in a zero byte.
    for (int i = 0; i < p.FIPTCInfo.Count(); ++i)
        texts.emplace_back("IPTCInfo " + std::to_string(p.FIPTCInfo.GetRecordNumber(i)) + ":" +
                               std::to_string(p.FIPTCInfo.GetDataSet(i)),
                           std::string(reinterpret_cast<const char*>(p.FIPTCInfo.GetData(i)),
                                       static_cast<size_t>(p.FIPTCInfo.GetLength(i))));
    return texts;
}

} // namespace sx
