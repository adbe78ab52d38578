/*
 * Holds the state of a save-parameters dialog without its widgets. ShowPage copies the caller's
 * record FParams into FWork, the Choose methods edit that working copy and end in OptionChanged,
 * and Apply writes the shown page's fields back. While the preview is locked, output changes run
 * MakePreview, which encodes FSource through FPreviewIO to learn the compressed size. JPEG and
 * JPEG 2000 are then decoded into FResult; for the other formats Imitate repeats the colour
 * reduction instead. The free functions translate between list indices and the depths or
 * compressions they stand for.
 */
#include "io/dialogs/savepreviews.h"

#include "core/pxlists.h"
#include "platform/streams.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <stdexcept>

namespace sx {

namespace {

using SavePage = TSaveParamsPage;

// Names and Depths run in parallel: index i is the same choice in both, so an entry must be added
// to both lists at the same place.
struct TChoiceList {
    std::vector<std::string> Names;
    std::vector<TColourDepth> Depths;
};

// Depths are {bits per sample, samples per pixel}. JPEG and JPEG 2000 have no colour list and get
// the empty one, which callers must expect. The lists are static, so the references handed out
// stay valid.
const TChoiceList& Choices(SavePage page, bool simplified) {
    static const TChoiceList none;
    static const TChoiceList tiff{{"B/W", "16", "256", "65536", "16M"}, {{1, 1}, {4, 1}, {8, 1}, {16, 1}, {8, 3}}};
    static const TChoiceList tiffSimple{{"2", "16", "256", "16777216"}, {{1, 1}, {4, 1}, {8, 1}, {8, 3}}};
    static const TChoiceList gif{{"B/W", "4", "8", "16", "32", "64", "128", "256"},
                                 {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}}};
    static const TChoiceList bmp{{"B/W", "16", "256", "65536", "16M", "16M (32bit)"},
                                 {{1, 1}, {4, 1}, {8, 1}, {5, 3}, {8, 3}, {8, 3}}};
    static const TChoiceList pcx{{"B/W", "16", "256", "16M"}, {{1, 1}, {4, 1}, {8, 1}, {8, 3}}};
    static const TChoiceList pngTga{{"B/W", "256", "16M"}, {{1, 1}, {8, 1}, {8, 3}}};
    switch (page) {
    case SavePage::TIFF: return simplified ? tiffSimple : tiff;
    case SavePage::GIF: return gif;
    case SavePage::BMP: return bmp;
    case SavePage::PCX: return pcx;
    case SavePage::PNG:
    case SavePage::TGA: return pngTga;
    default: return none;
    }
}

// The simplified list's compressions by index.
constexpr uint8_t kSimpleTIFFCompressions[] = {0, 1, 2, 3, 4, 5, 8, 7};

bool IsFax(uint8_t compression) { return compression >= 1 && compression <= 4; }

// TIFF photometric values. The code below also compares them by order: 0 and 1 are the two grey
// forms, 2 is RGB, and 5 and above are treated as full colour.
constexpr uint8_t kBlackIsZero = 1, kRGBPalette = 3, kCMYK = 5, kYCbCr = 6;

TPxFileFormatId FormatOf(SavePage page) {
    switch (page) {
    case SavePage::JPEG: return iffJPEG;
    case SavePage::TIFF: return iffTIFF;
    case SavePage::GIF: return iffGIF;
    case SavePage::BMP: return iffBMP;
    case SavePage::PCX: return iffPCX;
    case SavePage::PNG: return iffPNG;
    case SavePage::TGA: return iffTGA;
    case SavePage::JPEG2000: return iffJP2;
    }
    return iffUnknown;
}

} // namespace

// Both JPEG 2000 formats share one page. A format without a page gives 0, which adds nothing to a
// page set.
TIOPreviewsPageSet PageBitOfFormat(TPxFileFormatId id) {
    switch (id) {
    case iffTIFF: return PageBit(SavePage::TIFF);
    case iffGIF: return PageBit(SavePage::GIF);
    case iffJPEG: return PageBit(SavePage::JPEG);
    case iffPCX: return PageBit(SavePage::PCX);
    case iffBMP: return PageBit(SavePage::BMP);
    case iffPNG: return PageBit(SavePage::PNG);
    case iffTGA: return PageBit(SavePage::TGA);
    case iffJP2:
    case iffJ2K: return PageBit(SavePage::JPEG2000);
    default: return 0;
    }
}

const std::vector<std::string>& ColourChoices(SavePage page, bool simplified) { return Choices(page, simplified).Names; }

TColourDepth ColourChoiceDepth(SavePage page, bool simplified, int choice, int tiffPhotometric) {
    // CMYK needs four samples, which no list entry offers, so the photometric overrides the
    // choice.
    if (page == SavePage::TIFF && !simplified && tiffPhotometric == kCMYK) return {8, 4};
    const auto& depths = Choices(page, simplified).Depths;
    if (depths.empty()) return {8, 3};
    return depths[static_cast<size_t>(std::clamp(choice, 0, static_cast<int>(depths.size()) - 1))];
}

// Tries an exact match, then the first entry with at least as many total bits, then the last
// entry. For PNG, {4, 1} has no exact match, so it becomes {8, 1}, index 1; for TIFF, {8, 4} is 32
// bits, more than any entry, and becomes the last one.
int ColourChoiceOf(SavePage page, bool simplified, TColourDepth depth) {
    const auto& depths = Choices(page, simplified).Depths;
    if (depths.empty()) return 0;
    for (size_t i = 0; i < depths.size(); ++i)
        if (depths[i] == depth) return static_cast<int>(i);
    const int bits = depth.Bits * depth.Samples;
    for (size_t i = 0; i < depths.size(); ++i)
        if (depths[i].Bits * depths[i].Samples >= bits) return static_cast<int>(i);
    return static_cast<int>(depths.size()) - 1;
}

const std::vector<std::string>& TIFFCompressionChoices(bool simplified) {
    static const std::vector<std::string> full{"UNCOMPRESSED", "CCITT1D", "G3FAX1D", "G3FAX2D", "G4FAX",
                                               "LZW",          "OLDJPEG", "JPEG",    "PACKBITS"};
    static const std::vector<std::string> simple{"Uncompressed", "CCITT1D", "G3Fax1D",  "G3Fax2D",
                                                 "G4Fax",        "LZW",     "PackBits", "Jpeg"};
    return simplified ? simple : full;
}

uint8_t TIFFCompressionOfChoice(bool simplified, int choice) {
    // The upper bounds are the last indices of the two name lists; an index outside them means
    // uncompressed.
    if (choice < 0 || choice > (simplified ? 7 : 8)) return 0;
    return simplified ? kSimpleTIFFCompressions[choice] : static_cast<uint8_t>(choice);
}

// The inverse of TIFFCompressionOfChoice. The simplified list has PACKBITS (8) at index 6 and has
// no OLDJPEG (6), which therefore shows as uncompressed.
int TIFFCompressionChoiceOf(bool simplified, uint8_t compression) {
    if (!simplified) return compression <= 8 ? compression : 0;
    if (compression == 8) return 6;
    return compression <= 5 || compression == 7 ? compression : 0;
}

int EditNumber(const std::string& text, int def) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be a number: "12a", " 12", an empty string and a value too large for int
    // all give the default.
    return ec == std::errc() && at == end && !text.empty() ? value : def;
}

int64_t OriginalSize(const TPxBitmap& picture) {
    const int64_t bits = picture.GetPixelFormat() == Pixel1Bit ? 1 : 24;
    // Rows are padded to 4 bytes: 100 pixels take (2400 + 31) / 32 * 4 = 300 bytes at 24 bits and
    // 16 bytes at 1 bit.
    return int64_t(picture.GetHeight()) * ((picture.GetWidth() * bits + 31) / 32 * 4);
}

// ---- the model

TIOPreviewsModel::TIOPreviewsModel() {
    FProc.SetAutoUndo(false);
    // The callback reads FPasses and FProgressOffset at each call, so MakePreview can map two
    // passes onto one bar: 80 percent of the second pass reports 80 / 2 + 50 = 90.
    FPreviewIO.OnProgress = [this](void*, int percent) {
        if (OnProgress) OnProgress(this, percent / FPasses + FProgressOffset);
    };
}

// The file-format bit is resolved through FParams, so the record must be set before this call. If
// that bit stays alone, because there is no record or its format has no page, there is nothing to
// show.
bool TIOPreviewsModel::SetPages(TIOPreviewsPageSet pages) {
    const TIOPreviewsPageSet ownFormat = IOPreviewsPage(ioppgFileFormat);
    FPages = pages;
    if ((pages & ownFormat) && FParams) FPages |= PageBitOfFormat(FParams->FFileType);
    return FPages != ownFormat && !VisiblePages().empty();
}

std::vector<SavePage> TIOPreviewsModel::VisiblePages() const {
    std::vector<SavePage> pages;
    const TPxFileFormatRec* gif = FindFileFormat(iffGIF);
    for (int i = 0; i < kSaveParamsPages; ++i) {
        const SavePage page = static_cast<SavePage>(i);
        // A GIF page is left out while GIF cannot be written, even when all pages were asked for.
        if (page == SavePage::GIF && !(gif && FormatCanWrite(*gif))) continue;
        if ((FPages & IOPreviewsPage(ioppgAll)) || (FPages & PageBit(page))) pages.push_back(page);
    }
    return pages;
}

void TIOPreviewsModel::SetSource(TPxBitmap& picture) {
    FSource.Assign(picture);
    // -1 stands for an unknown size: the old one belonged to the previous picture.
    FCompressedSize = -1;
}

void TIOPreviewsModel::ShowPage(SavePage page) {
    FPage = page;
    FPageShown = true;
    // FPage must be set by now, because LoadWork picks its lists by page, and the preview must
    // come after, because it encodes FWork. Reloading from FParams drops edits that were not
    // applied.
    LoadWork();
    if (FLocked) MakePreview();
    FApplyEnabled = false;
}

void TIOPreviewsModel::LoadWork() {
    if (FParams) FWork.Assign(*FParams);
    const TColourDepth depth{FWork.FBitsPerSample, FWork.FSamplesPerPixel};
    FColourChoice = ColourChoiceOf(FPage, Simplified, depth);
    if (FPage == SavePage::TIFF && !Simplified) {
        const uint8_t photometric = FWork.FTIFFPhotometric;
        // In the full TIFF list the photometric corrects the index taken from the depth: grey
        // shows as B/W at 1 bit and as 256 otherwise, and photometric 2 to 4 cannot stay on B/W,
        // so it moves to 16M.
        if (photometric <= kBlackIsZero) FColourChoice = FWork.FBitsPerSample == 1 ? 0 : 2;
        else if (photometric <= 4 && FColourChoice == 0) FColourChoice = 4;
    }
    // Pages without a colour list keep the record's depth; TakeColourDepth would force them to {8,
    // 3}.
    if (ColourChoices(FPage, Simplified).size() > 0) TakeColourDepth();
    // The page offers indices 0 to 2, so a larger stored colour space shows as 2.
    FJ2000Photometric = std::min<int>(FWork.FJ2000ColorSpace, 2);
}

void TIOPreviewsModel::TakeColourDepth() {
    const TColourDepth d = ColourChoiceDepth(FPage, Simplified, FColourChoice, FWork.FTIFFPhotometric);
    FWork.FBitsPerSample = d.Bits;
    FWork.FSamplesPerPixel = d.Samples;
}

void TIOPreviewsModel::OptionChanged(bool affectsOutput) {
    // The preview is remade before Apply is enabled, and only for changes that affect the encoded
    // output.
    if (affectsOutput && FLocked) MakePreview();
    FApplyEnabled = true;
}

void TIOPreviewsModel::ChooseColours(int choice) {
    const int count = static_cast<int>(ColourChoices(FPage, Simplified).size());
    if (count == 0) return;
    FColourChoice = std::clamp(choice, 0, count - 1);
    uint8_t& photometric = FWork.FTIFFPhotometric;
    if (FPage == SavePage::TIFF && !Simplified) {
        // Makes the photometric fit the new choice: B/W allows only 0 or 1, 16 colours need a
        // palette, and 256 colours may be grey or palette. This has to precede TakeColourDepth:
        // with CMYK still set, choosing 256 would yield {8, 4} instead of {8, 1}.
        if (FColourChoice == 0 && photometric > kBlackIsZero) photometric = kBlackIsZero;
        else if (FColourChoice == 1) photometric = kRGBPalette;
        else if (FColourChoice == 2 && (photometric == 2 || photometric > kRGBPalette)) photometric = kRGBPalette;
    }
    TakeColourDepth();
    if (FPage == SavePage::TIFF && Simplified) {
        uint8_t& compression = FWork.FTIFFCompression;
        // The simplified page repairs the compression as well: fax coding holds 1-bit images only,
        // and JPEG is dropped for the 1-bit and 4-bit choices.
        if (FWork.FBitsPerSample > 1 && IsFax(compression)) compression = 0;
        if (compression == 7 && FWork.FBitsPerSample != 8 && FWork.FSamplesPerPixel != 3) compression = 0;
    }
    OptionChanged(true);
}

void TIOPreviewsModel::ChooseTIFFPhotometric(int photometric) {
    FWork.FTIFFPhotometric = static_cast<uint8_t>(std::clamp(photometric, 0, 7));
    const uint8_t p = FWork.FTIFFPhotometric;
    if (p <= kBlackIsZero) {
        // The indices are those of the full TIFF list: 0 is B/W, 2 is 256 colours and 4 is 16M.
        // Grey keeps B/W if it was chosen; photometric 4 leaves the choice alone.
        if (FColourChoice > 0) FColourChoice = 2;
    } else if (p == 2 || p >= kCMYK) {
        FColourChoice = 4;
    } else if (p == kRGBPalette) {
        FColourChoice = 2;
    }
    TakeColourDepth();
    OptionChanged(true);
}

void TIOPreviewsModel::ChooseTIFFCompression(int choice) {
    FWork.FTIFFCompression = TIFFCompressionOfChoice(Simplified, choice);
    // Here the compression decides the colours, the reverse of ChooseColours: fax forces B/W, and
    // JPEG forces index 3, {8, 3}, with YCbCr. The full page leaves both to the user.
    if (Simplified && IsFax(FWork.FTIFFCompression)) {
        FColourChoice = 0;
        FWork.FTIFFPhotometric = kBlackIsZero;
        TakeColourDepth();
    } else if (Simplified && FWork.FTIFFCompression == 7) {
        FColourChoice = 3;
        FWork.FTIFFPhotometric = kYCbCr;
        TakeColourDepth();
    }
    OptionChanged(true);
}

void TIOPreviewsModel::ChooseJ2000Photometric(int index) {
    // Kept apart from FWork.FJ2000ColorSpace; MakePreview and Apply read this member instead.
    FJ2000Photometric = std::clamp(index, 0, 2);
    OptionChanged(true);
}

void TIOPreviewsModel::SetJ2000RateText(const std::string& text) {
    // The text is in thousandths: "50" gives 0.05, and text that is not a number gives 1.0.
    FWork.FJ2000Rate = EditNumber(text, 1000) / 1000.0;
    OptionChanged(true);
}

void TIOPreviewsModel::Apply() {
    FApplyEnabled = false;
    if (!FParams) return;
    TIOParamsVals& d = *FParams;
    const TIOParamsVals& s = FWork;
    auto depth = [&] {
        d.FBitsPerSample = s.FBitsPerSample;
        d.FSamplesPerPixel = s.FSamplesPerPixel;
        // Without the mark the save would follow the bitmap and drop the choice.
        d.FDepthChosen = true;
    };
    // Only the shown page's fields are copied, so the caller's settings for other formats survive.
    // A new option must be added to its case here, or the dialog's edit is lost.
    switch (FPage) {
    case SavePage::JPEG:
        d.FJpegQuality = s.FJpegQuality;
        d.FJpegColorSpace = s.FJpegColorSpace;
        d.FJpegDCTMethod = s.FJpegDCTMethod;
        d.FJpegOptimalHuffman = s.FJpegOptimalHuffman;
        d.FJpegSmooth = s.FJpegSmooth;
        d.FJpegProgressive = s.FJpegProgressive;
        break;
    case SavePage::TIFF:
        d.FTIFFCompression = s.FTIFFCompression;
        d.FTIFFImageIndex = s.FTIFFImageIndex;
        d.FTIFFPhotometric = s.FTIFFPhotometric;
        d.FTIFFXPos = s.FTIFFXPos;
        d.FTIFFYPos = s.FTIFFYPos;
        d.FTIFFDocumentName = s.FTIFFDocumentName;
        d.FTIFFImageDescription = s.FTIFFImageDescription;
        d.FTIFFPageName = s.FTIFFPageName;
        d.FTIFFPageNumber = s.FTIFFPageNumber;
        d.FTIFFPageCount = s.FTIFFPageCount;
        depth();
        break;
    case SavePage::GIF:
        d.FGIFImageIndex = s.FGIFImageIndex;
        d.FGIFXPos = s.FGIFXPos;
        d.FGIFYPos = s.FGIFYPos;
        d.FGIFDelayTime = s.FGIFDelayTime;
        d.FGIFTransparent = s.FGIFTransparent;
        d.FGIFTranspColor = s.FGIFTranspColor;
        d.FGIFInterlaced = s.FGIFInterlaced;
        d.FGIFBackground = s.FGIFBackground;
        // A GIF choice is one sample: left at 3, the save would clamp it to 24 bits.
        depth();
        break;
    case SavePage::BMP:
        d.FBMPCompression = s.FBMPCompression;
        depth();
        break;
    case SavePage::PCX:
        d.FPCXCompression = s.FPCXCompression;
        depth();
        break;
    case SavePage::PNG:
        d.FPNGBackground = s.FPNGBackground;
        d.FPNGInterlaced = s.FPNGInterlaced;
        d.FPNGFilter = s.FPNGFilter;
        d.FPNGCompression = s.FPNGCompression;
        depth();
        break;
    case SavePage::TGA:
        d.FTGABackground = s.FTGABackground;
        d.FTGACompressed = s.FTGACompressed;
        d.FTGAJobName = s.FTGAJobName;
        d.FTGAImageID = s.FTGAImageID;
        depth();
        break;
    case SavePage::JPEG2000:
        d.FBitsPerSample = 8;
        // Index 0 is saved with one sample, the other two with three.
        d.FSamplesPerPixel = FJ2000Photometric == 0 ? 1 : 3;
        d.FDepthChosen = true;
        d.FJ2000ColorSpace = static_cast<uint8_t>(FJ2000Photometric);
        d.FJ2000Rate = s.FJ2000Rate;
        break;
    }
}

void TIOPreviewsModel::SetLocked(bool locked) {
    FLocked = locked;
    // A lock set before any page is shown waits for ShowPage, since there is no page to encode
    // yet.
    if (locked && FPageShown) MakePreview();
}

void TIOPreviewsModel::MakePreview() {
    FPreviewError.clear();
    // Cleared first, so that a failed run cannot show the size or error of the one before.
    FCompressedSize = -1;
    TIOParamsVals& pp = FPreviewIO.Params;
    const bool readBack = FPage == SavePage::JPEG || FPage == SavePage::JPEG2000;
    FPasses = readBack ? 2 : 1;
    FProgressOffset = 0;
    try {
        // Thrown inside the try, so an empty source ends like a failed save, with the callbacks
        // still run.
        if (FSource.GetWidth() <= 0 || FSource.GetHeight() <= 0) throw std::runtime_error("No picture to preview");
        pp.Assign(FWork);
        pp.FDepthChosen = true;
        // The save starts without a colour map; Imitate may set one in these parameters
        // afterwards.
        pp.FreeColorMap();
        if (FPage == SavePage::JPEG2000) {
            pp.FJ2000ColorSpace = static_cast<uint8_t>(FJ2000Photometric);
            pp.FBitsPerSample = 8;
            pp.FSamplesPerPixel = 3;
        }
        FPreviewIO.SetBWConversion(BWConversion);
        FPreviewIO.AttachPxBitmap(&FSource);
        if (readBack) {
            TMemoryStream stream;
            FPreviewIO.SaveToStreamFormat(stream, FormatOf(FPage));
            // The save can also report failure through Aborting, which is turned into an exception
            // so that both kinds end in the one handler.
            if (FPreviewIO.Aborting) throw std::runtime_error(FPreviewIO.LastError());
            FCompressedSize = stream.Size();
            // Writing left the position at the end, so the stream is rewound before it is read
            // back.
            stream.SetPosition(0);
            FProgressOffset = 50;
            // The target has to change before loading, or the decoded picture would go into
            // FSource.
            FPreviewIO.AttachPxBitmap(&FResult);
            FPreviewIO.LoadFromStreamFormat(stream, FormatOf(FPage));
            if (FPreviewIO.Aborting) throw std::runtime_error(FPreviewIO.LastError());
        } else {
            // The encoded bytes are not needed here, only their count.
            TNulStream counter;
            FPreviewIO.SaveToStreamFormat(counter, FormatOf(FPage));
            if (FPreviewIO.Aborting) throw std::runtime_error(FPreviewIO.LastError());
            FCompressedSize = counter.Size();
            Imitate(FResult);
        }
    } catch (const std::exception& e) {
        // The size may already be set when the read-back fails, so it is reset along with the
        // result.
        FCompressedSize = -1;
        FPreviewError = *e.what() ? e.what() : "The preview failed";
        FResult.FreeImage();
    }
    // Runs after success and failure alike, so FPreviewIO is not left attached to FSource or
    // FResult.
    FPreviewIO.AttachPxBitmap(nullptr);
    if (OnProgress) OnProgress(this, 0);
    if (OnPreviewMade) OnPreviewMade();
}

// The colour reduction of the writer, done on a copy of the source.
void TIOPreviewsModel::Imitate(TPxBitmap& picture) {
    TIOParamsVals& pp = FPreviewIO.Params;
    // The conversions below are made through FProc and the result is read through this reference,
    // so they must work on this same bitmap. FSource stays unchanged for the next preview.
    TPxBitmap& work = *FProc.GetPxBitmap();
    work.Assign(FSource);
    const int bits = FWork.FBitsPerSample, samples = FWork.FSamplesPerPixel;
    const uint8_t photometric = FWork.FTIFFPhotometric;
    const bool threshold = BWConversion != 0;
    // Up to 256 colours the writer builds a palette.
    const bool small = bits >= 1 && samples >= 1 && bits * samples <= 8;
    const int colours = small ? IntPower2(bits, samples) : 0;
    if (FPage == SavePage::TIFF && photometric <= kBlackIsZero && bits == 8 && samples == 1) {
        FProc.ConvertToGray();
    } else if ((FPage == SavePage::TIFF && photometric < kCMYK) || FPage == SavePage::GIF || FPage == SavePage::PNG || FPage == SavePage::TGA) {
        if (small) {
            std::vector<TRGBTriple> palette(static_cast<size_t>(colours));
            FProc.ConvertToPalette(colours, palette, threshold);
            // The palette also goes into the preview's parameters, replacing the map from an
            // earlier step; a full-colour choice clears it instead.
            pp.SetColorMap(palette.data(), static_cast<int>(palette.size()));
        } else {
            pp.FreeColorMap();
        }
    } else if ((FPage == SavePage::BMP || FPage == SavePage::PCX) && small) {
        FProc.ConvertTo(colours, threshold);
    }
    picture.Assign(work);
}

} // namespace sx
