#include "io/scan/sane.h"

#include "core/pxbitmap.h"
#include "io/codecutil.h"
#include "io/ioparams.h"
#include "io/scan/scanhelper.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <strings.h>

namespace sx {

namespace {

using namespace scanwire;
using std::chrono::milliseconds;

constexpr double kMmPerInch = 25.4;
// SANE's well-known option names.
constexpr const char* kOptMode = "mode";
constexpr const char* kOptDepth = "depth";
constexpr const char* kOptSource = "source";
constexpr const char* kOptResolution = "resolution";
constexpr const char* kOptXResolution = "x-resolution";
constexpr const char* kOptYResolution = "y-resolution";
constexpr const char* kOptBrX = "br-x";
constexpr const char* kOptBrY = "br-y";
constexpr const char* kOptContrast = "contrast";
constexpr const char* kOptBrightness = "brightness";
constexpr const char* kOptThreshold = "threshold";
constexpr const char* kOptPageLoaded = "page-loaded";
const char* const kFrameOptions[4] = {"tl-x", "tl-y", kOptBrX, kOptBrY};
// A cancelled scan has this long to stop before its helper is killed; a
// finished one this long to close the device.
constexpr milliseconds kCancelGrace{1000};
constexpr milliseconds kCloseGrace{3000};

bool ContainsNoCase(const std::string& s, const char* part) { return strcasestr(s.c_str(), part) != nullptr; }
bool IsFeeder(const std::string& source) {
    return ContainsNoCase(source, "feeder") || ContainsNoCase(source, "adf") || ContainsNoCase(source, "duplex");
}
bool IsDuplex(const std::string& source) { return ContainsNoCase(source, "duplex"); }

// Pixel type of a mode name: 0 lineart, 1 gray, 2 colour, -1 other.
int PixelTypeOfMode(const std::string& mode) {
    if (ContainsNoCase(mode, "lineart") || ContainsNoCase(mode, "binary")) return 0;
    if (strncasecmp(mode.c_str(), "gray", 4) == 0 || strncasecmp(mode.c_str(), "grey", 4) == 0) return 1;
    if (strncasecmp(mode.c_str(), "colo", 4) == 0) return 2;
    return -1;
}

// A status and its text: SANE's, from the helper, or one this side decides.
struct TScanOutcome {
    TStatus status = kGood;
    std::string text;
    bool Good() const { return status == kGood; }
};

// SANE's words for the statuses decided here.
TScanOutcome OwnOutcome(TStatus st) {
    switch (st) {
    case kCancelled:
        return {st, kScanCancelled};
    case kUnsupported:
        return {st, "Operation not supported"};
    default:
        return {kInvalid, "Invalid argument"};
    }
}

bool IsWord(const TOption* d) {
    return d && (d->type == TValueType::Bool || d->type == TValueType::Int || d->type == TValueType::Fixed) &&
           d->size == kWordBytes;
}

// An open device, in a helper process of its own that ends with it. Its
// options are read in one go and kept until a setting changes them.
class TDevice {
public:
    // `aborting`, when given, also gives up a request that the device does not answer.
    explicit TDevice(const TPxTWainParams& p, const std::atomic<bool>* aborting = nullptr)
        : FHelper(milliseconds(p.FResponseTimeoutMs)), FAborting(aborting) {}
    TDevice(const TDevice&) = delete;
    TDevice& operator=(const TDevice&) = delete;
    ~TDevice() { FHelper.Stop(FAborted ? kCancelGrace : kCloseGrace); }

    bool StartHelper(TStatus& initStatus) { return FHelper.Start(initStatus, FAborting); }
    TScanOutcome Open(const std::string& name) {
        TWireWriter w(TKind::Open);
        w.Str(name);
        return StatusCall(w, TKind::Status);
    }
    bool Failed() const { return FHelper.Failed(); }
    const std::string& FailMessage() const { return FHelper.Message(); }

    // The options as the device has them now; false when the helper failed.
    bool Refresh();
    // Index of an active option by name; -1 when there is none.
    int Find(const char* name) {
        Refresh();
        for (size_t i = 0; i < FOptions.size(); ++i)
            if (FOptions[i].name == name) return FOptions[i].active ? static_cast<int>(i) : -1;
        return -1;
    }
    const TOption* Descriptor(int index) {
        return index >= 0 && static_cast<size_t>(index) < FOptions.size() ? &FOptions[static_cast<size_t>(index)] : nullptr;
    }
    // A single-word numeric option as a double.
    bool GetNumber(const char* name, double& v) {
        const TOption* d = Descriptor(Find(name));
        if (!IsWord(d) || !d->hasValue) return false;
        v = d->number;
        return true;
    }
    bool GetString(const char* name, std::string& s) {
        const TOption* d = Descriptor(Find(name));
        if (!d || d->type != TValueType::String || d->size <= 0 || !d->hasValue) return false;
        s = d->text;
        return true;
    }
    // The items of a string-list option.
    std::vector<std::string> StringList(const char* name) {
        const TOption* d = Descriptor(Find(name));
        return d && d->constraint == TConstraint::StringList ? d->strings : std::vector<std::string>();
    }
    // Writes a single-word numeric option; the device may round or clamp it.
    bool SetNumber(const char* name, double v) {
        const int i = Find(name);
        const TOption* d = Descriptor(i);
        if (!IsWord(d) || !d->settable) return false;
        return SetValue(i, d->type, v, {}).Good();
    }
    bool SetString(const char* name, const std::string& s) {
        std::string error;
        return SetText(name, s, error);
    }
    // Any option from its text, as the user typed it: numbers, yes/no for
    // switches, a string-list item in any case. False with a message.
    bool SetText(const std::string& name, const std::string& text, std::string& error);

    // ---- A scan: Start, then Read until the frame's end; a frame left
    // early is cancelled by CancelFrame, the scan ended by EndScan.
    TScanOutcome StartFrame(TFrameParams& par, const std::atomic<bool>* aborting);
    // The next run of the frame's bytes into `data`: good with bytes, kEof
    // at the frame's end, kCancelled (the scan ended) once *aborting is set,
    // or what went wrong.
    TScanOutcome Read(std::vector<uint8_t>& data, const std::atomic<bool>* aborting);
    // Stops a frame that is still coming, within kCancelGrace or with the helper.
    void CancelFrame();
    // After the last page: the device's scan cancelled, without waiting.
    void EndScan();

private:
    TScanOutcome StatusCall(TWireWriter& w, TKind kind);
    TScanOutcome SetValue(int index, TValueType type, double number, const std::string& text);
    TScanOutcome Stopped() const { return {kStoppedResponding, FHelper.Message()}; }
    // The scan was cancelled by the user: the helper gets no more requests.
    void Abort();

    TScanHelper FHelper;
    const std::atomic<bool>* FAborting;
    std::vector<TOption> FOptions;
    bool FCurrent = false;
    bool FStreaming = false;
    bool FAborted = false;
};

TScanOutcome TDevice::StatusCall(TWireWriter& w, TKind kind) {
    TScanMessage reply;
    if (!FHelper.Call(w, kind, reply, FAborting)) return Stopped();
    TWireReader r = reply.Reader();
    TScanOutcome out{r.I32(), r.Str()};
    if (!r.Ok()) {
        FHelper.Fail(kScannerStoppedResponding);
        return Stopped();
    }
    return out;
}

bool TDevice::Refresh() {
    if (FCurrent || FHelper.Failed()) return FCurrent;
    FOptions.clear();
    TWireWriter w(TKind::ReadOptions);
    TScanMessage reply;
    if (!FHelper.Call(w, TKind::Options, reply, FAborting)) return false;
    TWireReader r = reply.Reader();
    r.I32();
    r.Str();
    for (uint32_t i = 0, n = r.Count(32); i < n && r.Ok(); ++i) FOptions.push_back(r.Option());
    if (!r.Ok()) {
        FOptions.clear();
        FHelper.Fail(kScannerStoppedResponding);
        return false;
    }
    FCurrent = true;
    return true;
}

TScanOutcome TDevice::SetValue(int index, TValueType type, double number, const std::string& text) {
    TWireWriter w(TKind::SetOption);
    w.I32(index + 1).U8(static_cast<uint8_t>(type));
    if (type == TValueType::String)
        w.Str(text);
    else if (type != TValueType::Button)
        w.F64(number);
    // A setting may change other options (a mode its resolutions).
    FCurrent = false;
    return StatusCall(w, TKind::Status);
}

bool TDevice::SetText(const std::string& name, const std::string& text, std::string& error) {
    const int i = Find(name.c_str());
    const TOption* d = Descriptor(i);
    if (!d) {
        error = "the scanner has no active option '" + name + "'";
        return false;
    }
    if (!d->settable) {
        error = "option '" + name + "' cannot be set";
        return false;
    }
    auto bad = [&] {
        error = "option '" + name + "': '" + text + "' is not a valid value";
        return false;
    };
    double number = 0;
    std::string s = text;
    switch (d->type) {
    case TValueType::Bool:
    case TValueType::Int:
    case TValueType::Fixed: {
        if (d->size != kWordBytes) {
            error = "option '" + name + "' takes a list of values, which is not supported";
            return false;
        }
        if (d->type == TValueType::Bool) {
            const char* t = text.c_str();
            if (!strcasecmp(t, "yes") || !strcasecmp(t, "true") || !strcasecmp(t, "on") || text == "1")
                number = 1;
            else if (!strcasecmp(t, "no") || !strcasecmp(t, "false") || !strcasecmp(t, "off") || text == "0")
                number = 0;
            else
                return bad();
        } else {
            char* end = nullptr;
            number = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !std::isfinite(number) || std::fabs(number) > 2e9) return bad();
        }
        break;
    }
    case TValueType::String:
        for (const std::string& item : d->strings)
            if (!strcasecmp(item.c_str(), text.c_str())) s = item;
        if (d->size <= 0 || s.size() >= static_cast<size_t>(d->size)) return bad();
        break;
    case TValueType::Button:
        break;
    default:
        error = "option '" + name + "' cannot be set from text";
        return false;
    }
    const TScanOutcome st = SetValue(i, d->type, number, s);
    if (!st.Good()) {
        error = "option '" + name + "' = '" + text + "': " + st.text;
        return false;
    }
    return true;
}

TScanOutcome TDevice::StartFrame(TFrameParams& par, const std::atomic<bool>* aborting) {
    TWireWriter w(TKind::Start);
    TScanMessage reply;
    if (!FHelper.Send(w)) return Stopped();
    // A device may take its time to start (a lamp warming up); Esc need not wait for it.
    switch (FHelper.Receive(reply, aborting)) {
    case TScanHelper::TWait::Aborting:
        Abort();
        return OwnOutcome(kCancelled);
    case TScanHelper::TWait::Failed:
        return Stopped();
    case TScanHelper::TWait::Message:
        break;
    }
    TWireReader r = reply.Reader();
    TScanOutcome out{r.I32(), r.Str()};
    if (out.Good()) par = r.Frame();
    if (reply.kind != TKind::Frame || !r.Ok()) {
        FHelper.Fail(kScannerStoppedResponding);
        return Stopped();
    }
    FStreaming = out.Good();
    return out;
}

TScanOutcome TDevice::Read(std::vector<uint8_t>& data, const std::atomic<bool>* aborting) {
    data.clear();
    if (!FStreaming) return OwnOutcome(kInvalid);
    TScanMessage m;
    const TScanHelper::TWait got =
        aborting && *aborting ? TScanHelper::TWait::Aborting : FHelper.Receive(m, aborting);
    if (got == TScanHelper::TWait::Aborting) {
        CancelFrame();
        Abort();
        return OwnOutcome(kCancelled);
    }
    if (got == TScanHelper::TWait::Failed) {
        FStreaming = false;
        return Stopped();
    }
    TWireReader r = m.Reader();
    if (m.kind == TKind::Data) {
        size_t n = 0;
        const uint8_t* bytes = r.Bytes(n);
        if (r.Ok() && r.AtEnd()) {
            data.assign(bytes, bytes + n);
            return {};
        }
    } else if (m.kind == TKind::End) {
        TScanOutcome out{r.I32(), r.Str()};
        r.Bool();
        FStreaming = false;
        if (r.Ok() && out.status != kGood) return out;
    }
    FStreaming = false;
    FHelper.Fail(kScannerStoppedResponding);
    return Stopped();
}

void TDevice::CancelFrame() {
    if (!FStreaming) return;
    FStreaming = false;
    TWireWriter w(TKind::Cancel);
    if (!FHelper.Send(w)) return;
    const auto deadline = std::chrono::steady_clock::now() + kCancelGrace;
    // Bytes already on their way come first; a frame that ended by itself
    // before the Cancel arrived leaves the Cancel's own answer to come.
    bool answered = false;
    while (!answered) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        TScanMessage m;
        // Not stopped in time: the helper goes.
        if (left.count() <= 0) return FHelper.Fail(kScannerStoppedResponding);
        if (FHelper.Receive(m, nullptr, left) != TScanHelper::TWait::Message) return;
        if (m.kind == TKind::End) {
            TWireReader r = m.Reader();
            r.I32();
            r.Str();
            if (r.Bool()) return;
        }
        answered = m.kind == TKind::Status;
    }
}

void TDevice::EndScan() {
    if (FAborted || !FHelper.Running()) return;
    if (FStreaming) return CancelFrame();
    TWireWriter w(TKind::Cancel);
    FHelper.Send(w);
}

void TDevice::Abort() {
    FAborted = true;
    FStreaming = false;
}

// ---- Capabilities

// The numeric option's constraint and current value into a list; the
// change flags come back as `flags`.
template <typename List> void ReadList(TDevice& dev, const char* name, List& list, uint8_t flags) {
    list.Clear();
    double cur = 0;
    const TOption* d = dev.Descriptor(dev.Find(name));
    if (d && dev.GetNumber(name, cur)) {
        if (d->constraint == TConstraint::WordList) {
            for (double w : d->words) list.Add(w);
        } else if (d->constraint == TConstraint::Range) {
            list.SetLow(d->min);
            list.SetHigh(d->max);
            list.SetStep(d->quant);
        }
        list.SetCurrent(cur);
    }
    list.SetChanged(flags);
}

// The scan area's extent in inches along one axis (the br option's maximum).
double PhysicalExtent(TDevice& dev, const char* name) {
    const TOption* d = dev.Descriptor(dev.Find(name));
    if (!d || d->unit != TUnit::Mm || d->constraint != TConstraint::Range) return 0;
    return d->max / kMmPerInch;
}

bool HasBitDepth(const TPxIntegerList& depths, int bits) { return depths.IndexOf(bits) >= 0; }

void ReadCapabilities(TDevice& dev, TPxTWainParams& p, bool applied) {
    auto flags = [&](const TPxList& l) { return applied ? l.Changed() : uint8_t(0); };
    const char* xres = dev.Find(kOptXResolution) >= 0 ? kOptXResolution : kOptResolution;
    const char* yres = dev.Find(kOptYResolution) >= 0 ? kOptYResolution : kOptResolution;
    ReadList(dev, xres, p.FXResolution, flags(p.FXResolution));
    ReadList(dev, yres, p.FYResolution, flags(p.FYResolution));
    for (TPxDoubleList* scaling : {&p.FXScaling, &p.FYScaling}) {
        const uint8_t f = flags(*scaling);
        scaling->Clear();
        scaling->Add(1.0);
        scaling->SetCurrent(1.0);
        scaling->SetChanged(f);
    }
    ReadList(dev, kOptContrast, p.FContrast, flags(p.FContrast));
    ReadList(dev, kOptBrightness, p.FBrightness, flags(p.FBrightness));
    double threshold = 128;
    dev.GetNumber(kOptThreshold, threshold);
    p.FThreshold = static_cast<int>(std::trunc(threshold));

    ReadList(dev, kOptDepth, p.FBitDepth, flags(p.FBitDepth));
    // Pixel types from the modes; gray at depth 1 stands in for a missing lineart.
    const uint8_t typeFlags = flags(p.FPixelType);
    p.FPixelType.Clear();
    const std::vector<std::string> modes = dev.StringList(kOptMode);
    bool hasLineart = false, hasGray = false;
    for (const std::string& m : modes) {
        hasLineart |= PixelTypeOfMode(m) == 0;
        hasGray |= PixelTypeOfMode(m) == 1;
    }
    for (int t = 0; t <= 2; ++t) {
        bool offered = false;
        for (const std::string& m : modes) offered |= PixelTypeOfMode(m) == t;
        if (t == 0 && !hasLineart) offered = hasGray && HasBitDepth(p.FBitDepth, 1);
        if (offered) p.FPixelType.Add(t);
    }
    std::string mode;
    if (dev.GetString(kOptMode, mode)) {
        int type = PixelTypeOfMode(mode);
        if (type == 1 && !hasLineart && p.FBitDepth.Current() == 1) type = 0;
        p.FPixelType.SetCurrent(type < 0 ? 2 : type);
    }
    p.FPixelType.SetChanged(typeFlags);

    p.FGamma = 2.2;
    p.FPhysicalWidth = PhysicalExtent(dev, kOptBrX);
    p.FPhysicalHeight = PhysicalExtent(dev, kOptBrY);

    const std::vector<std::string> sources = dev.StringList(kOptSource);
    std::string source;
    dev.GetString(kOptSource, source);
    // A device opens at its defaults: its source says what was kept only
    // right after the settings were written.
    if (applied) {
        p.FFeederEnabled = IsFeeder(source);
        p.FDuplexEnabled = IsDuplex(source);
    }
    p.FDuplexSupported = std::any_of(sources.begin(), sources.end(), IsDuplex);
    double loaded = 0;
    p.FPaperDetectable = dev.GetNumber(kOptPageLoaded, loaded);
    p.FFeederLoaded = loaded != 0;
    const uint8_t orientationFlags = flags(p.FOrientation);
    p.FOrientation.Clear();
    p.FOrientation.Add(0);
    p.FOrientation.SetCurrent(0);
    p.FOrientation.SetChanged(orientationFlags);

    // Also without the frame switch: turning it on starts from the area the device scans.
    for (int side = 0; side < 4; ++side) {
        double mm = 0;
        if (dev.GetNumber(kFrameOptions[side], mm)) p.FFrame[side] = mm / kMmPerInch;
    }
}

// The device's mode and depth for a pixel type (above 2 counts as colour).
void WritePixelType(TDevice& dev, const TPxTWainParams& p) {
    const int type = p.FPixelType.Changed() ? std::clamp(p.FPixelType.Current(), 0, 2) : -1;
    const std::vector<std::string> modes = dev.StringList(kOptMode);
    auto modeOf = [&](int t) {
        for (const std::string& m : modes)
            if (PixelTypeOfMode(m) == t) return m;
        return std::string();
    };
    int depth = p.FBitDepth.Changed() ? p.FBitDepth.Current() : 0;
    if (type == 0) {
        const std::string lineart = modeOf(0);
        dev.SetString(kOptMode, lineart.empty() ? modeOf(1) : lineart);
        depth = 1;
    } else if (type > 0) {
        dev.SetString(kOptMode, modeOf(type));
        double now = 0;
        // Leaving lineart: a multi-bit scan unless a depth was chosen.
        if (depth == 0 && dev.GetNumber(kOptDepth, now) && now == 1) depth = 8;
    }
    if (depth > 0) dev.SetNumber(kOptDepth, depth);
}

// Writes the changed settings; a value the device refuses is left to the
// read-back. Only the user's options by name fail the whole operation.
bool ApplySettings(TDevice& dev, TPxTWainParams& p) {
    // Mode first: devices reload their other options when it changes.
    if (p.FPixelType.Changed() || p.FBitDepth.Changed()) WritePixelType(dev, p);
    const bool twoResolutions = dev.Find(kOptYResolution) >= 0;
    if (p.FXResolution.Changed())
        dev.SetNumber(twoResolutions ? kOptXResolution : kOptResolution, p.FXResolution.Current());
    if (p.FYResolution.Changed() && twoResolutions) dev.SetNumber(kOptYResolution, p.FYResolution.Current());
    if (p.FContrast.Changed()) dev.SetNumber(kOptContrast, p.FContrast.Current());
    if (p.FBrightness.Changed()) dev.SetNumber(kOptBrightness, p.FBrightness.Current());
    if (p.FThreshold != 128) dev.SetNumber(kOptThreshold, p.FThreshold);

    const std::vector<std::string> sources = dev.StringList(kOptSource);
    std::string source;
    if (dev.GetString(kOptSource, source) &&
        (IsFeeder(source) != p.FFeederEnabled || (p.FFeederEnabled && IsDuplex(source) != p.FDuplexEnabled))) {
        // The feeder with the duplex wish when there is one, else any feeder.
        const std::string* pick = nullptr;
        for (const std::string& s : sources)
            if (IsFeeder(s) == p.FFeederEnabled && (!pick || IsDuplex(s) == p.FDuplexEnabled)) pick = &s;
        if (pick) dev.SetString(kOptSource, *pick);
    }
    if (p.FAcquireFrameEnabled)
        for (int side = 0; side < 4; ++side) dev.SetNumber(kFrameOptions[side], p.FFrame[side] * kMmPerInch);

    for (const auto& [name, value] : p.FOptionTexts) {
        std::string error;
        if (!dev.SetText(name, value, error)) {
            p.FLastMessage = error;
            return false;
        }
    }
    return true;
}

bool OpenDevice(TPxTWainParams& p, TDevice& dev) {
    TStatus init = kGood;
    if (!dev.StartHelper(init)) {
        p.FLastMessage = dev.FailMessage();
        return false;
    }
    if (init != kGood) {
        p.FLastMessage = "The scanner library (SANE) cannot be initialised";
        return false;
    }
    const std::string name = p.DeviceToOpen();
    if (name.empty()) {
        // Listing the devices may have failed for a reason of its own.
        if (p.FLastMessage.empty()) p.FLastMessage = "No scanner found";
        return false;
    }
    const TScanOutcome st = dev.Open(name);
    if (st.status == kStoppedResponding) {
        p.FLastMessage = st.text;
        return false;
    }
    if (!st.Good()) {
        p.FLastMessage = "Scanner " + name + ": " + st.text;
        return false;
    }
    if (!dev.Refresh()) {
        p.FLastMessage = dev.FailMessage();
        return false;
    }
    return true;
}

// ---- Transfer

// One sample of a SANE line as 8 bits: 16-bit samples (machine order) keep
// their high byte; 1-bit samples of colour frames are full intensity or none.
inline uint8_t Sample(const uint8_t* line, int depth, int i) {
    if (depth == 8) return line[i];
    if (depth == 16) {
        uint16_t v;
        std::memcpy(&v, line + 2 * i, 2);
        return static_cast<uint8_t>(v >> 8);
    }
    return (line[i >> 3] >> (7 - (i & 7))) & 1 ? 255 : 0;
}

void PutLine(TPxBitmap& bmp, int y, const uint8_t* line, const TFrameParams& par) {
    const int w = bmp.GetWidth();
    if (bmp.GetPixelFormat() == Pixel1Bit) {
        // SANE's 1 is black, ours white.
        uint8_t* d = bmp.Scanline(y);
        const int n = (w + 7) / 8;
        for (int i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(~line[i]);
        if (w % 8) d[n - 1] &= static_cast<uint8_t>(0xFF << (8 - w % 8));
        return;
    }
    TRGBTriple* d = bmp.Scanline<TRGBTriple>(y);
    const int depth = par.depth;
    switch (par.format) {
    case int(TFormat::Gray):
        for (int x = 0; x < w; ++x) {
            const uint8_t g = Sample(line, depth, x);
            d[x] = {g, g, g};
        }
        break;
    case int(TFormat::Rgb):
        for (int x = 0; x < w; ++x)
            d[x] = {Sample(line, depth, 3 * x + 2), Sample(line, depth, 3 * x + 1), Sample(line, depth, 3 * x)};
        break;
    case int(TFormat::Red):
        for (int x = 0; x < w; ++x) d[x].rgbtRed = Sample(line, depth, x);
        break;
    case int(TFormat::Green):
        for (int x = 0; x < w; ++x) d[x].rgbtGreen = Sample(line, depth, x);
        break;
    default:
        for (int x = 0; x < w; ++x) d[x].rgbtBlue = Sample(line, depth, x);
        break;
    }
}

// What a page scan found out besides its pixels.
struct TPageInfo {
    int lines = 0;          // lines delivered by the first frame
    int depth = 8;
    bool gray = true;
    std::string shortage;   // set when the device stopped before the announced lines
};

void Allocate(TPxBitmap& bmp, int width, int height, bool oneBit) {
    codec::CheckImageSize(width, height, oneBit ? 1 : 24, "scanned");
    bmp.Allocate(width, height, oneBit ? Pixel1Bit : Pixel24RGB);
    bmp.Fill(oneBit ? 1 : 0xFFFFFF); // lines the device never sends stay white
}

// Reads one page, frame by frame (three-pass devices send red, green and
// blue apart), into `bmp`, telling `arrived` the lines put with each progress
// step and at each frame's end. Returns the first outcome that is not good.
TScanOutcome ScanPage(TDevice& dev, TPxBitmap& bmp, TPxProgressRec& progress, TPageInfo& info,
                      const TPxScanLinesEvent& arrived) {
    const auto aborting = progress.Aborting;
    int64_t done = 0;
    int lastPercent = -1;
    for (int frame = 0;; ++frame) {
        TFrameParams par;
        TScanOutcome st = dev.StartFrame(par, aborting);
        if (!st.Good()) return st;
        const bool single = par.format == int(TFormat::Gray) || par.format == int(TFormat::Rgb);
        const int channels = par.format == int(TFormat::Rgb) ? 3 : 1;
        const bool known = par.format >= 0 && par.format <= int(TFormat::Blue) &&
                           (par.depth == 1 || par.depth == 8 || par.depth == 16);
        if (!known || par.pixelsPerLine <= 0 ||
            int64_t(par.bytesPerLine) * 8 < int64_t(par.pixelsPerLine) * channels * par.depth ||
            (frame > 0 && (single || par.pixelsPerLine != bmp.GetWidth())))
            return OwnOutcome(kUnsupported);
        if (frame == 0) {
            info.depth = par.depth;
            info.gray = par.format == int(TFormat::Gray);
            if (par.lines == 0) return OwnOutcome(kInvalid);
            if (par.lines > 0) Allocate(bmp, par.pixelsPerLine, par.lines, info.gray && par.depth == 1);
        }
        // A hand scanner does not know its length: its lines wait here.
        const int height = bmp.GetHeight() > 0 ? bmp.GetHeight() : -1;
        std::vector<uint8_t> pending;
        const size_t bpl = static_cast<size_t>(par.bytesPerLine);
        const int frames = single ? 1 : 3;
        const int64_t total = height > 0 ? int64_t(bpl) * height * frames : 0;
        progress.Per1 = height > 0 ? 100.0 / height : 0;
        std::vector<uint8_t> line(bpl), buf;
        size_t fill = 0;
        int y = 0;
        int told = 0; // the lines `arrived` has heard of
        const auto tell = [&] {
            if (!arrived || height < 0 || y <= told) return;
            arrived(bmp, told, y);
            told = y;
        };
        // Lines past the announced size are read to the end of the frame
        // and dropped; a device that sends more than twice its size is cut off.
        int64_t dropped = 0;
        bool full = false;
        while (!full || dropped <= int64_t(bpl) * height) {
            st = dev.Read(buf, aborting);
            if (st.status == kEof) break;
            if (!st.Good()) return st;
            const size_t len = buf.size();
            if (full) dropped += int64_t(len);
            for (size_t k = 0; k < len && !full;) {
                const size_t take = std::min(bpl - fill, len - k);
                std::memcpy(line.data() + fill, buf.data() + k, take);
                fill += take;
                k += take;
                if (fill < bpl) break;
                fill = 0;
                if (height < 0) {
                    codec::CheckImageSize(par.pixelsPerLine, y + 1, 24, "scanned");
                    pending.insert(pending.end(), line.begin(), line.end());
                } else {
                    PutLine(bmp, y, line.data(), par);
                }
                full = ++y == height;
                if (full) dropped = int64_t(len - k);
            }
            done += int64_t(len);
            if (total > 0) {
                const int percent = static_cast<int>(std::min<int64_t>(100, done * 100 / total));
                if (percent != lastPercent) {
                    lastPercent = percent;
                    tell();
                    if (progress.OnProgress) progress.OnProgress(progress.Sender, percent);
                }
            }
        }
        tell();
        dev.CancelFrame();
        if (height < 0) {
            if (y == 0) return OwnOutcome(kInvalid);
            Allocate(bmp, par.pixelsPerLine, y, info.gray && par.depth == 1);
            for (int r = 0; r < y; ++r) PutLine(bmp, r, pending.data() + size_t(r) * bpl, par);
        } else if (y < height && info.shortage.empty()) {
            info.shortage = "Short scan: " + std::to_string(y) + " of " + std::to_string(height) + " lines";
        }
        if (frame == 0) info.lines = y;
        if (par.lastFrame || frame == 2) return {};
    }
}

// The record's fields of a page (taken before a handler may empty the bitmap).
struct TPageParams {
    int bits, samples, width, height;
    void WriteTo(TIOParamsVals& io, double dpiX, double dpiY) const {
        io.FBitsPerSample = bits;
        io.FSamplesPerPixel = samples;
        io.FDpiX = static_cast<int>(std::lround(dpiX));
        io.FDpiY = static_cast<int>(std::lround(dpiY));
        io.FWidth = width;
        io.FHeight = height;
        io.FreeColorMap();
        io.FFileName.clear();
    }
};

} // namespace

bool TWainEnumSources(std::vector<TPxScanSource>& list, TPxTWainParams& params) {
    list.clear();
    TScanHelper helper{milliseconds(params.FResponseTimeoutMs)};
    TStatus init = kGood;
    if (!helper.Start(init)) {
        params.FLastMessage = helper.Message();
        return false;
    }
    if (init != kGood) return false;
    TWireWriter w(TKind::ListDevices);
    TScanMessage reply;
    if (!helper.Call(w, TKind::Devices, reply)) {
        params.FLastMessage = helper.Message();
        return false;
    }
    TWireReader r = reply.Reader();
    const TStatus st = r.I32();
    const std::string text = r.Str();
    std::vector<TPxScanSource> found;
    for (uint32_t i = 0, n = r.Count(16); i < n && r.Ok(); ++i) {
        TPxScanSource s;
        s.name = r.Str();
        s.vendor = r.Str();
        s.model = r.Str();
        s.type = r.Str();
        if (!s.name.empty()) found.push_back(std::move(s));
    }
    if (!r.Ok()) {
        params.FLastMessage = kScannerStoppedResponding;
        return false;
    }
    if (st != kGood) {
        params.FLastMessage = text;
        return false;
    }
    list = std::move(found);
    return true;
}

bool TWainSelectSource(std::string& name, TPxTWainParams& params) {
    const int count = params.GetSourceCount();
    if (count == 0 || !ScanSourceChooser) return false;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(params.GetSourceName(i));
    const int chosen = ScanSourceChooser(names, params.GetSelectedSource());
    if (chosen < 0 || chosen >= count) return false;
    name = names[static_cast<size_t>(chosen)];
    return true;
}

bool TWainReadCapabilities(TPxTWainParams& params, bool apply) {
    params.FLastMessage.clear();
    TDevice dev(params);
    if (!OpenDevice(params, dev)) return false;
    const bool ok = !apply || ApplySettings(dev, params);
    // A helper that failed leaves the capabilities as they were.
    if (!dev.Refresh()) {
        params.FLastMessage = dev.FailMessage();
        return false;
    }
    ReadCapabilities(dev, params, apply);
    return ok;
}

bool TWainAcquire(TPxBitmap& bitmap, bool multiImage, TPxTWainParams& params, TPxProgressRec& progress,
                  TIOParamsVals& ioParams, const TPxAcquireArrival& arrived) {
    params.FLastMessage.clear();
    TDevice dev(params, progress.Aborting);
    if (!OpenDevice(params, dev)) return false;
    const bool applied = ApplySettings(dev, params);
    if (!dev.Refresh()) {
        params.FLastMessage = dev.FailMessage();
        return false;
    }
    if (!applied) return false;
    double dpiX = 0, dpiY = 0;
    if (!dev.GetNumber(kOptXResolution, dpiX)) dev.GetNumber(kOptResolution, dpiX);
    if (!dev.GetNumber(kOptYResolution, dpiY)) dpiY = dpiX;
    // A flatbed would scan the same page for ever: only a feeder runs out.
    std::string source;
    const bool feeder = dev.GetString(kOptSource, source) && IsFeeder(source);
    bool transferred = false;
    try {
        for (int page = 0;; ++page) {
            TPxBitmap scan;
            TPageInfo info;
            const TScanOutcome st = ScanPage(dev, scan, progress, info, params.OnLinesArrived);
            // An empty feeder after some pages is the normal end of a batch.
            if (st.status == kNoDocs && page > 0) break;
            if (!st.Good()) {
                params.FLastMessage = st.text;
                break;
            }
            const TPageParams fields{scan.GetPixelFormat() == Pixel1Bit ? 1 : 8, info.gray ? 1 : 3, scan.GetWidth(),
                                     scan.GetHeight()};
            TIOParamsVals* target = &ioParams;
            TIOParamsVals pageFields;
            if (multiImage) {
                fields.WriteTo(pageFields, dpiX, dpiY);
                target = &pageFields;
                if (arrived) arrived(scan, target);
                if (target == &pageFields) target = nullptr;
            } else {
                bitmap.Assign(&scan);
            }
            if (target) fields.WriteTo(*target, dpiX, dpiY);
            if (!info.shortage.empty()) params.FLastMessage = info.shortage;
            transferred = true;
            if (!multiImage || !feeder || (progress.Aborting && *progress.Aborting)) break;
        }
    } catch (const std::exception& e) {
        params.FLastMessage = e.what();
    }
    dev.EndScan();
    return transferred;
}

} // namespace sx
