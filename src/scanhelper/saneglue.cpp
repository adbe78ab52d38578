// seltrix-sane: the scanner helper. The I/O component starts it for each
// scanner operation and speaks to it over the socket on descriptor 3
// (io/scan/scanwire.h). Every SANE call, and so every call into a backend,
// happens in this file: a backend that crashes, hangs or is left with a lock
// taken by a thread it cancelled stops this process only, which the
// component then ends.
#include "io/scan/scanwire.h"

#include <sane/sane.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// A backend's leaks are not ours to report, and the report would only delay
// the helper's end.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

// Backends built on SANE's thread helper let their reader threads be
// cancelled asynchronously, anywhere, at the end of a frame or on
// sane_cancel. A reader cancelled while it holds a lock of the C library
// (the allocator's, the dynamic linker's) leaves it taken for good, and the
// next frame's sane_start waits for ever. Here cancellation stays deferred:
// a reader stops at its next read, write or sleep, where no such lock is
// held. This definition takes the place of the C library's for the
// backends, which the dynamic linker binds to this program first.
extern "C" int pthread_setcanceltype(int type, int* oldtype) {
    using TSetCancelType = int (*)(int, int*);
    static const auto next = reinterpret_cast<TSetCancelType>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    if (!next) return ENOSYS;
    return next(type == PTHREAD_CANCEL_ASYNCHRONOUS ? PTHREAD_CANCEL_DEFERRED : type, oldtype);
}

namespace {

using namespace sx::scanwire;

static_assert(int(TValueType::Bool) == SANE_TYPE_BOOL && int(TValueType::Group) == SANE_TYPE_GROUP);
static_assert(int(TUnit::Mm) == SANE_UNIT_MM && int(TUnit::Microsecond) == SANE_UNIT_MICROSECOND);
static_assert(int(TConstraint::Range) == SANE_CONSTRAINT_RANGE &&
              int(TConstraint::StringList) == SANE_CONSTRAINT_STRING_LIST);
static_assert(kWordBytes == sizeof(SANE_Word));
static_assert(int(TFormat::Rgb) == SANE_FRAME_RGB && int(TFormat::Blue) == SANE_FRAME_BLUE);
static_assert(kCancelled == SANE_STATUS_CANCELLED && kEof == SANE_STATUS_EOF && kNoDocs == SANE_STATUS_NO_DOCS &&
              kInvalid == SANE_STATUS_INVAL && kUnsupported == SANE_STATUS_UNSUPPORTED);

SANE_Handle Device = nullptr;

// The component has gone: nothing more to do than to close the device.
struct TComponentGone {};

void WriteMessage(TWireWriter& w) {
    const std::vector<uint8_t>& bytes = w.Done();
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = send(kHelperFd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw TComponentGone{};
        done += static_cast<size_t>(n);
    }
}

void ReadExactly(void* dst, size_t n) {
    auto* p = static_cast<uint8_t*>(dst);
    while (n > 0) {
        const ssize_t got = recv(kHelperFd, p, n, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw TComponentGone{};
        p += got;
        n -= static_cast<size_t>(got);
    }
}

// The next request: its kind and fields.
TKind ReadRequest(std::vector<uint8_t>& body) {
    uint8_t head[4];
    ReadExactly(head, 4);
    const uint32_t n = TWireReader(head, 4).U32();
    if (n == 0 || n > kMaxMessage) throw TComponentGone{};
    body.resize(n);
    ReadExactly(body.data(), n);
    const auto kind = static_cast<TKind>(body[0]);
    body.erase(body.begin());
    return kind;
}

void ReplyStatus(TKind kind, SANE_Status st) {
    TWireWriter w(kind);
    w.I32(st).Str(sane_strstatus(st));
    WriteMessage(w);
}

double Number(const SANE_Option_Descriptor* d, SANE_Word w) {
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
}

bool IsWord(const SANE_Option_Descriptor* d) {
    return (d->type == SANE_TYPE_BOOL || d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) &&
           d->size == static_cast<SANE_Int>(sizeof(SANE_Word));
}

TOption Describe(SANE_Int index, const SANE_Option_Descriptor* d) {
    TOption o;
    o.name = d->name ? d->name : "";
    o.type = d->type <= SANE_TYPE_GROUP ? static_cast<TValueType>(d->type) : TValueType::Group;
    o.unit = d->unit <= SANE_UNIT_MICROSECOND ? static_cast<TUnit>(d->unit) : TUnit::None;
    o.size = d->size;
    o.active = SANE_OPTION_IS_ACTIVE(d->cap);
    o.settable = SANE_OPTION_IS_SETTABLE(d->cap);
    if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
        o.constraint = TConstraint::Range;
        o.min = Number(d, d->constraint.range->min);
        o.max = Number(d, d->constraint.range->max);
        o.quant = Number(d, d->constraint.range->quant);
    } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
        o.constraint = TConstraint::WordList;
        for (SANE_Int k = 1; k <= d->constraint.word_list[0]; ++k) o.words.push_back(Number(d, d->constraint.word_list[k]));
    } else if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list) {
        o.constraint = TConstraint::StringList;
        for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) o.strings.emplace_back(*s);
    }
    if (!o.active) return o;
    if (IsWord(d)) {
        SANE_Word w = 0;
        o.hasValue = sane_control_option(Device, index, SANE_ACTION_GET_VALUE, &w, nullptr) == SANE_STATUS_GOOD;
        o.number = Number(d, w);
    } else if (d->type == SANE_TYPE_STRING && d->size > 0) {
        std::string buf(static_cast<size_t>(d->size) + 1, '\0');
        o.hasValue = sane_control_option(Device, index, SANE_ACTION_GET_VALUE, buf.data(), nullptr) == SANE_STATUS_GOOD;
        o.text = buf.c_str();
    }
    return o;
}

void ListDevices() {
    const SANE_Device** devices = nullptr;
    const SANE_Status st = sane_get_devices(&devices, SANE_FALSE);
    std::vector<const SANE_Device*> named;
    for (const SANE_Device** d = devices; st == SANE_STATUS_GOOD && d && *d; ++d)
        if ((*d)->name && *(*d)->name) named.push_back(*d);
    TWireWriter w(TKind::Devices);
    w.I32(st).Str(sane_strstatus(st)).U32(static_cast<uint32_t>(named.size()));
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    for (const SANE_Device* d : named) w.Str(d->name).Str(text(d->vendor)).Str(text(d->model)).Str(text(d->type));
    WriteMessage(w);
}

void OpenDevice(TWireReader& r) {
    const std::string name = r.Str();
    if (Device) sane_close(Device);
    Device = nullptr;
    const SANE_Status st = sane_open(name.c_str(), &Device);
    if (st != SANE_STATUS_GOOD) Device = nullptr;
    ReplyStatus(TKind::Status, st);
}

void ReadOptions() {
    std::vector<TOption> options;
    // Option 0 counts the options; backends also end the list with a null.
    SANE_Int count = INT_MAX;
    if (Device && sane_control_option(Device, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        count = INT_MAX;
    for (SANE_Int i = 1; Device && i < count && i < 100000; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(Device, i);
        if (!d) break;
        options.push_back(Describe(i, d));
    }
    const SANE_Status st = Device ? SANE_STATUS_GOOD : SANE_STATUS_INVAL;
    TWireWriter w(TKind::Options);
    w.I32(st).Str(sane_strstatus(st)).U32(static_cast<uint32_t>(options.size()));
    for (const TOption& o : options) w.Option(o);
    WriteMessage(w);
}

// The value goes in as the option's own type wants it; a number that does
// not fit a word is refused rather than wrapped.
void SetOption(TWireReader& r) {
    const SANE_Int index = r.I32();
    const auto type = static_cast<TValueType>(r.U8());
    const SANE_Option_Descriptor* d = Device && r.Ok() && index > 0 ? sane_get_option_descriptor(Device, index) : nullptr;
    SANE_Status st = SANE_STATUS_INVAL;
    if (d && IsWord(d) && type != TValueType::String) {
        const double v = r.F64();
        const double scaled = std::round(d->type == SANE_TYPE_FIXED ? v * (1 << SANE_FIXED_SCALE_SHIFT) : v);
        if (r.Ok() && std::isfinite(scaled) && std::fabs(scaled) <= INT_MAX) {
            SANE_Word w = d->type == SANE_TYPE_FIXED ? SANE_FIX(v) : static_cast<SANE_Word>(scaled);
            st = sane_control_option(Device, index, SANE_ACTION_SET_VALUE, &w, nullptr);
        }
    } else if (d && d->type == SANE_TYPE_STRING && type == TValueType::String) {
        const std::string s = r.Str();
        if (r.Ok() && d->size > 0 && s.size() < static_cast<size_t>(d->size)) {
            std::string value(static_cast<size_t>(d->size), '\0');
            value.replace(0, s.size(), s);
            st = sane_control_option(Device, index, SANE_ACTION_SET_VALUE, value.data(), nullptr);
        }
    } else if (d && d->type == SANE_TYPE_BUTTON && type == TValueType::Button) {
        st = sane_control_option(Device, index, SANE_ACTION_SET_VALUE, nullptr, nullptr);
    } else if (d) {
        st = SANE_STATUS_UNSUPPORTED;
    }
    ReplyStatus(TKind::Status, st);
}

void ReplyEnd(SANE_Status st, bool requested) {
    TWireWriter w(TKind::End);
    w.I32(st).Str(sane_strstatus(st)).U8(requested);
    WriteMessage(w);
}

// The frame's bytes as the backend reads them, until its end, a failure or
// the component's Cancel.
void StreamFrame() {
    std::vector<SANE_Byte> buf(kMaxData);
    std::vector<uint8_t> body;
    int wait = 0;
    for (;;) {
        pollfd p{kHelperFd, POLLIN, 0};
        if (poll(&p, 1, wait) > 0) {
            if (ReadRequest(body) != TKind::Cancel) throw TComponentGone{};
            sane_cancel(Device);
            ReplyEnd(SANE_STATUS_CANCELLED, true);
            return;
        }
        SANE_Int len = 0;
        const SANE_Status st = sane_read(Device, buf.data(), static_cast<SANE_Int>(buf.size()), &len);
        if (st != SANE_STATUS_GOOD) return ReplyEnd(st, false);
        if (len < 0 || len > static_cast<SANE_Int>(buf.size())) return ReplyEnd(SANE_STATUS_IO_ERROR, false);
        // A backend that has nothing yet is asked again a little later.
        wait = len == 0 ? 1 : 0;
        if (len == 0) continue;
        TWireWriter w(TKind::Data);
        w.Bytes(buf.data(), static_cast<size_t>(len));
        WriteMessage(w);
    }
}

void StartFrame() {
    SANE_Status st = Device ? sane_start(Device) : SANE_STATUS_INVAL;
    SANE_Parameters par{};
    if (st == SANE_STATUS_GOOD) st = sane_get_parameters(Device, &par);
    TWireWriter w(TKind::Frame);
    w.I32(st).Str(sane_strstatus(st));
    if (st == SANE_STATUS_GOOD) {
        TFrameParams f;
        f.format = par.format;
        f.lastFrame = par.last_frame;
        f.bytesPerLine = par.bytes_per_line;
        f.pixelsPerLine = par.pixels_per_line;
        f.lines = par.lines;
        f.depth = par.depth;
        w.Frame(f);
    }
    WriteMessage(w);
    if (st == SANE_STATUS_GOOD) StreamFrame();
}

void Serve() {
    std::vector<uint8_t> body;
    for (;;) {
        const TKind kind = ReadRequest(body);
        TWireReader r(body.data(), body.size());
        switch (kind) {
        case TKind::ListDevices:
            ListDevices();
            break;
        case TKind::Open:
            OpenDevice(r);
            break;
        case TKind::ReadOptions:
            ReadOptions();
            break;
        case TKind::SetOption:
            SetOption(r);
            break;
        case TKind::Start:
            StartFrame();
            break;
        case TKind::Cancel:
            if (Device) sane_cancel(Device);
            ReplyStatus(TKind::Status, SANE_STATUS_GOOD);
            break;
        default:
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    struct stat st{};
    if (argc != 2 || fstat(kHelperFd, &st) != 0 || !S_ISSOCK(st.st_mode)) {
        std::fprintf(stderr, "%s: the scanner helper of Seltrix; the workbench starts it\n", kHelperName);
        return 2;
    }
    // A program killed in the middle of a scan takes its helper with it,
    // even one stuck in a backend (argv[1]: the program, which may have gone
    // before this line).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != static_cast<pid_t>(std::atol(argv[1]))) return 0;
    std::signal(SIGPIPE, SIG_IGN);
    SANE_Int version = 0;
    const SANE_Status init = sane_init(&version, nullptr);
    try {
        ReplyStatus(TKind::Ready, init);
        if (init == SANE_STATUS_GOOD) Serve();
    } catch (const TComponentGone&) {
    }
    if (Device) sane_close(Device);
    if (init == SANE_STATUS_GOOD) sane_exit();
    return 0;
}
