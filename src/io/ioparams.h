#pragma once
// TIOParamsVals: the parameter record of one image. Readers fill it from the
// file, writers take their settings from it.
#include "core/pxlists.h"
#include "core/pxtypes.h"
#include "io/formats.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sx {

class TImagingIO;
class TPxBitmap;

// One JPEG COM/APPn marker kept for writing back.
struct TIOMarker {
    int Type = 0;
    std::vector<uint8_t> Data;
};

class TIOParamsVals {
public:
    explicit TIOParamsVals(TImagingIO* owner = nullptr);
    ~TIOParamsVals();
    TIOParamsVals(const TIOParamsVals&) = delete;
    TIOParamsVals& operator=(const TIOParamsVals&) = delete;

    void Reset();
    void ResetEXIF();
    void ClearTexts();
    void Assign(const TIOParamsVals& source);
    static void CopyCompressionParams(TIOParamsVals& dest, const TIOParamsVals& source);
    static std::string GetFileFormatDescription(const TIOParamsVals& params);

    // Palette found in a file, or written by a writer (blue, green, red).
    void SetColorMap(const TRGBTriple* colors, int count);
    void FreeColorMap();

    void SetEXIFISOSpeedRatings(int i, int v) { FEXIFISOSpeedRatings[i] = v; }
    int GetEXIFISOSpeedRatings(int i) const { return FEXIFISOSpeedRatings[i]; }
    void SetEXIFWhitePoint(int i, double v) { FEXIFWhitePoint[i] = v; }
    double GetEXIFWhitePoint(int i) const { return FEXIFWhitePoint[i]; }
    void SetEXIFPrimaryChromaticities(int i, double v) { FEXIFPrimaryChromaticities[i] = v; }
    double GetEXIFPrimaryChromaticities(int i) const { return FEXIFPrimaryChromaticities[i]; }
    void SetEXIFYCbCrCoefficients(int i, double v) { FEXIFYCbCrCoefficients[i] = v; }
    double GetEXIFYCbCrCoefficients(int i) const { return FEXIFYCbCrCoefficients[i]; }
    void SetEXIFReferenceBlackWhite(int i, double v) { FEXIFReferenceBlackWhite[i] = v; }
    double GetEXIFReferenceBlackWhite(int i) const { return FEXIFReferenceBlackWhite[i]; }

    // Common
    TImagingIO* FOwner = nullptr;
    int FBitsPerSample = 8;
    int FSamplesPerPixel = 3;
    int FWidth = 0;
    int FHeight = 0;
    int FDpiX = 0;
    int FDpiY = 0;
    TPxFileFormatId FFileType = iffUnknown;
    // Not part of the file's parameters: true when FBitsPerSample and
    // FSamplesPerPixel were chosen for writing (save-parameters dialog) rather
    // than left from the last load. Saves follow the bitmap otherwise.
    bool FDepthChosen = false;

    // TIFF
    uint8_t FTIFFCompression = 0;
    int FTIFFImageIndex = 0;
    uint8_t FTIFFPhotometric = 2;
    int FTIFFPlanarConfig = 1;
    int FTIFFXPos = 0, FTIFFYPos = 0;
    std::string FTIFFDocumentName, FTIFFImageDescription, FTIFFPageName;
    int FTIFFPageNumber = 0;
    int FTIFFPageCount = 0;
    int FTIFFOrientation = 1;
    TTIFFLZWDecodeProc FTIFFLZWDecode = nullptr;
    TTIFFLZWEncodeProc FTIFFLZWEncode = nullptr;
    bool FTIFFAutoOrientation = false;
    int FTIFFJpegQuality = 80;

    // GIF
    std::string FGIFVersion = "GIF89a";
    int FGIFImageIndex = 0;
    int FGIFXPos = 0, FGIFYPos = 0;
    int FGIFDelayTime = 0;
    bool FGIFTransparent = false;
    TRGBTriple FGIFTranspColor = TRGBTriple{0, 0, 0};
    bool FGIFInterlaced = false;
    int FGIFWinWidth = 0, FGIFWinHeight = 0;
    TRGBTriple FGIFBackground = TRGBTriple{0, 0, 0};
    int FGIFRatio = 0;
    std::vector<std::string> FGIFComments;
    TGIFLZWDecodeProc FGIFLZWDecode = nullptr;
    TGIFLZWEncodeProc FGIFLZWEncode = nullptr;

    // JPEG
    uint8_t FJpegColorSpace = 2;
    int FJpegQuality = 80;
    uint8_t FJpegDCTMethod = 0;
    bool FJpegOptimalHuffman = false;
    int FJpegSmooth = 0;
    bool FJpegProgressive = false;
    uint8_t FJpegScale = 1;
    std::vector<TIOMarker> FJpegMarkers;
    int FJpegScaleDenom = 1;
    int FJpegWarningTot = 0;
    int FJpegWarningCode = 0;
    // Not a file parameter: the last JPEG read found a JFIF density other than 1 x 1.
    bool FJpegHasDensity = false;
    int FOriginalWidth = 0, FOriginalHeight = 0;

    // JPEG 2000, PCX, BMP, icon, cursor
    uint8_t FJ2000ColorSpace = 1;
    double FJ2000Rate = 1.0;
    uint8_t FJ2000ScalableBy = 0;
    int FPCXVersion = 5;
    uint8_t FPCXCompression = 1;
    uint8_t FBMPVersion = 1;
    uint8_t FBMPCompression = 0;
    int FICOImageIndex = 0;
    TRGBTriple FICOBackground = TRGBTriple{255, 255, 255};
    int FCURImageIndex = 0;
    int FCURHotSpotX = 0, FCURHotSpotY = 0;
    TRGBTriple FCURBackground = TRGBTriple{255, 255, 255};

    // PNG, TGA
    bool FPNGInterlaced = false;
    TRGBTriple FPNGBackground = TRGBTriple{0, 0, 0};
    uint8_t FPNGFilter = 0;
    int FPNGCompression = 5;
    int FTGAXPos = 0, FTGAYPos = 0;
    bool FTGACompressed = true;
    std::string FTGAImageID;
    std::string FTGAAuthor;
    double FTGADate = 0; // days since 1899-12-30
    std::string FTGAJobName;
    TRGBTriple FTGABackground = TRGBTriple{0, 0, 0};
    double FTGAAspectRatio = 1.0;
    double FTGAGamma = 2.2;
    bool FTGAGrayed = false;

    // Texts and lists
    TPxIPTCInfoList FIPTCInfo;
    std::vector<std::string> FPXMComments;

    // EXIF
    bool FEXIFHasData = false;
    std::unique_ptr<TPxBitmap> FEXIFThumbnail;
    std::string FEXIFImageDescription, FEXIFMake, FEXIFModel;
    int FEXIFOrientation = 0;
    double FEXIFXResolution = 0, FEXIFYResolution = 0;
    int FEXIFResolutionUnit = 0;
    std::string FEXIFSoftware, FEXIFDateTime;
    std::array<double, 2> FEXIFWhitePoint{};
    std::array<double, 6> FEXIFPrimaryChromaticities{};
    std::array<double, 3> FEXIFYCbCrCoefficients{};
    int FEXIFYCbCrPositioning = 0;
    std::array<double, 6> FEXIFReferenceBlackWhite{};
    std::string FEXIFCopyright;
    double FEXIFExposureTime = 0, FEXIFFNumber = 0;
    int FEXIFExposureProgram = 0;
    std::array<int, 2> FEXIFISOSpeedRatings{};
    std::string FEXIFExifVersion, FEXIFDateTimeOriginal, FEXIFDateTimeDigitized;
    double FEXIFCompressedBitsPerPixel = 0, FEXIFShutterSpeedValue = 0, FEXIFApertureValue = 0,
           FEXIFBrightnessValue = 0, FEXIFExposureBiasValue = 0, FEXIFMaxApertureValue = 0,
           FEXIFSubjectDistance = 0;
    int FEXIFMeteringMode = 0, FEXIFLightSource = 0, FEXIFFlash = 0;
    double FEXIFFocalLength = 0;
    std::string FEXIFSubsecTime, FEXIFSubsecTimeOriginal, FEXIFSubsecTimeDigitized, FEXIFFlashPixVersion;
    int FEXIFColorSpace = 0, FEXIFPixelXDimension = 0, FEXIFPixelYDimension = 0;
    std::string FEXIFRelatedSoundFile;
    double FEXIFFocalPlaneXResolution = 0, FEXIFFocalPlaneYResolution = 0;
    int FEXIFFocalPlaneResolutionUnit = 0;
    double FEXIFExposureIndex = 0;
    int FEXIFSensingMethod = 0, FEXIFFileSource = 0, FEXIFSceneType = 0;
    std::string FEXIFUserComment, FEXIFUserCommentCode;

    // Trailing
    std::string FFileName;
    std::vector<TRGBTriple> FColorMap; // empty = no colour map
    int FColorMapCount = 0;
    int FGIFImageCount = 0;
    int FTIFFImageCount = 0;
};

// Today's date as days since 1899-12-30 with time 0.
double TodayDate();

// The record's plain fields by name without the leading F ("JpegQuality"),
// for tools and scripts. Sets one from text; false and a message when the
// name is unknown or the value does not fit the field. Flags take 0/1 or
// true/false, colours R,G,B. A depth set this way is the user's choice.
bool SetParamByName(TIOParamsVals& params, const std::string& name, const std::string& value, std::string& error);
// The texts the record holds, by field name, empty ones left out; list items
// (comments, IPTC datasets) one per entry.
std::vector<std::pair<std::string, std::string>> ParamTexts(const TIOParamsVals& params);

} // namespace sx
