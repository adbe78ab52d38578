// The effect operations and the frequency-domain image from the command line.
#include "commands.h"
#include "member.h"

#include "core/fft/ftimage.h"

#include <cstdio>
#include <string>

namespace {

const std::string kEdgeDetect =
    "IN OUT [--threads N] WINDOW THIN RATIO SMOOTHING HYSTERESIS: the image's Shen-Castan edges, black on white "
    "(the workbench's Edges command: 7 0 0.99 0.9 1)";
const std::string kFft = "TYPE IN SPECTRUM INVERSE: the frequency-domain image of IN (TYPE 1 colour planes, 2 gray): "
                         "its spectrum display and the image transformed back";

int Fft(const std::vector<std::string>& args) {
    if (args.size() != 4 || (args[0] != "1" && args[0] != "2")) {
        std::fprintf(stderr, "usage: seltrix-filter --fft %s\n", kFft.c_str());
        return 2;
    }
    sx::TPxBitmap image, spectrum, inverse;
    sxtool::LoadImage(image, args[1]);
    image.SetPixelFormat(sx::Pixel24RGB);
    sx::TPxFtImage ft;
    ft.BuildFT(image, sx::StrToInt(args[0]));
    ft.GetSpectrumImage(spectrum);
    ft.GetInverseImage(inverse);
    sxtool::SaveImage(spectrum, args[2]);
    sxtool::SaveImage(inverse, args[3]);
    return 0;
}

} // namespace

SX_MEMBER_COMMAND("EdgeDetect", kEdgeDetect, 5, p.EdgeDetect(v.Int(0), v.Int(1), v.Real(2), v.Real(3), v.Bool(4)));
SX_TOOL_COMMAND("--fft", kFft, Fft);
