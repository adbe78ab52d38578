#pragma once
// The one way the workbench runs a long operation of an I/O component (a file
// load, a metafile import among them, or a scan): on one of the component's
// workers, into a bitmap aside, while the frame goes on repainting, the
// component's progress reaches its handler on the frame's thread, and Esc
// pressed in any window of the application asks the operation to stop.
// Meanwhile the frame is busy: image commands are refused, and a close of an
// image window or of the frame stops the run first and closes after it
// (TMainForm::CloseWhenFree). Only the caller changes its image, after the
// run, and only when the run was done.
//
// What a caller may rely on:
// - RunLongIO returns once the operation has ended and its worker is gone;
//   the component's target, asynchronous mode and events are then as before.
// - Esc stops the run within the time the operation takes to hear its abort
//   flag; the flag is set again until the worker has gone, so an operation
//   that clears it at its start still stops. The key goes no further: it
//   cannot also close the dialog the run was started from.
// - Stopped wins: whatever the operation read after Esc is discarded.
#include <functional>

namespace sx {

class TImagingIO;
class TMainForm;
class TPxBitmap;

enum class TLongIOResult {
    Done,    // ended without failing (a scan that gave nothing leaves result empty)
    Failed,  // the component's Aborting is set; its message is in LastError()
    Stopped, // Esc was pressed while it ran
};

// Empties result, makes it the target of io in asynchronous mode and calls
// start(io), which calls one entry of io ("io.LoadFromFile(name)"). io's
// OnProgress hears the percentages on the frame's thread, the newest one when
// they come faster than the frame takes them; OnFinishWork is not called.
// While another long operation runs, nothing starts and EAbort is raised.
TLongIOResult RunLongIO(TMainForm& form, TImagingIO& io, TPxBitmap& result,
                        const std::function<void(TImagingIO& io)>& start);

// Asks the running operation to stop as Esc does (another way out of its
// window, such as a close request, must count as the user's stop too): true,
// or false when none runs.
bool StopLongIO();

} // namespace sx
