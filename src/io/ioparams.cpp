#include "io/ioparams.h"

#include "core/pxbitmap.h"

#include <cctype>
#include <chrono>
#include <ctime>

namespace sx {

double TodayDate() {
    std::time_t t = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&t, &tmv);
    // Days from 1899-12-30 to the local date (civil-from-days arithmetic).
    int y = tmv.tm_year + 1900, m = tmv.tm_mon + 1, d = tmv.tm_mday;
    y -= m <= 2;
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long days1970 = long(era) * 146097 + doe - 719468;
    return double(days1970 + 25569);
}

TIOParamsVals::TIOParamsVals(TImagingIO* owner) : FOwner(owner) { Reset(); }

TIOParamsVals::~TIOParamsVals() = default;

void TIOParamsVals::FreeColorMap() {
    FColorMap.clear();
    FColorMapCount = 0;
}

void TIOParamsVals::SetColorMap(const TRGBTriple* colors, int count) {
    FColorMap.assign(colors, colors + count);
    FColorMapCount = count;
}

void TIOParamsVals::Reset() {
    FreeColorMap();
    FFileName.clear();
    FFileType = iffUnknown;
    FBitsPerSample = 8;
    FSamplesPerPixel = 3;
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

void TIOParamsVals::ResetEXIF() {
    FEXIFHasData = false;
    FEXIFThumbnail.reset();
    FEXIFImageDescription.clear();
    FEXIFMake.clear();
    FEXIFModel.clear();
    FEXIFOrientation = 0;
    FEXIFXResolution = FEXIFYResolution = 0;
    FEXIFResolutionUnit = 0;
    FEXIFSoftware.clear();
    FEXIFDateTime.clear();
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

void TIOParamsVals::Assign(const TIOParamsVals& s) {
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

std::string TIOParamsVals::GetFileFormatDescription(const TIOParamsVals& p) {
    std::string text;
    if (auto* r = FindFileFormat(p.FFileType)) {
        std::string ext = GetFileFormatExt(p.FFileType, 0);
        for (auto& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        text = r->FullName + " (" + ext + ")";
    }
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

} // namespace sx
