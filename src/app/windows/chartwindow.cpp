#include "app/windows/chartwindow.h"

#include "app/windows/sweepchart.h"
#include "chart/control/chart.h"
#include "chartedit/export/nativefile.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>

namespace sx {

namespace {

// A chart file is a few kilobytes per thousand points; a larger one is
// refused before it is read into memory.
constexpr int64_t kMaxChartFileBytes = 64 << 20;

} // namespace

TfChartWindow::TfChartWindow(QWidget* parent, std::function<int(QDialog*)> runDialog) : QDialog(parent) {
    // Its own window, left open beside the frame.
    setWindowFlag(Qt::Window);
    setModal(false);
    resize(640, 420);
    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    Chart1 = new TChart(nullptr, this);
    Chart1->setObjectName("Chart1");
    Chart1->SetName("Chart1");
    FLayout->addWidget(Chart1, 1);
    Commands = new TChartCommands(this, Chart1, std::move(runDialog),
                                  {TChartSaveKind::Wmf, TChartSaveKind::Emf, TChartSaveKind::Bmp,
                                   TChartSaveKind::Png, TChartSaveKind::Native},
                                  true);
}

TfChartWindow::~TfChartWindow() {
    // The editor and the preview let go of the chart before it goes.
    delete Commands;
}

bool IsChartFileName(const std::string& fileName) {
    // Bytes, not Qt's names: a name that is not UTF-8 opens too.
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string ext = fileName.substr(dot + 1);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (ext == "plot") return true;
    }
    try {
        TFileStream file(fileName, TFileStream::fmOpenRead);
        return IsBinaryChartStream(file);
    } catch (const std::exception&) {
        return false; // the image reader names what is wrong with it
    }
}

TfChartWindow* OpenChartFile(const std::string& fileName, QWidget* parent, std::function<int(QDialog*)> runDialog) {
    TMemoryStream bytes;
    {
        TFileStream file(fileName, TFileStream::fmOpenRead);
        if (file.Size() > kMaxChartFileBytes)
            throw EReadError("Cannot read the chart file \"" + fileName + "\": " + std::to_string(file.Size()) +
                             " bytes is too large for a chart");
        bytes.LoadFromStream(file);
    }
    bytes.SetPosition(0);
    // Read before the window is shown: a damaged file leaves no window.
    auto window = std::make_unique<TfChartWindow>(parent, std::move(runDialog));
    try {
        ReadNativeChartStream(bytes, *window->Chart1);
    } catch (const std::exception& e) {
        throw EReadError("Cannot read the chart file \"" + fileName + "\": " + e.what());
    }
    // The file leaves the name empty; the editor's caption shows it.
    window->Chart1->SetName("Chart1");
    window->setWindowTitle(QFileInfo(QString::fromStdString(fileName)).fileName());
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window.release();
}

TfSweepChart::TfSweepChart(QPlainTextEdit* memo, QWidget* parent, std::function<int(QDialog*)> runDialog)
    : TfChartWindow(parent, std::move(runDialog)), FMemo(memo) {
    setObjectName("SweepChart");
    setWindowTitle("Sweep Chart");
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 4, 6, 4);
    auto* label = new QLabel("&Measure:", panel);
    CBMeasure = new QComboBox(panel);
    CBMeasure->setObjectName("CBMeasure");
    for (int m = 0; m < kSweepMeasureCount; ++m) CBMeasure->addItem(SweepMeasureName(static_cast<TSweepMeasure>(m)));
    CBMeasure->setCurrentIndex(static_cast<int>(TSweepMeasure::PSNR));
    label->setBuddy(CBMeasure);
    row->addWidget(label);
    row->addWidget(CBMeasure);
    row->addStretch(1);
    FLayout->insertWidget(0, panel);
    SetupSweepChart(*Chart1);

    connect(CBMeasure, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    // Rows arrive one by one during a sweep: one redraw for those that came
    // together. A redraw reads every row again, so with many rows it waits
    // four times its cost: the sweep keeps four fifths of the time.
    connect(memo, &QPlainTextEdit::textChanged, this, [this] {
        // Hidden (Esc), it reads the rows when shown again.
        FStale = !isVisible();
        if (FRefreshPending || FStale) return;
        FRefreshPending = true;
        const qint64 wait = FRefreshMs < 20 ? 0 : std::min<qint64>(4 * FRefreshMs, 2000);
        QTimer::singleShot(std::chrono::milliseconds(wait), this, [this] { Refresh(); });
    });
    Refresh();
}

TSweepMeasure TfSweepChart::Measure() const { return static_cast<TSweepMeasure>(CBMeasure->currentIndex()); }

void TfSweepChart::showEvent(QShowEvent* e) {
    TfChartWindow::showEvent(e);
    if (FStale) Refresh();
}

void TfSweepChart::Refresh() {
    FRefreshPending = false;
    FStale = false;
    QElapsedTimer cost;
    cost.start();
    const TSweepTable table = ParseSweepRows(FMemo->toPlainText().toStdString());
    FillSweepChart(*Chart1, BuildSweepPlot(table, Measure()));
    FRefreshMs = cost.elapsed();
}

} // namespace sx
