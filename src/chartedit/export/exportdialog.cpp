/*
 * Drives the export dialog from its showing to the finished copy, file or mail. Showing it takes
 * over the panel, fills the size boxes and builds one format object per registry entry, with list
 * rows and FFormats in the same order. The Copy, Save and Send handlers then branch on the current
 * page: a picture goes to the selected format, the native page to a component stream, the data
 * page to an exporter. The base form handles any panel, and the chart form overrides the virtual
 * steps where a chart has more to offer. The click handlers need FormShow to have run, since the
 * panel and the formats come from there.
 */
#include "chartedit/export/exportdialog.h"

#include "chart/base/plotutils.h"
#include "chart/control/axispanel.h"
#include "chart/panel/plotpanel.h"
#include "chart/base/componentstream.h"
#include "chartedit/export/mail.h"
#include "chartedit/export/nativefile.h"
#include "chartedit/export/seriesdata.h"
#include "platform/atomicfile.h"
#include "platform/clipboard.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/streams.h"
#include "qtglue/dialoghooks.h"

#include <QApplication>
#include <QButtonGroup>
#include <QShowEvent>

#include <algorithm>
#include <cmath>

namespace sx {

namespace {

// A format's description marks its shortcut letter with an ampersand, which a list row would show
// as a plain character.
std::string WithoutAmpersand(std::string text) {
    std::erase(text, '&');
    return text;
}

// The name with its extension replaced (or added).
std::string ChangeFileExt(const std::string& name, const std::string& ext) {
    // A dot counts only after the last slash, so "a.b/chart" with ".plot" becomes "a.b/chart.plot"
    // and the folder keeps its name. The extension is passed with its dot.
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return name.substr(0, dot) + ext;
    return name + ext;
}

// The hourglass for the length of a scope, whichever way it ends.
class TWaitCursor {
public:
    // Qt keeps override cursors on a stack, so nested scopes work as long as each set is matched
    // by one restore.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and take away an outer scope's hourglass.
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Any panel as a component stream without header, or its text form.
void WritePanelComponent(TCustomPlotPanel& panel, TStream& stream, bool textForm) {
    // Text is made in two steps: the writer only produces the binary form, which is gathered here
    // and then translated.
    TMemoryStream binary;
    {
        // The inner scope ends the writer before the bytes it wrote are read back.
        TWriter writer(textForm ? static_cast<TStream&>(binary) : stream);
        writer.WriteRootComponent(panel);
        writer.FlushBuffer();
    }
    if (!textForm) return;
    // Writing left the position at the end; the translation has to read from the start.
    binary.SetPosition(0);
    ObjectBinaryToText(binary, stream);
}

} // namespace

TPlotExportFormBase::TPlotExportFormBase(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    // The starting page and format are set before any signal is connected, so no handler runs on a
    // form that has no panel yet.
    PageControl1->setCurrentWidget(TabPicture);
    CBNativeFormat->setCurrentIndex(0);
    // The button ids are the numbers DataFormat() returns and SetDataFormat() takes; keep the
    // three in step.
    auto* group = new QButtonGroup(RGText);
    group->addButton(RBText, 0);
    group->addButton(RBXML, 1);
    group->addButton(RBHTML, 2);
    group->addButton(RBExcel, 3);
    BClose->setDefault(true);
    connect(BClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(LBFormat, &QListWidget::currentRowChanged, this, [this] { LBFormatClick(); });
    connect(EWidth, &QSpinBox::valueChanged, this, [this] { EWidthChange(); });
    connect(EHeight, &QSpinBox::valueChanged, this, [this] { EHeightChange(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { EnableButtons(); });
    // idClicked comes from user clicks only, so code that checks a button itself has to call
    // RGTextClick() afterwards.
    connect(group, &QButtonGroup::idClicked, this, [this] { RGTextClick(); });
    // activated is sent only for a user's choice. Setting the index in FormShow therefore does not
    // move the focus to the custom box.
    connect(CBDelim, &QComboBox::activated, this, [this] { CBDelimChange(); });
    connect(CBNativeFormat, &QComboBox::currentIndexChanged, this, [this] {
        EnableButtons();
        Guarded([this] { UpdateFileSize(); });
    });
    connect(CBNativeData, &QCheckBox::clicked, this, [this] { Guarded([this] { UpdateFileSize(); }); });
    connect(CBFileSize, &QCheckBox::clicked, this, [this] { Guarded([this] { UpdateFileSize(); }); });
    connect(BCopy, &QPushButton::clicked, this, [this] { Guarded([this] { BCopyClick(); }); });
    connect(BSave, &QPushButton::clicked, this, [this] { Guarded([this] { BSaveClick(); }); });
    connect(BSend, &QPushButton::clicked, this, [this] { Guarded([this] { BSendClick(); }); });
}

// The formats go before the widgets, so that each deletes its own options form.
TPlotExportFormBase::~TPlotExportFormBase() { FFormats.clear(); }

// The exception leaves f before the message shows, so a TWaitCursor inside it has already put the
// normal cursor back when the box opens.
template <typename F> void TPlotExportFormBase::Guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TPlotExportFormBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as on restoring a minimised
    // window. Filling the form again then would throw away the user's choices.
    if (!event->spontaneous()) FormShow();
}

void TPlotExportFormBase::FormShow() {
    // Tag wins over a panel set directly; without a Tag, ExportPanel stays as the caller left it.
    if (Tag) ExportPanel = Tag;
    if (ExportPanel) {
        // Setting the width would otherwise recompute the height from the ratio of an earlier
        // show.
        Updating = true;
        EWidth->setValue(std::clamp(ExportPanel->Width(), 0, 3000));
        EHeight->setValue(std::clamp(ExportPanel->Height(), 0, 3000));
        // A panel of no height leaves the coupling off.
        AspectRatio = ExportPanel->Height() > 0 ? double(ExportPanel->Width()) / ExportPanel->Height() : 0;
        PrepareDataPage();
        // Clearing the list changes its current row, which would run LBFormatClick in the middle
        // of the rebuild.
        LBFormat->blockSignals(true);
        LBFormat->clear();
        LBFormat->blockSignals(false);
        // The old formats take their options forms with them, so every show starts with fresh
        // options.
        FFormats.clear();
        FPictureFilter.clear();
        int counter = 0;
        // One counter passes through all formats, and their filters are joined with '|' in
        // registry order. That lets each format find its own entry in the combined save filter.
        for (const TExportFormatEntry& entry : ExportFormatRegistry()) {
            std::unique_ptr<TPlotExportFormat> format = entry.Create();
            format->Panel = ExportPanel;
            format->AssignFilterIndex(counter);
            if (!FPictureFilter.empty()) FPictureFilter += '|';
            FPictureFilter += format->FileFilter();
            LBFormat->addItem(QString::fromStdString(WithoutAmpersand(format->Description())));
            // Each list row gets its format at the same index, which SelectedFormat() relies on.
            FFormats.push_back(std::move(format));
        }
        CBDelim->setCurrentIndex(1);
        // With the signal blocked, the direct call below is the one run of LBFormatClick, and it
        // also happens when the registry is empty and the row stays -1.
        LBFormat->blockSignals(true);
        LBFormat->setCurrentRow(FFormats.empty() ? -1 : 0);
        LBFormat->blockSignals(false);
        LBFormatClick();
        EnableButtons();
        Updating = false;
    }
    ApplyControlHook(this);
}

TPlotExportFormat* TPlotExportFormBase::SelectedFormat() const {
    const int row = LBFormat->currentRow();
    // No selection is row -1 and gives null, which the callers test for.
    return row >= 0 && row < int(FFormats.size()) ? FFormats[size_t(row)].get() : nullptr;
}

void TPlotExportFormBase::LBFormatClick() {
    // Only direct children are hidden. The controls inside an options form keep their own
    // visibility and come back with it.
    for (QWidget* w : TabOptions->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->hide();
    TPlotExportFormat* format = SelectedFormat();
    QWidget* options = format ? format->Options(true) : nullptr;
    // An options form without any child widgets counts as none, and its tab disappears.
    const bool hasControls = options && !options->findChildren<QWidget*>().isEmpty();
    PageOptions->setTabVisible(PageOptions->indexOf(TabOptions), hasControls);
    if (hasControls) {
        // setParent hides a widget, so the show() further down is needed even for a form that was
        // visible before.
        options->setParent(TabOptions);
        options->setWindowFlags(Qt::Widget);
        options->resize(options->sizeHint());
        // The form is centred in height but starts at most 4 pixels down. With 20 pixels free the
        // half is 10 and 4 is used; with 4 free it is 2. A form taller than the tab gets a
        // negative offset and loses the same at top and bottom.
        const int free = TabOptions->height() - options->height();
        options->move(4, std::min(4, free / 2));
        options->show();
        PageOptions->setCurrentWidget(TabOptions);
    } else {
        PageOptions->setCurrentWidget(TabSize);
    }
}

void TPlotExportFormBase::EWidthChange() {
    // A ratio of 0 marks a panel without height; going on would divide by it.
    if (!isVisible() || Updating || !CBAspect->isChecked() || AspectRatio == 0) return;
    // Without this the new height would set the width again from a rounded value: at ratio 3,
    // typing 100 gives height 33, which would turn the width into 99.
    Updating = true;
    EHeight->setValue(int(Round(EWidth->value() / AspectRatio)));
    Updating = false;
}

void TPlotExportFormBase::EHeightChange() {
    if (!isVisible() || Updating || !CBAspect->isChecked() || AspectRatio == 0) return;
    Updating = true;
    // The inverse of EWidthChange: at ratio 2, a height of 300 gives a width of 600.
    EWidth->setValue(int(Round(EHeight->value() * AspectRatio)));
    Updating = false;
}

int TPlotExportFormBase::DataFormat() const {
    if (RBXML->isChecked()) return 1;
    if (RBHTML->isChecked()) return 2;
    if (RBExcel->isChecked()) return 3;
    return 0;
}

void TPlotExportFormBase::SetDataFormat(int index) {
    // In the order of the DataFormat() numbers; an index outside 0 to 3 takes the nearest end.
    QRadioButton* buttons[] = {RBText, RBXML, RBHTML, RBExcel};
    buttons[std::clamp(index, 0, 3)]->setChecked(true);
    RGTextClick();
}

void TPlotExportFormBase::EnableButtons() {
    QWidget* page = PageControl1->currentWidget();
    // The native page can be copied only in its text form, because BCopyClick puts it on the
    // clipboard as text.
    bool copy = page == TabPicture || (page == TabData && HasSeries()) || (page == TabNative && NativeTextForm());
    const bool save = copy || page == TabNative;
    // Excel data can be saved but not copied. This comes after save is worked out, so that only
    // the copy button goes off.
    if (page == TabData && DataFormat() == 3) copy = false;
    BCopy->setEnabled(copy);
    BSave->setEnabled(save);
    // Sending first writes a file, so it needs all that saving needs and a mail program as well.
    BSend->setEnabled(save && MailAvailable());
}

void TPlotExportFormBase::RGTextClick() {
    const bool text = DataFormat() == 0;
    CBDelim->setEnabled(text);
    // Index 4 is the custom delimiter. Its box is on only when text is chosen too, so returning
    // from XML to text brings back the right state.
    ECustom->setEnabled(text && CBDelim->currentIndex() == 4);
    EnableButtons();
}

void TPlotExportFormBase::CBDelimChange() {
    const bool custom = CBDelim->currentIndex() == 4;
    ECustom->setEnabled(custom);
    if (custom) ECustom->setFocus();
}

char TPlotExportFormBase::SelectedDelimiter() const {
    switch (CBDelim->currentIndex()) {
    case 0: return ' ';
    case 1: return '\t';
    case 2: return ',';
    case 3: return ';';
    default: {
        // Only the first character of the box is used, and an empty box falls back to a space.
        const std::string custom = ECustom->text().toStdString();
        return custom.empty() ? ' ' : custom[0];
    }
    }
}

int TPlotExportFormBase::DataFilterIndex() const {
    const int format = DataFormat();
    // Entries count from 1, with four text entries first: XML (1) is entry 5 and Excel (3) is
    // entry 7. Delimiter index 1, the tab, gives entry 2.
    if (format > 0) return format + 4;
    // Colon and Custom have no entry of their own: "Custom delimited".
    return std::min(CBDelim->currentIndex(), 3) + 1;
}

std::string TPlotExportFormBase::DataExtension() const {
    static const char* const byEntry[] = {"txt", "txt", "csv", "txt", "xml", "htm", "xls"};
    // The clamp covers a delimiter box without a selection: index -1 gives entry 0, which is read
    // as entry 1.
    return byEntry[std::clamp(DataFilterIndex(), 1, 7) - 1];
}

void TPlotExportFormBase::BCopyClick() {
    QWidget* page = PageControl1->currentWidget();
    if (page == TabPicture) {
        TPlotExportFormat* format = SelectedFormat();
        if (!format) return;
        // The size boxes are read at the click. A 0 here is replaced by the panel's own size
        // inside CopyFormat.
        format->Width = EWidth->value();
        format->Height = EHeight->value();
        CopyFormat(*format);
    } else if (page == TabData) {
        TWaitCursor wait;
        // The base form has no exporter and returns null, in which case nothing is copied.
        if (std::unique_ptr<TPlotExportData> exporter = CreateDataExporter()) exporter->CopyToClipboard();
    } else if (page == TabNative && NativeTextForm()) {
        // The text is complete before the clipboard is opened, so a failure while writing it
        // happens with the clipboard untouched.
        const std::unique_ptr<TMemoryStream> stream = NativeStream();
        const std::vector<uint8_t>& bytes = stream->Data();
        TClipboardSession session;
        if (TClipboard* clipboard = session.Get()) clipboard->PutText(std::string(bytes.begin(), bytes.end()));
    }
}

void TPlotExportFormBase::SavePicture(const std::string& fileName) {
    TPlotExportFormat* format = SelectedFormat();
    if (!format) return;
    TWaitCursor wait;
    format->Width = EWidth->value();
    format->Height = EHeight->value();
    SaveFormatToFile(*format, fileName);
}

void TPlotExportFormBase::SaveData(const std::string& fileName) {
    TWaitCursor wait;
    if (std::unique_ptr<TPlotExportData> exporter = CreateDataExporter()) exporter->SaveToFile(fileName);
}

void TPlotExportFormBase::BSaveClick() {
    QWidget* page = PageControl1->currentWidget();
    TFileDialogRequest request;
    if (page == TabPicture) {
        TPlotExportFormat* format = SelectedFormat();
        if (!format) return;
        request.Filter = QString::fromStdString(FPictureFilter);
        request.FilterIndex = format->GetFilterIndex();
        request.DefaultExt = QString::fromStdString(format->FileExtension());
        if (!RunSaveFileDialog(this, request)) return;
        SavePicture(request.FileName.toStdString());
    } else if (page == TabNative) {
        request.Filter = QString::fromStdString(NativeFilter);
        request.DefaultExt = QString::fromStdString(NativeExtension);
        if (!RunSaveFileDialog(this, request)) return;
        // The native file gets the extension ".plot" whatever was typed: "report.txt" is saved as
        // "report.plot".
        const std::string name = ChangeFileExt(request.FileName.toStdString(), ".plot");
        TWaitCursor wait;
        SaveNativeFile(name, CBNativeData->isChecked());
    } else if (page == TabData) {
        request.Filter = DataFilter;
        request.FilterIndex = DataFilterIndex();
        request.DefaultExt = "txt";
        if (!RunSaveFileDialog(this, request)) return;
        // A text entry keeps the chosen delimiter.
        SetDataFormat(request.FilterIndex > 4 ? request.FilterIndex - 4 : 0);
        // The exporter reads the radio buttons, so they have to follow the entry picked in the
        // dialog first: entry 6 gives 2, HTML, and entries 1 to 4 give 0, text.
        SaveData(request.FileName.toStdString());
    }
}

void TPlotExportFormBase::SaveCurrentPage(const std::string& fileName) {
    QWidget* page = PageControl1->currentWidget();
    if (page == TabPicture) SavePicture(fileName);
    else if (page == TabNative) {
        TWaitCursor wait;
        SaveNativeFile(fileName, CBNativeData->isChecked());
    } else if (page == TabData) SaveData(fileName);
}

void TPlotExportFormBase::BSendClick() {
    // Folder and name are joined without a separator, so MailFolder() has to end with one.
    const std::string base = MailFolder() + MailSubject;
    QWidget* page = PageControl1->currentWidget();
    std::string ext;
    if (page == TabPicture) {
        if (!SelectedFormat()) return;
        ext = SelectedFormat()->FileExtension();
    } else if (page == TabNative) {
        ext = NativeExtension;
    } else {
        ext = DataExtension();
    }
    const std::string fileName = base + "." + ext;
    SaveCurrentPage(fileName);
    // The file stays: xdg-email returns before the client has read it; the
    // next send writes over it.
    SendMailWithAttachment(fileName, MailSubject);
}

void TPlotExportFormBase::UpdateFileSize() {
    // Finding the size means writing the whole native form into memory, so it is done only while
    // the box is ticked.
    if (!CBFileSize->isChecked()) {
        LabelSize->setText("?");
        return;
    }
    const std::unique_ptr<TMemoryStream> stream = NativeStream();
    LabelSize->setText(QString("%1 bytes").arg(stream->Size()));
}

std::unique_ptr<TPlotExportData> TPlotExportFormBase::CreateDataExporter() { return nullptr; }

void TPlotExportFormBase::SaveNativeFile(const std::string& fileName, bool) {
    const std::unique_ptr<TMemoryStream> stream = NativeStream();
    // The stream is finished before the file is opened, so a panel that fails to write leaves an
    // existing file as it was.
    WriteFileReplacing(fileName, [&](TStream& file) { file.WriteBuffer(stream->Data().data(), stream->Size()); });
}

std::unique_ptr<TMemoryStream> TPlotExportFormBase::NativeStream() {
    auto stream = std::make_unique<TMemoryStream>();
    // Without a panel the stream stays empty.
    if (ExportPanel) WritePanelComponent(*ExportPanel, *stream, NativeTextForm());
    return stream;
}

void TPlotExportFormBase::PrepareDataPage() {
    PageControl1->setTabVisible(PageControl1->indexOf(TabData), false);
    CBNativeData->hide();
}

// ---- TPlotExportForm

bool TPlotExportForm::HasSeries() const {
    // The cast gives null both for a missing panel and for one that is no chart, so either has no
    // series.
    const auto* chart = dynamic_cast<const TCustomAxisPanel*>(ExportPanel);
    return chart && chart->SeriesCount() > 0;
}

std::unique_ptr<TPlotExportData> TPlotExportForm::CreateDataExporter() {
    auto* chart = dynamic_cast<TCustomAxisPanel*>(ExportPanel);
    const int chosen = CBSeries->currentIndex();
    // Entry 0 is "(all)" and passes a null series; entry 2 is FSeriesList[1].
    TChartSeries* series = chosen >= 1 && chosen <= int(FSeriesList.size()) ? FSeriesList[size_t(chosen - 1)].second : nullptr;
    std::unique_ptr<TSeriesData> exporter;
    switch (DataFormat()) {
    case 1: exporter = std::make_unique<TSeriesDataXML>(chart, series); break;
    case 2: exporter = std::make_unique<TSeriesDataHTML>(chart, series); break;
    case 3: exporter = std::make_unique<TSeriesDataXLS>(chart, series); break;
    default: {
        // Delimiter is set through the text exporter's own type before the pointer moves into the
        // common one.
        auto text = std::make_unique<TSeriesDataText>(chart, series);
        text->Delimiter = SelectedDelimiter();
        exporter = std::move(text);
    }
    }
    exporter->WithLabels = CBLabels->isChecked();
    exporter->WithIndex = CBIndex->isChecked();
    exporter->WithHeader = CBHeader->isChecked();
    exporter->WithColors = CBColors->isChecked();
    return exporter;
}

void TPlotExportForm::SaveNativeFile(const std::string& fileName, bool includeData) {
    auto* chart = dynamic_cast<TCustomAxisPanel*>(ExportPanel);
    // A panel that is no chart is written by the base form as a plain component stream.
    if (!chart) return TPlotExportFormBase::SaveNativeFile(fileName, includeData);
    SaveNativeChartFile(*chart, fileName, includeData, NativeTextForm());
}

std::unique_ptr<TMemoryStream> TPlotExportForm::NativeStream() {
    auto* chart = dynamic_cast<TCustomAxisPanel*>(ExportPanel);
    if (!chart) return TPlotExportFormBase::NativeStream();
    auto stream = std::make_unique<TMemoryStream>();
    WriteNativeChartStream(*chart, *stream, CBNativeData->isChecked(), NativeTextForm());
    return stream;
}

void TPlotExportForm::PrepareDataPage() {
    // The box and the list are emptied and filled together, since a box index minus one is the
    // list index. The list holds plain pointers, so the series must stay alive until it is filled
    // again.
    CBSeries->clear();
    FSeriesList.clear();
    if (const auto* chart = dynamic_cast<const TCustomAxisPanel*>(ExportPanel)) AddSeriesTitles(FSeriesList, *chart);
    CBSeries->addItem("(all)");
    for (const auto& [title, series] : FSeriesList) CBSeries->addItem(QString::fromStdString(title));
    CBSeries->setCurrentIndex(0);
}

} // namespace sx
