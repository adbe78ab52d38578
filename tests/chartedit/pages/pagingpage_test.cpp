// The paging page and its page navigator: the page label, the buttons that
// move through the pages and follow the chart, and printing a range of
// pages to a PDF file read back by poppler.
#include "chart/base/chartmessages.h"
#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chart/types/line.h"
#include "chartedit/chartedittest.h"
#include "chartedit/pages/pagingpage.h"
#include "formcheck.h"
#include "platform/exceptions.h"
#include "qtglue/dialoghooks.h"

#include <QLineEdit>
#include <QPrinter>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace pagingpage_test {

using namespace sx;

struct Page {
    TChart chart;
    TChartSeries* series;
    std::unique_ptr<TFormPlotPage> page;
    explicit Page(int points = 250) {
        test::EnsureChartLibrary();
        series = CreateNewSeries(&chart, &chart, TLineSeries::StaticClass());
        for (int i = 0; i < points; ++i) series->AddValue(i % 7);
        page = std::make_unique<TFormPlotPage>(nullptr, &chart);
        page->show();
    }
    // First, prior, next and last enabled, as "1100".
    std::string Buttons() const {
        std::string s;
        for (int b : {nbFirst, nbPrior, nbNext, nbLast}) s += page->Navigator->Button(b)->isEnabled() ? '1' : '0';
        return s;
    }
};

TEST(PagingPage, EveryControlWithItsCaptionAndStartState) {
    Page p;
    EXPECT_EQ(p.page->windowTitle(), "Paging");
    formcheck::ExpectWidgets(*p.page, {
                                          {"LPointsPerPage", "QLabel", "P&oints per Page:"},
                                          {"SEPointsPerPage", "QSpinBox", "0"},
                                          {"CBScaleLast", "QCheckBox", "&Scale Last Page"},
                                          {"CBCurrentLegend", "QCheckBox", "&Current page Legend"},
                                          {"LPage", "QLabel", "Page 1 of 1"},
                                          {"Navigator", "sx::TChartPageNavigator", ""},
                                          {"CBPageNum", "QCheckBox", "Show &Page Number"},
                                      });
    EXPECT_EQ(p.page->SEPointsPerPage->maximum(), 32000);
    EXPECT_TRUE(p.page->CBScaleLast->isChecked());
    EXPECT_TRUE(p.page->CBCurrentLegend->isChecked());
    // No page-number tool exists, so its box stays hidden.
    EXPECT_TRUE(p.page->CBPageNum->isHidden());
    EXPECT_EQ(p.Buttons(), "0000");
    for (int b = nbInsert; b <= nbCancel; ++b) EXPECT_TRUE(p.page->Navigator->Button(b)->isHidden());

    p.page->CBScaleLast->click();
    p.page->CBCurrentLegend->click();
    EXPECT_FALSE(p.chart.ScaleLastPage());
    EXPECT_FALSE(p.chart.Legend().CurrentPage());
}

// 250 points at 100 a page make three pages; each button moves the page,
// the label and the buttons follow.
TEST(PagingPage, ButtonsWalkThePages) {
    Page p;
    p.page->SEPointsPerPage->setValue(100);
    EXPECT_EQ(p.chart.MaxPointsPerPage(), 100);
    EXPECT_EQ(p.page->LPage->text(), "Page 1 of 3");
    EXPECT_EQ(p.Buttons(), "0011");
    struct Step {
        int button;
        int page;
        const char* buttons;
    };
    const Step steps[] = {
        {nbLast, 3, "1100"}, {nbNext, 3, "1100"}, {nbPrior, 2, "1111"},
        {nbNext, 3, "1100"}, {nbFirst, 1, "0011"}, {nbPrior, 1, "0011"},
    };
    int clicked = 0;
    const auto pageOwn = p.page->Navigator->OnButtonClicked;
    p.page->Navigator->OnButtonClicked = [&](int index) {
        ++clicked;
        pageOwn(index);
    };
    for (const Step& s : steps) {
        // A disabled button takes no click.
        QTest::mouseClick(p.page->Navigator->Button(s.button), Qt::LeftButton);
        EXPECT_EQ(p.chart.Page(), s.page) << s.button;
        EXPECT_EQ(p.page->LPage->text().toStdString(), "Page " + std::to_string(s.page) + " of 3");
        EXPECT_EQ(p.Buttons(), s.buttons) << s.button;
    }
    EXPECT_EQ(clicked, 4);
}

TEST(PagingPage, PointsPerPageBoxAndChartEvents) {
    Page p;
    p.page->SEPointsPerPage->setValue(100);
    p.page->Navigator->ButtonClicked(nbLast);
    // An emptied box is no paging.
    p.page->SEPointsPerPage->findChild<QLineEdit*>()->clear();
    EXPECT_EQ(p.chart.MaxPointsPerPage(), 0);
    EXPECT_EQ(p.page->SEPointsPerPage->value(), 0);
    EXPECT_EQ(p.page->LPage->text(), "Page 1 of 1");
    EXPECT_EQ(p.Buttons(), "0000");

    // The chart's own page changes and changed data reach the buttons.
    p.chart.SetMaxPointsPerPage(125);
    p.chart.SetPage(2);
    EXPECT_EQ(p.Buttons(), "1100");
    p.series->BeginUpdate();
    p.series->AddValue(1);
    EXPECT_EQ(p.Buttons(), "1100");
    p.series->EndUpdate();
    EXPECT_EQ(p.Buttons(), "1111");
}

struct PdfPrinter {
    QPrinter& current = CurrentPrinter();
    QString oldName = current.outputFileName();
    std::string pdf;
    explicit PdfPrinter(const std::string& name) : pdf(test::OutputPath(name)) {
        std::filesystem::remove(pdf);
        current.setOutputFileName(QString::fromStdString(pdf));
    }
    ~PdfPrinter() {
        current.setOutputFileName(oldName);
        current.setPrintRange(QPrinter::AllPages);
    }
    int Pages() const { return test::PdfPageCount(pdf, pdf + ".log"); }
};

// Several pages ask for a range (offered 1 to the page count) and print it;
// the chart keeps its page. One page prints without asking.
TEST(PageNavigator, PrintsTheChosenPagesToAPdf) {
    if (CurrentPrinter().outputFormat() != QPrinter::PdfFormat) GTEST_SKIP() << "a system printer is installed";
    struct Case {
        const char* file;
        int perPage;
        bool ok;              // the dialog's answer
        int from, to;         // chosen there
        int asked, pages;     // dialogs run, pages written (0: no file)
    };
    const Case cases[] = {
        {"navigator_two.pdf", 100, true, 2, 3, 1, 2},
        {"navigator_one.pdf", 0, true, 0, 0, 0, 1},
        {"navigator_cancel.pdf", 100, false, 2, 3, 1, 0},
        {"navigator_all.pdf", 50, true, 0, 0, 1, 5},
    };
    for (const Case& c : cases) {
        Page p;
        p.chart.SetMaxPointsPerPage(c.perPage);
        p.chart.SetPage(2);
        const int page = p.chart.Page();
        PdfPrinter printer(c.file);
        int asked = 0;
        DialogHooks hooks;
        hooks.printDialog = [&](QWidget*) {
            ++asked;
            QPrinter& q = CurrentPrinter();
            EXPECT_EQ(q.fromPage(), 1) << c.file;
            EXPECT_EQ(q.toPage(), p.chart.NumPages()) << c.file;
            if (c.from)
                q.setFromTo(c.from, c.to);
            else
                q.setPrintRange(QPrinter::AllPages);
            return c.ok;
        };
        ScopedDialogHooks scoped(hooks);
        p.page->Navigator->Print();
        EXPECT_EQ(asked, c.asked) << c.file;
        EXPECT_EQ(p.chart.Page(), page) << c.file;
        if (c.pages)
            EXPECT_EQ(printer.Pages(), c.pages) << c.file;
        else
            EXPECT_FALSE(std::filesystem::exists(printer.pdf)) << c.file;
    }
}

TEST(PageNavigator, NoPrinterRaisesBeforeAnyJob) {
    Page p;
    test::FakePrinter none;
    none.Width = none.Height = 0;
    test::InstalledPrinter installed(none);
    EXPECT_THROW(p.page->Navigator->Print(), ChartException);
    EXPECT_TRUE(none.Log.empty());
}

} // namespace pagingpage_test
