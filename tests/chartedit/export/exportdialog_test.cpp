// The export dialog: its controls, the picture filter, sizes and the aspect
// coupling, the buttons per page and format, delimiters, file size, saving
// through the file dialog hook, and the grabs of its three pages.
#include "app/windows/histogramchart.h"
#include "chartedit/chartedittest.h"
#include "chartedit/export/exportdialog.h"
#include "chartedit/export/mail.h"
#include "formcheck.h"
#include "platform/messages.h"
#include "platform/streams.h"
#include "qtglue/dialoghooks.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace exportdialog_test {
using namespace sx;
using test::OutputPath;
using test::SmallChart;

// Mail that is there or not, counting the questions.
class FixedMail : public MailSender {
public:
    explicit FixedMail(bool available) : FAvailable(available) {}
    int Asked = 0;
    // The comma operator counts the question first and then returns the fixed answer.
    bool Available() override { return ++Asked, FAvailable; }
    int Send(const std::string&, const std::string&) override { return 0; }

private:
    bool FAvailable;
};

// Registers a mail sender for the length of a scope. It does not own the sender, which must be
// declared earlier so that it outlives the registration. The destructor sets null and not the
// sender that was there before, so these objects must not be nested.
class ScopedMail {
public:
    explicit ScopedMail(MailSender& sender) { SetMailSender(&sender); }
    ~ScopedMail() { SetMailSender(nullptr); }
};

// A chart with the histogram's eight series.
struct HistogramChart {
    TChart chart;
    THistogramSeries series;
    HistogramChart() {
        test::EnsureChartLibrary();
        series = SetupHistogramChart(chart);
        chart.resize(800, 600);
        TPxHistogram table{};
        for (int i = 0; i < 256; ++i) table[size_t(i)] = {i, 255 - i, i / 2, 100};
        RedrawHist(chart, series, table, THistogramStyle::Lines, {});
    }
};

TEST(ExportForm, EveryControlWithItsCaptionAndStartState) {
    test::EnsureChartLibrary();
    // No chart is attached and the dialog is not shown, so the checks below see what the
    // constructor alone has set up.
    TPlotExportForm d;
    EXPECT_EQ(d.windowTitle(), "Export Dialog");
    formcheck::ExpectWidgets(d, {
                                    {"PageControl1", "QTabWidget", ""},
                                    {"LBFormat", "QListWidget", ""},
                                    {"PageOptions", "QTabWidget", ""},
                                    {"EWidth", "QSpinBox", ""},
                                    {"EHeight", "QSpinBox", ""},
                                    {"CBAspect", "QCheckBox", "&Keep aspect ratio"},
                                    {"CBNativeFormat", "QComboBox", ""},
                                    {"CBNativeData", "QCheckBox", "&Include Series data"},
                                    {"CBFileSize", "QCheckBox", "&File size:"},
                                    {"LabelSize", "QLabel", "?"},
                                    {"CBSeries", "QComboBox", ""},
                                    {"RGText", "QGroupBox", "&Format:"},
                                    {"RBText", "QRadioButton", "Text"},
                                    {"RBXML", "QRadioButton", "XML"},
                                    {"RBHTML", "QRadioButton", "HTML Table"},
                                    {"RBExcel", "QRadioButton", "Excel"},
                                    {"CBDelim", "QComboBox", ""},
                                    {"ECustom", "QLineEdit", "", "", false},
                                    {"CBLabels", "QCheckBox", "Point &Labels"},
                                    {"CBIndex", "QCheckBox", "Point &Index"},
                                    {"CBHeader", "QCheckBox", "&Header"},
                                    {"CBColors", "QCheckBox", "Point &Colors"},
                                    {"BCopy", "QPushButton", "&Copy"},
                                    {"BSave", "QPushButton", "&Save..."},
                                    {"BSend", "QPushButton", "S&end..."},
                                    {"BClose", "QPushButton", "Close"},
                                });
    // Goes by tab index, and QTabWidget counts hidden tabs too, so a page that is merely hidden
    // would still appear in the list.
    const auto tabs = [](QTabWidget* t) {
        QStringList titles;
        for (int i = 0; i < t->count(); ++i) titles << t->tabText(i);
        return titles;
    };
    EXPECT_EQ(tabs(d.PageControl1), QStringList({"Picture", "Native", "Data"}));
    EXPECT_EQ(tabs(d.PageOptions), QStringList({"Options", "Size"}));
    EXPECT_EQ(d.PageControl1->currentWidget(), d.TabPicture);
    const auto items = [](QComboBox* c) {
        QStringList all;
        for (int i = 0; i < c->count(); ++i) all << c->itemText(i);
        return all;
    };
    EXPECT_EQ(items(d.CBNativeFormat), QStringList({"Binary", "Text"}));
    EXPECT_EQ(items(d.CBDelim), QStringList({"Space", "Tab", "Comma", "Colon", "Custom"}));
    EXPECT_EQ(d.CBNativeFormat->currentIndex(), 0);
    EXPECT_EQ(d.EWidth->maximum(), 3000);
    EXPECT_EQ(d.EHeight->maximum(), 3000);
    EXPECT_EQ(d.ECustom->maxLength(), 1);
    // The first pair fixes the element type, which lets the braces after it leave it out. The
    // object name in the message tells which box is wrong.
    for (auto [box, on] : {std::pair{d.CBAspect, true}, {d.CBNativeData, true}, {d.CBFileSize, false},
                           {d.CBLabels, true}, {d.CBIndex, false}, {d.CBHeader, true}, {d.CBColors, false}})
        EXPECT_EQ(box->isChecked(), on) << box->objectName().toStdString();
    EXPECT_TRUE(d.RBText->isChecked());
    EXPECT_TRUE(d.BClose->isDefault());
}

TEST(ExportForm, ShowBuildsTheSameFilterEveryTimeAndSizesFromThePanel) {
    FixedMail mail(true);
    ScopedMail use(mail);
    // Each row gives the panel's size, the size the boxes show, then a typed width and the height
    // that must follow. In the second row 4000 is cut to the box's maximum of 3000, yet typing 400
    // gives 400 * 100 / 4000 = 10. The ratio therefore comes from the panel; the shown 3000 x 100
    // would give 13.
    const struct {
        int width, height;
        int shownWidth, shownHeight;
        int typedWidth, coupledHeight;
    } cases[] = {
        {800, 600, 800, 600, 400, 300},
        {4000, 100, 3000, 100, 400, 10},
        {300, 0, 300, 0, 400, 0}, // no height: the coupling stays off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        SmallChart chart(c.width, c.height);
        TPlotExportFormBase d;
        d.Tag = &chart;
        // The second round shows the same dialog again: the filter, the list and the entry numbers
        // must be built afresh and not added to those of the first show.
        for (int show = 0; show < 2; ++show) {
            d.show();
            EXPECT_EQ(d.PictureFilter(),
                      "Bitmaps (*.bmp)|*.bmp|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
            ASSERT_EQ(d.LBFormat->count(), 2);
            EXPECT_EQ(d.LBFormat->item(0)->text(), "as Bitmap");
            EXPECT_EQ(d.LBFormat->item(1)->text(), "as Metafile");
            EXPECT_EQ(d.LBFormat->currentRow(), 0);
            EXPECT_EQ(d.Formats()[0]->GetFilterIndex(), 1);
            // The metafile format takes two filter entries, 2 for enhanced and 3 for plain, and
            // starts on the enhanced one.
            EXPECT_EQ(d.Formats()[1]->GetFilterIndex(), 2);
            EXPECT_EQ(d.EWidth->value(), c.shownWidth);
            EXPECT_EQ(d.EHeight->value(), c.shownHeight);
            d.hide();
        }
        d.show();
        d.EWidth->setValue(c.typedWidth);
        EXPECT_EQ(d.EHeight->value(), c.coupledHeight);
        // With the coupling off a new width must leave the height alone. The first row shows it
        // best: 410 wide would otherwise move the height from 300 to about 307.
        d.CBAspect->setChecked(false);
        d.EWidth->setValue(c.typedWidth + 10);
        EXPECT_EQ(d.EHeight->value(), c.coupledHeight) << "the box unticked";
    }
}

TEST(ExportForm, TheBaseDialogHidesTheDataPage) {
    FixedMail mail(true);
    ScopedMail use(mail);
    SmallChart chart;
    TPlotExportFormBase d;
    d.Tag = &chart;
    d.show();
    EXPECT_FALSE(d.PageControl1->isTabVisible(d.PageControl1->indexOf(d.TabData)));
    EXPECT_TRUE(d.CBNativeData->isHidden());
    // Returns n bytes of the native stream from offset at. A stream that is too short gives an
    // empty string, so the comparison fails without reading past the end. The stream is held in a
    // local because bytes refers into it.
    const auto head = [](TPlotExportFormBase& form, size_t at, size_t n) {
        const std::unique_ptr<TMemoryStream> stream = form.NativeStream();
        const std::vector<uint8_t>& bytes = stream->Data();
        return bytes.size() < at + n ? std::string() : std::string(bytes.begin() + long(at), bytes.begin() + long(at + n));
    };
    // The component stream alone, no native header.
    EXPECT_EQ(head(d, 0, 4), "TPF0");
    // Index 1 is the text form, whose stream opens with a word where the binary form has its
    // signature.
    d.CBNativeFormat->setCurrentIndex(1);
    EXPECT_EQ(head(d, 0, 6), "object");
    // The derived dialog with a chart that has series is the counterpart: the same tab is now
    // visible and the series box is filled.
    TPlotExportForm full;
    HistogramChart h;
    full.Tag = &h.chart;
    full.show();
    EXPECT_TRUE(full.PageControl1->isTabVisible(full.PageControl1->indexOf(full.TabData)));
    EXPECT_EQ(full.CBSeries->itemText(0), "(all)");
    EXPECT_EQ(full.CBSeries->currentIndex(), 0);
    // One entry for all series comes first, so series i of the chart stands at item i + 1.
    EXPECT_EQ(full.CBSeries->count(), 1 + 8) << "the series shown in editors";
    EXPECT_EQ(full.CBSeries->itemText(1).toStdString(), h.series.Lines[0]->Title());
    // Offset 4 skips the header in front; the base dialog's stream has the same signature at
    // offset 0.
    EXPECT_EQ(head(full, 4, 4), "TPF0") << "behind the native header";
}

TEST(ExportForm, ButtonsFollowPageFormatAndMail) {
    HistogramChart withSeries;
    SmallChart plain;
    // The choice is an index into the native format box or into the four data format buttons,
    // depending on the page, and is ignored on the picture page. The last three flags are the
    // expected state of Copy, Save and Send. Copy is off for the binary native form and for Excel,
    // Send needs mail, and the data page of a chart without series turns all three off even when
    // mail is there.
    const struct {
        bool series, mail;
        const char* page;
        int choice; // native form or data format
        bool copy, save, send;
    } cases[] = {
        {true, true, "TabPicture", 0, true, true, true},
        {true, false, "TabPicture", 0, true, true, false},
        {true, true, "TabNative", 0, false, true, true},  // Binary
        {true, true, "TabNative", 1, true, true, true},   // Text
        {true, true, "TabData", 0, true, true, true},     // Text
        {true, true, "TabData", 1, true, true, true},     // XML
        {true, true, "TabData", 3, false, true, true},    // Excel
        {false, true, "TabData", 0, false, false, false}, // no series
        {false, true, "TabData", 3, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << " " << c.choice << " series " << c.series << " mail " << c.mail);
        // The sender is registered before the dialog is made and outlives it, so the dialog finds
        // this row's answer whenever it asks.
        FixedMail mail(c.mail);
        ScopedMail use(mail);
        TPlotExportForm d;
        // The two charts have different types; the cast gives the conditional expression a common
        // base pointer.
        d.Tag = c.series ? static_cast<TCustomPlotPanel*>(&withSeries.chart) : &plain;
        d.show();
        d.PageControl1->setCurrentWidget(d.findChild<QWidget*>(c.page));
        if (std::string(c.page) == "TabNative") d.CBNativeFormat->setCurrentIndex(c.choice);
        if (std::string(c.page) == "TabData") {
            // The array turns the choice into a button name, so 3 clicks RBExcel. A click runs the
            // button's handlers as a user's click would, and the format must be set before the
            // buttons are checked.
            d.findChild<QRadioButton*>(std::array{"RBText", "RBXML", "RBHTML", "RBExcel"}[size_t(c.choice)])->click();
            // The delimiter matters for plain text alone, so the box is enabled for choice 0 and
            // disabled for the other formats.
            EXPECT_EQ(d.CBDelim->isEnabled(), c.choice == 0);
        }
        EXPECT_EQ(d.BCopy->isEnabled(), c.copy);
        EXPECT_EQ(d.BSave->isEnabled(), c.save);
        EXPECT_EQ(d.BSend->isEnabled(), c.send);
    }
}

TEST(ExportForm, DelimitersAndTheDataSaveEntry) {
    FixedMail mail(true);
    ScopedMail use(mail);
    HistogramChart h;
    TPlotExportForm d;
    d.Tag = &h.chart;
    d.show();
    d.PageControl1->setCurrentWidget(d.TabData);
    // The first row of points of the text export.
    const auto firstRow = [&d] {
        // A new exporter is made on each call, so the text reflects the dialog's settings at that
        // moment.
        const std::string text = d.CreateDataExporter()->AsString();
        // The header box is ticked from the start, so the first line holds titles and the row
        // wanted begins after its line feed.
        const size_t start = text.find('\n') + 1;
        // Lines end in a carriage return and a line feed. In "A B\r\n0 0\r\n" start is 5 and the
        // next carriage return is at 8, so the three characters "0 0" come back.
        return text.substr(start, text.find('\r', start) - start);
    };
    // Entry is the number in the save dialog's filter list. Space, tab and comma have entries of
    // their own, while item 3 and the custom item share entry 4. Comma is the one that gets the
    // csv extension. The last row leaves the custom field empty, and the delimiter then falls back
    // to a space.
    const struct {
        int item;
        const char* custom;
        char delimiter;
        int entry;
        const char* ext;
    } cases[] = {
        {0, "", ' ', 1, "txt"}, {1, "", '\t', 2, "txt"}, {2, "", ',', 3, "csv"},
        {3, "", ';', 4, "txt"}, {4, "|", '|', 4, "txt"}, {4, "", ' ', 4, "txt"},
    };
    for (const auto& c : cases) {
        d.CBDelim->setCurrentIndex(c.item);
        // Qt sends no change signal when the index stays the same, as between the two custom rows,
        // so the handler is called directly to bring the controls up to date.
        d.CBDelimChange();
        EXPECT_EQ(d.ECustom->isEnabled(), c.item == 4);
        // The custom text is set after the item, and rows with a fixed delimiter clear it, so
        // nothing typed for one row reaches the next.
        d.ECustom->setText(c.custom);
        EXPECT_EQ(d.SelectedDelimiter(), c.delimiter) << c.item;
        EXPECT_EQ(d.DataFilterIndex(), c.entry) << c.item;
        EXPECT_EQ(d.DataExtension(), c.ext) << c.item;
        const std::string row = firstRow();
        // Looks for all five delimiters and not just the expected one: a separator left over from
        // the previous row would be found here.
        for (char other : {' ', '\t', ',', ';', '|'})
            EXPECT_EQ(row.find(other) != std::string::npos, other == c.delimiter) << c.item << " [" << row << "]";
    }
    // These formats take the entries after the four for text. Both delimiter controls must be off,
    // even though the loop above ended on the custom item.
    const struct {
        const char* button;
        int entry;
        const char* ext;
    } formats[] = {{"RBXML", 5, "xml"}, {"RBHTML", 6, "htm"}, {"RBExcel", 7, "xls"}};
    for (const auto& f : formats) {
        d.findChild<QRadioButton*>(f.button)->click();
        EXPECT_FALSE(d.CBDelim->isEnabled());
        EXPECT_FALSE(d.ECustom->isEnabled());
        EXPECT_EQ(d.DataFilterIndex(), f.entry);
        EXPECT_EQ(d.DataExtension(), f.ext);
    }
}

// The picture save: the dialog's request, and a failed write that keeps the
// old file and says why.
TEST(ExportForm, SavingAPictureAsksWithTheFormatsEntry) {
    FixedMail mail(true);
    ScopedMail use(mail);
    SmallChart chart(200, 100);
    TPlotExportForm d;
    d.Tag = &chart;
    d.show();
    std::vector<std::string> errors;
    MessageHooks messages;
    // Collects the message and answers OK at once, since a real modal box would stop the test
    // until someone closed it.
    messages.messageDlg = [&](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
        errors.push_back(text);
        return int(mrOk);
    };
    ScopedMessageHooks scopedMessages(messages);
    const std::string good = OutputPath("export_dialog_save.wmf");
    const std::string keep = OutputPath("export_dialog_keep.bmp");
    {
        // The block closes the stream, so the text is on disk before any save runs.
        std::ofstream(keep) << "old";
    }
    // Each row has the list row, the state of the Enhanced box, the entry and extension the dialog
    // must ask for, and the file name the hook answers. An empty answer stands for a cancelled
    // dialog, and the last one points into a folder that does not exist.
    const struct {
        int row;
        bool enhanced;
        int entry;
        const char* ext;
        std::string answer;
    } cases[] = {
        {0, true, 1, "bmp", ""}, // cancelled
        {1, false, 3, "wmf", good},
        {1, true, 2, "emf", OutputPath("no/such/folder/x.emf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        d.LBFormat->setCurrentRow(c.row);
        // The cast relies on the metafile format being second in the list; the bitmap row has no
        // such box. The box has to be set before the save, because it decides between entries 2
        // and 3.
        if (c.row == 1) static_cast<TEMFOptions*>(d.Formats()[1]->Options())->CBEnhanced->setChecked(c.enhanced);
        EXPECT_EQ(d.PageOptions->currentWidget(), d.TabOptions);
        TFileDialogRequest asked;
        DialogHooks hooks;
        hooks.saveFileDialog = [&](QWidget*, TFileDialogRequest& request) {
            // The request is copied before the answer is written into it. The check below that the
            // dialog proposed no file name would otherwise see the hook's own answer.
            asked = request;
            request.FileName = QString::fromStdString(c.answer);
            // False tells the dialog that the user cancelled, and then neither a file nor an error
            // is expected.
            return !c.answer.empty();
        };
        // The hook refers to locals of this round, so it is installed for this round alone and
        // removed before they go.
        ScopedDialogHooks scoped(hooks);
        // Drops messages of earlier rounds, so the count below belongs to this save.
        errors.clear();
        d.EWidth->setValue(150);
        d.BSave->click();
        EXPECT_EQ(asked.Filter.toStdString(), d.PictureFilter());
        EXPECT_EQ(asked.FilterIndex, c.entry);
        EXPECT_EQ(asked.DefaultExt.toStdString(), c.ext);
        EXPECT_TRUE(asked.FileName.isEmpty());
        EXPECT_TRUE(asked.OverwritePrompt);
        if (c.answer == good) {
            EXPECT_TRUE(std::filesystem::exists(good));
        }
        if (c.answer.find("no/such") != std::string::npos) {
            // Exactly one message: the failed save must report its error, and not twice. The
            // assertion also guards the access to errors[0].
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find("no/such/folder/x.emf"), std::string::npos) << errors[0];
        } else {
            EXPECT_TRUE(errors.empty());
        }
    }
    std::ifstream in(keep);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST(ExportForm, FileSizeShowsBytesOrAQuestionMark) {
    FixedMail mail(true);
    ScopedMail use(mail);
    HistogramChart h;
    TPlotExportForm d;
    d.Tag = &h.chart;
    d.show();
    EXPECT_EQ(d.LabelSize->text(), "?");
    // A click toggles the box and runs its handler, which measures the chart and fills the label.
    d.CBFileSize->click();
    const QString withData = d.LabelSize->text();
    EXPECT_TRUE(withData.endsWith(" bytes")) << withData.toStdString();
    // The size box is not clicked again here, so the label must follow the data box by itself.
    d.CBNativeData->click();
    const QString without = d.LabelSize->text();
    // Compares the numbers in front of " bytes"; leaving out the series data must make the file
    // smaller. Exact sizes are not checked, so a change of the native format does not break the
    // test.
    EXPECT_LT(without.split(' ')[0].toInt(), withData.split(' ')[0].toInt());
    d.CBFileSize->click();
    EXPECT_EQ(d.LabelSize->text(), "?");
}

TEST(ExportForm, ThePagesGrabbed) {
    FixedMail mail(true);
    ScopedMail use(mail);
    HistogramChart h;
    TPlotExportForm d;
    d.Tag = &h.chart;
    d.show();
    // The images go to the output folder for looking at and are compared with nothing; the test
    // asks that each can be saved and is wider than 200 pixels.
    for (auto [page, name] : {std::pair{d.TabPicture, "export_picture.png"}, {d.TabNative, "export_native.png"},
                              {d.TabData, "export_data.png"}}) {
        d.PageControl1->setCurrentWidget(page);
        // Lets the pending layout and paint events of the new page run before it is grabbed.
        QApplication::processEvents();
        const QImage grab = d.grab().toImage();
        EXPECT_TRUE(grab.save(QString::fromStdString(OutputPath(name)))) << name;
        EXPECT_GT(grab.width(), 200);
    }
}

} // namespace exportdialog_test
