// The chart windows: the sweep chart of the batch dialog's memo (its button
// and the memo's menu, the measure choice, rows arriving, Esc), and native
// chart files opened by the frame (the same pixels again; damaged files
// refused with the reader's error and no window).
#include "app/batch/filtertestpar.h"
#include "app/frametest.h"
#include "app/mainform.h"
#include "app/windows/chartwindow.h"
#include "chart/control/chart.h"
#include "chartedit/export/nativefile.h"
#include "messagecheck.h"
#include "noise/measures.h"
#include "platform/messages.h"
#include "platform/streams.h"
#include "view/iodialogs/imagingdialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sx::chartwindow_test {
namespace {

const char* const kRows = "DPA_1st 2 Steps\n"
                          "Beta;Alpha;iter;NMSE;RMSE;SNR;PSNR;NCD\n"
                          "0.5; 1; 1;566.700;21.636;12.467;21.427;170.910\n"
                          "0.5; 1; 2;348.430;16.965;14.579;23.540;161.070\n"
                          "1; 1; 1;416.620;18.551;13.803;22.763;157.930\n"
                          "1; 1; 2;261.230;14.690;15.830;24.791;149.400";

// The chart windows the frame opened from files (not the sweep chart).
std::vector<TfChartWindow*> FileWindows(TMainForm* form) {
    std::vector<TfChartWindow*> out;
    for (TfChartWindow* w : form->findChildren<TfChartWindow*>())
        if (w->metaObject() == &TfChartWindow::staticMetaObject) out.push_back(w);
    return out;
}

QImage Grab(TChart* chart) {
    chart->resize(520, 340);
    return chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class ChartWindows : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        d = form->FFilterTestPar();
        d->CBCalcStat->setChecked(true);
        d->Memo1->setPlainText(kRows);
    }
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
    TFFilterTestPar* d = nullptr;
};

TEST_F(ChartWindows, SweepChartFollowsTheMemo) {
    EXPECT_TRUE(d->ChartBB->isVisibleTo(d)) << "beside the memo";
    d->ChartBB->click();
    TfSweepChart* w = d->SweepChart;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    // On this small screen not beside the dialog, yet clear of its buttons and rows.
    for (QWidget* kept : {static_cast<QWidget*>(d->BBOk), static_cast<QWidget*>(d->BBcancel),
                          static_cast<QWidget*>(d->Memo1)})
        EXPECT_FALSE(w->frameGeometry().intersects(QRect(kept->mapToGlobal(QPoint(0, 0)), kept->size())))
            << kept->objectName().toStdString();
    EXPECT_EQ(w->CBMeasure->currentText(), "PSNR") << "by default";
    TChart* c = w->Chart1;
    EXPECT_EQ(c->SeriesCount(), 2);
    EXPECT_EQ(c->BottomAxis().Title().Caption(), "Beta");
    EXPECT_EQ(c->LeftAxis().Title().Caption(), "PSNR [dB]");
    EXPECT_TRUE(c->Legend().Visible());
    EXPECT_DOUBLE_EQ(c->GetSeries(1)->GetYValue(1), 24.791);

    // Another measure.
    w->CBMeasure->setCurrentText("NCD");
    EXPECT_EQ(c->LeftAxis().Title().Caption(), "NCD [10^-3]");
    EXPECT_DOUBLE_EQ(c->GetSeries(0)->GetYValue(0), 170.91);

    // Rows arrive as the filters send them during a sweep.
    const TBatchRowSink sink = GetBatchRowSink();
    ASSERT_TRUE(sink);
    sink("1.5; 1; 1;296.350;15.646;15.282;24.243;142.430");
    sink("1.5; 1; 2;180.920;12.225;17.425;26.386;135.480");
    sink("1.5; 1; 3;170.000;12.000;17.500;26.500;130.000");
    QApplication::processEvents();
    ASSERT_EQ(c->SeriesCount(), 3);
    EXPECT_EQ(c->GetSeries(0)->GetPointCount(), 3);
    EXPECT_EQ(c->GetSeries(2)->Title(), "Pass 3");
    EXPECT_DOUBLE_EQ(c->GetSeries(2)->GetYValue(0), 130);

    // Esc leaves the window; the memo is as it was.
    const QString memo = d->Memo1->toPlainText();
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(d->Memo1->toPlainText(), memo);
    // A row that comes while it is hidden is there when it shows again.
    sink("1.5; 1; 4;160.000;11.000;17.600;26.600;129.000");
    QApplication::processEvents();

    // The memo's context menu opens the same window again.
    emit d->Memo1->customContextMenuRequested(QPoint(5, 5));
    QMenu* menu = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->objectName() == "MemoMenu" && t->isVisible()) menu = qobject_cast<QMenu*>(t);
    ASSERT_NE(menu, nullptr);
    QAction* chart = menu->findChild<QAction*>("MemoChart");
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(menu->actions().first()->text().isEmpty()) << "the editor's own items first";
    chart->trigger();
    menu->close();
    EXPECT_EQ(d->SweepChart, w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->CBMeasure->currentText(), "NCD") << "the choice stays";
    ASSERT_EQ(c->SeriesCount(), 4);
    EXPECT_DOUBLE_EQ(c->GetSeries(3)->GetYValue(0), 129);

    // Cleared, the memo leaves an empty chart.
    d->ClearMemoBB->click();
    QApplication::processEvents();
    EXPECT_EQ(c->SeriesCount(), 0);

    // Made smaller by the room this screen leaves beside the dialog, it
    // takes its own size again where there is room.
    EXPECT_LT(w->height(), 420);
    QTest::keyClick(w, Qt::Key_Escape);
    d->resize(120, 120);
    d->ShowSweepChart();
    EXPECT_EQ(w->size(), QSize(640, 420));
    EXPECT_FALSE(w->frameGeometry().intersects(d->frameGeometry()));
}

TEST_F(ChartWindows, SavedChartOpensAgainWithTheSamePixels) {
    d->ChartBB->click();
    TfSweepChart* w = d->SweepChart;
    w->Chart1->GetSeries(0)->SetSeriesColor(clPurple); // an edit that must travel
    const QImage before = Grab(w->Chart1);

    const struct {
        const char* name;
        bool text;
    } cases[] = {{"binary.plot", false}, {"text.plot", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Path(c.name);
        if (c.text) {
            SaveNativeChartFile(*w->Chart1, file, true, true);
        } else {
            // The window's own Save, as the user picks the native kind.
            form->ExecDialog = [&](QDialog* dialog) {
                auto* save = qobject_cast<QFileDialog*>(dialog);
                EXPECT_NE(save, nullptr);
                if (!save) return int(QDialog::Rejected);
                save->selectNameFilter("Chart (*.plot)");
                save->selectFile(QString::fromStdString(file));
                return int(QDialog::Accepted);
            };
            w->Action("ASave")->trigger();
            form->ExecDialog = nullptr;
        }
        form->ChooseOpenFiles = [&] { return QStringList{QString::fromStdString(file)}; };
        form->Action("FileOpen1")->trigger();
        const std::vector<TfChartWindow*> opened = FileWindows(form);
        ASSERT_EQ(opened.size(), 1u);
        TfChartWindow* o = opened.front();
        EXPECT_TRUE(o->isVisible());
        EXPECT_EQ(o->windowTitle().toStdString(), c.name);
        EXPECT_EQ(o->Chart1->SeriesCount(), 2);
        EXPECT_TRUE(Grab(o->Chart1) == before) << "other pixels";
        EXPECT_TRUE(o->Action("AChartEdit")->isEnabled());
        // Esc closes it and it goes.
        QTest::keyClick(o, Qt::Key_Escape);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(FileWindows(form).empty());
    }
}

// What is written is what its name says: a typed extension the window
// writes chooses the kind, any other name gets the chosen type's extension.
// The menu's legend item shows whether the legend is shown.
TEST_F(ChartWindows, SaveTypesAndTheLegendItem) {
    d->ChartBB->click();
    TfSweepChart* w = d->SweepChart;
    const std::string wmf("\xD7\xCD\xC6\x9A", 4), png("\x89PNG", 4), bmp("BM"),
        plot("\x60\x30\x57\x01TPF0", 8);
    const std::string emf = "EMF"; // at its header's offset 41
    const struct {
        const char* typed;
        const char* type; // nullptr: the type the dialog shows
        const char* written;
        std::string head;
    } cases[] = {
        // The dialog opens on WMF, and then on the type last written.
        {"sweep.png", nullptr, "sweep.png", png},
        {"plain", nullptr, "plain.png", png},
        {"Upper.PNG", "Windows Meta File (*.wmf)", "Upper.PNG", png},
        {"typed", "Windows Meta File (*.wmf)", "typed.wmf", wmf},
        {"typed", "Chart (*.plot)", "typed.plot", plot},
        {"typed", "Portable Network Graphics (*.png)", "typed.png", png},
        {"typed", "Windows Bitmap (*.bmp)", "typed.bmp", bmp},
        {"typed", "Enhanced Windows Meta File (*.emf)", "typed.emf", emf},
        {"meta.wmf", "Portable Network Graphics (*.png)", "meta.wmf", wmf},
        {"picture.bmp", "Chart (*.plot)", "picture.bmp", bmp},
        {"enhanced.emf", "Windows Bitmap (*.bmp)", "enhanced.emf", emf},
        {"chart.plot", "Enhanced Windows Meta File (*.emf)", "chart.plot", plot},
        {"photo.jpg", "Portable Network Graphics (*.png)", "photo.jpg.png", png},
        {"v1.5", "Windows Bitmap (*.bmp)", "v1.5.bmp", bmp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " as " + (c.type ? c.type : "shown"));
        const auto before = std::distance(std::filesystem::directory_iterator(dir.path().toStdString()), {});
        form->ExecDialog = [&](QDialog* dialog) {
            auto* save = static_cast<QFileDialog*>(dialog);
            // As with the mouse in the type box.
            auto* types = save->findChild<QComboBox*>("fileTypeCombo");
            if (!c.type) {
                EXPECT_EQ(save->selectedNameFilter().toStdString(),
                          &c == cases ? "Windows Meta File (*.wmf)" : "Portable Network Graphics (*.png)");
            }
            if (c.type && types) {
                const int i = int(save->nameFilters().indexOf(c.type));
                EXPECT_GE(i, 0);
                types->setCurrentIndex(i);
                emit types->activated(i);
                emit types->textActivated(types->currentText());
            }
            save->selectFile(QString::fromStdString(Path(c.typed)));
            return int(QDialog::Accepted);
        };
        w->Action("ASave")->trigger();
        form->ExecDialog = nullptr;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()), {}), before + 1)
            << "one file, and under its name";
        std::ifstream in(Path(c.written), std::ios::binary);
        std::string head(c.head == emf ? 44 : c.head.size(), '\0');
        in.read(head.data(), std::streamsize(head.size()));
        EXPECT_EQ(c.head == emf ? head.substr(41) : head, c.head);
    }

    QAction* legend = w->Action("ALegend");
    emit w->Commands->Popup1->aboutToShow();
    EXPECT_TRUE(legend->isChecked()) << "the sweep chart starts with its legend";
    legend->trigger();
    EXPECT_FALSE(w->Chart1->Legend().Visible());
    w->Chart1->Legend().SetVisible(true); // as the editor may
    emit w->Commands->Popup1->aboutToShow();
    EXPECT_TRUE(legend->isChecked());
}

TEST_F(ChartWindows, DamagedChartFilesAreRefusedWithNoWindow) {
    d->ChartBB->click();
    TMemoryStream good;
    WriteNativeChartStream(*d->SweepChart->Chart1, good, true, false);
    const std::string bytes(reinterpret_cast<const char*>(good.Memory()), size_t(good.Size()));
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"cut.plot", bytes.substr(0, bytes.size() / 2)},
        {"empty.plot", ""},
        {"words.plot", "not a chart at all"},
        {"text.plot", "object Chart1: TChart\n  Title.Text.Strings = (\n"},
        {"badheader.plot", std::string("\x60\x30\x57\x01XXXX", 8) + bytes.substr(8)},
        // The binary header under another name is a chart file too.
        {"renamed.bmp", bytes.substr(0, bytes.size() - 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Path(c.name);
        std::ofstream(file, std::ios::binary) << c.content;
        std::vector<std::string> said;
        ScopedMessageHooks scripted(messagecheck::ErrorBoxes(said));
        form->OpenFiles({QString::fromStdString(file)});
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].find(c.name), std::string::npos) << said[0];
        EXPECT_TRUE(FileWindows(form).empty());
        EXPECT_TRUE(form->MdiArea()->subWindowList().isEmpty()) << "no image window either";
    }
}

} // namespace
} // namespace sx::chartwindow_test
