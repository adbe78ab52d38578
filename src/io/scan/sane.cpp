#include "io/scan/sane.h"

#include "core/pxbitmap.h"
#include "io/codecutil.h"
#include "io/ioparams.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <strings.h>

namespace sx {

TSaneSession::TSaneSession() {
    SANE_Int version = 0;
    FOk = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
}

TSaneSession::~TSaneSession() {
    if (FOk) sane_exit();
}

std::shared_ptr<TSaneSession> SaneSession() {
    static std::mutex lock;
    static std::weak_ptr<TSaneSession> current;
    std::lock_guard<std::mutex> guard(lock);
    std::shared_ptr<TSaneSession> s = current.lock();
    if (!s) {
        s = std::make_shared<TSaneSession>();
        current = s;
    }
    return s;
}

namespace {

constexpr double kMmPerInch = 25.4;
const char* const kFrameOptions[4] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X,
                                      SANE_NAME_SCAN_BR_Y};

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

// An open device; closed when it goes out of scope.
class TDevice {
public:
    TDevice() = default;
    TDevice(const TDevice&) = delete;
    TDevice& operator=(const TDevice&) = delete;
    ~TDevice() {
        if (FHandle) sane_close(FHandle);
    }
    SANE_Status Open(const std::string& name) {
        SANE_Status st = sane_open(name.c_str(), &FHandle);
        if (st != SANE_STATUS_GOOD) FHandle = nullptr;
        return st;
    }
    SANE_Handle Handle() const { return FHandle; }

    // Index of an active option by name; -1 when there is none.
    int Find(const char* name) const {
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(FHandle, i);
            if (!d) return -1;
            if (d->name && std::strcmp(d->name, name) == 0) return SANE_OPTION_IS_ACTIVE(d->cap) ? i : -1;
        }
    }
    const SANE_Option_Descriptor* Descriptor(int index) const { return sane_get_option_descriptor(FHandle, index); }

    // A single-word numeric option as a double.
    bool GetNumber(const char* name, double& v) const {
        const int i = Find(name);
        const SANE_Option_Descriptor* d = i < 0 ? nullptr : Descriptor(i);
        if (!IsWord(d)) return false;
        SANE_Word w = 0;
        if (sane_control_option(FHandle, i, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD) return false;
        v = d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : w;
        return true;
    }
    bool GetString(const char* name, std::string& s) const {
        const int i = Find(name);
        const SANE_Option_Descriptor* d = i < 0 ? nullptr : Descriptor(i);
        if (!d || d->type != SANE_TYPE_STRING || d->size <= 0) return false;
        std::string buf(static_cast<size_t>(d->size) + 1, '\0');
        if (sane_control_option(FHandle, i, SANE_ACTION_GET_VALUE, buf.data(), nullptr) != SANE_STATUS_GOOD) return false;
        s = buf.c_str();
        return true;
    }
    // The items of a string-list option.
    std::vector<std::string> StringList(const char* name) const {
        std::vector<std::string> out;
        const int i = Find(name);
        const SANE_Option_Descriptor* d = i < 0 ? nullptr : Descriptor(i);
        if (d && d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
            for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) out.emplace_back(*s);
        return out;
    }
    // Writes a single-word numeric option; the device may round or clamp it.
    bool SetNumber(const char* name, double v) {
        const int i = Find(name);
        const SANE_Option_Descriptor* d = i < 0 ? nullptr : Descriptor(i);
        if (!IsWord(d) || !SANE_OPTION_IS_SETTABLE(d->cap)) return false;
        SANE_Word w = d->type == SANE_TYPE_FIXED ? SANE_FIX(v) : static_cast<SANE_Word>(std::lround(v));
        return sane_control_option(FHandle, i, SANE_ACTION_SET_VALUE, &w, nullptr) == SANE_STATUS_GOOD;
    }
    bool SetString(const char* name, const std::string& s) {
        std::string error;
        return SetText(name, s, error);
    }
    // Any option from its text, as the user typed it: numbers, yes/no for
    // switches, a string-list item in any case. False with a message.
    bool SetText(const std::string& name, const std::string& text, std::string& error);

private:
    static bool IsWord(const SANE_Option_Descriptor* d) {
        return d && (d->type == SANE_TYPE_BOOL || d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) &&
               d->size == static_cast<SANE_Int>(sizeof(SANE_Word));
    }
    SANE_Handle FHandle = nullptr;
};

bool TDevice::SetText(const std::string& name, const std::string& text, std::string& error) {
    const int i = Find(name.c_str());
    const SANE_Option_Descriptor* d = i < 0 ? nullptr : Descriptor(i);
    if (!d) {
        error = "the scanner has no active option '" + name + "'";
        return false;
    }
    if (!SANE_OPTION_IS_SETTABLE(d->cap)) {
        error = "option '" + name + "' cannot be set";
        return false;
    }
    std::vector<uint8_t> value;
    auto bad = [&] {
        error = "option '" + name + "': '" + text + "' is not a valid value";
        return false;
    };
    switch (d->type) {
    case SANE_TYPE_BOOL:
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED: {
        if (d->size != static_cast<SANE_Int>(sizeof(SANE_Word))) {
            error = "option '" + name + "' takes a list of values, which is not supported";
            return false;
        }
        SANE_Word w = 0;
        if (d->type == SANE_TYPE_BOOL) {
            const char* t = text.c_str();
            if (!strcasecmp(t, "yes") || !strcasecmp(t, "true") || !strcasecmp(t, "on") || text == "1")
                w = SANE_TRUE;
            else if (!strcasecmp(t, "no") || !strcasecmp(t, "false") || !strcasecmp(t, "off") || text == "0")
                w = SANE_FALSE;
            else
                return bad();
        } else {
            char* end = nullptr;
            const double v = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !std::isfinite(v) || std::fabs(v) > 2e9) return bad();
            w = d->type == SANE_TYPE_FIXED ? SANE_FIX(v) : static_cast<SANE_Word>(std::lround(v));
        }
        value.resize(sizeof w);
        std::memcpy(value.data(), &w, sizeof w);
        break;
    }
    case SANE_TYPE_STRING: {
        std::string s = text;
        if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
            for (const SANE_String_Const* item = d->constraint.string_list; *item; ++item)
                if (!strcasecmp(*item, text.c_str())) s = *item;
        if (d->size <= 0 || s.size() >= static_cast<size_t>(d->size)) return bad();
        value.assign(static_cast<size_t>(d->size), 0);
        std::memcpy(value.data(), s.data(), s.size());
        break;
    }
    case SANE_TYPE_BUTTON:
        break;
    default:
        error = "option '" + name + "' cannot be set from text";
        return false;
    }
    const SANE_Status st =
        sane_control_option(FHandle, i, SANE_ACTION_SET_VALUE, value.empty() ? nullptr : value.data(), nullptr);
    if (st != SANE_STATUS_GOOD) {
        error = "option '" + name + "' = '" + text + "': " + sane_strstatus(st);
        return false;
    }
    return true;
}

// The numeric option's constraint and current value into a list; the
// change flags come back as `flags`.
template <typename List> void ReadList(const TDevice& dev, const char* name, List& list, uint8_t flags) {
    list.Clear();
    double cur = 0;
    const int i = dev.Find(name);
    const SANE_Option_Descriptor* d = i < 0 ? nullptr : dev.Descriptor(i);
    if (d && dev.GetNumber(name, cur)) {
        auto num = [&](SANE_Word w) { return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w); };
        if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
            for (SANE_Int k = 1; k <= d->constraint.word_list[0]; ++k) list.Add(num(d->constraint.word_list[k]));
        } else if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            list.SetLow(num(d->constraint.range->min));
            list.SetHigh(num(d->constraint.range->max));
            list.SetStep(num(d->constraint.range->quant));
        }
        list.SetCurrent(cur);
    }
    list.SetChanged(flags);
}

// The scan area's extent in inches along one axis (the br option's maximum).
double PhysicalExtent(const TDevice& dev, const char* name) {
    const int i = dev.Find(name);
    const SANE_Option_Descriptor* d = i < 0 ? nullptr : dev.Descriptor(i);
    if (!d || d->unit != SANE_UNIT_MM || d->constraint_type != SANE_CONSTRAINT_RANGE) return 0;
    const SANE_Word max = d->constraint.range->max;
    return (d->type == SANE_TYPE_FIXED ? SANE_UNFIX(max) : max) / kMmPerInch;
}

bool HasBitDepth(const TPxIntegerList& depths, int bits) { return depths.IndexOf(bits) >= 0; }

void ReadCapabilities(const TDevice& dev, TPxTWainParams& p, bool applied) {
    auto flags = [&](const TPxList& l) { return applied ? l.Changed() : uint8_t(0); };
    const char* xres = dev.Find(SANE_NAME_SCAN_X_RESOLUTION) >= 0 ? SANE_NAME_SCAN_X_RESOLUTION : SANE_NAME_SCAN_RESOLUTION;
    const char* yres = dev.Find(SANE_NAME_SCAN_Y_RESOLUTION) >= 0 ? SANE_NAME_SCAN_Y_RESOLUTION : SANE_NAME_SCAN_RESOLUTION;
    ReadList(dev, xres, p.FXResolution, flags(p.FXResolution));
    ReadList(dev, yres, p.FYResolution, flags(p.FYResolution));
    for (TPxDoubleList* scaling : {&p.FXScaling, &p.FYScaling}) {
        const uint8_t f = flags(*scaling);
        scaling->Clear();
        scaling->Add(1.0);
        scaling->SetCurrent(1.0);
        scaling->SetChanged(f);
    }
    ReadList(dev, SANE_NAME_CONTRAST, p.FContrast, flags(p.FContrast));
    ReadList(dev, SANE_NAME_BRIGHTNESS, p.FBrightness, flags(p.FBrightness));
    double threshold = 128;
    dev.GetNumber(SANE_NAME_THRESHOLD, threshold);
    p.FThreshold = static_cast<int>(std::trunc(threshold));

    ReadList(dev, SANE_NAME_BIT_DEPTH, p.FBitDepth, flags(p.FBitDepth));
    // Pixel types from the modes; gray at depth 1 stands in for a missing lineart.
    const uint8_t typeFlags = flags(p.FPixelType);
    p.FPixelType.Clear();
    const std::vector<std::string> modes = dev.StringList(SANE_NAME_SCAN_MODE);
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
    if (dev.GetString(SANE_NAME_SCAN_MODE, mode)) {
        int type = PixelTypeOfMode(mode);
        if (type == 1 && !hasLineart && p.FBitDepth.Current() == 1) type = 0;
        p.FPixelType.SetCurrent(type < 0 ? 2 : type);
    }
    p.FPixelType.SetChanged(typeFlags);

    p.FGamma = 2.2;
    p.FPhysicalWidth = PhysicalExtent(dev, SANE_NAME_SCAN_BR_X);
    p.FPhysicalHeight = PhysicalExtent(dev, SANE_NAME_SCAN_BR_Y);

    const std::vector<std::string> sources = dev.StringList(SANE_NAME_SCAN_SOURCE);
    std::string source;
    dev.GetString(SANE_NAME_SCAN_SOURCE, source);
    // A device opens at its defaults: its source says what was kept only
    // right after the settings were written.
    if (applied) {
        p.FFeederEnabled = IsFeeder(source);
        p.FDuplexEnabled = IsDuplex(source);
    }
    p.FDuplexSupported = std::any_of(sources.begin(), sources.end(), IsDuplex);
    double loaded = 0;
    p.FPaperDetectable = dev.GetNumber(SANE_NAME_PAGE_LOADED, loaded);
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
    const std::vector<std::string> modes = dev.StringList(SANE_NAME_SCAN_MODE);
    auto modeOf = [&](int t) {
        for (const std::string& m : modes)
            if (PixelTypeOfMode(m) == t) return m;
        return std::string();
    };
    int depth = p.FBitDepth.Changed() ? p.FBitDepth.Current() : 0;
    if (type == 0) {
        const std::string lineart = modeOf(0);
        dev.SetString(SANE_NAME_SCAN_MODE, lineart.empty() ? modeOf(1) : lineart);
        depth = 1;
    } else if (type > 0) {
        dev.SetString(SANE_NAME_SCAN_MODE, modeOf(type));
        double now = 0;
        // Leaving lineart: a multi-bit scan unless a depth was chosen.
        if (depth == 0 && dev.GetNumber(SANE_NAME_BIT_DEPTH, now) && now == 1) depth = 8;
    }
    if (depth > 0) dev.SetNumber(SANE_NAME_BIT_DEPTH, depth);
}

// Writes the changed settings; a value the device refuses is left to the
// read-back. Only the user's options by name fail the whole operation.
bool ApplySettings(TDevice& dev, TPxTWainParams& p) {
    // Mode first: devices reload their other options when it changes.
    if (p.FPixelType.Changed() || p.FBitDepth.Changed()) WritePixelType(dev, p);
    const bool twoResolutions = dev.Find(SANE_NAME_SCAN_Y_RESOLUTION) >= 0;
    if (p.FXResolution.Changed())
        dev.SetNumber(twoResolutions ? SANE_NAME_SCAN_X_RESOLUTION : SANE_NAME_SCAN_RESOLUTION, p.FXResolution.Current());
    if (p.FYResolution.Changed() && twoResolutions) dev.SetNumber(SANE_NAME_SCAN_Y_RESOLUTION, p.FYResolution.Current());
    if (p.FContrast.Changed()) dev.SetNumber(SANE_NAME_CONTRAST, p.FContrast.Current());
    if (p.FBrightness.Changed()) dev.SetNumber(SANE_NAME_BRIGHTNESS, p.FBrightness.Current());
    if (p.FThreshold != 128) dev.SetNumber(SANE_NAME_THRESHOLD, p.FThreshold);

    const std::vector<std::string> sources = dev.StringList(SANE_NAME_SCAN_SOURCE);
    std::string source;
    if (dev.GetString(SANE_NAME_SCAN_SOURCE, source) &&
        (IsFeeder(source) != p.FFeederEnabled || (p.FFeederEnabled && IsDuplex(source) != p.FDuplexEnabled))) {
        // The feeder with the duplex wish when there is one, else any feeder.
        const std::string* pick = nullptr;
        for (const std::string& s : sources)
            if (IsFeeder(s) == p.FFeederEnabled && (!pick || IsDuplex(s) == p.FDuplexEnabled)) pick = &s;
        if (pick) dev.SetString(SANE_NAME_SCAN_SOURCE, *pick);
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
    if (!p.FShared) p.FShared = SaneSession();
    if (!p.FShared->Ok()) {
        p.FLastMessage = "The scanner library (SANE) cannot be initialised";
        return false;
    }
    const std::string name = p.DeviceToOpen();
    if (name.empty()) {
        p.FLastMessage = "No scanner found";
        return false;
    }
    const SANE_Status st = dev.Open(name);
    if (st != SANE_STATUS_GOOD) {
        p.FLastMessage = "Scanner " + name + ": " + sane_strstatus(st);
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

void PutLine(TPxBitmap& bmp, int y, const uint8_t* line, const SANE_Parameters& par) {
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
    case SANE_FRAME_GRAY:
        for (int x = 0; x < w; ++x) {
            const uint8_t g = Sample(line, depth, x);
            d[x] = {g, g, g};
        }
        break;
    case SANE_FRAME_RGB:
        for (int x = 0; x < w; ++x)
            d[x] = {Sample(line, depth, 3 * x + 2), Sample(line, depth, 3 * x + 1), Sample(line, depth, 3 * x)};
        break;
    case SANE_FRAME_RED:
        for (int x = 0; x < w; ++x) d[x].rgbtRed = Sample(line, depth, x);
        break;
    case SANE_FRAME_GREEN:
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

// Drivers that read on a thread of their own cancel that thread anywhere
// (asynchronously) when a frame is cancelled: it can die holding a lock of the
// C library, and the process then hangs at exit. So a cancelled frame is read
// to its end first, for a while, and the driver's thread ends by itself; only
// a device still sending after that is cut off.
void DrainFrame(TDevice& dev, std::vector<uint8_t>& buf) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        SANE_Int len = 0;
        if (sane_read(dev.Handle(), buf.data(), static_cast<SANE_Int>(buf.size()), &len) != SANE_STATUS_GOOD) return;
    }
}

// Reads one page, frame by frame (three-pass devices send red, green and
// blue apart), into `bmp`. Returns the first status that is not good.
SANE_Status ScanPage(TDevice& dev, TPxBitmap& bmp, TPxProgressRec& progress, TPageInfo& info) {
    const auto aborting = progress.Aborting;
    int64_t done = 0;
    int lastPercent = -1;
    for (int frame = 0;; ++frame) {
        SANE_Status st = sane_start(dev.Handle());
        if (st != SANE_STATUS_GOOD) return st;
        SANE_Parameters par{};
        st = sane_get_parameters(dev.Handle(), &par);
        if (st != SANE_STATUS_GOOD) return st;
        const bool single = par.format == SANE_FRAME_GRAY || par.format == SANE_FRAME_RGB;
        const int channels = par.format == SANE_FRAME_RGB ? 3 : 1;
        const bool known = par.format <= SANE_FRAME_BLUE && (par.depth == 1 || par.depth == 8 || par.depth == 16);
        if (!known || par.pixels_per_line <= 0 ||
            int64_t(par.bytes_per_line) * 8 < int64_t(par.pixels_per_line) * channels * par.depth ||
            (frame > 0 && (single || par.pixels_per_line != bmp.GetWidth())))
            return SANE_STATUS_UNSUPPORTED;
        if (frame == 0) {
            info.depth = par.depth;
            info.gray = par.format == SANE_FRAME_GRAY;
            if (par.lines == 0) return SANE_STATUS_INVAL;
            if (par.lines > 0) Allocate(bmp, par.pixels_per_line, par.lines, info.gray && par.depth == 1);
        }
        // A hand scanner does not know its length: its lines wait here.
        const int height = bmp.GetHeight() > 0 ? bmp.GetHeight() : -1;
        std::vector<uint8_t> pending;
        const size_t bpl = static_cast<size_t>(par.bytes_per_line);
        const int frames = single ? 1 : 3;
        const int64_t total = height > 0 ? int64_t(bpl) * height * frames : 0;
        progress.Per1 = height > 0 ? 100.0 / height : 0;
        std::vector<uint8_t> line(bpl), buf(std::max<size_t>(bpl, 65536));
        size_t fill = 0;
        int y = 0;
        // Lines past the announced size are read to the end of the frame
        // and dropped; a device that sends more than twice its size is cut off.
        int64_t dropped = 0;
        bool full = false;
        while (!full || dropped <= int64_t(bpl) * height) {
            if (aborting && *aborting) {
                DrainFrame(dev, buf);
                return SANE_STATUS_CANCELLED;
            }
            SANE_Int len = 0;
            st = sane_read(dev.Handle(), buf.data(), static_cast<SANE_Int>(buf.size()), &len);
            if (st == SANE_STATUS_EOF) break;
            if (st != SANE_STATUS_GOOD) return st;
            if (full) dropped += len;
            for (SANE_Int k = 0; k < len && !full;) {
                const size_t take = std::min(bpl - fill, static_cast<size_t>(len - k));
                std::memcpy(line.data() + fill, buf.data() + k, take);
                fill += take;
                k += static_cast<SANE_Int>(take);
                if (fill < bpl) break;
                fill = 0;
                if (height < 0) {
                    codec::CheckImageSize(par.pixels_per_line, y + 1, 24, "scanned");
                    pending.insert(pending.end(), line.begin(), line.end());
                } else {
                    PutLine(bmp, y, line.data(), par);
                }
                full = ++y == height;
                if (full) dropped = len - k;
            }
            done += len;
            if (total > 0 && progress.OnProgress) {
                const int percent = static_cast<int>(std::min<int64_t>(100, done * 100 / total));
                if (percent != lastPercent) progress.OnProgress(progress.Sender, lastPercent = percent);
            }
        }
        if (height < 0) {
            if (y == 0) return SANE_STATUS_INVAL;
            Allocate(bmp, par.pixels_per_line, y, info.gray && par.depth == 1);
            for (int r = 0; r < y; ++r) PutLine(bmp, r, pending.data() + size_t(r) * bpl, par);
        } else if (y < height && info.shortage.empty()) {
            info.shortage = "Short scan: " + std::to_string(y) + " of " + std::to_string(height) + " lines";
        }
        if (frame == 0) info.lines = y;
        if (par.last_frame || frame == 2) return SANE_STATUS_GOOD;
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
    if (!params.FShared) params.FShared = SaneSession();
    if (!params.FShared->Ok()) return false;
    const SANE_Device** devices = nullptr;
    const SANE_Status st = sane_get_devices(&devices, SANE_FALSE);
    if (st != SANE_STATUS_GOOD) {
        params.FLastMessage = sane_strstatus(st);
        return false;
    }
    for (const SANE_Device** d = devices; d && *d; ++d) {
        auto text = [](const char* s) { return std::string(s ? s : ""); };
        if ((*d)->name && *(*d)->name)
            list.push_back({text((*d)->name), text((*d)->vendor), text((*d)->model), text((*d)->type)});
    }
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
    TDevice dev;
    if (!OpenDevice(params, dev)) return false;
    const bool ok = !apply || ApplySettings(dev, params);
    ReadCapabilities(dev, params, apply);
    return ok;
}

bool TWainAcquire(TPxBitmap& bitmap, bool multiImage, TPxTWainParams& params, TPxProgressRec& progress,
                  TIOParamsVals& ioParams, const TPxAcquireArrival& arrived) {
    params.FLastMessage.clear();
    TDevice dev;
    if (!OpenDevice(params, dev)) return false;
    if (!ApplySettings(dev, params)) return false;
    double dpiX = 0, dpiY = 0;
    if (!dev.GetNumber(SANE_NAME_SCAN_X_RESOLUTION, dpiX)) dev.GetNumber(SANE_NAME_SCAN_RESOLUTION, dpiX);
    if (!dev.GetNumber(SANE_NAME_SCAN_Y_RESOLUTION, dpiY)) dpiY = dpiX;
    // A flatbed would scan the same page for ever: only a feeder runs out.
    std::string source;
    const bool feeder = dev.GetString(SANE_NAME_SCAN_SOURCE, source) && IsFeeder(source);
    bool transferred = false;
    try {
        for (int page = 0;; ++page) {
            TPxBitmap scan;
            TPageInfo info;
            const SANE_Status st = ScanPage(dev, scan, progress, info);
            // An empty feeder after some pages is the normal end of a batch.
            if (st == SANE_STATUS_NO_DOCS && page > 0) break;
            if (st != SANE_STATUS_GOOD) {
                params.FLastMessage = sane_strstatus(st);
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
    sane_cancel(dev.Handle());
    return transferred;
}

void TWainReleaseShared(TPxTWainParams& params) { params.FShared.reset(); }

} // namespace sx
