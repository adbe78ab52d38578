#include "noise/imagingprocnoise.h"

#include "core/pxrows.h"
#include "noise/measures.h"
#include "noise/numformat.h"
#include "noise/rowpool.h"
#include "platform/messages.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace sx {

void ShowNotImplemented() { ShowMessage(kNotImplemented); }

TImagingProcNoise::TImagingProcNoise() : FNoiseIO(NewImageIO()) {}

TImagingProcNoise::~TImagingProcNoise() = default;

// ---- Names.

void FileNameStem(const std::string& fileName, std::string& stem) { stem = FileNameStem(fileName); }

namespace {
// Position of the extension's point, or npos.
size_t ExtPos(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    const size_t sep = name.find_last_of("/\\");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return std::string::npos;
    return dot;
}
} // namespace

std::string FileNameStem(const std::string& fileName) {
    const size_t p = ExtPos(fileName);
    return p == std::string::npos ? fileName : fileName.substr(0, p);
}

std::string FileNameExt(const std::string& fileName) {
    const size_t p = ExtPos(fileName);
    return p == std::string::npos ? std::string() : fileName.substr(p);
}

std::string PassFileName(const std::string& outFileName, const std::string& parts) {
    return FileNameStem(outFileName) + parts + FileNameExt(outFileName);
}

TFilterRun::TFilterRun(const TMemberDesc& member, std::vector<double> values, const TFilterArea& area, bool toFile,
                       const std::string& outFileName)
    : Area(area), ToFile(toFile), OutFileName(outFileName) {
    if (values.size() != member.Params.size())
        throw EInvalidOperation(std::string(member.Name) + ": the values do not match the parameters");
    const int passes = member.ParamIndex("Passes");
    if (passes >= 0) Passes = static_cast<int>(values[static_cast<size_t>(passes)]);
    TimingKind = member.Name;
    for (double v : values) TimingKind += " " + FormatNameNumber(v);
    if (member.Caption) UndoCaption = member.Caption;
    else KeepUndoCaption = true;
    NameParts = [&member, values = std::move(values)](int pass) { return MemberNameParts(member, values, pass); };
}

std::string IterPart(int pass) { return "_Iter=" + std::to_string(pass); }
std::string NamePart(const std::string& label, int value) { return label + std::to_string(value); }
std::string NamePart(const std::string& label, double value) { return label + FormatNameNumber(value); }

// ---- Working copies.

namespace {

// The area's rows in the bitmap, taken on the calling thread.
std::vector<TRGBTriple*> AreaRows(TPxBitmap& bmp, const TFilterArea& area) {
    std::vector<TRGBTriple*> rows(static_cast<size_t>(area.Height()));
    for (int y = 0; y < area.Height(); ++y) rows[static_cast<size_t>(y)] = bmp.Scanline<TRGBTriple>(area.Y1 + y) + area.X1;
    return rows;
}

template <typename T, typename Conv> void ConvertRow(const TRGBTriple* src, T* dst, int w, Conv conv) {
    if constexpr (std::is_same_v<T, TRGBTriple>) std::memcpy(dst, src, static_cast<size_t>(w) * sizeof(TRGBTriple));
    else
        for (int x = 0; x < w; ++x) conv(src[x], dst[x]);
}

// The area into copies at (ax, ay); whole: every other element zero. The
// loads fill working copies only, often from a run's Setup: they may stop
// between rows (on a large image the fresh pages take seconds). The rows of
// a bitmap in memory stay put, so the copies are filled on the filter
// threads, page by page: fresh pages are faulted each by the thread that
// fills it, not cleared again by every thread that writes a row of it.
template <typename T, typename Conv>
void LoadWith(TPxBitmap& bmp, const TFilterArea& area, std::initializer_list<TPixelArray<T>*> copies, int ax, int ay,
              bool whole, Conv conv) {
    const int w = area.Width(), h = area.Height();
    auto fillRow = [&](TPixelArray<T>& a, int j, const TRGBTriple* src) {
        T* row = a.Row(j);
        if (!src) {
            std::fill(row, row + a.Cols(), T{});
            return;
        }
        if (whole) {
            std::fill(row, row + ax, T{});
            std::fill(row + ax + w, row + a.Cols(), T{});
        }
        ConvertRow(src, row + ax, w, conv);
    };
    if (!RowsStayPut(bmp)) {
        for (TPixelArray<T>* a : copies) {
            const int j0 = whole ? 0 : ay, j1 = whole ? a->Rows() : ay + h;
            for (int j = j0; j < j1; ++j) {
                CheckRowStop();
                const int y = j - ay;
                fillRow(*a, j, y >= 0 && y < h ? bmp.Scanline<TRGBTriple>(area.Y1 + y) + area.X1 : nullptr);
            }
        }
        return;
    }
    // Copies of one size lie alike on the pages (work blocks start on a
    // page's bound), so a thread fills the rows of a page of each, reading
    // the area's rows once.
    const std::vector<TRGBTriple*> rows = AreaRows(bmp, area);
    TPixelArray<T>& first = **copies.begin();
    const int j0 = whole ? 0 : ay;
    ForWorkPageRows({{first.Row(j0), static_cast<size_t>(whole ? first.Rows() : h), static_cast<size_t>(first.Cols()) * sizeof(T)}},
                    [&](size_t, size_t r0, size_t r1) {
                        for (size_t r = r0; r < r1; ++r) {
                            const int j = j0 + static_cast<int>(r), y = j - ay;
                            for (TPixelArray<T>* a : copies)
                                fillRow(*a, j, y >= 0 && y < h ? rows[static_cast<size_t>(y)] : nullptr);
                        }
                    });
}

// Stores never stop: the result goes to the image whole.
template <typename T, typename Conv>
void StoreWith(const TPixelArray<T>& a, int ax, int ay, TPxBitmap& bmp, const TFilterArea& area, Conv conv) {
    const int w = area.Width();
    auto store = [&](int y, TRGBTriple* dst) {
        const T* src = a.Row(ay + y) + ax;
        if constexpr (std::is_same_v<T, TRGBTriple>) std::memcpy(dst, src, static_cast<size_t>(w) * sizeof(TRGBTriple));
        else
            for (int x = 0; x < w; ++x) conv(src[x], dst[x]);
    };
    if (!RowsStayPut(bmp)) {
        for (int y = 0; y < area.Height(); ++y) store(y, bmp.Scanline<TRGBTriple>(area.Y1 + y) + area.X1);
        return;
    }
    const std::vector<TRGBTriple*> rows = AreaRows(bmp, area);
    const TRowStopScope unstoppable(nullptr);
    ParallelRows(0, area.Height() - 1, [&](int y, int) { store(y, rows[static_cast<size_t>(y)]); });
}

const auto kNoConv = [](const TRGBTriple&, TRGBTriple&) {};
const auto kToQuad = [](const TRGBTriple& s, TRGBQuad& d) { d = TRGBQuad{s.rgbtBlue, s.rgbtGreen, s.rgbtRed, 0}; };
const auto kToDouble = [](const TRGBTriple& s, TRGBDoubleTriple& d) {
    d = TRGBDoubleTriple{double(s.rgbtBlue), double(s.rgbtGreen), double(s.rgbtRed)};
};

} // namespace

void LoadArea(TPxBitmap& bmp, const TFilterArea& area, TRGBTripleDynamicArray& a, int ax, int ay) {
    LoadWith(bmp, area, {&a}, ax, ay, false, kNoConv);
}

void LoadArea(TPxBitmap& bmp, const TFilterArea& area, TRGBQUADDynamicArray& a, int ax, int ay) {
    LoadWith(bmp, area, {&a}, ax, ay, false, kToQuad);
}

void LoadArea(TPxBitmap& bmp, const TFilterArea& area, TRGBDoubleTripleDynamicArray& a, int ax, int ay) {
    LoadWith(bmp, area, {&a}, ax, ay, false, kToDouble);
}

void FillArea(TPxBitmap& bmp, const TFilterArea& area, TRGBTripleDynamicArray& a, int ax, int ay,
              TRGBTripleDynamicArray* same) {
    if (same && (same->Cols() != a.Cols() || same->Rows() != a.Rows()))
        throw EInvalidOperation("FillArea: the copies differ in size");
    if (same) LoadWith(bmp, area, {&a, same}, ax, ay, true, kNoConv);
    else LoadWith(bmp, area, {&a}, ax, ay, true, kNoConv);
}

void FillArea(TPxBitmap& bmp, const TFilterArea& area, TRGBDoubleTripleDynamicArray& a, int ax, int ay) {
    LoadWith(bmp, area, {&a}, ax, ay, true, kToDouble);
}

void StoreArea(const TRGBTripleDynamicArray& a, int ax, int ay, TPxBitmap& bmp, const TFilterArea& area) {
    StoreWith(a, ax, ay, bmp, area, kNoConv);
}

void StoreArea(const TRGBQUADDynamicArray& a, int ax, int ay, TPxBitmap& bmp, const TFilterArea& area) {
    StoreWith(a, ax, ay, bmp, area, [](const TRGBQuad& s, TRGBTriple& d) {
        d = TRGBTriple{s.rgbBlue, s.rgbGreen, s.rgbRed};
    });
}

void StoreArea(const TRGBDoubleTripleDynamicArray& a, int ax, int ay, TPxBitmap& bmp, const TFilterArea& area) {
    StoreWith(a, ax, ay, bmp, area, [](const TRGBDoubleTriple& s, TRGBTriple& d) {
        d = TRGBTriple{static_cast<uint8_t>(std::nearbyint(s.rgbBlue)), static_cast<uint8_t>(std::nearbyint(s.rgbGreen)),
                       static_cast<uint8_t>(std::nearbyint(s.rgbRed))};
    });
}

// ---- Batch rows.

void TImagingProcNoise::AddBatchStatLine(TPxBitmap& ref, const std::string& prefix) {
    TMeasureProgress progress;
    if (OnProgressNoise) progress.OnProgress = [this](int per) { OnProgressNoise(this, per); };
    progress.EscPressed = &EscPressed;
    TQualityMeasures m;
    // Different sizes: "Wrong Image Sizes" was shown; no row of stale figures.
    if (!MeasureImages(ref, *GetPxBitmap(), false, progress, m)) return;
    if (TBatchRowSink sink = GetBatchRowSink()) sink(BatchStatRow(prefix, m));
}

// ---- The run frame.

namespace {

// Work done ahead of the reporting rows: progress and the stop test still
// come several times a second.
constexpr double kAheadSeconds = 0.025;

} // namespace

int TImagingProcNoise::ProgressStep(int span, int passes) {
    int base = span / 100;
    if (base == 0) base = 1;
    return CheckedMul(base, passes);
}

namespace {

// std::nearbyint in the default rounding mode (halves to even), without its
// costly save and restore of the floating-point state: a run reports a
// hundred times a pass, which on all threads is no longer small beside the
// pass itself.
int RoundHalfEven(long double v) {
    if (!(v >= 0 && v < 1e9L)) return static_cast<int>(std::nearbyint(v));
    const long long i = static_cast<long long>(v); // v's floor
    const long double d = v - static_cast<long double>(i); // exact
    return static_cast<int>(d > 0.5L || (d == 0.5L && (i & 1)) ? i + 1 : i);
}

} // namespace

int TImagingProcNoise::ProgressPercent(int y, int first, int span, int pass, int passes) {
    // A single row has no fraction: it reports the start of its pass.
    const long double f = span == 0 ? 0.0L : static_cast<long double>(y - first) / span;
    return RoundHalfEven((f + pass - 1) / passes * 100);
}

bool TImagingProcNoise::PrepareRGB24() {
    RewrapAttachedBitmap();
    TPxBitmap& bmp = *GetPxBitmap();
    if (bmp.GetWidth() <= 0 || bmp.GetHeight() <= 0) return false;
    if (bmp.GetPixelFormat() != Pixel24RGB) bmp.SetPixelFormat(Pixel24RGB);
    return true;
}

void TImagingProcNoise::ReportRow(int percent) {
    {
        // What the handler and the pump run is no row of this run.
        const TRowStopScope outside(nullptr);
        OnProgressNoise(this, percent);
        ProcessMessages();
    }
    if (EscPressed) {
        EscPressed = false;
        ShowMessage("Esc pressed");
        throw EAbort();
    }
}

void TImagingProcNoise::RunPass(TFilterRun& run, int pass, int step) {
    const TFilterArea& a = run.Area;
    const int span = a.IsRect ? a.Y2 - a.Y1 : MaxY();
    const int first = a.IsRect ? a.Y1 : 0;
    // Parallel rows run ahead of the reporting rows, some tens of
    // milliseconds' worth at a time: a hand-off to the threads for every
    // hundredth of a small image costs more than its rows. Rows are
    // independent and land in the working copies, so no byte changes.
    int doneTo = a.Y1 - 1;
    if (run.RowSeconds == 0 && !run.TimingKind.empty()) run.RowSeconds = LastPixelSeconds(run.TimingKind) * a.Width();
    auto rows = [&](int y0, int y1) {
        if (y1 < y0) return;
        if (run.Rows) {
            run.Rows(pass, y0, y1);
        } else if (run.ParallelRows) {
            if (y1 <= doneTo) return;
            y0 = std::max(y0, doneTo + 1);
            const int ahead = run.RowSeconds > 0
                                  ? static_cast<int>(std::min<double>(a.Height(), kAheadSeconds / run.RowSeconds))
                                  : 8 * FilterThreadCount();
            const int end = std::max(y1, static_cast<int>(std::min<long long>(a.Y2, y0 + static_cast<long long>(ahead) - 1)));
            // The call that finishes the pass may store the result as it
            // goes, the rows done before it as items after its own.
            std::function<void(int)> store;
            if (end == a.Y2 && run.PrepareStore) store = run.PrepareStore();
            const int earlier = store ? y0 - a.Y1 : 0;
            const auto start = std::chrono::steady_clock::now();
            // ParallelRows tests the stop request before each row.
            ParallelRows(y0, end + earlier, [&](int y, int worker) {
                if (y > end) {
                    store(a.Y1 + y - end - 1);
                    return;
                }
                run.Row(pass, y, worker);
                if (store) store(y);
            });
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            run.RowSeconds = std::max(seconds, 1e-9) / (end - y0 + 1);
            if (!run.TimingKind.empty()) SetLastPixelSeconds(run.TimingKind, run.RowSeconds / a.Width());
            doneTo = end;
        } else {
            for (int y = y0; y <= y1; ++y) {
                CheckRowStop();
                run.Row(pass, y, 0);
            }
        }
    };
    if (!OnProgressNoise) {
        rows(a.Y1, a.Y2);
        return;
    }
    // Blocks from one reporting row ((y + offset - origin) mod S = 0) to the next.
    const long long origin = (run.RelativeRows ? a.Y1 : 0) - static_cast<long long>(run.RowOffset);
    int y = a.Y1;
    while (y <= a.Y2) {
        const long long counted = y - origin;
        // The handler may be dropped by what the pump delivers.
        if (counted % step == 0 && OnProgressNoise)
            ReportRow(ProgressPercent(y + run.RowOffset, first, span, pass, run.Passes));
        // Next reporting row after y, computed without overflow.
        const long long next = origin + (counted / step + 1) * step;
        const int last = static_cast<int>(std::min<long long>(next - 1, a.Y2));
        rows(y, last);
        y = last + 1;
    }
}

namespace {

// fn(row, y) for the rows y = 0.. of the area, row pointing at its column X1
// in the bitmap, on the filter threads where the rows stay put: the copies'
// pages are then touched and filled by all threads at once.
template <class F>
void ForAreaRows(TPxBitmap& bmp, const TFilterArea& a, F&& fn) {
    ForBitmapRows<TRGBTriple>(bmp, a.Y1, a.Y1 + a.Height() - 1, [&](TRGBTriple* row, int y, int) { fn(row + a.X1, y); });
}

} // namespace

void TImagingProcNoise::RunFilterOnCopies(TFilterRun& run, TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out) {
    // A pass's result goes to the bitmap from the threads that compute it,
    // where the bitmap's rows stay put; a run that stops before the pass's
    // end puts the pass's input back: the last whole pass stays.
    std::vector<TRGBTriple*> rows;
    bool stored = false;
    if (run.ParallelRows)
        run.PrepareStore = [&]() -> std::function<void(int)> {
            TPxBitmap& bmp = *GetPxBitmap();
            if (!RowsStayPut(bmp)) return {};
            const TFilterArea& a = run.Area;
            rows.resize(static_cast<size_t>(a.Height()));
            for (int y = 0; y < a.Height(); ++y) rows[static_cast<size_t>(y)] = bmp.Scanline<TRGBTriple>(a.Y1 + y) + a.X1;
            stored = true;
            return [&](int y) {
                const int row = y - run.Area.Y1;
                std::memcpy(rows[static_cast<size_t>(row)], out.Row(row),
                            static_cast<size_t>(run.Area.Width()) * sizeof(TRGBTriple));
            };
        };
    // Both copies start as the area, filled before the first pass that
    // uses them: passes that go straight to the image need none.
    bool filled = false;
    auto fill = [&] {
        const TFilterArea& a = run.Area;
        in.SetSizeUnfilled(a.Width(), a.Height());
        out.SetSizeUnfilled(a.Width(), a.Height());
        FillArea(*GetPxBitmap(), a, in, 0, 0, &out);
        filled = true;
    };
    auto setup = std::move(run.Setup);
    run.Setup = [&, setup](const TFilterArea& a) {
        if (setup) setup(a);
        if (!run.WholePass) fill();
    };
    if (run.WholePass) {
        auto beginPass = std::move(run.BeginPass);
        run.BeginPass = [&, beginPass](int pass) {
            if (!filled) fill();
            if (beginPass) beginPass(pass);
        };
        auto wholePass = std::move(run.WholePass);
        run.WholePass = [&, wholePass](int pass) {
            if (!wholePass(pass)) return false;
            filled = false; // the copies hold an earlier pass
            return true;
        };
    }
    auto endPass = std::move(run.EndPass);
    run.EndPass = [&, endPass](int pass) {
        const size_t bytes = static_cast<size_t>(run.Area.Width()) * sizeof(TRGBTriple);
        if (!stored)
            ForAreaRows(*GetPxBitmap(), run.Area, [&](TRGBTriple* dst, int y) { std::memcpy(dst, out.Row(y), bytes); });
        stored = false;
        std::swap(in, out);
        if (endPass) endPass(pass);
    };
    auto release = std::move(run.Release);
    run.Release = [&, release] {
        if (stored) {
            const size_t bytes = static_cast<size_t>(run.Area.Width()) * sizeof(TRGBTriple);
            ForAreaRows(*GetPxBitmap(), run.Area, [&](TRGBTriple* dst, int y) { std::memcpy(dst, in.Row(y), bytes); });
            stored = false;
        }
        in.Clear();
        out.Clear();
        if (release) release();
    };
    RunFilter(run);
}

void TImagingProcNoise::RunFilter(TFilterRun& run) {
    if (!PrepareRGB24()) return;
    TPxBitmap& bmp = *GetPxBitmap();
    IPxView* view = GetAttachedImaging();

    // The area, clipped to the image so that no row or column outside it is touched.
    TFilterArea& a = run.Area;
    if (!a.IsRect) {
        a.X1 = 0;
        a.Y1 = 0;
        a.X2 = MaxX();
        a.Y2 = MaxY();
    } else {
        a.X1 = std::max(a.X1, 0);
        a.Y1 = std::max(a.Y1, 0);
        a.X2 = std::min(a.X2, MaxX());
        a.Y2 = std::min(a.Y2, MaxY());
        // A rectangle wholly outside the image: nothing to filter.
        if (a.Empty()) return;
    }

    EscPressed = false;
    std::unique_ptr<TPxBitmap> ref;
    auto cleanUp = [&] {
        if (run.Release) run.Release();
        if (run.CalcStat) {
            FNoiseIO->SetAttachedImaging(nullptr);
            FNoiseIO->AttachPxBitmap(nullptr);
            ref.reset();
        }
        if (OnProgressNoise) OnProgressNoise(this, 0);
    };
    try {
        const int span = a.IsRect ? a.Y2 - a.Y1 : MaxY();
        const int step = run.Passes >= 1 ? ProgressStep(span, run.Passes) : 1;
        {
            // The stop request is tested between rows from the start of the
            // run or a pass to the pass's last row; never while a pass's
            // result goes to the image, a file or the batch memo.
            const TRowStopScope rows(&FStop);
            CheckRowStop();
            if (run.Setup) run.Setup(a);
        }
        if (run.CalcStat) {
            ref = std::make_unique<TPxBitmap>();
            FNoiseIO->AttachPxBitmap(ref.get());
            FNoiseIO->LoadFromFile(run.OrgFileName);
        }
        for (int pass = 1; pass <= run.Passes; ++pass) {
            bool whole = false;
            {
                const TRowStopScope rows(&FStop);
                CheckRowStop();
                if (run.WholePass && !OnProgressNoise) {
                    // It writes over the image as it goes, with no input to
                    // put back: it may not stop halfway, unless it leaves
                    // its input.
                    const TRowStopScope unstoppable(run.WholePassStops ? &FStop : nullptr);
                    whole = run.WholePass(pass);
                }
                if (!whole) {
                    if (run.BeginPass) run.BeginPass(pass);
                    RunPass(run, pass, step);
                }
            }
            if (!whole && run.EndPass) run.EndPass(pass);
            if (view) view->Update();
            if (run.ToFile) {
                const std::string name =
                    PassFileName(run.OutFileName, run.NameParts ? run.NameParts(pass) : IterPart(pass));
                if (view) {
                    FNoiseIO->SetAttachedImaging(view);
                    FNoiseIO->SaveToFile(name);
                } else {
                    // No view: save the own bitmap and keep no pointer to it.
                    FNoiseIO->SetAttachedImaging(nullptr);
                    FNoiseIO->AttachPxBitmap(&bmp);
                    try {
                        FNoiseIO->SaveToFile(name);
                    } catch (...) {
                        FNoiseIO->AttachPxBitmap(nullptr);
                        throw;
                    }
                    FNoiseIO->AttachPxBitmap(nullptr);
                }
            }
            if (run.CalcStat) AddBatchStatLine(*ref, run.BatchPrefix ? run.BatchPrefix(pass) : std::string());
            ProcessMessages();
        }
        if (view && (!run.ImageChangeNeedsHandler || OnProgressNoise)) view->ImageChange();
        if (!run.KeepUndoCaption) SetUndoCaption(0, run.UndoCaption);
    } catch (const ERowStop&) {
        // As Esc at a reporting row: the same message, clean-up and abort.
        FStop.Take();
        ShowMessage("Esc pressed");
        cleanUp();
        throw EAbort();
    } catch (const EFilterEnd& e) {
        ShowMessage(e.Message());
        cleanUp();
        return;
    } catch (const EFilterStop& e) {
        ShowMessage(e.Message());
        cleanUp();
        throw EAbort();
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}

} // namespace sx
