#include "runs.h"

#include "gil.h"
#include "images.h"

#include "core/bareview.h"
#include "core/imagingintf.h"
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "io/procimageio.h"
#include "noise/imagingprocnoise.h"
#include "noise/measures.h"
#include "noise/members.h"
#include "noise/noisemodels.h"
#include "noise/passrows.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/random.h"
#include "platform/rowpool.h"
#include "platform/streams.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <exception>
#include <condition_variable>
#include <cstring>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include <pthread.h>

namespace sxpy {

namespace {

// The messages a run on this thread shows (its boxes in the workbench);
// elsewhere they go to the standard error, as without hooks.
thread_local std::vector<std::string>* tShown = nullptr;

class TShownMessages {
public:
    TShownMessages() : FSaved(tShown) { tShown = &Texts; }
    ~TShownMessages() { tShown = FSaved; }
    TShownMessages(const TShownMessages&) = delete;
    TShownMessages& operator=(const TShownMessages&) = delete;
    std::vector<std::string> Texts;

private:
    std::vector<std::string>* FSaved;
};

// The noise models draw from the process's one generator. Every call seeds
// it: a child of fork() takes a fresh lock rather than wait for a call of a
// thread it does not have.
std::mutex gNoiseMutex;

// Ctrl+C and the progress callable while a run goes on without the GIL. The
// run reports on the calling thread; there the GIL is taken, the Python
// signal handlers run (the main thread's) and the callable hears the
// fraction done. An exception from either is kept and stops the run through
// its stop flag; Finish raises it once the run ended.
class TRunWatch {
public:
    explicit TRunWatch(const py::object& progress) : FProgress(progress.is_none() ? nullptr : &progress) {}

    // From a progress report (percent 0..100; -1: Ctrl+C only); true: stop the run.
    bool Report(int percent) {
        if (FError) return true;
        TWithGil gil;
        if (!gil.Held()) return true; // the interpreter exits
        try {
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
            // The frame reports 0 again when it cleans up: the callable
            // hears each fraction once, rising.
            if (FProgress && percent > FLast) {
                FLast = percent;
                (*FProgress)(percent / 100.0);
            }
        } catch (py::error_already_set& e) {
            FError = std::make_unique<py::error_already_set>(std::move(e));
        }
        gil.Release();
        return FError != nullptr;
    }
    // With the GIL: raises what stopped the run (Ctrl+C heard after the
    // last report too), else tells the end.
    void Finish() {
        if (!FError && PyErr_CheckSignals() != 0) throw py::error_already_set();
        if (FError) throw *FError;
        if (FProgress && FLast < 100) (*FProgress)(1.0);
    }

private:
    const py::object* FProgress;
    int FLast = -1;
    std::unique_ptr<py::error_already_set> FError;
};

// Ctrl+C while a kernel runs on the main thread: the rows would hear of it
// only at the next reporting row, when the run takes the GIL to run the
// interpreter's handlers. A handler of our own, put before the
// interpreter's, also asks the processor to stop at its next row, and hands
// the signal on: the interpreter raises KeyboardInterrupt when the run
// returns. Only while the interpreter's own handler raises it (a script's
// handler of its own may not mean to stop), never for SIG_IGN or SIG_DFL.
// A run started by a progress callable within a run points it at itself
// until it ends.
class TInterruptStops {
public:
    // With the GIL, before the run.
    explicit TInterruptStops(sx::TImagingProcNoise& proc) {
        if (!MainThreadDefaultHandler()) return;
        if (gDepth++ == 0) {
            struct sigaction ours = {};
            if (sigaction(SIGINT, nullptr, &gPrevious) != 0 || !IsFunction(gPrevious)) {
                --gDepth;
                return;
            }
            ours.sa_sigaction = &OnInterrupt;
            ours.sa_mask = gPrevious.sa_mask;
            ours.sa_flags = (gPrevious.sa_flags | SA_SIGINFO) & ~SA_RESETHAND;
            if (sigaction(SIGINT, &ours, nullptr) != 0) {
                --gDepth;
                return;
            }
        }
        FSaved = gTarget.exchange(&proc);
        FActive = true;
    }
    // After the run (on the main thread, with or without the GIL).
    ~TInterruptStops() {
        if (!FActive) return;
        gTarget.store(FSaved);
        if (--gDepth > 0) return;
        // Put the interpreter's back, unless someone has set another since.
        struct sigaction now = {};
        if (sigaction(SIGINT, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == &OnInterrupt)
            sigaction(SIGINT, &gPrevious, nullptr);
        // A handler still running on another thread may be about to use the
        // processor, or the previous handler's record.
        while (gInHandler.load() != 0) std::this_thread::yield();
    }
    TInterruptStops(const TInterruptStops&) = delete;
    TInterruptStops& operator=(const TInterruptStops&) = delete;

private:
    static bool MainThreadDefaultHandler() {
        py::module_ threading = py::module_::import("threading");
        if (!threading.attr("current_thread")().is(threading.attr("main_thread")())) return false;
        py::module_ signal = py::module_::import("signal");
        return signal.attr("getsignal")(SIGINT).is(signal.attr("default_int_handler"));
    }
    static bool IsFunction(const struct sigaction& a) {
        if (a.sa_flags & SA_SIGINFO) return a.sa_sigaction != nullptr;
        return a.sa_handler != SIG_DFL && a.sa_handler != SIG_IGN;
    }
    // Async-signal-safe: lock-free atomics, and the interpreter's handler,
    // which is made to run in a signal handler.
    static void OnInterrupt(int sig, siginfo_t* info, void* context) {
        gInHandler.fetch_add(1);
        if (sx::TImagingProcNoise* proc = gTarget.load()) proc->RequestStop();
        if (gPrevious.sa_flags & SA_SIGINFO) gPrevious.sa_sigaction(sig, info, context);
        else gPrevious.sa_handler(sig);
        gInHandler.fetch_sub(1);
    }

    static_assert(std::atomic<sx::TImagingProcNoise*>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
    static inline std::atomic<sx::TImagingProcNoise*> gTarget{nullptr};
    static inline std::atomic<int> gInHandler{0};
    static inline struct sigaction gPrevious = {};
    static inline int gDepth = 0; // main thread only
    sx::TImagingProcNoise* FSaved = nullptr;
    bool FActive = false;
};

// The thread count is one setting of the process, and a member sizes its
// scratch by it when it starts: runs with the same count go side by side, a
// run with another count waits until they ended. A run started by a progress
// callable, on the thread of a run, takes that run's count: it could not
// wait for it.
class TThreadGate {
public:
    // False when stop() said so while it waited (asked every 50 ms).
    bool Enter(int threads, const std::function<bool()>& stop) {
        std::unique_lock<std::mutex> lock(FMutex);
        if (tInside == 0) {
            while (FActive != 0 && FThreads != threads) {
                if (FFree.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::no_timeout) continue;
                lock.unlock();
                const bool stopped = stop();
                lock.lock();
                if (stopped) return false;
            }
            if (FActive == 0) {
                FThreads = threads;
                sx::SetFilterThreadCount(threads);
            }
        }
        ++FActive;
        ++tInside;
        return true;
    }
    void Leave() {
        std::lock_guard<std::mutex> lock(FMutex);
        --tInside;
        if (--FActive == 0) FFree.notify_all();
    }

    // Around fork(): held across it; the child, with the forking thread
    // alone, then counts that thread's runs only, on a fresh lock and
    // condition (the other threads' waits on them would be waited for).
    void PrepareFork() { FMutex.lock(); }
    void ParentAfterFork() { FMutex.unlock(); }
    void ChildAfterFork() {
        const int threads = FThreads;
        new (this) TThreadGate;
        FActive = tInside;
        FThreads = threads;
    }

private:
    static thread_local int tInside; // runs of this thread inside the gate
    std::mutex FMutex;
    std::condition_variable FFree;
    int FActive = 0;
    int FThreads = 0;
};

thread_local int TThreadGate::tInside = 0;

// Made when the module loads; lives to the end of the process, as the pool.
TThreadGate* gGate = nullptr;

TThreadGate& Gate() { return *gGate; }

// Inside the gate while it lives, unless the watch stopped the run first.
class TThreadsFor {
public:
    TThreadsFor(int threads, TRunWatch& watch)
        : FEntered(Gate().Enter(threads, [&watch] { return watch.Report(-1); })) {}
    ~TThreadsFor() {
        if (FEntered) Gate().Leave();
    }
    TThreadsFor(const TThreadsFor&) = delete;
    TThreadsFor& operator=(const TThreadsFor&) = delete;
    bool Entered() const { return FEntered; }

private:
    bool FEntered;
};

// The view a processor runs on: it holds the bitmap and counts the passes
// the filter stored.
class TArrayView : public sx::TBareView {
public:
    std::function<void()> OnUpdate; // after each stored pass
    void Update() override {
        TBareView::Update();
        if (OnUpdate) OnUpdate();
    }
};

// The rows of the sweep running on this thread; the sink is the process's one.
thread_local sx::TPassRows* tRows = nullptr;

std::string Joined(const std::vector<std::string>& texts) {
    std::string s;
    for (const std::string& t : texts) s += (s.empty() ? "" : "; ") + t;
    return s;
}

// A value or a row's limit as an error message shows it (with the GIL).
std::string NumberText(double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    return py::str(py::float_(v));
}

// Wakes the filter threads when the run will use them, as the driver does
// while it reads the image: they come from their sleep while the call sizes
// its result, not in the run's first rows. Small images, whose runs take
// less than the wake-up, leave them asleep rather than spinning.
void WakeFilterThreads(int threads, const TImageArray& in) {
    constexpr int64_t kWakeFromPixels = 512 * 512;
    if (threads > 1 && static_cast<int64_t>(in.Width) * static_cast<int64_t>(in.Height) >= kWakeFromPixels) {
        const sx::TRowThreadsHere count(threads);
        sx::KeepFilterThreadsAwake(20);
    }
}

// The threads of a call that names count (0: none).
int CallThreads(int count) { return count > 0 ? count : DefaultThreads(); }

} // namespace

void InitRuns() {
    sx::InstallHeadlessImageIO();
    sx::MessageHooks hooks;
    hooks.showMessage = [](const std::string& text) {
        if (tShown) tShown->push_back(text);
        else std::fprintf(stderr, "%s\n", text.c_str());
    };
    sx::SetMessageHooks(std::move(hooks));
    // The batch rows go to the sweep running on the thread that wrote them.
    sx::SetBatchRowSink([](const std::string& row) {
        if (tRows) tRows->Row(row);
    });
    gGate = new TThreadGate;
    ::pthread_atfork([] { gGate->PrepareFork(); }, [] { gGate->ParentAfterFork(); },
                     [] {
                         gGate->ChildAfterFork();
                         new (&gNoiseMutex) std::mutex;
                     });
    InitGil();
    // The Ctrl+C hook of every run asks the signal module about the handler:
    // imported here (under a millisecond), not by the first run.
    py::module_::import("signal");
}

int DefaultThreads() { return sx::DefaultFilterThreadCount(); }

std::string ParamKeyword(const std::string& name) {
    std::string k;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (std::isupper(c) && i > 0) {
            const unsigned char before = static_cast<unsigned char>(name[i - 1]);
            const bool nextLower = i + 1 < name.size() && std::islower(static_cast<unsigned char>(name[i + 1]));
            if (std::islower(before) || std::isdigit(before) || (std::isupper(before) && nextLower)) k += '_';
        }
        k += static_cast<char>(std::tolower(c));
    }
    if (py::module_::import("keyword").attr("iskeyword")(k).cast<bool>()) k += '_';
    return k;
}

namespace {

// The member of that name with values its row accepts.
const sx::TMemberDesc& CheckedMember(const std::string& name, const std::vector<double>& values) {
    const sx::TMemberDesc* m = sx::FindMember(name);
    if (!m) throw py::value_error("unknown filter '" + name + "'");
    if (values.size() != m->Params.size())
        throw py::type_error(name + " takes " + std::to_string(m->Params.size()) + " parameters, not " +
                             std::to_string(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        const sx::TParamDesc& p = m->Params[i];
        if (sx::ParamAccepts(p, values[i])) continue;
        const std::string what = name + ": " + ParamKeyword(p.Name) + " " + NumberText(values[i]);
        if (p.Kind == sx::TParamKind::Bool) throw py::value_error(what + " is not 0 or 1");
        throw py::value_error(what + " is outside " + NumberText(p.Min) + ".." + NumberText(p.Max));
    }
    return *m;
}

// Runs m with the call on threads threads (at least 1) on a copy of in, into
// view.Bitmap; or, with `outside`, on in's rows into the outside rows (the
// bitmap only sized).
// The messages it showed go to shownTexts. Raises as RunMember says.
void RunChecked(const sx::TMemberDesc& m, const TImageArray& in, const sx::TMemberCall& call, int threads,
                const py::object& progress, TArrayView& view, std::vector<std::string>& shownTexts,
                const sx::TImagingProcNoise::TOutsideRows* outside = nullptr) {
    TRunWatch watch(progress);
    TShownMessages shown;
    bool stopped = false;
    sx::TImagingProcNoise proc;
    {
        const TInterruptStops interrupt(proc);
        const TWithoutGil nogil(&proc);
        if (outside) {
            // Fresh pages nobody touches: no cost but the sizes (a kept
            // block would be cleared, and then missed by the result).
            view.Bitmap.SetKeptBlocks(false);
            view.Bitmap.Allocate(in.Width, in.Height, sx::Pixel24RGB);
            proc.OutsideRows = outside;
        } else {
            ArrayToBitmap(in, view.Bitmap, threads);
        }
        if (m.Rect) sx::CheckMemberRect(call.Values, view.Bitmap.GetWidth(), view.Bitmap.GetHeight());
        proc.SetAttachedImaging(&view);
        // A stop of the watch's ends the run at the reporting row it came
        // from, or at the next row when it came from a report elsewhere.
        // Outside rows with nobody listening: no reports, so the first pass
        // streams from the array into the result (Ctrl+C still stops it at
        // a row, through RequestStop).
        if (!outside || !progress.is_none()) {
            proc.OnProgressNoise = [&](void*, int percent) {
                if (!watch.Report(percent)) return;
                proc.EscPressed = true;
                proc.RequestStop();
            };
        }
        TThreadsFor gate(threads, watch);
        try {
            if (gate.Entered()) m.Entry(proc, call);
        } catch (const sx::EAbort&) {
            stopped = true;
        }
    }
    // A stop of our own (Ctrl+C, the callable raised) raises its exception.
    watch.Finish();
    // As the driver: no pass stored although passes were asked for (a stop
    // of the filter's own, a step count without a body) is a failure.
    const int passes = m.ParamIndex("Passes");
    const bool passesAsked = passes < 0 || call.Values[static_cast<size_t>(passes)] > 0;
    if (stopped || (view.Updates == 0 && passesAsked)) {
        std::string why = stopped && view.Updates > 0 ? "the filter stopped" : "no pass of the filter ran";
        if (!shown.Texts.empty()) why += ": " + Joined(shown.Texts);
        throw sx::Exception(m.Name + std::string(": ") + why); // RuntimeError
    }
    shownTexts = std::move(shown.Texts);
}

// A message may name a file that is not UTF-8 (a sweep's reference).
py::str Text(const std::string& s) {
    PyObject* o = PyUnicode_DecodeFSDefaultAndSize(s.data(), static_cast<py::ssize_t>(s.size()));
    if (!o) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(o);
}

py::list TextList(const std::vector<std::string>& texts) {
    py::list out;
    for (const std::string& t : texts) out.append(Text(t));
    return out;
}

// Names reach the library as bytes: a NUL would end the name the file is
// opened by, not the one whose extension picks the format.
void CheckFileName(const std::string& name) {
    if (name.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
}

} // namespace

void CheckValues(const std::string& name, const std::vector<double>& values) { CheckedMember(name, values); }

py::tuple RunMember(const std::string& name, const py::handle& image, const std::vector<double>& values,
                    int threads, const py::object& progress) {
    const sx::TMemberDesc& m = CheckedMember(name, values);
    const TImageArray in = CheckImageArray(image, "image");
    if (threads < 0) throw py::value_error("threads must be at least 1");
    threads = CallThreads(threads);
    WakeFilterThreads(threads, in);
    TArrayView view;
    sx::TMemberCall call;
    call.Values = values;
    std::vector<std::string> shown;
    if (!RowsOfTriples(in) || !sx::TImagingProcNoise::RunsOnOutsideRows(m)) {
        RunChecked(m, in, call, threads, progress, view, shown);
        return py::make_tuple(BitmapToArray(view.Bitmap, threads), TextList(shown));
    }
    // The filter reads the array and writes the result where they lie.
    uint8_t* data = nullptr;
    py::array out = NewImageArray(in.Width, in.Height, data);
    const size_t rowBytes = 3 * static_cast<size_t>(in.Width);
    const sx::TImagingProcNoise::TOutsideRows rows{in.Data, in.RowStride, data, static_cast<ptrdiff_t>(rowBytes)};
    RunChecked(m, in, call, threads, progress, view, shown, &rows);
    if (view.Updates == 0) {
        // No pass asked for: the image as it came.
        const TWithoutGil nogil;
        for (int y = 0; y < in.Height; ++y)
            std::memcpy(data + rowBytes * static_cast<size_t>(y), in.Data + in.RowStride * y, rowBytes);
    }
    return py::make_tuple(out, TextList(shown));
}

py::tuple SweepMember(const std::string& name, const py::handle& image, const std::vector<double>& values,
                      const py::handle& reference, const std::string& referenceFile, int threads,
                      const py::object& progress) {
    const sx::TMemberDesc& m = CheckedMember(name, values);
    const TImageArray in = CheckImageArray(image, "image");
    const TImageArray ref = CheckImageArray(reference, "reference");
    CheckFileName(referenceFile);
    // The member would show "Wrong Image Sizes" and write no row.
    if (ref.Width != in.Width || ref.Height != in.Height)
        throw py::value_error("the reference is " + std::to_string(ref.Width) + " x " + std::to_string(ref.Height) +
                              ", the image " + std::to_string(in.Width) + " x " + std::to_string(in.Height));
    if (threads < 0) throw py::value_error("threads must be at least 1");
    threads = CallThreads(threads);
    sx::TPxBitmap refBitmap;
    {
        const TWithoutGil nogil;
        ArrayToBitmap(ref, refBitmap, threads);
    }
    sx::TPassRows rows(refBitmap);
    TArrayView view;
    view.OnUpdate = [&] { rows.Stored(view.Bitmap); };
    // As a batch sweep with statistics calls it.
    sx::TMemberCall call;
    call.Values = values;
    call.CalcStat = true;
    call.OrgFileName = referenceFile;
    std::vector<std::string> shown;
    struct TRowsHere {
        explicit TRowsHere(sx::TPassRows* r) : FSaved(tRows) { tRows = r; }
        ~TRowsHere() { tRows = FSaved; }
        sx::TPassRows* FSaved;
    } here(&rows);
    // A failure after some passes keeps their rows: the caller reports it
    // for the passes that did not run. Ctrl+C and the callable's raise stop
    // the sweep itself and go on up.
    std::exception_ptr failed;
    try {
        RunChecked(m, in, call, threads, progress, view, shown);
    } catch (const py::error_already_set&) {
        throw;
    } catch (...) {
        failed = std::current_exception();
    }
    {
        const TWithoutGil nogil;
        rows.Flush();
    }
    if (failed && rows.Rows.empty()) std::rethrow_exception(failed);
    py::object error = py::none();
    if (failed) {
        // The Python exception the module's translators make of it.
        try {
            py::cpp_function([failed] { std::rethrow_exception(failed); })();
        } catch (py::error_already_set& e) {
            error = e.value();
        }
    }
    py::list out;
    for (const std::string& r : rows.Rows) out.append(r);
    return py::make_tuple(out, TextList(shown), error);
}

py::array AddNoise(const py::handle& image, const std::string& model, const std::vector<double>& values,
                   uint32_t seed, int channel) {
    const sx::TNoiseModelDesc* row = sx::FindNoiseModel(model);
    if (!row) throw py::value_error("unknown noise model '" + model + "'");
    if (values.size() != row->Values.size())
        throw py::type_error(model + " noise takes " + std::to_string(row->Values.size()) + " values, not " +
                             std::to_string(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        if (!sx::NoiseValueAccepts(row->Values[i], values[i]))
            throw py::value_error(model + " noise: " + ParamKeyword(row->Values[i].Name) + " must be " +
                                  sx::NoiseValueRange(row->Values[i]) + ", not " + NumberText(values[i]));
    if (channel < 0 || channel >= sx::NoiseChannelCount)
        throw py::value_error("channel " + std::to_string(channel) + " is outside 0.." +
                              std::to_string(sx::NoiseChannelCount - 1));
    const TImageArray in = CheckImageArray(image, "image");
    const int threads = DefaultThreads();
    sx::TPxBitmap bitmap;
    {
        const TWithoutGil nogil;
        ArrayToBitmap(in, bitmap, threads);
        bitmap.SetPixelFormat(sx::Pixel24RGB); // the generators work on triples
        std::lock_guard<std::mutex> lock(gNoiseMutex);
        sx::RandSeed = seed;
        row->Apply(bitmap, values, static_cast<sx::TNoiseChannel>(channel));
    }
    return BitmapToArray(bitmap, threads);
}

py::tuple Measure(const py::handle& reference, const py::handle& image) {
    const TImageArray ref = CheckImageArray(reference, "reference");
    const TImageArray img = CheckImageArray(image, "image");
    if (ref.Width != img.Width || ref.Height != img.Height)
        throw py::value_error("the images differ in size: reference " + std::to_string(ref.Width) + " x " +
                              std::to_string(ref.Height) + ", image " + std::to_string(img.Width) + " x " +
                              std::to_string(img.Height));
    sx::TQualityMeasures m;
    {
        const int threads = DefaultThreads();
        const TWithoutGil nogil;
        sx::TPxBitmap a, b;
        ArrayToBitmap(ref, a, threads);
        ArrayToBitmap(img, b, threads);
        TShownMessages shown;
        sx::MeasureImages(a, b, false, {}, m);
    }
    // The statistics window's seven measures; NMSE in 10^-4 and NCD in
    // 10^-3, as its rows and the batch rows write them.
    py::dict figures;
    figures["NMSE"] = m.NMSE * 1e4;
    figures["MSE"] = m.MSE;
    figures["RMSE"] = m.RMSE;
    figures["MAE"] = m.MAE;
    figures["SNR"] = m.SNR;
    figures["PSNR"] = m.PSNR;
    figures["NCD"] = m.NCD * 1e3;
    return py::make_tuple(figures, sx::BatchStatRow("", m));
}

py::array ReadImage(const std::string& name) {
    CheckFileName(name);
    sx::TPxBitmap bitmap;
    std::string error;
    {
        const TWithoutGil nogil;
        sx::TImagingIO io;
        io.AttachPxBitmap(&bitmap);
        if (name.rfind("http://", 0) == 0 || name.rfind("https://", 0) == 0) {
            io.LoadFromURL(name);
        } else {
            sx::TFileStream in(name, sx::TFileStream::fmOpenRead);
            io.LoadFromStream(in);
        }
        if (io.Aborting) error = io.LastError().empty() ? "unknown error" : io.LastError();
        else if (bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0) error = "no image in it";
    }
    if (!error.empty()) throw sx::EInOutError("cannot read " + name + ": " + error);
    return BitmapToArray(bitmap, DefaultThreads());
}

void WriteImage(const std::string& name, const py::handle& image) {
    CheckFileName(name);
    const TImageArray in = CheckImageArray(image, "image");
    std::string error;
    {
        const int threads = DefaultThreads();
        const TWithoutGil nogil;
        sx::TPxBitmap bitmap;
        ArrayToBitmap(in, bitmap, threads);
        sx::TImagingIO io;
        io.AttachPxBitmap(&bitmap);
        io.SaveToFile(name);
        if (io.Aborting) error = io.LastError().empty() ? "unknown error" : io.LastError();
    }
    if (!error.empty()) throw sx::EInOutError("cannot write " + name + ": " + error);
}

} // namespace sxpy
