/*
 * Compares the active image with open windows or with files and collects the results as text in a
 * memo, which can be saved or cleared. A button's click goes through ConnectCommand to its
 * handler; the comparing ones pick a target or files, call Measure and append the formatted values
 * only when that returns true. The table headers and StatRowValues share one column order and have
 * to change together.
 */
#include "app/windows/statistics.h"

#include "app/childwin.h"
#include "app/mainform.h"
#include "core/pxbitmap.h"
#include "noise/numformat.h"
#include "platform/atomicfile.h"
#include "platform/exceptions.h"
#include "platform/messages.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <utility>

namespace sx {

// The two LaTeX headers differ only in the spaces around MAE, which do not show in the typeset
// table.
const char* const kStatLatexHeaderCompF = "NMSE & RMSE &MAE &  SNR & PSNR & NCD  \\\\ \\hline";
const char* const kStatLatexHeaderF2 = "NMSE & RMSE & MAE &  SNR & PSNR & NCD  \\\\ \\hline";
const char* const kStatSemicolonHeader = "NMSE;RMSE;MAE;SNR;PSNR;NCD";

namespace {
QString G(double v) { return QString::fromStdString(FormatStatNumber(v)); }
QString F(double v) { return QString::fromStdString(FormatFixed(v)); }
} // namespace

QStringList StatPlainBlock(const QString& first, const QString& second, const TQualityMeasures& m) {
    return {first + " & " + second, "NMSE = " + G(m.NMSE), "MSE = " + G(m.MSE), "RMSE = " + G(m.RMSE),
            "SNR = " + G(m.SNR),    "PSNR = " + G(m.PSNR), "NCD = " + G(m.NCD), "MAE = " + G(m.MAE)};
}

// NMSE is scaled by 10000 and NCD by 1000 before formatting: 0.0025 becomes 25 and 0.012 becomes
// 12. With lab a seventh value follows; the rows below pass false, as their headers have six
// columns.
QStringList StatRowValues(const TQualityMeasures& m, bool lab) {
    QStringList v = {F(m.NMSE * 10000), F(m.RMSE), F(m.MAE), F(m.SNR), F(m.PSNR), F(m.NCD * 1000)};
    if (lab) v << F(m.NCDLab * 1000);
    return v;
}

QString LatexRow(const QString& name, const QStringList& values, bool bold) {
    QStringList cells = QStringList{name + ":"} + values;
    if (bold)
        for (QString& c : cells) c = "{\\bf " + c + "}";
    return cells.join("  &  ") + "  \\\\ \\hline  ";
}

QString StatLatexRow(const QString& name, const TQualityMeasures& m) {
    return LatexRow(name, StatRowValues(m, false), false);
}

QString StatSemicolonRow(const QString& name, const TQualityMeasures& m) {
    return name + ";" + StatRowValues(m, false).join(';');
}

// Both separators count, whichever comes last: C:\pics/a.png gives a.png. A path without one is
// returned whole.
QString FileNamePart(const QString& path) {
    int i = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return i < 0 ? path : path.mid(i + 1);
}

void SaveLinesCrLf(const QString& fileName, const QStringList& lines) {
    // Written whole, then put in the old file's place.
    TAtomicFileStream f(fileName.toStdString());
    // Each line gets its CR LF, the last one too; an empty list writes an empty file.
    for (const QString& l : lines) {
        QByteArray b = l.toUtf8();
        b += "\r\n";
        f.WriteBuffer(b.constData(), b.size());
    }
    f.Commit();
}

QStringList MemoLines(const QPlainTextEdit* memo) {
    QString t = memo->toPlainText();
    // Splitting an empty text would give one empty line, not none.
    return t.isEmpty() ? QStringList() : t.split('\n');
}

// When choose is set it replaces the file dialog, and its name is used as it stands. An empty name
// means cancelled and writes nothing.
void SaveResults(QWidget* parent, const std::function<QString()>& choose, const QStringList& lines) {
    QString name = choose ? choose()
                          : QFileDialog::getSaveFileName(parent, "Save", QString(),
                                                         "Text File(*.txt);;All Files (*)");
    if (name.isEmpty()) return;
    // A name like results becomes results.txt, while v1.2 already has the suffix 2 and stays.
    if (QFileInfo(name).suffix().isEmpty() && !choose) name += ".txt";
    SaveLinesCrLf(name, lines);
}

// An exception must not pass out of a slot into Qt's event loop, so it ends here. The connection
// goes with context, so command may hold a pointer to it.
void ConnectCommand(QAbstractButton* button, QObject* context, std::function<void()> command) {
    QObject::connect(button, &QAbstractButton::clicked, context, [command = std::move(command)] {
        try {
            command();
        } catch (const EAbort&) {
            // silent: the operation has told the user already
        } catch (const std::exception& e) {
            ShowError(e.what());
        }
    });
}

TFStatistics::TFStatistics(TMainForm* frame, TMDIChild* active) : QDialog(frame), FFrame(frame), FActive(active) {
    setupUi(this);
    setWindowTitle("Original Image: " + FileNamePart(active->windowTitle()));
    const std::pair<QPushButton*, void (TFStatistics::*)()> commands[] = {
        {BCompare, &TFStatistics::BCompareClick}, {BitBtn2, &TFStatistics::BitBtn2Click},
        {BitBtn3, &TFStatistics::BitBtn3Click},   {Button2, &TFStatistics::Button2Click},
        {BitBtn5, &TFStatistics::BitBtn5Click},   {BitBtn4, &TFStatistics::BitBtn4Click},
        {Button1, &TFStatistics::Button1Click},
    };
    for (auto [button, fn] : commands) ConnectCommand(button, this, [this, fn = fn] { (this->*fn)(); });
    FillTargets();
}

void TFStatistics::showEvent(QShowEvent* e) {
    // Windows may have come or gone since the last showing; the choice returns to the first.
    FillTargets();
    QDialog::showEvent(e);
}

void TFStatistics::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // This leads to another resizeEvent, where both limits hold: 400 by 500 becomes 480 by 500.
    if (height() < 300 || width() < 480) resize(std::max(width(), 480), std::max(height(), 300));
}

void TFStatistics::FillTargets() {
    ComboBox1->clear();
    // Target finds a window by its place in this list, so both loops need the same order and the
    // same filter.
    for (QMdiSubWindow* s : FFrame->MdiArea()->subWindowList())
        if (auto* c = qobject_cast<TMDIChild*>(s->widget())) ComboBox1->addItem(FileNamePart(c->windowTitle()));
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
}

TMDIChild* TFStatistics::Target() const {
    // The text in the box chooses, typed or picked: the selected item when it
    // still reads so, else the first window of that name; a text that names
    // no window chooses none, whatever was selected before.
    const QString text = ComboBox1->currentText();
    int i = ComboBox1->currentIndex();
    // MatchFixedString ignores case: with a.png selected, typing B.PNG finds b.png.
    if (i < 0 || ComboBox1->itemText(i) != text) i = ComboBox1->findText(text, Qt::MatchFixedString);
    if (i < 0) return nullptr;
    int n = 0;
    for (QMdiSubWindow* s : FFrame->MdiArea()->subWindowList())
        if (auto* c = qobject_cast<TMDIChild*>(s->widget())) {
            if (n++ == i) return c;
        }
    return nullptr;
}

// With a target, file is ignored; without one, file is loaded for this call only. On false, m
// holds no result to print.
bool TFStatistics::Measure(TMDIChild* target, const QString& file, TQualityMeasures& m) {
    bool ok;
    if (target) {
        ok = FActive->MeasureAgainst(target->Bitmap(), m);
    } else {
        TPxBitmap ref;
        LoadImageFile(file, ref);
        ok = FActive->MeasureAgainst(ref, m);
    }
    FFrame->SetProgress(0);
    return ok;
}

QStringList TFStatistics::FilesToMeasure() {
    QStringList files = FFrame->OpenImageFiles(this);
    QStringList existing;
    for (const QString& f : files)
        if (QFileInfo(f).isFile()) existing << f; // a missing file is skipped silently
    return existing;
}

void TFStatistics::Append(const QString& line) { Memo1->appendPlainText(line); }

QStringList TFStatistics::Lines() const { return MemoLines(Memo1); }

// A pair of images of different sizes gets the "Wrong Image Sizes" message
// from the measure and no lines: nothing was computed for it.

void TFStatistics::BCompareClick() {
    TMDIChild* t = Target();
    if (!t) return;
    TQualityMeasures m;
    if (Measure(t, {}, m))
        for (const QString& l : StatPlainBlock(FActive->windowTitle(), t->windowTitle(), m)) Append(l);
}

void TFStatistics::BitBtn2Click() {
    for (const QString& f : FilesToMeasure()) {
        TQualityMeasures m;
        if (Measure(nullptr, f, m))
            for (const QString& l : StatPlainBlock(FActive->windowTitle(), f, m)) Append(l);
    }
}

void TFStatistics::Button2Click() {
    TMDIChild* t = Target();
    if (!t) return;
    TQualityMeasures m;
    // Measured before the headings, so a refused pair adds nothing to the memo.
    if (!Measure(t, {}, m)) return;
    Append("Original Image: " + FileNamePart(FActive->windowTitle()));
    Append(kStatLatexHeaderCompF);
    Append(StatLatexRow(FileNamePart(t->windowTitle()), m));
}

// The headings go in before the files are asked for, so they stay even when none is chosen. The
// header and row passed in must agree on their columns.
void TFStatistics::FileRows(const char* header, QString (*row)(const QString& name, const TQualityMeasures& m)) {
    Append("Original Image: " + FileNamePart(FActive->windowTitle()));
    Append(header);
    for (const QString& f : FilesToMeasure()) {
        TQualityMeasures m;
        if (Measure(nullptr, f, m)) Append(row(FileNamePart(f), m));
    }
}

void TFStatistics::BitBtn3Click() { FileRows(kStatLatexHeaderF2, StatLatexRow); }

void TFStatistics::BitBtn5Click() { FileRows(kStatSemicolonHeader, StatSemicolonRow); }

void TFStatistics::BitBtn4Click() { SaveResults(this, ChooseSaveName, Lines()); }

void TFStatistics::Button1Click() { Memo1->clear(); }

} // namespace sx
