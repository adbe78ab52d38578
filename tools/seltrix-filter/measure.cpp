// Quality measures and synthetic noise from the command line.
#include "commands.h"

#include "core/pxbitmap.h"
#include "noise/measures.h"
#include "noise/noisemodels.h"
#include "platform/exceptions.h"
#include "platform/numtext.h"
#include "platform/random.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using sx::TPxBitmap;

// Binary PPM (P6, maxval 255) until the image codecs are in.
class PpmReader {
public:
    explicit PpmReader(const std::string& name) : name_(name), f_(name, std::ios::binary) {
        if (!f_) Fail("cannot open file");
    }
    std::unique_ptr<TPxBitmap> Read() {
        if (f_.get() != 'P' || f_.get() != '6') Fail("not a binary PPM (P6) file");
        const long w = Number(), h = Number(), maxval = Number();
        if (w < 1 || h < 1 || w > 65535 || h > 65535) Fail("image size out of range");
        if (maxval != 255) Fail("only 8-bit samples (maxval 255) are supported");
        f_.get(); // the one white-space character before the samples
        auto bmp = std::make_unique<TPxBitmap>();
        bmp->Allocate(static_cast<int>(w), static_cast<int>(h), sx::Pixel24RGB);
        std::vector<char> rgb(3 * static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            if (!f_.read(rgb.data(), static_cast<std::streamsize>(rgb.size()))) Fail("file ends inside the samples");
            auto* row = bmp->Scanline<sx::TRGBTriple>(y);
            for (int x = 0; x < w; ++x)
                row[x] = sx::TRGBTriple{static_cast<uint8_t>(rgb[3 * x + 2]), static_cast<uint8_t>(rgb[3 * x + 1]),
                                        static_cast<uint8_t>(rgb[3 * x])};
        }
        return bmp;
    }

private:
    [[noreturn]] void Fail(const std::string& why) { throw sx::EInOutError(name_ + ": " + why); }
    long Number() {
        int c = f_.get();
        while (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#') {
            if (c == '#')
                while (c != '\n' && c != EOF) c = f_.get();
            c = f_.get();
        }
        if (c < '0' || c > '9') Fail("bad header");
        long v = 0;
        while (c >= '0' && c <= '9') {
            if (v > 1000000) Fail("bad header");
            v = v * 10 + (c - '0');
            c = f_.get();
        }
        f_.unget();
        return v;
    }
    std::string name_;
    std::ifstream f_;
};

void WritePpm(TPxBitmap& bmp, const std::string& name) {
    std::ofstream f(name, std::ios::binary);
    if (!f) throw sx::EInOutError(name + ": cannot create file");
    const int w = bmp.GetWidth(), h = bmp.GetHeight();
    f << "P6\n" << w << " " << h << "\n255\n";
    std::vector<char> rgb(3 * static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        const auto* row = bmp.Scanline<sx::TRGBTriple>(y);
        for (int x = 0; x < w; ++x) {
            rgb[3 * x] = static_cast<char>(row[x].rgbtRed);
            rgb[3 * x + 1] = static_cast<char>(row[x].rgbtGreen);
            rgb[3 * x + 2] = static_cast<char>(row[x].rgbtBlue);
        }
        f.write(rgb.data(), static_cast<std::streamsize>(rgb.size()));
    }
    if (!f) throw sx::EInOutError(name + ": write failed");
}

int Usage(const char* command, const char* text) {
    std::fprintf(stderr, "usage: seltrix-filter %s %s\n", command, text);
    return 2;
}

const char* const kMeasureUsage = "REF IMG: the batch result row of IMG against the reference REF (binary PPM)";
const char* const kNoiseUsage =
    "MODEL IN OUT SEED [--channel N] VALUES...: adds noise from generator state SEED; MODEL VALUES is uniform P | "
    "gaussian SIGMA | impulsive PSALT PPEPPER | impulsive2 P SHARER SHAREG SHAREB | correlated P C";

// The batch row of IMG measured against the reference REF.
int RunMeasure(const std::vector<std::string>& args) {
    if (args.size() != 2) return Usage("--measure", kMeasureUsage);
    auto ref = PpmReader(args[0]).Read();
    auto img = PpmReader(args[1]).Read();
    sx::TQualityMeasures m;
    if (!sx::MeasureImages(*ref, *img, false, {}, m)) return 1;
    std::printf("Image;NMSE;RMSE;SNR;PSNR;NCD\n%s\n", sx::BatchStatRow(args[1], m).c_str());
    return 0;
}

int RunNoise(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args;
    int channel = sx::ncAchromatic;
    for (size_t i = 0; i < argsIn.size(); ++i) {
        if (argsIn[i] == "--channel" && i + 1 < argsIn.size()) {
            channel = sx::StrToInt(argsIn[++i]);
            if (channel < 0 || channel >= sx::NoiseChannelCount) throw sx::EConvertError("channel mode out of range");
        } else {
            args.push_back(argsIn[i]);
        }
    }
    if (args.size() < 4) return Usage("--noise", kNoiseUsage);
    const std::string model = args[0];
    std::vector<double> v;
    for (size_t i = 4; i < args.size(); ++i) v.push_back(sx::StrToFloat(args[i]));
    const size_t want = model == "uniform" || model == "gaussian" ? 1
                        : model == "impulsive" || model == "correlated" ? 2
                        : model == "impulsive2" ? 4
                                                : 0;
    if (want == 0 || v.size() != want) return Usage("--noise", kNoiseUsage);
    auto bmp = PpmReader(args[1]).Read();
    const unsigned long long seed = std::stoull(args[3]);
    if (seed > 0xFFFFFFFFull || args[3].find('-') != std::string::npos)
        throw sx::EConvertError("seed out of range 0..4294967295");
    sx::RandSeed = static_cast<uint32_t>(seed);
    const auto ch = static_cast<sx::TNoiseChannel>(channel);
    const int x2 = bmp->GetWidth() - 1, y2 = bmp->GetHeight() - 1;
    if (model == "uniform") sx::AddUniformNoiseRect(*bmp, 0, 0, x2, y2, v[0], ch);
    else if (model == "gaussian") sx::AddGaussianNoiseRect(*bmp, 0, 0, x2, y2, v[0], ch);
    else if (model == "impulsive") sx::AddImpulsiveNoiseRect(*bmp, 0, 0, x2, y2, v[0], v[1], ch);
    else if (model == "impulsive2") sx::AddImpulsiveNoise2Rect(*bmp, 0, 0, x2, y2, v[0], v[1], v[2], v[3]);
    else sx::AddCorrelatedImpulsiveNoise(*bmp, v[0], v[1]);
    WritePpm(*bmp, args[2]);
    return 0;
}

} // namespace

SX_TOOL_COMMAND("--measure", kMeasureUsage, RunMeasure);
SX_TOOL_COMMAND("--noise", kNoiseUsage, RunNoise);
