/*
 * Turns the EXIF block of a JPEG file into parameter fields and a thumbnail by treating the bytes
 * after its 6-byte prefix as a small TIFF file. ReadEXIFBlock checks the prefix, then has the TIFF
 * reader go over that memory twice through ReadPage: once for the first page's fields, once for
 * the second page's pixels. Both passes share one scratch record, so the fields must be copied to
 * the caller's record between them.
 */
#include "io/codecs/tiff/exif.h"

#include "core/pxbitmap.h"
#include "core/pxprogress.h"
#include "io/codecs/tiff/tiffread.h"
#include "io/ioparams.h"
#include "platform/streams.h"

#include <cstring>
#include <vector>

namespace sx {

namespace {

// One page of the block's TIFF structure; a damaged page leaves what was read.
void ReadPage(TMemoryStream& m, TPxBitmap& thumbnail, TIOParamsVals& temp, bool paramsOnly) {
    // Nothing sets this flag, so the read runs to its end; the TIFF reader polls for a stop
    // through the record.
    std::atomic<bool> aborting = false;
    TPxProgressRec progress;
    progress.Aborting = &aborting;
    TPxReadArgs args;
    args.noAlpha = true;
    args.paramsOnly = paramsOnly;
    m.SetPosition(0);
    try {
        // The page is chosen by temp.FTIFFImageIndex. ReadTIFFStream writes a page's fields before
        // it decodes pixels, so a picture that fails to decode still leaves its fields in temp.
        ReadTIFFStream(&thumbnail, m, &temp, progress, args);
    } catch (const EPxImageError&) {
    }
}

} // namespace

int ReadEXIFBlock(const uint8_t* data, int length, TIOParamsVals& params) {
    // The length is tested before the bytes are compared, and 6 is the least that keeps data + 6
    // below within the block. A block of exactly 6 bytes gives an empty stream: both page reads
    // fail quietly and the result is still 1.
    if (!data || length < 6 || std::memcmp(data, "Exif", 4) != 0 || data[4] != 0) return 0;
    // A scratch record, because the page read also writes size, resolution, compression and IPTC
    // data, which would overwrite what params holds.
    TIOParamsVals temp(params.FOwner);
    TMemoryStream m(std::vector<uint8_t>(data + 6, data + length));
    if (!params.FEXIFThumbnail) params.FEXIFThumbnail = std::make_unique<TPxBitmap>();
    // The first page's pixels, if any, would be the camera's picture: only its fields.
    ReadPage(m, *params.FEXIFThumbnail, temp, true);
    TIOParamsVals& p = params;
    p.FEXIFHasData = true;
    // ReadExifFields sets no EXIF description, so it is taken from the general TIFF field.
    p.FEXIFImageDescription = temp.FTIFFImageDescription;
    p.FEXIFMake = temp.FEXIFMake;
    p.FEXIFModel = temp.FEXIFModel;
    p.FEXIFOrientation = temp.FEXIFOrientation;
    p.FEXIFXResolution = temp.FEXIFXResolution;
    p.FEXIFYResolution = temp.FEXIFYResolution;
    p.FEXIFResolutionUnit = temp.FEXIFResolutionUnit;
    p.FEXIFSoftware = temp.FEXIFSoftware;
    p.FEXIFDateTime = temp.FEXIFDateTime;
    p.FEXIFWhitePoint = temp.FEXIFWhitePoint;
    p.FEXIFPrimaryChromaticities = temp.FEXIFPrimaryChromaticities;
    p.FEXIFYCbCrCoefficients = temp.FEXIFYCbCrCoefficients;
    p.FEXIFYCbCrPositioning = temp.FEXIFYCbCrPositioning;
    p.FEXIFReferenceBlackWhite = temp.FEXIFReferenceBlackWhite;
    p.FEXIFCopyright = temp.FEXIFCopyright;
    p.FEXIFExposureTime = temp.FEXIFExposureTime;
    p.FEXIFFNumber = temp.FEXIFFNumber;
    p.FEXIFExposureProgram = temp.FEXIFExposureProgram;
    p.FEXIFISOSpeedRatings = temp.FEXIFISOSpeedRatings;
    p.FEXIFExifVersion = temp.FEXIFExifVersion;
    p.FEXIFDateTimeOriginal = temp.FEXIFDateTimeOriginal;
    p.FEXIFDateTimeDigitized = temp.FEXIFDateTimeDigitized;
    p.FEXIFCompressedBitsPerPixel = temp.FEXIFCompressedBitsPerPixel;
    p.FEXIFShutterSpeedValue = temp.FEXIFShutterSpeedValue;
    p.FEXIFApertureValue = temp.FEXIFApertureValue;
    p.FEXIFBrightnessValue = temp.FEXIFBrightnessValue;
    p.FEXIFExposureBiasValue = temp.FEXIFExposureBiasValue;
    p.FEXIFMaxApertureValue = temp.FEXIFMaxApertureValue;
    p.FEXIFSubjectDistance = temp.FEXIFSubjectDistance;
    p.FEXIFMeteringMode = temp.FEXIFMeteringMode;
    p.FEXIFLightSource = temp.FEXIFLightSource;
    p.FEXIFFlash = temp.FEXIFFlash;
    p.FEXIFFocalLength = temp.FEXIFFocalLength;
    p.FEXIFSubsecTime = temp.FEXIFSubsecTime;
    p.FEXIFSubsecTimeOriginal = temp.FEXIFSubsecTimeOriginal;
    p.FEXIFSubsecTimeDigitized = temp.FEXIFSubsecTimeDigitized;
    p.FEXIFFlashPixVersion = temp.FEXIFFlashPixVersion;
    p.FEXIFColorSpace = temp.FEXIFColorSpace;
    p.FEXIFPixelXDimension = temp.FEXIFPixelXDimension;
    p.FEXIFPixelYDimension = temp.FEXIFPixelYDimension;
    p.FEXIFRelatedSoundFile = temp.FEXIFRelatedSoundFile;
    p.FEXIFFocalPlaneXResolution = temp.FEXIFFocalPlaneXResolution;
    p.FEXIFFocalPlaneYResolution = temp.FEXIFFocalPlaneYResolution;
    p.FEXIFFocalPlaneResolutionUnit = temp.FEXIFFocalPlaneResolutionUnit;
    p.FEXIFExposureIndex = temp.FEXIFExposureIndex;
    p.FEXIFSensingMethod = temp.FEXIFSensingMethod;
    p.FEXIFFileSource = temp.FEXIFFileSource;
    p.FEXIFSceneType = temp.FEXIFSceneType;
    p.FEXIFUserComment = temp.FEXIFUserComment;
    p.FEXIFUserCommentCode = temp.FEXIFUserCommentCode;
    // The second page is the thumbnail.
    temp.FTIFFImageIndex = 1;
    // Only now may temp be overwritten: this read replaces the make, model, resolution and others
    // with the second page's values.
    ReadPage(m, *params.FEXIFThumbnail, temp, false);
    return 1;
}

} // namespace sx
