// histogram IMAGE: the workbench's histogram chart of an image file.
#include "commands.h"
#include "chartargs.h"
#include "pngfile.h"

#include "app/windows/histogramchart.h"
#include "chartedit/components.h"
#include "chartedit/editorform.h"
#include "chartedit/export/exportdialog.h"
#include "core/imagingproc.h"
#include "io/imagingio.h"
#include "platform/exceptions.h"
#include "qtglue/dialoghooks.h"
#include "qtglue/printsurface.h"
#include "qtglue/qthooks.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPrinter>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Registered as a command at the end of the file. Within one file, globals are initialized in the
// order they are defined, so this string has to stay above the registration that reads it.
const std::string kHistogramUsage = "IMAGE [--bars] [--channels rgbk] [--size WxH] (--png|--bmp|--wmf|--emf|--pdf FILE | "
                           "--show | --preview [--pdf FILE] | --export | --edit [--pdf FILE] | --grab-pages DIR): the red, green, blue "
                           "and gray (k) histograms as lines, or bars; 600x400 by default; --preview opens the print "
                           "preview, whose Print writes the PDF file when no printer is installed; --export opens the "
                           "export dialog; --edit opens the chart editor (its Print tab prints to the --pdf file); "
                           "--show opens the editor on a double click; --grab-pages saves every tab of the editor "
                           "as DIR/NN-Caption.png";

// Returns 2 so that the caller can return it directly as the exit status. Errors in reading or
// writing files are thrown as EInOutError instead.
int HistogramUsage() {
    std::fprintf(stderr, "usage: seltrix-chart histogram %s\n", kHistogramUsage.c_str());
    return 2;
}

// Clears all four channels first, so the letters replace the defaults: "rb" shows red and blue
// only. A repeated letter changes nothing and empty text is refused. A bad letter can leave c half
// set, as "rx" does with red on, so the caller must not use c after false.
bool ParseChannels(const std::string& text, sx::THistogramChannels& c) {
    if (text.empty()) return false;
    c = {false, false, false, false};
    for (char ch : text) {
        switch (ch) {
        case 'r': c.Red = true; break;
        case 'g': c.Green = true; break;
        case 'b': c.Blue = true; break;
        case 'k': c.Gray = true; break;
        default: return false;
        }
    }
    return true;
}

// Loads the image straight into the bitmap of the processing object by attaching that bitmap to
// the reader, then has the same object count the values.
sx::TPxHistogram ReadHistogram(const std::string& file) {
    // Declared before io, so that io, which works on this object's bitmap, is destroyed first.
    sx::TImagingProc proc;
    sx::TImagingIO io;
    io.AttachPxBitmap(proc.GetPxBitmap());
    io.LoadFromFile(file);
    // The load reports failure through Aborting, so it has to be checked before the histogram is
    // taken. The reader's own message is preferred, and one naming the file stands in when it is
    // empty.
    if (io.Aborting) throw sx::EInOutError(io.LastError().empty() ? "cannot read " + file : io.LastError());
    sx::TPxHistogram table;
    proc.GetHistogram(table);
    return table;
}

// A left double click on the chart opens the editor; the chart never sees
// that press, so it starts no zoom.
struct TEditOnDoubleClick : QObject {
    explicit TEditOnDoubleClick(sx::TChartEditor& editor) : Editor(editor) {}
    bool eventFilter(QObject*, QEvent* event) override {
        // The type is tested before the cast, since only a mouse event may be read as QMouseEvent.
        // False passes the event on to the chart, true keeps it from the chart.
        if (event->type() != QEvent::MouseButtonDblClick ||
            static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        Editor.Execute();
        return true;
    }
    // Held by reference, so the editor must outlive the filter. Histogram declares the editor
    // first, and locals are destroyed in reverse order.
    sx::TChartEditor& Editor;
};

// Every shown tab of the editor on the chart, as DIR/NN-Caption.png (a
// sub-page's caption after "Chart-").
int GrabPages(sx::TChartEditor& editor, const std::string& dir) {
    // mkpath also succeeds when the directory is already there, so a second run writes into the
    // same one.
    if (!QDir().mkpath(QString::fromStdString(dir))) throw sx::EInOutError("cannot make " + dir);
    bool failed = false;
    // Starts from a copy of the hooks now in force, so only execDialog differs while the pages are
    // grabbed.
    sx::DialogHooks hooks = sx::GetDialogHooks();
    // Stands in for the modal run of the dialog during editor.Execute() below, so no user is
    // waited for. The cast is unchecked: it relies on the editor form being the dialog run here.
    hooks.execDialog = [&](QDialog* dialog) {
        auto& form = *static_cast<sx::TChartEditForm*>(dialog);
        form.show();
        int n = 0;
        for (const sx::TEditorPage& page : sx::EditorPages()) {
            // Skipped pages do not advance n, so the file numbers have no gaps.
            if (!form.TabShown(page) || std::string(page.Name) == "TabChart") continue;
            form.ShowPage(page);
            // Showing a page can post layout and paint events, and handling those can post more.
            // The extra rounds let them settle before the picture is taken.
            for (int i = 0; i < 3; ++i) QApplication::processEvents();
            // Room enough for any int: at most 11 characters, the dash and the closing zero.
            char name[16];
            std::snprintf(name, sizeof name, "%02d-", ++n);
            // A sub-page captioned "Axis" that is the third one shown is saved as
            // "03-Chart-Axis.png".
            const std::string caption = (page.Sub ? std::string("Chart-") : std::string()) + page.Caption;
            const std::string file = dir + "/" + name + caption + ".png";
            // A failed save is only noted, so the remaining pages are still tried. The exception
            // comes after Execute has returned.
            if (!form.grab().save(QString::fromStdString(file), "PNG")) failed = true;
            else std::printf("%s\n", file.c_str());
        }
        // Ends the dialog as if it had been cancelled.
        return int(QDialog::Rejected);
    };
    const sx::ScopedDialogHooks grabbing(hooks);
    editor.Execute();
    if (failed) throw sx::EInOutError("cannot write the pictures in " + dir);
    return 0;
}

// Works in three stages: the arguments are parsed and checked as a whole, the image is read and
// drawn on one chart, and then the chosen mode or file format takes that chart. Each interactive
// mode returns by itself, so the code at the end is reached only for plain file output.
int Histogram(const std::vector<std::string>& args) {
    std::string image, kind, out, grabDir;
    bool bars = false, show = false, preview = false, exporting = false, editing = false;
    int width = 600, height = 400;
    sx::THistogramChannels channels;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Options with a value test this before they step i, so args[++i] stays inside the list.
        const bool hasValue = i + 1 < args.size();
        if (a == "--bars") bars = true;
        else if (a == "--show") show = true;
        else if (a == "--preview") preview = true;
        else if (a == "--export") exporting = true;
        else if (a == "--edit") editing = true;
        else if (a == "--grab-pages") {
            if (!hasValue) return HistogramUsage();
            grabDir = args[++i];
        }
        else if (a == "--channels") {
            if (!hasValue || !ParseChannels(args[++i], channels)) return HistogramUsage();
        } else if (a == "--size") {
            if (!hasValue || !sxtool::ParseSize(args[++i], width, height)) return HistogramUsage();
        } else if (a == "--png" || a == "--bmp" || a == "--wmf" || a == "--emf" || a == "--pdf") {
            // Only one output file is accepted: in "--png a --pdf b" the second option finds kind
            // already set.
            if (!hasValue || !kind.empty()) return HistogramUsage();
            // Dropping the two dashes turns "--png" into "png", the form the checks and the save
            // at the end compare with.
            kind = a.substr(2);
            out = args[++i];
        } else if (a.rfind("--", 0) == 0 || !image.empty()) return HistogramUsage();
        else image = a;
    }
    const bool grabbing = !grabDir.empty();
    // The flags are added as 0 or 1, so two modes give 2 and are refused. Export and grabbing take
    // no output option. Preview and edit take none or --pdf. Of the rest, --show must have no
    // output option and a run without any mode must have one.
    if (image.empty() || int(show) + int(preview) + int(exporting) + int(editing) + int(grabbing) > 1 ||
        ((exporting || grabbing) && !kind.empty()))
        return HistogramUsage();
    // The preview and the editor print to the file --pdf names, or to the printer.
    if (!exporting && !grabbing &&
        (preview || editing ? !kind.empty() && kind != "pdf" : kind.empty() == !show))
        return HistogramUsage();

    // Read first: a bad image leaves no output file behind.
    const sx::TPxHistogram table = ReadHistogram(image);
    // Declared before the previewer, editor, dialog and event filter that point to it, so each of
    // them is destroyed while the chart still exists.
    sx::TChart chart;
    // As the workbench's window names it; the editor's caption shows it.
    chart.SetName("Chart1");
    const sx::THistogramSeries series = sx::SetupHistogramChart(chart);
    chart.resize(width, height);
    sx::RedrawHist(chart, series, table, bars ? sx::THistogramStyle::Bars : sx::THistogramStyle::Lines, channels);

    if (preview) {
        // The file name is set before the previewer runs, so that a print started there finds it.
        if (!out.empty()) sx::CurrentPrinter().setOutputFileName(QString::fromStdString(out));
        sx::TChartPreviewer previewer;
        previewer.SetChart(&chart);
        previewer.Execute();
        return 0;
    }
    if (editing && !out.empty()) sx::CurrentPrinter().setOutputFileName(QString::fromStdString(out));
    sx::TChartEditor editor;
    editor.SetChart(&chart);
    if (editing) {
        // A page's refused change shows its message in a box.
        sx::InstallQtMessageHooks(nullptr);
        editor.Execute();
        return 0;
    }
    if (grabbing) return GrabPages(editor, grabDir);
    if (exporting) {
        sx::TPlotExportForm dialog;
        dialog.Tag = &chart;
        // Errors of a save or a send in a box, as the workbench shows them.
        sx::InstallQtMessageHooks(&dialog);
        sx::RunModalDialog(&dialog);
        return 0;
    }
    if (show) {
        sx::InstallQtMessageHooks(&chart);
        // Lives on this stack frame, which lasts until exec() returns. Being declared after the
        // chart and the editor, it goes before both.
        TEditOnDoubleClick opener(editor);
        chart.installEventFilter(&opener);
        chart.setWindowTitle("Histogram");
        chart.show();
        return QApplication::exec();
    }
    // Each save writes its file whole before it replaces an older one; a
    // failure leaves what was there.
    if (kind == "png") sxtool::WritePng(chart.grab().toImage(), out);
    else if (kind == "bmp") chart.SaveToBitmapFile(out);
    else if (kind == "wmf") chart.SaveToWindowsMetafile(out);
    else if (kind == "emf") chart.SaveToEnhancedMetafile(out);
    else {
        // Only "pdf" is left here, since the parser sets kind from its five options. The printer
        // needs the file name before PrintChart starts.
        sx::CurrentPrinter().setOutputFileName(QString::fromStdString(out));
        chart.PrintChart();
    }
    return 0;
}

} // namespace

SX_TOOL_COMMAND("histogram", kHistogramUsage, Histogram);
