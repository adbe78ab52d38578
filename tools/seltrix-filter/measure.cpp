// Quality measures and synthetic noise from the command line.
#include "commands.h"
#include "imagefiles.h"

#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "noise/measures.h"
#include "noise/noisemodels.h"
#include "platform/exceptions.h"
#include "platform/numtext.h"
#include "platform/random.h"
#include "platform/streams.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using sx::TPxBitmap;

std::unique_ptr<TPxBitmap> LoadBitmap(const std::string& name) {
    auto bmp = std::make_unique<TPxBitmap>();
    sxtool::LoadImage(*bmp, name);
    return bmp;
}

// Returns the status 2 of a wrong call, so that a caller can print the usage and leave in one
// statement.
int CommandUsage(const char* command, const char* text) {
    std::fprintf(stderr, "usage: seltrix-filter %s %s\n", command, text);
    return 2;
}

const char* const kMeasureUsage = "REF IMG: the batch result row of IMG against the reference REF";
// "MODEL IN OUT SEED ...; MODEL VALUES is uniform P | gaussian SIGMA | ...", from the models' rows.
const std::string kNoiseUsage = [] {
    std::string s = "MODEL IN OUT SEED [--channel N] VALUES...: adds noise from generator state SEED; MODEL VALUES is";
    // The first model follows a space and later ones a bar, so the list neither starts nor ends
    // with a bar. A model added to the rows appears in the usage by itself.
    const char* sep = " ";
    for (const sx::TNoiseModelDesc& m : sx::NoiseModelRows()) {
        s += sep + std::string(m.Name);
        for (const sx::TNoiseValueDesc& v : m.Values) s += " " + std::string(v.Name);
        sep = " | ";
    }
    return s;
}();

// A generator state in decimal digits only: "0x10", "1.9" or "12abc" is not
// read as some other number.
uint32_t ParseSeed(const std::string& text) {
    uint64_t v = 0;
    // Ten digits are enough for 4294967295, and even 9999999999 fits in 64 bits, so the sum cannot
    // overflow before the range check. Leading zeros count towards the ten.
    bool ok = !text.empty() && text.size() <= 10;
    for (char c : text) {
        // Once false, ok stays false, so a sign, space or letter anywhere refuses the whole text.
        ok = ok && c >= '0' && c <= '9';
        if (ok) v = v * 10 + uint64_t(c - '0');
    }
    if (!ok || v > 0xFFFFFFFFull) throw sx::EConvertError("SEED '" + text + "' is not a whole number in 0..4294967295");
    return static_cast<uint32_t>(v);
}

// The batch row of IMG measured against the reference REF.
int RunMeasure(const std::vector<std::string>& args) {
    if (args.size() != 2) return CommandUsage("--measure", kMeasureUsage);
    auto ref = LoadBitmap(args[0]);
    auto img = LoadBitmap(args[1]);
    sx::TQualityMeasures m;
    // When the images cannot be measured, status 1 is returned and not even the heading is
    // printed.
    if (!sx::MeasureImages(*ref, *img, false, {}, m)) return 1;
    std::printf("Image;NMSE;RMSE;SNR;PSNR;NCD\n%s\n", sx::BatchStatRow(args[1], m).c_str());
    return 0;
}

int RunNoise(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args;
    int channel = sx::ncAchromatic;
    for (size_t i = 0; i < argsIn.size(); ++i) {
        // The option may stand anywhere and is taken out with its value, so the positions below do
        // not shift. As the last argument, with no value behind it, it is kept as an ordinary
        // argument.
        if (argsIn[i] == "--channel" && i + 1 < argsIn.size()) {
            const std::string& n = argsIn[++i];
            channel = sx::StrToInt(n);
            // This limit holds for all models; whether the chosen model takes the channel is
            // checked further down, once the model is known.
            if (channel < 0 || channel >= sx::NoiseChannelCount)
                throw sx::EConvertError("--channel " + n + " is outside 0.." + std::to_string(sx::NoiseChannelCount - 1));
        } else {
            args.push_back(argsIn[i]);
        }
    }
    // MODEL, IN, OUT and SEED are required; the model's values start at index 4.
    if (args.size() < 4) return CommandUsage("--noise", kNoiseUsage.c_str());
    const sx::TNoiseModelDesc* model = sx::FindNoiseModel(args[0]);
    std::vector<double> v;
    // From "gaussian a.bmp b.bmp 7 12.5" v becomes the single value 12.5, which must match the
    // number of values in the model's row.
    for (size_t i = 4; i < args.size(); ++i) v.push_back(sx::StrToFloat(args[i]));
    if (!model || v.size() != model->Values.size()) return CommandUsage("--noise", kNoiseUsage.c_str());
    // Each value is held against the range in its own row; the message shows args[4 + i], the text
    // as it was typed.
    for (size_t i = 0; i < v.size(); ++i)
        if (!sx::NoiseValueAccepts(model->Values[i], v[i]))
            throw sx::EConvertError(std::string(model->Name) + " noise: " + model->Values[i].Name + " must be " +
                                    sx::NoiseValueRange(model->Values[i]) + ", not " + args[4 + i]);
    // A mode the generator does not handle would leave the image unchanged.
    if (model->Channels > 0 && channel >= model->Channels) {
        // Lists the models whose channel count is above the one asked for, so the message says
        // what would work. A model with a count of 0 skips this check and is never listed.
        std::string takers;
        for (const sx::TNoiseModelDesc& m : sx::NoiseModelRows())
            if (channel < m.Channels) takers += (takers.empty() ? "" : ", ") + std::string(m.Name);
        throw sx::EConvertError(std::string(model->Name) + " noise does not take --channel " + std::to_string(channel) +
                                "; the models that take it: " + takers);
    }
    // The seed is the last argument to be checked, and all checks come before the load, so a
    // refused call neither reads IN nor touches OUT.
    const uint32_t seed = ParseSeed(args[3]);
    auto bmp = LoadBitmap(args[1]);
    bmp->SetPixelFormat(sx::Pixel24RGB); // the generators work on triples
    // The generator state is shared by the process, so it is set right before the model draws from
    // it; a draw in between would change the noise a given SEED yields.
    sx::RandSeed = seed;
    // The cast is within range: channel is either the default or was checked against
    // NoiseChannelCount above.
    model->Apply(*bmp, v, static_cast<sx::TNoiseChannel>(channel));
    sxtool::SaveImage(*bmp, args[2]);
    return 0;
}

} // namespace

SX_TOOL_COMMAND("--measure", kMeasureUsage, RunMeasure);
SX_TOOL_COMMAND("--noise", kNoiseUsage, RunNoise);
