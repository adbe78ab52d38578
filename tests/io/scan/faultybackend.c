/* A SANE backend that fails on purpose, for the scanner tests. Each device
 * scans a gray page of 16 x 64 pixels, one line per read, and fails in the
 * way its name says. The SANE library loads it as libsane-faulty.so.1 from a
 * folder on LD_LIBRARY_PATH when dll.conf names "faulty". */
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <signal.h>
#include <string.h>
#include <unistd.h>

enum { kWidth = 16, kLines = 64, kFaultAfter = 2 };

enum fault { f_none, f_hang_open, f_crash_open, f_hang_read, f_crash_read, f_hang_cancel, f_count };
static const char* const fault_names[f_count] = {"lines",     "hang-open",  "crash-open",
                                                 "hang-read", "crash-read", "hang-cancel"};

static SANE_Device devices[f_count];
static const SANE_Device* device_list[f_count + 1];
static enum fault open_fault = f_none;
static int lines_sent = 0;
static int scanning = 0;

static SANE_Option_Descriptor count_option = {
    SANE_NAME_NUM_OPTIONS, SANE_TITLE_NUM_OPTIONS, SANE_DESC_NUM_OPTIONS, SANE_TYPE_INT, SANE_UNIT_NONE,
    sizeof(SANE_Word),     SANE_CAP_SOFT_DETECT,   SANE_CONSTRAINT_NONE,  {NULL}};

/* Stuck for good, as a backend waiting on a device that never answers. */
static void hang(void) {
    for (;;) sleep(60);
}

/* Gone at once, as a backend that crashed; SIGKILL leaves no core file and
 * no sanitizer report behind. */
static void crash(void) { raise(SIGKILL); }

SANE_Status sane_faulty_init(SANE_Int* version, SANE_Auth_Callback authorize) {
    (void)authorize;
    if (version) *version = SANE_VERSION_CODE(1, 0, 0);
    for (int i = 0; i < f_count; ++i) {
        devices[i].name = fault_names[i];
        devices[i].vendor = "Seltrix";
        devices[i].model = "faulty";
        devices[i].type = "virtual device";
        device_list[i] = &devices[i];
    }
    device_list[f_count] = NULL;
    return SANE_STATUS_GOOD;
}

void sane_faulty_exit(void) {}

SANE_Status sane_faulty_get_devices(const SANE_Device*** list, SANE_Bool local_only) {
    (void)local_only;
    *list = device_list;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_faulty_open(SANE_String_Const name, SANE_Handle* handle) {
    for (int i = 0; i < f_count; ++i) {
        if (strcmp(name, fault_names[i]) != 0) continue;
        open_fault = (enum fault)i;
        if (open_fault == f_hang_open) hang();
        if (open_fault == f_crash_open) crash();
        *handle = &devices[i];
        return SANE_STATUS_GOOD;
    }
    return SANE_STATUS_INVAL;
}

void sane_faulty_close(SANE_Handle handle) { (void)handle; }

const SANE_Option_Descriptor* sane_faulty_get_option_descriptor(SANE_Handle handle, SANE_Int option) {
    (void)handle;
    return option == 0 ? &count_option : NULL;
}

SANE_Status sane_faulty_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                                       SANE_Int* info) {
    (void)handle;
    if (info) *info = 0;
    if (option != 0 || action != SANE_ACTION_GET_VALUE) return SANE_STATUS_INVAL;
    *(SANE_Word*)value = 1;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_faulty_get_parameters(SANE_Handle handle, SANE_Parameters* params) {
    (void)handle;
    params->format = SANE_FRAME_GRAY;
    params->last_frame = SANE_TRUE;
    params->bytes_per_line = kWidth;
    params->pixels_per_line = kWidth;
    params->lines = kLines;
    params->depth = 8;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_faulty_start(SANE_Handle handle) {
    (void)handle;
    lines_sent = 0;
    scanning = 1;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_faulty_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max_length, SANE_Int* length) {
    (void)handle;
    *length = 0;
    if (!scanning) return SANE_STATUS_CANCELLED;
    if (lines_sent == kFaultAfter && open_fault == f_hang_read) hang();
    if (lines_sent == kFaultAfter && open_fault == f_crash_read) crash();
    if (lines_sent == kLines) return SANE_STATUS_EOF;
    if (max_length < kWidth) return SANE_STATUS_INVAL;
    /* A slow device: a page takes a while, so a cancel comes in its middle. */
    if (open_fault == f_hang_cancel) usleep(10000);
    memset(data, 0x40 + lines_sent, kWidth);
    *length = kWidth;
    ++lines_sent;
    return SANE_STATUS_GOOD;
}

void sane_faulty_cancel(SANE_Handle handle) {
    (void)handle;
    if (scanning && open_fault == f_hang_cancel) hang();
    scanning = 0;
}

SANE_Status sane_faulty_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking) {
    (void)handle;
    return non_blocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

SANE_Status sane_faulty_get_select_fd(SANE_Handle handle, SANE_Int* fd) {
    (void)handle;
    (void)fd;
    return SANE_STATUS_UNSUPPORTED;
}
