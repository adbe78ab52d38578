/*
 * Edits one chart title at a time, with FTitle naming the one the controls write to. Showing the
 * page or choosing in the combo settles FTitle and calls LoadTitle, which fills the controls and
 * hands the title to the embedded shape editor. The handlers read FTitle when they run, so they
 * follow the choice without being reconnected. FFilling silences the position boxes and
 * FFillingMemo the memo during a load; FFilling starts true, so the boxes write nothing before the
 * first load ends.
 */
#include "chartedit/pages/titlepage.h"

#include "chart/control/chart.h"
#include "chart/control/wallstitles.h"
#include "chartedit/dialogs/editorutils.h"
#include "chartedit/dialogs/shapeeditor.h"

#include <QStringList>

namespace sx {

TFormPlotTitle::TFormPlotTitle(QWidget* owner, TChartTitle* title, TCustomChart* chart)
    : QWidget(owner), FChart(chart), FTitle(title) {
    setupUi(this);
    CBTitles->addItems({"Title", "SubTitle", "SubFoot", "Foot"});
    FShapeEditor = EmbedShapeEditor(PageControlTitle, FTitle);
    PageControlTitle->setCurrentWidget(TabStyle);
    connect(CBTitles, &QComboBox::activated, this, [this](int i) { TitleChoice(i); });
    connect(MText, &QPlainTextEdit::textChanged, this, [this] { MemoChange(); });
    const std::pair<QRadioButton*, TAlignment> aligns[] = {
        {RBLeft, taLeftJustify}, {RBCenter, taCenter}, {RBRight, taRightJustify}};
    // Init-captures: clang 14 (the fuzz build) cannot capture a structured binding.
    for (auto [button, align] : aligns)
        connect(button, &QRadioButton::clicked, this, [this, align = align] { FTitle->SetAlignment(align); });
    connect(CBVisible, &QCheckBox::clicked, this, [this](bool on) { FTitle->SetVisible(on); });
    connect(CBAdjust, &QCheckBox::clicked, this, [this](bool on) { FTitle->SetAdjustFrame(on); });
    connect(CBCustom, &QCheckBox::clicked, this, [this](bool on) {
        FTitle->SetCustomPosition(on);
        CheckCustom();
    });
    // valueChanged also fires for the setValue calls in CheckCustom, hence the FFilling test. The
    // comparison skips a write that would change nothing.
    connect(SELeft, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FFilling && FTitle->Left() != v) FTitle->SetLeft(v);
    });
    connect(SETop, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FFilling && FTitle->Top() != v) FTitle->SetTop(v);
    });
}

void TFormPlotTitle::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The title is recognised by its address in the chart. Index 3 stands for the foot and is also
    // the fallback when there is no chart.
    int index = 3;
    if (FChart) {
        if (FTitle == &FChart->Title()) index = 0;
        else if (FTitle == &FChart->SubTitle()) index = 1;
        else if (FTitle == &FChart->SubFoot()) index = 2;
    }
    // setCurrentIndex does not emit activated, so TitleChoice does not run and the title has to be
    // loaded explicitly.
    CBTitles->setCurrentIndex(index);
    LoadTitle();
}

void TFormPlotTitle::TitleChoice(int index) {
    if (!FChart) return;
    switch (index) {
    case 0: FTitle = &FChart->Title(); break;
    case 1: FTitle = &FChart->SubTitle(); break;
    case 2: FTitle = &FChart->SubFoot(); break;
    default: FTitle = &FChart->Foot(); break;
    }
    LoadTitle();
}

void TFormPlotTitle::LoadTitle() {
    FFilling = true;
    switch (FTitle->Alignment()) {
    case taLeftJustify: RBLeft->setChecked(true); break;
    case taRightJustify: RBRight->setChecked(true); break;
    default: RBCenter->setChecked(true); break;
    }
    CBVisible->setChecked(FTitle->Visible());
    CBAdjust->setChecked(FTitle->AdjustFrame());
    CBCustom->setChecked(FTitle->CustomPosition());
    CheckCustom();
    // setPlainText emits textChanged. Without this flag MemoChange could rewrite the title just by
    // showing it: a text of one empty line reads back as no lines, which differs from what is
    // stored.
    FFillingMemo = true;
    QStringList lines;
    for (const std::string& line : FTitle->Text().Lines()) lines << QString::fromStdString(line);
    MText->setPlainText(lines.join('\n'));
    FFillingMemo = false;
    // The shape editor was embedded for the constructor's title, so it is given the current one on
    // each load.
    FShapeEditor->RefreshControls(FTitle);
    FFilling = false;
}

void TFormPlotTitle::CheckCustom() {
    const bool custom = FTitle->CustomPosition();
    for (QWidget* w : {static_cast<QWidget*>(SELeft), static_cast<QWidget*>(SETop), static_cast<QWidget*>(LLeft),
                       static_cast<QWidget*>(LTop)})
        w->setEnabled(custom);
    // The old value is restored rather than set to false, because LoadTitle calls this in the
    // middle of its own fill and must stay guarded until it ends.
    const bool filling = FFilling;
    FFilling = true;
    SELeft->setValue(FTitle->Left());
    SETop->setValue(FTitle->Top());
    FFilling = filling;
}

void TFormPlotTitle::MemoChange() {
    if (FFillingMemo) return;
    std::vector<std::string> lines;
    const QString text = MText->toPlainText();
    // Splitting an empty string gives one empty line, so empty text is kept apart and yields no
    // lines. Blank lines inside a text survive: "a", an empty line and "b" give three entries.
    if (!text.isEmpty())
        for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
    // The same lines again would only repaint the chart.
    if (lines != FTitle->Text().Lines()) FTitle->Text().SetLines(std::move(lines));
}

} // namespace sx
