// --convert IN OUT: load any registered format (recognised by content) and
// save in the format of OUT's extension.
#include "commands.h"

#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "platform/streams.h"

#include <cstdio>

namespace {

int Convert(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: seltrix-filter --convert IN OUT\n");
        return 2;
    }
    sx::TImagingIO io;
    {
        sx::TFileStream in(args[0], sx::TFileStream::fmOpenRead);
        io.LoadFromStream(in);
    }
    if (io.Aborting) {
        std::fprintf(stderr, "seltrix-filter: cannot read %s: %s\n", args[0].c_str(),
                     io.LastError().empty() ? "unknown error" : io.LastError().c_str());
        return 1;
    }
    io.SaveToFile(args[1]);
    if (io.Aborting) {
        std::fprintf(stderr, "seltrix-filter: cannot write %s: %s\n", args[1].c_str(),
                     io.LastError().empty() ? "unknown error" : io.LastError().c_str());
        return 1;
    }
    return 0;
}

} // namespace

SX_TOOL_COMMAND("--convert", "IN OUT  convert an image (format of IN by content, of OUT by extension)", Convert);
