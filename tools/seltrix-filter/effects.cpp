// The effect operations and the frequency-domain image from the command line.
#include "commands.h"
#include "member.h"

#include "core/effects/bumpmap.h"
#include "core/effects/lens.h"
#include "core/effects/morph.h"
#include "core/effects/userfilter.h"
#include "core/effects/wave.h"
#include "core/fft/ftimage.h"

#include <cstdio>
#include <functional>
#include <string>

namespace {

const std::string kEdgeDetect =
    "IN OUT [--threads N] WINDOW THIN RATIO SMOOTHING HYSTERESIS: the image's Shen-Castan edges, black on white "
    "(the workbench's Edges command: 7 0 0.99 0.9 1)";
const std::string kUserFilter = "IN OUT [--threads N] FILTER: the 3 x 3 convolution of a .flt file";
const std::string kBumpMap = "IN OUT LIGHTX LIGHTY LIGHTWIDTH LIGHTHEIGHT PERCENT COLOUR: bump mapping under a light "
                             "(COLOUR 0xRRGGBB in decimal; PERCENT the share of the image's own colour)";
const std::string kLens = "IN OUT [--threads N] X Y WIDTH HEIGHT REFRACTION: an elliptical lens centred at X, Y";
const std::string kWave = "IN OUT [--threads N] AMPLITUDE WAVELENGTH PHASE REFLECTIVE: circular waves (PHASE in degrees)";
const std::string kMorph = "IN OUT [--threads N] RADIUS TYPE: morphology over square windows (TYPE 0 dilation, "
                           "1 erosion, 2 opening, 3 closing)";
const std::string kFft = "TYPE IN SPECTRUM INVERSE: the frequency-domain image of IN (TYPE 1 colour planes, 2 gray): "
                         "its spectrum display and the image transformed back";

int Fft(const std::vector<std::string>& args) {
    // TYPE is compared as text, so only "1" or "2" reaches StrToInt and BuildFT below.
    if (args.size() != 4 || (args[0] != "1" && args[0] != "2")) {
        std::fprintf(stderr, "usage: seltrix-filter --fft %s\n", kFft.c_str());
        return 2;
    }
    sx::TPxBitmap image, spectrum, inverse;
    sxtool::LoadImage(image, args[1]);
    // The transform is built from a 24-bit image whatever the depth of the file, for TYPE 2 as
    // well.
    image.SetPixelFormat(sx::Pixel24RGB);
    sx::TPxFtImage ft;
    // BuildFT has to come first: both images below are taken from the transform it leaves in ft.
    // They are both made before either is saved, so an exception while making them leaves no file
    // written here.
    ft.BuildFT(image, sx::StrToInt(args[0]));
    ft.GetSpectrumImage(spectrum);
    ft.GetInverseImage(inverse);
    sxtool::SaveImage(spectrum, args[2]);
    sxtool::SaveImage(inverse, args[3]);
    return 0;
}

// The kernel over the whole image, when it is 24-bit.
void OnImage(sx::TImagingProc& p, const std::function<void(sx::TPxBitmap&, sx::TPxProgressRec&)>& kernel) {
    // When the processor refuses the format, the kernel is not called and the bitmap stays as it
    // was loaded.
    if (!p.CanOperate({sx::Pixel24RGB})) return;
    // A named local, because the kernels take the progress record by non-const reference.
    sx::TPxProgressRec progress = p.OperationProgress();
    kernel(*p.GetPxBitmap(), progress);
}

sx::TPxUserFilter FilterFile(const std::string& name) {
    sx::TPxUserFilter f;
    // Index 4 is the middle of the 3 x 3 weights counted row by row from 0. It is set before the
    // load, so that a weight read from the file replaces it.
    f.Weights[4] = 1;
    sx::LoadUserFilter(name, f);
    return f;
}

// The lowest byte goes into the first field of the triple; each cast keeps eight bits. 16744448 is
// 0xFF8000 and gives 0, 128, 255 in field order.
sx::TRGBTriple Colour(int rgb) { return sx::TRGBTriple{uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)}; }

} // namespace

// The filter file is read inside the kernel call, so only after OnImage has accepted the image.
// The rectangle from 0, 0 to the width and height covers the whole image.
SX_MEMBER_COMMAND("UserFilter", kUserFilter, 1, OnImage(p, [&](sx::TPxBitmap& b, sx::TPxProgressRec& r) {
    sx::UserFilterKernel(b, FilterFile(v.Text(0)), 0, 0, b.GetWidth(), b.GetHeight(), r);
}));
// The six values are the light's place and size, the percentage and, last, the colour as one
// number, which Colour splits into its bytes.
SX_MEMBER_COMMAND("BumpMap", kBumpMap, 6, OnImage(p, [&](sx::TPxBitmap& b, sx::TPxProgressRec& r) {
    sx::BumpMapKernel(b, v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), Colour(v.Int(5)), 0, 0, b.GetWidth(),
                      b.GetHeight(), r);
}));
// The lens takes its own centre and size instead of a rectangle; REFRACTION alone is read as a
// real number.
SX_MEMBER_COMMAND("Lens", kLens, 5, OnImage(p, [&](sx::TPxBitmap& b, sx::TPxProgressRec& r) {
    sx::LensKernel(b, v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Real(4), r);
}));
SX_MEMBER_COMMAND("Wave", kWave, 4, OnImage(p, [&](sx::TPxBitmap& b, sx::TPxProgressRec& r) {
    sx::WaveKernel(b, v.Int(0), v.Int(1), v.Int(2), v.Bool(3), r);
}));
// This kernel takes the progress callback and its sender as two arguments, where the others here
// take the whole record.
SX_MEMBER_COMMAND("Morph", kMorph, 2, OnImage(p, [&](sx::TPxBitmap& b, sx::TPxProgressRec& r) {
    sx::MorphKernel(b, v.Int(0), v.Int(1), 0, 0, b.GetWidth(), b.GetHeight(), r.OnProgress, r.Sender);
}));
// EdgeDetect is a member of the processor itself, so it is called directly and not through
// OnImage.
SX_MEMBER_COMMAND("EdgeDetect", kEdgeDetect, 5, p.EdgeDetect(v.Int(0), v.Int(1), v.Real(2), v.Real(3), v.Bool(4)));
SX_TOOL_COMMAND("--fft", kFft, Fft);
