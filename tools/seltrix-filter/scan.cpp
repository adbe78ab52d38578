// --scan DEVICE OUT [OPTION=VALUE ...]: one page from a SANE device (its
// name as scanimage -L lists it), options by their SANE names, saved in the
// format of OUT's extension.
#include "commands.h"

#include "io/imagingio.h"

#include <cstdio>

namespace {

// Gathers the device and all options before the scan, then acquires and saves. The result is 2 for
// a malformed command line, 1 when the scan or the write fails, 0 otherwise.
int Scan(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: seltrix-filter --scan DEVICE OUT [OPTION=VALUE ...]\n");
        return 2;
    }
    sx::TImagingIO io;
    // A reference into io, so the device and options set here are the ones io holds when it
    // acquires.
    sx::TPxTWainParams& scanner = io.FTWainParams;
    scanner.SetSourceDevice(args[0]);
    for (size_t i = 2; i < args.size(); ++i) {
        // The first '=' splits: "mode=Color" gives eq 4, hence "mode" and "Color". A value may
        // hold further '=' or be empty; an empty name is refused.
        const size_t eq = args[i].find('=');
        if (eq == std::string::npos || eq == 0) {
            std::fprintf(stderr, "seltrix-filter: '%s' is not OPTION=VALUE\n", args[i].c_str());
            return 2;
        }
        scanner.FOptionTexts.emplace_back(args[i].substr(0, eq), args[i].substr(eq + 1));
    }
    if (!io.Acquire()) {
        std::fprintf(stderr, "seltrix-filter: cannot scan: %s\n", io.LastError().c_str());
        return 1;
    }
    // A message left by a successful scan is only printed; the page is still saved.
    if (!io.LastError().empty()) std::fprintf(stderr, "seltrix-filter: %s\n", io.LastError().c_str());
    io.SaveToFile(args[1]);
    // A failed write is recognised by the Aborting flag, not by an exception or a result.
    if (io.Aborting) {
        std::fprintf(stderr, "seltrix-filter: cannot write %s: %s\n", args[1].c_str(),
                     io.LastError().empty() ? "unknown error" : io.LastError().c_str());
        return 1;
    }
    return 0;
}

} // namespace

SX_TOOL_COMMAND("--scan",
                "DEVICE OUT [OPTION=VALUE ...]  scan one page from a SANE device (test:0), options by their SANE "
                "names (mode=Color resolution=75), saved in the format of OUT's extension",
                Scan);
