#pragma once
// What the open and save dialogs decide without a display: the filter lists
// built from the format registry, the names and extensions they hand back,
// which pages "Advanced" opens, how a file is previewed and the texts of the
// information labels. The Qt dialogs (view/iodialogs) only show these.
#include <cstdint>
#include <string>
#include <vector>

namespace sx {

class TImagingIO;
class TIOParamsVals;

// ---- Filters: entries of a description and a ";"-separated pattern list,
// all parts joined by "|".

// The open dialog's list (saveDialog false: "All graphics" first, then every
// readable format) or the save dialog's (every writable format). The GIF row
// counts only while its LZW hooks are installed. The open list ends with the
// AVI entry; the save list has none, as nothing writes AVI.
std::string BuildFilter(bool saveDialog);
// The save dialog's own list, used when the filter is not built from the registry.
std::string FixedSaveFilter();

struct TFilterEntry {
    std::string Description;
    std::string Patterns;
};
std::vector<TFilterEntry> SplitFilter(const std::string& filter);
// The pattern list of entry `index` (from 1); "" when there is none.
std::string FilterPatterns(const std::string& filter, int index);
// The extension a pattern list gives a bare name: from its first "." up to
// its first ";" (".png" for "*.png;*.x"); "" when it has no ".".
std::string FirstPatternExt(const std::string& patterns);

// ---- Names

// The file-name part of a path has no extension: add the pattern list's first one.
std::string WithDefaultExt(const std::string& name, const std::string& patterns);
// The name box after a type change: the extension after the last dot of the
// file-name part is replaced by the pattern list's first one ("scan.v2.jpg"
// becomes "scan.v2.png"); a name without one gets it added. An empty box stays empty.
std::string RenameForType(const std::string& name, const std::string& patterns);

// The save-parameters pages "Advanced" opens for an extension (any case,
// with or without its dot): JPEG 4, TIFF 8, GIF 16 (only while GIF can be
// written), BMP 32, PCX 64, PNG 128, TGA 256, JPEG 2000 512; 0 for anything else.
int AdvancedPages(const std::string& ext);

// ---- Preview

// How a file is previewed: several frames (AVI, a GIF of more than one frame
// while GIF can be read, a ".tif" of two pages or more) in the thumbnail
// view, else one image in the single view. Frames: what the count found (1
// for a single image, 0 for AVI, whose frames only the multi-image reader knows).
struct TPreviewChoice {
    bool Multi = false;
    int Frames = 1;
};
TPreviewChoice ChoosePreview(const std::string& fileName, TImagingIO& io);

// Loads fileName into io for a preview of viewWidth x viewHeight: a JPEG is
// decoded scaled down to the smallest power-of-two step that still covers
// the view, every other format whole. True when an image was read; a read
// that failed, or found no image, leaves no size in io.Params.
bool LoadPreview(TImagingIO& io, const std::string& fileName, int viewWidth, int viewHeight);

// ---- Information labels

// What the three picture labels and two information labels show for a
// file's parameters; all empty without parameters.
struct TPreviewInfo {
    std::string PicLabel1; // size (the size stored in the file for a JPEG) and frames
    std::string PicLabel2; // colours
    std::string PicLabel3; // resolution
    std::string InfoLabel1; // format description
    std::string InfoLabel2; // file and memory size
};
// Bytes the frames take in memory: 1-bit rows for a 1-bit image, 24-bit rows otherwise.
int64_t PreviewMemoryBytes(int width, int height, int samples, int bits, int frames);
// "n Kb" above 1023 bytes, else "n bytes".
std::string SizeText(int64_t bytes);
TPreviewInfo ShowInfo(const TIOParamsVals* params, int64_t fileSize, int frames, int language);

} // namespace sx
