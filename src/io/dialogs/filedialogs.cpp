/*
 * Turns the format registry and file names into what file dialogs show and return. BuildFilter
 * writes "description|patterns" pairs that SplitFilter and FilterPatterns take apart again, and
 * the pattern list found that way feeds FirstPatternExt, which WithDefaultExt and RenameForType
 * use to finish a name. ChoosePreview decides between one image and several by counting frames or
 * pages, LoadPreview reads the single image, and ShowInfo formats a parameter record into label
 * texts. Whatever depends on GIF refreshes the GIF hooks first, so its answer can change between
 * calls.
 */
#include "io/dialogs/filedialogs.h"

#include "core/pxbitmap.h"
#include "core/util/dialogwords.h"
#include "io/asciicase.h"
#include "io/formats.h"
#include "io/imagingio.h"
#include "io/ioparams.h"

#include <algorithm>
#include <cctype>

namespace sx {

namespace {

std::string Upper(std::string s) {
    // The cast to unsigned char matters: toupper is undefined for negative values, which a signed
    // char gives for bytes above 127.
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Keeps empty parts: "a;;b" gives three parts, a trailing separator gives an empty last one, and
// an empty string gives one empty part, so the result never has zero elements.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t p = 0;
    for (;;) {
        size_t q = s.find(sep, p);
        out.push_back(s.substr(p, q == std::string::npos ? std::string::npos : q - p));
        if (q == std::string::npos) return out;
        p = q + 1;
    }
}

// Where the file-name part of a path starts.
size_t NameStart(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The last dot of the file-name part; npos when it has none.
size_t ExtensionDot(const std::string& path) {
    size_t dot = path.find_last_of('.');
    // A dot before the name part belongs to a directory: in "a.b/scan" the dot is at 1 and the
    // name starts at 4, so there is no extension.
    return dot == std::string::npos || dot < NameStart(path) ? std::string::npos : dot;
}

// Refreshes the hooks before asking, because the row's read and write abilities depend on them; a
// missing GIF row counts as unable.
bool GIFRowHas(bool write) {
    UpdateGIFFormatHooks();
    const TPxFileFormatRec* r = FindFileFormat(iffGIF);
    return r && (write ? FormatCanWrite(*r) : FormatCanRead(*r));
}

} // namespace

std::string BuildFilter(bool saveDialog) {
    UpdateGIFFormatHooks();
    std::string all, entries;
    for (const TPxFileFormatRec& r : FileFormatRegistry()) {
        if (saveDialog ? !FormatCanWrite(r) : !FormatCanRead(r)) continue;
        const std::vector<std::string> exts = Split(r.Extensions, ';');
        std::string patterns;
        // Extensions "TIF;TIFF" become "*.tif;*.tiff" here, while the description shows them in
        // upper case.
        for (const std::string& e : exts) patterns += (patterns.empty() ? "*." : ";*.") + AsciiLower(e);
        all += (all.empty() ? "" : ";") + patterns;
        entries += "|" + r.FullName + " (" + Upper(r.Extensions) + ")|" + patterns;
    }
    // Each entry starts with "|", so the save list drops the first one; the open list keeps it as
    // the separator after the patterns of "All graphics".
    if (saveDialog) return entries.empty() ? entries : entries.substr(1);
    all += (all.empty() ? "" : ";") + std::string("*.avi");
    entries += "|Video for Windows (AVI)|*.avi";
    return "All graphics|" + all + entries;
}

std::string FixedSaveFilter() {
    std::string f = "JPEG Bitmap (JPG)|*.jpg";
    if (GIFRowHas(true)) f += "|CompuServe Bitmap (GIF)|*.gif";
    f += "|TIFF Bitmap (TIF)|*.tif|PaintBrush (PCX)|*.pcx|Portable Network Graphics (PNG)|*.png"
         "|Windows Bitmap (BMP)|*.bmp|OS/2 Bitmap (BMP)|*.bmp|Targa Bitmap (TGA)|*.tga"
         "|Portable PixMap (PXM)|*.pxm|Portable PixMap (PPM)|*.ppm|Portable GreyMap (PGM)|*.pgm"
         "|Portable Bitmap (PBM)|*.pbm|JPEG2000 (JP2)|*.jp2|JPEG2000 Code Stream (J2K)|*.j2k";
    return f;
}

std::vector<TFilterEntry> SplitFilter(const std::string& filter) {
    std::vector<TFilterEntry> out;
    if (filter.empty()) return out;
    const std::vector<std::string> parts = Split(filter, '|');
    // Parts are taken in pairs; an odd last description gets an empty pattern list instead of
    // reading past the end.
    for (size_t i = 0; i < parts.size(); i += 2)
        out.push_back({parts[i], i + 1 < parts.size() ? parts[i + 1] : std::string()});
    return out;
}

std::string FilterPatterns(const std::string& filter, int index) {
    const std::vector<TFilterEntry> entries = SplitFilter(filter);
    // The index counts from 1, so 0 and anything above the number of entries give an empty string.
    if (index < 1 || index > static_cast<int>(entries.size())) return {};
    return entries[static_cast<size_t>(index - 1)].Patterns;
}

std::string FirstPatternExt(const std::string& patterns) {
    const std::string first = patterns.substr(0, patterns.find(';'));
    const size_t dot = first.find('.');
    return dot == std::string::npos ? std::string() : first.substr(dot);
}

std::string WithDefaultExt(const std::string& name, const std::string& patterns) {
    if (name.empty() || ExtensionDot(name) != std::string::npos) return name;
    return name + FirstPatternExt(patterns);
}

std::string RenameForType(const std::string& name, const std::string& patterns) {
    if (name.empty()) return name;
    const size_t dot = ExtensionDot(name);
    return (dot == std::string::npos ? name : name.substr(0, dot)) + FirstPatternExt(patterns);
}

int AdvancedPages(const std::string& ext) {
    std::string e = AsciiLower(ext);
    if (!e.empty() && e[0] == '.') e.erase(0, 1);
    struct Row {
        const char* exts;
        int pages;
    };
    // Each value is a single page bit, 1 << n with n from TIOPreviewsPage: JPEG is page 2, so 4,
    // and JPEG 2000 is page 9, so 512. The numbers must stay in step with that enum.
    static const Row rows[] = {{"jpg;jpeg;jpe", 4},           {"jp2;j2k;jpc;j2c", 512}, {"tif;tiff;fax;g3f;g3n", 8},
                               {"gif", 16},                   {"bmp;dib;rle", 32},      {"pcx", 64},
                               {"png", 128},                  {"tga;targa;vda;icb;vst;win", 256}};
    for (const Row& r : rows) {
        const std::vector<std::string> exts = Split(r.exts, ';');
        if (std::find(exts.begin(), exts.end(), e) == exts.end()) continue;
        // 16 is the GIF row; its page is withheld while GIF cannot be written.
        if (r.pages == 16 && !GIFRowHas(true)) return 0;
        return r.pages;
    }
    return 0;
}

TPreviewChoice ChoosePreview(const std::string& fileName, TImagingIO& io) {
    const std::string ext = ExtractFileExtLower(fileName);
    if (ext == ".avi") return {true, 0};
    if (ext == ".gif" && GIFRowHas(false)) {
        // A GIF with one frame falls through to the default choice, a single image.
        const int frames = io.GetGIFFrameCount(fileName);
        if (frames > 1) return {true, frames};
    }
    if (ext == ".tif") {
        const int pages = io.GetTIFFPageCount(fileName);
        if (pages >= 2) return {true, pages};
    }
    return {};
}

bool LoadPreview(TImagingIO& io, const std::string& fileName, int viewWidth, int viewHeight) {
    // The view's size tells the JPEG reader how far it may scale down; a read
    // that fails must not leave it behind as the file's size.
    io.Params.FWidth = viewWidth;
    io.Params.FHeight = viewHeight;
    io.Params.FJpegScale = 0;
    io.LoadFromFile(fileName);
    const TPxBitmap* image = io.GetPxBitmap();
    // An aborted read counts as failed even if it left a bitmap with a size.
    const bool shown = !io.Aborting && image && image->GetWidth() > 0 && image->GetHeight() > 0;
    if (!shown) io.Params.FWidth = io.Params.FHeight = 0;
    return shown;
}

int64_t PreviewMemoryBytes(int width, int height, int samples, int bits, int frames) {
    const int64_t b = samples == 1 && bits == 1 ? 1 : 24;
    // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
    // 32 bytes. Since b is 64 bits wide, the products are computed in 64 bits and large images do
    // not overflow an int.
    return int64_t(frames) * height * (((width * b + 31) / 32) * 4);
}

std::string SizeText(int64_t bytes) {
    // The division rounds down, so 2047 bytes read as "1 Kb".
    return bytes > 1023 ? std::to_string(bytes / 1024) + " Kb" : std::to_string(bytes) + " bytes";
}

TPreviewInfo ShowInfo(const TIOParamsVals* params, int64_t fileSize, int frames, int language) {
    TPreviewInfo info;
    if (!params) return info;
    const TIOParamsVals& p = *params;
    const bool jpeg = p.FFileType == iffJPEG;
    const int w = jpeg ? p.FOriginalWidth : p.FWidth;
    const int h = jpeg ? p.FOriginalHeight : p.FHeight;
    info.PicLabel1 = std::to_string(w) + " x " + std::to_string(h) + " pixel";
    if (frames > 1) info.PicLabel1 += " , " + std::to_string(frames) + " frames";
    info.PicLabel3 = std::to_string(p.FDpiX) + " x " + std::to_string(p.FDpiY) + " dpi";

    const int depth = p.FSamplesPerPixel * p.FBitsPerSample;
    std::string colours;
    // The shift count below is reduced to 0..31, so depths of 32 and more need their own cases: 4
    // x 8 would give 2^0 = 1 and 3 x 16 would give 2^16 = 65536. The added 32 keeps the count from
    // going negative.
    if (p.FSamplesPerPixel == 4 && p.FBitsPerSample == 8)
        colours = "16777216";
    else if (p.FSamplesPerPixel == 3 && p.FBitsPerSample == 16)
        colours = "2^48";
    else
        colours = std::to_string(int64_t(1) << (((depth % 32) + 32) % 32));
    std::string word;
    GetDialogWord(58, language, word);
    info.PicLabel2 = colours + " " + word + " (" + std::to_string(depth) + " bit)";

    info.InfoLabel2 = "File: " + SizeText(fileSize) + "   Mem: " +
                      SizeText(PreviewMemoryBytes(w, h, p.FSamplesPerPixel, p.FBitsPerSample, frames));
    info.InfoLabel1 = TIOParamsVals::GetFileFormatDescription(p);
    return info;
}

} // namespace sx
