// The general page: its controls, margins that leave room for the chart,
// the zoom controls that follow "Allow", the scroll button that follows the
// panning choice, and the print preview with the page navigator.
#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chart/types/line.h"
#include "chartedit/chartedittest.h"
#include "chartedit/pages/generalpage.h"
#include "chartedit/pages/pageeditors.h"
#include "chartedit/pages/pagingpage.h"
#include "chartedit/preview/chartpreview.h"
#include "formcheck.h"
#include "platform/exceptions.h"
#include "qtglue/dialoghooks.h"

#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

namespace generalpage_test {

using namespace sx;

// A page shown on its own chart. The chart is declared first and so outlives the page that points
// to it. The page is held by a pointer so that it can be made after EnsureChartLibrary has run.
struct Page {
    TChart chart;
    std::unique_ptr<TFormPlotGeneral> page;
    Page() {
        test::EnsureChartLibrary();
        page = std::make_unique<TFormPlotGeneral>(nullptr, &chart);
        page->show();
    }
};

TEST(GeneralPage, EveryControlWithItsCaptionAndStartState) {
    Page p;
    EXPECT_EQ(p.page->windowTitle(), "General");
    formcheck::ExpectWidgets(*p.page, {
                                          {"BPrint", "QPushButton", "Print &Preview..."},
                                          {"GBMargins", "QGroupBox", "Margins (%)"},
                                          {"SELeftMa", "QSpinBox", "3"},
                                          {"SETopMa", "QSpinBox", "4"},
                                          {"SERightMa", "QSpinBox", "3"},
                                          {"SEBotMa", "QSpinBox", "4"},
                                          {"LUnits", "QLabel", "&Units:"},
                                          {"CBUnits", "QComboBox", ""},
                                          {"CBAllowZoom", "QCheckBox", "&Allow"},
                                          {"CBAnimatedZoom", "QCheckBox", "An&imated"},
                                          {"LSteps", "QLabel", "&Steps:"},
                                          {"SEAniZoomSteps", "QSpinBox", "8"},
                                          {"LMinPix", "QLabel", "&Minimum pixels:"},
                                          {"SEMinPix", "QSpinBox", "16"},
                                          {"LDir", "QLabel", "&Direction:"},
                                          {"CBDir", "QComboBox", ""},
                                          {"LZoomMouse", "QLabel", "M&ouse Button:"},
                                          {"CBZoomMouse", "QComboBox", ""},
                                          {"BZoomPen", "QPushButton", "P&en..."},
                                          {"BZoomPattern", "QPushButton", "P&attern..."},
                                          {"RGPanning", "QGroupBox", "Allow Scroll:"},
                                          {"RBPanNone", "QRadioButton", "&None"},
                                          {"RBPanHoriz", "QRadioButton", "&Horizontal"},
                                          {"RBPanVert", "QRadioButton", "&Vertical"},
                                          {"RBPanBoth", "QRadioButton", "&Both"},
                                          {"LScrollMouse", "QLabel", "&Mouse Button:"},
                                          {"CBScrollMouse", "QComboBox", ""},
                                      });
    EXPECT_EQ(p.page->PageControl1->currentWidget(), p.page->TabZoom);
    EXPECT_EQ(p.page->PageControl1->tabText(1), "Scroll");
    EXPECT_TRUE(p.page->RBPanBoth->isChecked());
    EXPECT_EQ(p.page->CBUnits->currentText(), "Percent");
    EXPECT_EQ(p.page->CBDir->currentText(), "Both");
    EXPECT_EQ(p.page->CBZoomMouse->currentText(), "Left");
    EXPECT_EQ(p.page->CBScrollMouse->currentText(), "Right");
    // One box from each group is checked; margins, steps and pixels share the range 0 to 100.
    for (QSpinBox* s : {p.page->SELeftMa, p.page->SEAniZoomSteps, p.page->SEMinPix}) {
        EXPECT_EQ(s->minimum(), 0);
        EXPECT_EQ(s->maximum(), 100);
    }
}

// Each margin with its opposite one: their sum must stay below 100, or the
// edit springs back and the margin keeps its value.
TEST(GeneralPage, MarginsLeaveRoomForTheChart) {
    // The edit is a pointer to member because the table is built before there is a page; each case
    // applies it to its own page.
    struct Case {
        const char* what;
        int left, top, right, bottom; // before
        QSpinBox* TFormPlotGeneral::*edit;
        int typed;
        int want; // the margin and the edit afterwards
    };
    // With left 60, a right margin of 40 makes exactly 100 and springs back to 30, while 39 makes
    // 99 and is kept. Left 50 against right 50 and top 30 against bottom 70 also make 100 and are
    // refused. Lowering the bottom margin to 10 gives 30 and goes through.
    const Case cases[] = {
        {"right raised past the left", 60, 4, 30, 4, &TFormPlotGeneral::SERightMa, 40, 30},
        {"right raised below it", 60, 4, 30, 4, &TFormPlotGeneral::SERightMa, 39, 39},
        {"left to exactly 100", 10, 4, 50, 4, &TFormPlotGeneral::SELeftMa, 50, 10},
        {"top against bottom", 3, 20, 3, 70, &TFormPlotGeneral::SETopMa, 30, 20},
        {"bottom lowered", 3, 20, 3, 70, &TFormPlotGeneral::SEBotMa, 10, 10},
    };
    for (const Case& c : cases) {
        Page p;
        p.chart.SetMarginLeft(c.left);
        p.chart.SetMarginTop(c.top);
        p.chart.SetMarginRight(c.right);
        p.chart.SetMarginBottom(c.bottom);
        // The margins were set on the chart directly, so the page has to read them again before
        // the edit is used; otherwise it would still show the old numbers.
        p.page->Load();
        QSpinBox* edit = p.page.get()->*c.edit;
        // The handler runs inside this call, so a refused value has already sprung back when the
        // edit is read on the next line.
        edit->setValue(c.typed);
        EXPECT_EQ(edit->value(), c.want) << c.what;
        const int margins[] = {p.chart.MarginLeft(), p.chart.MarginTop(), p.chart.MarginRight(),
                               p.chart.MarginBottom()};
        const QSpinBox* edits[] = {p.page->SELeftMa, p.page->SETopMa, p.page->SERightMa, p.page->SEBotMa};
        // All four are compared, not just the edited one: an edit that springs back while the
        // chart keeps the refused value would show here, as would a change to a margin nobody
        // touched.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(margins[i], edits[i]->value()) << c.what << " margin " << i;
    }
    Page p;
    p.page->CBUnits->setCurrentIndex(1);
    EXPECT_EQ(p.chart.MarginUnits(), muPixels);
}

TEST(GeneralPage, ZoomControlsFollowAllowAndWriteTheZoom) {
    Page p;
    // Everything that has a meaning only while zooming is allowed. The names are printed on
    // failure, as the loops would not tell which control is wrong.
    QWidget* const followers[] = {p.page->CBAnimatedZoom, p.page->SEAniZoomSteps, p.page->SEMinPix,
                                  p.page->BZoomPen,       p.page->BZoomPattern,   p.page->CBDir,
                                  p.page->CBZoomMouse};
    // Zoom starts allowed, so the first click turns it off and the second on again. Both
    // directions are checked, and the controls are enabled again for the writes below.
    p.page->CBAllowZoom->click();
    EXPECT_FALSE(p.chart.Zoom().Allow());
    for (QWidget* w : followers) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    p.page->CBAllowZoom->click();
    EXPECT_TRUE(p.chart.Zoom().Allow());
    for (QWidget* w : followers) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

    p.page->CBAnimatedZoom->click();
    p.page->SEAniZoomSteps->setValue(20);
    p.page->SEMinPix->setValue(5);
    // The lists are set by position: 1 is the vertical direction here, and 2 is the middle button
    // in the list below.
    p.page->CBDir->setCurrentIndex(1);
    p.page->CBZoomMouse->setCurrentIndex(2);
    const TPlotZoom& zoom = p.chart.Zoom();
    EXPECT_TRUE(zoom.Animated());
    EXPECT_EQ(zoom.AnimatedSteps(), 20);
    EXPECT_EQ(zoom.MinimumPixels(), 5);
    EXPECT_EQ(zoom.Direction(), tzdVertical);
    EXPECT_EQ(zoom.MouseButton(), mbMiddle);

    // The pen and pattern buttons edit the zoom's own pen and brush.
    TPageEditors editors;
    // The fakes change what they are handed and answer true. The new width and colour can then be
    // seen in the zoom only if the page passed its own pen and brush.
    editors.pen = [](QWidget*, TChartPen& pen) {
        pen.SetWidth(3);
        return true;
    };
    editors.brush = [](QWidget*, TChartBrush& brush) {
        brush.SetColor(TColor(0x0000FF));
        return true;
    };
    ScopedPageEditors scoped(editors);
    p.page->BZoomPen->click();
    p.page->BZoomPattern->click();
    EXPECT_EQ(p.chart.Zoom().Pen().Width(), 3);
    EXPECT_EQ(p.chart.Zoom().Brush().Color(), TColor(0x0000FF));

    // A chart loaded with zoom off shows the controls disabled at once.
    p.chart.Zoom().SetAllow(false);
    p.page->Load();
    EXPECT_FALSE(p.page->CBAllowZoom->isChecked());
    EXPECT_FALSE(p.page->CBDir->isEnabled());
}

TEST(GeneralPage, ScrollMouseButtonFollowsAllowScroll) {
    Page p;
    // The page starts with "Both" checked, so the first step is a real change. "None" comes twice
    // to see the button list switched off again after it had been on.
    const std::tuple<QRadioButton*, TPanningMode, bool> steps[] = {
        {p.page->RBPanNone, pmNone, false},
        {p.page->RBPanVert, pmVertical, true},
        {p.page->RBPanNone, pmNone, false},
        {p.page->RBPanHoriz, pmHorizontal, true},
    };
    for (auto [button, mode, enabled] : steps) {
        button->click();
        EXPECT_EQ(p.chart.AllowPanning(), mode);
        EXPECT_EQ(p.page->CBScrollMouse->isEnabled(), enabled) << int(mode);
    }
    // The last step left horizontal scrolling on, so the list is enabled here.
    p.page->CBScrollMouse->setCurrentIndex(2);
    EXPECT_EQ(p.chart.ScrollMouseButton(), mbMiddle);

    p.chart.SetAllowPanning(pmNone);
    p.page->Load();
    EXPECT_TRUE(p.page->RBPanNone->isChecked());
    EXPECT_FALSE(p.page->CBScrollMouse->isEnabled());
}

// "Print Preview..." opens the preview on the chart with the page
// navigator above the paper; the chart repaints when it closes.
TEST(GeneralPage, PrintPreviewShowsTheChartWithItsPageNavigator) {
    Page p;
    TChartSeries* s = CreateNewSeries(&p.chart, &p.chart, TLineSeries::StaticClass());
    // Thirty points at ten a page make three pages, which is why the jump to the last page is
    // expected to end on page 3.
    for (int i = 0; i < 30; ++i) s->AddValue(i);
    p.chart.SetMaxPointsPerPage(10);
    TCustomPlotPanel* shown = nullptr;
    bool navigatorShown = false;
    DialogHooks run;
    // Takes the place of running the dialog, so everything done to the open preview has to happen
    // in here; once it returns, the preview counts as closed.
    run.execDialog = [&](QDialog* d) {
        auto* preview = dynamic_cast<TChartPreview*>(d);
        // EXPECT with a return of its own, because ASSERT can only be used in a function returning
        // void and this one must return an int.
        EXPECT_NE(preview, nullptr);
        if (!preview) return int(QDialog::Rejected);
        preview->show();
        shown = preview->Chart();
        auto* navigator = dynamic_cast<TChartPageNavigator*>(preview->Navigator());
        navigatorShown = navigator && navigator->isVisible();
        // A real click on the navigator's button, so the way from the button to the chart's page
        // is tested too. Without a navigator it is skipped, and navigatorShown reports the
        // failure.
        if (navigator) QTest::mouseClick(navigator->Button(nbLast), Qt::LeftButton);
        return int(QDialog::Rejected);
    };
    ScopedDialogHooks hooks(run);
    p.page->BPrint->click();
    // The preview shows the chart itself and not a copy, so the page reached there is still the
    // chart's page after closing.
    EXPECT_EQ(shown, &p.chart);
    EXPECT_TRUE(navigatorShown);
    EXPECT_EQ(p.chart.Page(), 3);

    // A failing preview still repaints the chart and passes the error on.
    DialogHooks failing;
    // The return type has to be written out: a body that only throws would be taken as returning
    // void and would not fit the hook.
    failing.execDialog = [](QDialog*) -> int { throw EInOutError("no preview"); };
    // Installed while the first hooks are still in place, and removed before them at the end of
    // the test, as locals go in reverse order.
    ScopedDialogHooks failHooks(failing);
    test::SmallChart small;
    // Counted just before the call, since building the chart may already have invalidated it. Only
    // a rise after this point shows the repaint.
    const int before = small.Invalidates;
    // Called directly, without the page's button, so that the exception arrives here and does not
    // have to pass through Qt's signal handling.
    EXPECT_THROW(ShowChartPreview(nullptr, &small), EInOutError);
    EXPECT_GT(small.Invalidates, before);
}

TEST(GeneralPage, PictureInTestOutput) {
    Page p;
    p.page->resize(p.page->size());
    const QImage image = p.page->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // Only the making and saving of the picture is checked; its content is not compared with
    // anything.
    ASSERT_TRUE(image.save(QString::fromStdString(test::OutputPath("general_page.png"))));
}

} // namespace generalpage_test
