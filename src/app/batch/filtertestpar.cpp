#include "app/batch/filtertestpar.h"

#include <QTextCursor>

#include "app/mainform.h"
#include "app/normnames.h"
#include "app/runs/diffusioninputs.h"
#include "app/windows/chartwindow.h"
#include "app/windows/placement.h"
#include "app/windows/statistics.h"
#include "noise/numformat.h"
#include "qtglue/dialoghooks.h"
#include "view/iodialogs/imagingdialogs.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QTextCursor>
#include <algorithm>

namespace sx {

namespace {

// Below the statistics group, as the form lays it out.
constexpr int kStatBottomMargin = 8;

QString FloatText(double v) { return QString::fromStdString(FormatGeneral(v, kNameNumberLowExp)); }

// A conversion failure leaves `last` as it was.
bool ReadReal(const QLineEdit* box, double& last) {
    double v;
    if (!TryStrToFloat(box->text().toStdString(), v)) return false;
    last = v;
    return true;
}

} // namespace

TFFilterTestPar::TFFilterTestPar(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    FBeta = {EBetaStart, EBetaEnd, EBetaIncr, CBBetaIncrement};
    FAlpha = {EAlphaStart, EAlphaEnd, EAlphaIncr, CBAlphaIncrement};
    FLambda = {ELambdaStart, ELambdaEnd, ELambdaIncr, CBLambdaIncrement};

    CB_Norm->addItems(DistanceNormTexts());
    CB_Norm->setCurrentIndex(1);
    CB_DiffCoef->setIconSize(QSize(202, 16));
    for (int f = 0; f < 4; ++f) CB_DiffCoef->addItem(QIcon(DiffFunctionPicture(f)), QString());
    CB_DiffCoef->addItem("Tukey's biweight");
    CB_DiffCoef->addItem("Huber's min max");
    CB_DiffCoef->setCurrentIndex(0);
    // 1.1 written with the separator the conversion expects.
    EBeta2->setText(QString("1") + QChar(DecimalSeparator()) + "1");
    CoupleDiffusionInputs(CB_DiffCoef, RGDiffDirection, EBeta2);

    connect(CBBetaIncrement, &QCheckBox::toggled, this,
            [this] { IncrementClick(CBBetaIncrement, EBetaEnd, EBetaIncr, Label7, nullptr); });
    connect(CBAlphaIncrement, &QCheckBox::toggled, this,
            [this] { IncrementClick(CBAlphaIncrement, EAlphaEnd, EAlphaIncr, Label9, CBLambdaIncrement); });
    connect(CBLambdaIncrement, &QCheckBox::toggled, this,
            [this] { IncrementClick(CBLambdaIncrement, ELambdaEnd, ELambdaIncr, Label11, CBAlphaIncrement); });

    connect(CBToFile1, &QCheckBox::toggled, FileNameBB, &QPushButton::setEnabled);
    connect(FileNameBB, &QPushButton::clicked, this, [this] { SaveDialog1.Choose(this); });
    connect(CBCalcStat, &QCheckBox::toggled, this, [this] { CBCalcStatClick(); });
    ConnectCommand(FileOpenBB, this, [this] { FileOpenBBClick(); });
    ConnectCommand(SaveMemoBB, this, [this] { SaveResults(this, ChooseSaveName, MemoLines(Memo1)); });
    connect(ClearMemoBB, &QPushButton::clicked, Memo1, &QPlainTextEdit::clear);
    connect(ChartBB, &QPushButton::clicked, this, [this] { ShowSweepChart(); });
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = MemoContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(Memo1->viewport()->mapToGlobal(at));
    });
    RunDialog = [](QDialog* d) { return RunModalDialog(d); };
    connect(qApp, &QApplication::focusChanged, this, &TFFilterTestPar::FocusChanged);

    // Labels take the enabled state of their inputs, so the sweeps only set the inputs.
    FLabelled = {{SENPass, Label2}, {SEMask_Size, Label5}, {SESteps, Label1}, {CB_Norm, Label4}};
    for (auto [input, label] : FLabelled) {
        label->setEnabled(input->isEnabledTo(this));
        input->installEventFilter(this);
    }

    // Starts without the statistics part.
    CBCalcStatClick();
}

TFFilterTestPar::~TFFilterTestPar() {
    // Closing moves the focus: no check may run on a form being torn down.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

bool TFFilterTestPar::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::EnabledChange)
        for (auto [input, label] : FLabelled)
            if (input == watched) label->setEnabled(input->isEnabledTo(this));
    return QDialog::eventFilter(watched, e);
}

void TFFilterTestPar::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && OnEscape) {
        OnEscape();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFFilterTestPar::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    FitStatGroup();
}

void TFFilterTestPar::showEvent(QShowEvent* e) {
    FitIncrementGroup();
    QDialog::showEvent(e);
}

void TFFilterTestPar::FitIncrementGroup() {
    // The captions may have changed since the layout last measured them.
    GBIncrement->layout()->invalidate();
    const int grow = GBIncrement->minimumSizeHint().width() - GBIncrement->width();
    if (grow <= 0) return;
    for (QWidget* w : std::initializer_list<QWidget*>{GBIncrement, RGAlphaMode, RGDiffDirection})
        w->resize(w->width() + grow, w->height());
    resize(width() + grow, height());
}

void TFFilterTestPar::FitStatGroup() {
    // The statistics group takes whatever height the form gains or loses.
    GBStat->setGeometry(GBStat->x(), GBStat->y(), width() - 2 * GBStat->x(),
                        std::max(0, height() - GBStat->y() - kStatBottomMargin));
}

void TFFilterTestPar::FocusChanged(QWidget* old, QWidget* now) {
    const std::pair<QGroupBox*, void (TFFilterTestPar::*)()> groups[] = {
        {GBBeta, &TFFilterTestPar::GBBetaExit},
        {GBAlpha, &TFFilterTestPar::GBAlphaExit},
        {GBLambda, &TFFilterTestPar::GBLambdaExit}};
    for (auto [g, check] : groups) {
        const bool was = old && g->isAncestorOf(old);
        const bool is = now && g->isAncestorOf(now);
        if (was != is) (this->*check)();
    }
}

void TFFilterTestPar::GBBetaExit() { CheckRange(FBeta); }
void TFFilterTestPar::GBAlphaExit() { CheckRange(FAlpha); }
void TFFilterTestPar::GBLambdaExit() { CheckRange(FLambda); }

void TFFilterTestPar::CheckRange(TRange& r) {
    if (!ReadReal(r.Start, r.LastStart)) r.Start->setText(FloatText(r.LastStart));
    if (r.Increment->isChecked()) {
        if (!ReadReal(r.End, r.LastEnd)) r.End->setText(FloatText(r.LastEnd));
        // The start comes down to the end; its stored value follows at the next check.
        if (r.LastEnd < r.LastStart) r.Start->setText(FloatText(r.LastEnd));
    }
    if (!ReadReal(r.Step, r.LastStep)) r.Step->setText("1");
}

void TFFilterTestPar::IncrementClick(QCheckBox* box, QLineEdit* end, QLineEdit* step, QWidget* stepLabel,
                                     QCheckBox* other) {
    const bool on = box->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(end), static_cast<QWidget*>(step), stepLabel}) w->setEnabled(on);
    // Alpha and lambda are never swept together.
    if (on && other) other->setChecked(false);
}

void TFFilterTestPar::CBCalcStatClick() {
    const bool on = CBCalcStat->isChecked();
    const int shrink = GBStat->height();
    for (QWidget* w : {static_cast<QWidget*>(FileOpenBB), static_cast<QWidget*>(SaveMemoBB),
                       static_cast<QWidget*>(ClearMemoBB), static_cast<QWidget*>(ChartBB),
                       static_cast<QWidget*>(Memo1)}) {
        w->setEnabled(on);
        w->setVisible(on);
    }
    GBStat->setVisible(on);
    resize(width(), on ? height() + 200 : height() - shrink);
    // A hidden form gets its resize event only when shown.
    FitStatGroup();
}

void TFFilterTestPar::FileOpenBBClick() {
    QString name;
    if (ChooseOrgFile) {
        name = ChooseOrgFile();
    } else {
        TOpenImagingDialog d(this);
        if (d.Execute()) name = QString::fromStdString(d.FileName);
    }
    if (!name.isEmpty()) OrgFileName = name;
}

void TFFilterTestPar::AppendRow(const QString& row) {
    Memo1->appendPlainText(row);
    // appendPlainText follows the end only while the memo is shown and at its end.
    Memo1->moveCursor(QTextCursor::End);
    Memo1->ensureCursorVisible();
}

void TFFilterTestPar::ShowSweepChart() {
    // The frame's runner may change after the window is made.
    if (!SweepChart) SweepChart = new TfSweepChart(Memo1, this, [this](QDialog* d) { return RunDialog(d); });
    if (!SweepChart->isVisible()) PlaceSweepChart();
    SweepChart->show();
    SweepChart->raise();
    SweepChart->activateWindow();
}

void TFFilterTestPar::PlaceSweepChart() {
    const QScreen* screen = this->screen();
    if (!screen) return;
    TPlacementRoom room;
    room.Screen = screen->availableGeometry();
    room.Dialog = frameGeometry();
    // OK, Cancel and the rows stay in sight whatever the screen.
    for (QWidget* w : {static_cast<QWidget*>(BBOk), static_cast<QWidget*>(BBcancel), static_cast<QWidget*>(GBStat)})
        if (w->isVisibleTo(this)) room.Keep |= QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    // The chart's decorations are taken to be the dialog's.
    const QSize frame = frameGeometry().size() - size();
    constexpr QSize kLeastChart(400, 280);
    // The size the user gave it, not one a small room made.
    if (SweepChart->size() != FChartPlacedSize) FChartWanted = SweepChart->size();
    const QRect at = PlaceBeside(room, FChartWanted + frame, kLeastChart + frame);
    FChartPlacedSize = at.size() - frame;
    SweepChart->resize(FChartPlacedSize);
    SweepChart->move(at.topLeft());
}

QMenu* TFFilterTestPar::MemoContextMenu() {
    QMenu* menu = Memo1->createStandardContextMenu();
    menu->setObjectName("MemoMenu");
    menu->addSeparator();
    QAction* chart = menu->addAction("C&hart of the Rows", this, [this] { ShowSweepChart(); });
    chart->setObjectName("MemoChart");
    return menu;
}

} // namespace sx
