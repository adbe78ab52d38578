// The scanner dialog against the SANE test backend (two virtual scanners):
// the source list, pixel types, negotiation, the acquire frame switch, bad
// numbers, and acquisitions into an image window, cancelled and failed.
#include "app/dialogs/twainform.h"
#include "formcheck.h"
#include "messagecheck.h"
#include "app/frametest.h"
#include "deadline.h"
#include "view/imagingview.h"
#include "io/imagingio.h"
#include "io/iotest.h"
#include "io/scan/sanetest.h"
#include "noise/imagingprocnoise.h"
#include "platform/messages.h"
#include "platform/numtext.h"

#include <QAction>
#include <QImage>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

// Helpers keep to this file when test files are compiled together.
namespace twainform_test {

using namespace sx;
using namespace formcheck;

namespace {

QStringList Items(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

// A box shows its whole text, from the start.
bool ShowsWhole(const QLineEdit* e) {
    return e->cursorPosition() == 0 && e->fontMetrics().horizontalAdvance(e->text()) <= e->width() - 8;
}

// The last failure told, in the error box.
std::string Shown;
MessageHooks Recorder() {
    return messagecheck::ErrorBoxes([](const std::string& text) { Shown = text; });
}

class TwainFormTest : public ::testing::Test {
protected:
    TwainFormTest() { Shown.clear(); }
    sanetest::TSaneConfig sane{"twainform_"};
    ScopedDecimalSeparator separator{'.'};
    ScopedMessageHooks hooks{Recorder()};
};

// A frame with a blank image window whose scanner gives the colour pattern.
class TwainFrameTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        Shown.clear();
        c = form->OpenImageWindow("scan.bmp", true);
        c->ImagingIO1->FTWainParams.FOptionTexts = {{"test-picture", "Color pattern"}};
        blank = iotest::Pixels(c->Bitmap());
    }
    sanetest::TSaneConfig sane{"twainframe_"};
    ScopedDecimalSeparator separator{'.'};
    ScopedMessageHooks hooks{Recorder()};
    TMDIChild* c = nullptr;
    std::vector<uint32_t> blank;
};

} // namespace

TEST(TwainForm, ControlsAtStart) {
    TTWAIN_Form d;
    EXPECT_EQ(d.windowTitle(), "Advanced TWAIN");
    ExpectWidgets(d, {{"GroupBox1", "QGroupBox", " Select scanner "},
                      {"GroupBox2", "QGroupBox", " Options "},
                      {"CheckBox1", "QCheckBox", "Scanner dialog visible"},
                      {"CheckBox2", "QCheckBox", "Scanner progress bar visible"},
                      {"CheckBox3", "QCheckBox", "Real time image display"},
                      {"CheckBox4", "QCheckBox", "Buffered transfer"},
                      {"Label1", "QLabel", "DPI-Y:"},
                      {"Label2", "QLabel", "DPI-X:"},
                      {"Label3", "QLabel", "Colors:"},
                      {"GroupBox3", "QGroupBox", " Acquire frame (inch)"},
                      {"Label4", "QLabel", "Left:"},
                      {"Edit3", "QLineEdit", "", "", false},
                      {"Label5", "QLabel", "Top:"},
                      {"Edit4", "QLineEdit", "", "", false},
                      {"Label6", "QLabel", "Right:"},
                      {"Edit5", "QLineEdit", "", "", false},
                      {"Label7", "QLabel", "Bottom:"},
                      {"Edit6", "QLineEdit", "", "", false},
                      {"CheckBox5", "QCheckBox", "Enable"},
                      {"Button2", "QPushButton", "Negotiate parameters"},
                      {"Button1", "QPushButton", "Acquire"}});
    const bool ticked[] = {false, false, true, true, false};
    const QCheckBox* boxes[] = {d.CheckBox1, d.CheckBox2, d.CheckBox3, d.CheckBox4, d.CheckBox5};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(boxes[i]->isChecked(), ticked[i]) << i;
    const std::pair<int, const char*> names[] = {{0, "Black&White"}, {1, "GrayScale"}, {2, "RGB"}, {3, "3"}, {-1, "-1"}};
    for (auto [type, name] : names) EXPECT_EQ(TTWAIN_Form::PixelTypeName(type), name);
}

TEST_F(TwainFormTest, SourcesPixelTypesNegotiationAndFrame) {
    TImagingIO io;
    TPxTWainParams& p = io.FTWainParams;
    TTWAIN_Form d;
    d.SourceIO = &io;
    for (int showing = 0; showing < 2; ++showing) {
        d.show();
        EXPECT_EQ(Items(d.ComboBox1), (QStringList{"test:0", "test:1"})) << showing;
        d.hide();
    }
    d.show();
    EXPECT_EQ(p.GetAppManufacturer(), "Brevan Software");
    EXPECT_EQ(p.GetAppProductName(), "Seltrix 4");
    EXPECT_EQ(Items(d.ComboBox2), (QStringList{"Black&White", "GrayScale", "RGB"}));
    EXPECT_EQ(d.ComboBox2->currentText(), "GrayScale");
    EXPECT_EQ(d.Edit1->text(), "75");
    EXPECT_EQ(d.Edit2->text(), "75");

    d.ComboBox2->setCurrentText("RGB");
    d.Edit1->setText("150");
    d.Edit2->setText("150");
    d.Button2->click();
    EXPECT_EQ(p.GetPixelType().Current(), 2);
    EXPECT_EQ(p.GetXResolution().Current(), 150);
    EXPECT_EQ(d.ComboBox2->currentText(), "RGB");
    EXPECT_EQ(d.Edit1->text(), "150");

    // The frame starts as the device's whole area (80 x 100 mm), not as nothing.
    for (bool on : {true, false}) {
        d.CheckBox5->click();
        for (QLineEdit* e : {d.Edit3, d.Edit4, d.Edit5, d.Edit6}) EXPECT_EQ(e->isEnabled(), on);
        EXPECT_EQ(p.GetAcquireFrameEnabled(), on);
        EXPECT_NEAR(d.Edit5->text().toDouble(), 80 / 25.4, 1e-6);
        // 3.1496062992126 and 3.93700787401575 inches: no digit out of view.
        for (QLineEdit* e : {d.Edit1, d.Edit3, d.Edit4, d.Edit5, d.Edit6})
            EXPECT_TRUE(ShowsWhole(e)) << e->objectName().toStdString() << " " << e->text().toStdString();
    }
    d.ComboBox1->setCurrentIndex(1);
    EXPECT_EQ(p.GetSelectedSource(), 1);
    EXPECT_EQ(Shown, "");
}

// A value that is no number stops the settings where it stands.
TEST_F(TwainFormTest, BadNumbersKeepTheEarlierSettings) {
    const struct {
        QLineEdit* TTWAIN_Form::*edit;
        const char* text;
        const char* message;
        bool topApplied, typeApplied;
    } cases[] = {
        {&TTWAIN_Form::Edit1, "7.5", "'7.5' is not a valid integer value", true, true},
        {&TTWAIN_Form::Edit4, "x", "'x' is not a valid floating point value", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TImagingIO io;
        TPxTWainParams& p = io.FTWainParams;
        TTWAIN_Form d;
        d.SourceIO = &io;
        d.show();
        d.Edit3->setText("0.5");
        d.Edit4->setText("0.25");
        d.ComboBox2->setCurrentText("RGB");
        d.CheckBox4->setChecked(false);
        (d.*c.edit)->setText(c.text);
        Shown.clear();
        d.Button2->click();
        EXPECT_EQ(Shown, c.message);
        EXPECT_EQ(p.GetAcquireFrame(0), 0.5);
        EXPECT_EQ(p.GetAcquireFrame(1) == 0.25, c.topApplied);
        EXPECT_EQ(p.GetPixelType().Current() == 2, c.typeApplied);
        EXPECT_EQ(p.GetYResolution().Current(), 75);
        EXPECT_TRUE(p.GetBufferedTransfer());
    }
}

// Acquire brings scanimage's picture into the window at the chosen
// resolution; with real-time display the dialog's bar follows the scan.
TEST_F(TwainFrameTest, AcquireFromTheDialog) {
    if (!sanetest::HaveScanimage()) GTEST_SKIP() << "scanimage is not installed";
    sanetest::TRgbImage want;
    ASSERT_TRUE(sanetest::Scanimage("test:0", "--mode Color --resolution 50 --test-picture 'Color pattern'",
                                    sane.Dir(), want));
    for (bool realTime : {true, false}) {
        SCOPED_TRACE(realTime);
        int bar = -1;
        form->ExecDialog = [&](QDialog* dialog) {
            auto* d = qobject_cast<TTWAIN_Form*>(dialog);
            EXPECT_EQ(d, form->TWAIN_Form());
            if (!d) return int(QDialog::Rejected);
            d->show();
            d->ProgressBar1->setValue(0);
            d->CheckBox3->setChecked(realTime);
            d->ComboBox2->setCurrentText("RGB");
            d->Edit1->setText("50");
            d->Edit2->setText("50");
            d->Button1->click();
            bar = d->ProgressBar1->value();
            d->hide();
            return int(QDialog::Rejected);
        };
        c->Modified = false;
        form->Action("FileAcquire2")->trigger();
        EXPECT_EQ(Shown, "");
        EXPECT_EQ(c->Bitmap().GetWidth(), want.width);
        EXPECT_EQ(c->Bitmap().GetHeight(), want.height);
        EXPECT_TRUE(iotest::Pixels(c->Bitmap()) == want.px);
        EXPECT_TRUE(c->Modified);
        EXPECT_EQ(bar, realTime ? 100 : 0);
        EXPECT_EQ(form->ProgressBar1()->value(), 0);
        EXPECT_EQ(form->TWAIN_Form()->SourceIO, nullptr);
    }
}

// A scan runs while the frame takes events: Esc, sent as the progress
// shows, stops it without a message (the scanner hears the abort flag); a
// scan the scanner fails shows its reason. Either leaves the window as it was.
TEST_F(TwainFrameTest, StoppedOrFailedScanChangesNothing) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> options;
        bool esc;
        std::string shown, reason;
    } cases[] = {
        // Reads of a kilobyte every 0.2 s: the scan takes minutes unless stopped.
        {"Esc",
         {{"read-limit", "yes"}, {"read-limit-size", "1024"}, {"read-delay", "yes"}, {"read-delay-duration", "200000"}},
         true, "", "Operation was canceled"},
        {"jam", {{"read-return-value", "SANE_STATUS_JAMMED"}}, false, "Document feeder jammed", "Document feeder jammed"},
    };
    // The window's own handler, on the frame's thread while the scan runs.
    const TPxProgressEvent shownProgress = c->ImagingIO1->OnProgress;
    bool sendEsc = false, busy = false;
    c->ImagingIO1->OnProgress = [&](void* sender, int percent) {
        shownProgress(sender, percent);
        if (!sendEsc || percent >= 100) return;
        sendEsc = false;
        busy = form->Busy();
        QTest::keyClick(form, Qt::Key_Escape);
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Shown.clear();
        c->ImagingIO1->FTWainParams.FOptionTexts = {{"test-picture", "Color pattern"}};
        for (const auto& o : k.options) c->ImagingIO1->FTWainParams.FOptionTexts.push_back(o);
        sendEsc = k.esc;
        busy = false;
        form->Action("FileAcquire1")->trigger();
        EXPECT_EQ(Shown, k.shown);
        EXPECT_EQ(c->ImagingIO1->LastError(), k.reason);
        EXPECT_FALSE(sendEsc) << "the scan showed no progress";
        EXPECT_EQ(busy, k.esc);
        EXPECT_TRUE(iotest::Pixels(c->Bitmap()) == blank);
        EXPECT_FALSE(c->Modified);
        EXPECT_EQ(form->ProgressBar1()->value(), 0);
        EXPECT_FALSE(form->Busy());
    }
}

// Esc or a close request in the dialog during a scan stops the scan quietly,
// not the dialog; after the scan Esc closes the dialog again.
TEST_F(TwainFrameTest, EscOrCloseDuringAScanStopsTheScan) {
    // Reads of a kilobyte every 0.2 s: the scan takes minutes unless stopped.
    c->ImagingIO1->FTWainParams.FOptionTexts = {{"test-picture", "Color pattern"},      {"read-limit", "yes"},
                                                {"read-limit-size", "1024"},           {"read-delay", "yes"},
                                                {"read-delay-duration", "200000"}};
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "close" : "Esc");
        Shown.clear();
        bool visibleAfterScan = false;
        form->ExecDialog = [&](QDialog* dialog) {
            auto* d = qobject_cast<TTWAIN_Form*>(dialog);
            if (!d) return int(QDialog::Rejected);
            d->show();
            auto shown = c->ImagingIO1->OnProgress;
            int stops = 0;
            c->ImagingIO1->OnProgress = [&](void* sender, int percent) {
                shown(sender, percent);
                if (percent >= 100 || stops++ != 0) return;
                if (byClose) d->close();
                else QTest::keyClick(d, Qt::Key_Escape);
            };
            d->Button1->click();
            c->ImagingIO1->OnProgress = shown;
            visibleAfterScan = d->isVisible();
            QTest::keyClick(d, Qt::Key_Escape);
            EXPECT_FALSE(d->isVisible());
            return int(QDialog::Rejected);
        };
        form->Action("FileAcquire2")->trigger();
        EXPECT_TRUE(visibleAfterScan);
        EXPECT_EQ(Shown, ""); // stopped by the user: nothing to tell
        EXPECT_EQ(c->ImagingIO1->LastError(), "Operation was canceled");
        EXPECT_TRUE(iotest::Pixels(c->Bitmap()) == blank);
        EXPECT_FALSE(c->Modified);
    }
}

// A scan from the window, stopped by Esc in the window itself or by closing
// it: the scan ends stopped, quietly; the window never hears the Esc (its
// own would ask its filters to stop); a closed window goes once the scan has.
TEST_F(TwainFrameTest, EscInTheScanningWindowOrItsCloseStopsTheScan) {
    // Reads of a kilobyte every 0.2 s: the scan takes minutes unless stopped.
    c->ImagingIO1->FTWainParams.FOptionTexts = {{"test-picture", "Color pattern"},      {"read-limit", "yes"},
                                                {"read-limit-size", "1024"},           {"read-delay", "yes"},
                                                {"read-delay-duration", "200000"}};
    const TPxProgressEvent shownProgress = c->ImagingIO1->OnProgress;
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "close" : "Esc");
        Shown.clear();
        c->ImagingView1->setFocus();
        c->ImagingProc1->EscPressed = false;
        AbortRequested = false;
        bool asked = false;
        c->ImagingIO1->OnProgress = [&](void* sender, int percent) {
            shownProgress(sender, percent);
            if (asked || percent >= 100) return;
            asked = true;
            if (byClose) c->parentWidget()->close();
            else QTest::keyClick(c->ImagingView1, Qt::Key_Escape);
        };
        form->Action("FileAcquire1")->trigger();
        EXPECT_TRUE(asked) << "the scan showed no progress";
        EXPECT_EQ(Shown, "");
        EXPECT_FALSE(form->Busy());
        if (byClose) {
            EXPECT_TRUE(deadline::PumpUntil([&] { return form->ImageWindowCount() == 0; }, "the window to close"));
            continue;
        }
        EXPECT_EQ(c->ImagingIO1->LastError(), "Operation was canceled");
        EXPECT_FALSE(c->ImagingProc1->EscPressed) << "the window heard Esc";
        EXPECT_FALSE(AbortRequested) << "the window heard Esc";
        EXPECT_TRUE(iotest::Pixels(c->Bitmap()) == blank);
        EXPECT_FALSE(c->Modified);
    }
}

// With "Real time image display" ticked the lines of a scan show over the
// view as they arrive (the test scanner's first line is gray); unticked
// the view shows the window's image alone. The image itself changes only
// with a whole scan: one stopped half way leaves it, and its view, white.
TEST_F(TwainFrameTest, RealTimeDisplayShowsTheLinesAsTheyArrive) {
    c->ImagingIO1->FTWainParams.FOptionTexts = {{"test-picture", "Color pattern"},      {"read-limit", "yes"},
                                                {"read-limit-size", "1024"},           {"read-delay", "yes"},
                                                {"read-delay-duration", "200000"}};
    // The pixels of the image's first line that the view does not show white.
    const auto notWhite = [this] {
        const QImage shown = c->ImagingView1->viewport()->grab().toImage();
        const TImagingView& v = *c->ImagingView1;
        int n = 0;
        for (int x = 0; x < c->Bitmap().GetWidth(); ++x) {
            const QPoint at(v.BitmapToScreenX(x), v.BitmapToScreenY(0));
            if (shown.rect().contains(at) && (shown.pixel(at) & 0xFFFFFF) != 0xFFFFFF) ++n;
        }
        return n;
    };
    for (const bool realTime : {true, false}) {
        SCOPED_TRACE(realTime ? "ticked" : "unticked");
        Shown.clear();
        int during = -1, after = -1;
        form->ExecDialog = [&](QDialog* dialog) {
            auto* d = qobject_cast<TTWAIN_Form*>(dialog);
            if (!d) return int(QDialog::Rejected);
            d->show();
            d->CheckBox3->setChecked(realTime);
            d->ComboBox2->setCurrentText("RGB");
            d->Edit1->setText("50");
            d->Edit2->setText("50");
            const TPxProgressEvent shownProgress = c->ImagingIO1->OnProgress;
            c->ImagingIO1->OnProgress = [&](void* sender, int percent) {
                shownProgress(sender, percent);
                // A kilobyte holds two lines: the first is in from 1 %.
                if (during >= 0 || percent < 1 || percent >= 100) return;
                during = notWhite();
                QTest::keyClick(d, Qt::Key_Escape);
            };
            d->Button1->click();
            c->ImagingIO1->OnProgress = shownProgress;
            after = notWhite();
            d->hide();
            return int(QDialog::Rejected);
        };
        form->Action("FileAcquire2")->trigger();
        EXPECT_EQ(Shown, "");
        EXPECT_EQ(c->ImagingIO1->LastError(), "Operation was canceled");
        if (realTime) EXPECT_GT(during, 100) << "the first line did not show";
        else EXPECT_EQ(during, 0);
        EXPECT_EQ(after, 0);
        EXPECT_TRUE(iotest::Pixels(c->Bitmap()) == blank);
        EXPECT_FALSE(c->Modified);
    }
}

TEST_F(FrameTest, WithoutScannersEveryCommandSaysSo) {
    sanetest::TSaneConfig none("twainnone_", "");
    ScopedMessageHooks hooks(Recorder());
    TMDIChild* c = form->OpenImageWindow("none.bmp", true);
    const std::vector<uint32_t> blank = iotest::Pixels(c->Bitmap());
    for (const char* action : {"FileAcquire1", "FileSelectScanner1"}) {
        Shown.clear();
        form->Action(action)->trigger();
        EXPECT_EQ(Shown, "No scanner found") << action;
    }
    form->ExecDialog = [&](QDialog* dialog) {
        auto* d = qobject_cast<TTWAIN_Form*>(dialog);
        d->show();
        EXPECT_EQ(d->ComboBox1->count(), 0);
        d->CheckBox3->setChecked(true); // the scan shown as it comes: the bar follows it
        Shown.clear();
        d->Button1->click();
        EXPECT_EQ(Shown, "No scanner found");
        EXPECT_EQ(d->ProgressBar1->value(), 0); // nothing was scanned
        d->hide();
        return int(QDialog::Rejected);
    };
    form->Action("FileAcquire2")->trigger();
    EXPECT_EQ(c->ImagingIO1->FTWainParams.GetSelectedSource(), 0);
    EXPECT_TRUE(iotest::Pixels(c->Bitmap()) == blank);
    EXPECT_FALSE(c->Modified);
}

} // namespace twainform_test
