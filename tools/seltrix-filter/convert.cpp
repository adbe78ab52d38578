// --convert IN OUT [NAME=VALUE ...]: load any registered format (recognised
// by content; IN may be an "http://" address) and save in the format of OUT's
// extension, with fields of the parameter record set by name. --info FILE:
// what a load puts in the record.
#include "commands.h"

#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "io/net/http.h"
#include "platform/streams.h"

#include <cstdio>
#include <utility>

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// NAME=VALUE arguments; false (with a message) for one without "=".
bool SplitFields(const std::vector<std::string>& args, size_t from, Fields& fields) {
    for (size_t i = from; i < args.size(); ++i) {
        const size_t eq = args[i].find('=');
        if (eq == std::string::npos || eq == 0) {
            std::fprintf(stderr, "seltrix-filter: '%s' is not NAME=VALUE\n", args[i].c_str());
            return false;
        }
        fields.emplace_back(args[i].substr(0, eq), args[i].substr(eq + 1));
    }
    return true;
}

bool SetFields(sx::TImagingIO& io, const Fields& fields) {
    for (const auto& [name, value] : fields) {
        std::string error;
        if (!sx::SetParamByName(io.Params, name, value, error)) {
            std::fprintf(stderr, "seltrix-filter: %s\n", error.c_str());
            return false;
        }
    }
    return true;
}

bool Load(sx::TImagingIO& io, const std::string& fileName) {
    const std::string shown = sx::AddressWithoutPassword(fileName);
    try {
        if (sx::IsAddress(fileName)) {
            io.LoadFromFile(fileName); // the HTTP loader takes "http://" and names what it refuses
        } else {
            sx::TFileStream in(fileName, sx::TFileStream::fmOpenRead);
            io.LoadFromStream(in);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "seltrix-filter: cannot read %s: %s\n", shown.c_str(), e.what());
        return false;
    }
    if (io.Aborting) {
        std::fprintf(stderr, "seltrix-filter: cannot read %s: %s\n", shown.c_str(),
                     io.LastError().empty() ? "unknown error" : io.LastError().c_str());
        return false;
    }
    return true;
}

int Convert(const std::vector<std::string>& args) {
    Fields fields;
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: seltrix-filter --convert IN OUT [NAME=VALUE ...]\n");
        return 2;
    }
    if (!SplitFields(args, 2, fields)) return 2;
    sx::TImagingIO io;
    // Before the load for what the reader takes (an image index), again
    // before the save for what the load replaced.
    if (!SetFields(io, fields) || !Load(io, args[0]) || !SetFields(io, fields)) return 1;
    io.SaveToFile(args[1]);
    if (io.Aborting) {
        std::fprintf(stderr, "seltrix-filter: cannot write %s: %s\n", args[1].c_str(),
                     io.LastError().empty() ? "unknown error" : io.LastError().c_str());
        return 1;
    }
    return 0;
}

int Info(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: seltrix-filter --info FILE\n");
        return 2;
    }
    sx::TImagingIO io;
    if (!Load(io, args[0])) return 1;
    const sx::TIOParamsVals& p = io.Params;
    std::printf("%s\n", sx::TIOParamsVals::GetFileFormatDescription(p).c_str());
    std::printf("Size: %d x %d\n", p.FWidth, p.FHeight);
    std::printf("Bits per sample: %d, samples per pixel: %d\n", p.FBitsPerSample, p.FSamplesPerPixel);
    std::printf("Resolution: %d x %d dpi\n", p.FDpiX, p.FDpiY);
    if (p.FTIFFImageCount > 0) std::printf("Pages: %d\n", p.FTIFFImageCount);
    if (p.FGIFImageCount > 0) std::printf("Frames: %d\n", p.FGIFImageCount);
    for (const auto& [name, text] : sx::ParamTexts(p)) std::printf("%s: %s\n", name.c_str(), text.c_str());
    return 0;
}

} // namespace

SX_TOOL_COMMAND("--convert",
                "IN OUT [NAME=VALUE ...]  convert an image (format of IN, a file or an http:// address, by content, "
                "of OUT by extension), "
                "fields of the parameter record set by name without the leading F (JpegQuality=40)",
                Convert);
SX_TOOL_COMMAND("--info", "FILE  print the parameter record after a load: format, size, depth, resolution, texts",
                Info);
