// The editor's embedded pages as a user meets them at the editor's size:
// every control of every tab inside its page and reachable, and Esc in a
// page closing the editor as Close does instead of blanking the page.
#include "chart/base/chartmessages.h"
#include "chart/control/chart.h"
#include "chart/functions/basicfunctions.h"
#include "chart/series/registry.h"
#include "chart/types/line.h"
#include "chartedit/chartedittest.h"
#include "chartedit/editorform.h"
#include "chartedit/gallery/gallerydialog.h"
#include "chartedit/dialogs/dialogscript.h"
#include "chartedit/dialogs/gradienteditor.h"
#include "chartedit/export/exportdialog.h"
#include "chartedit/gallery/selectlistform.h"
#include "chartedit/pages/fastlineeditor.h"
#include "chartedit/pages/functioneditor.h"
#include "chartedit/pages/panelpage.h"
#include "chartedit/pages/seriespage.h"
#include "chartedit/preview/chartpreview.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <set>
#include <string>
#include <vector>

namespace sx::editorpages_test {

// A chart with one series of every registered type and a High of the
// first, and the editor on it at the size it opens with.
struct AllTypes {
    AllTypes() {
        test::EnsureChartLibrary();
        InitGallery();
        chart.SetName("Chart1");
        chart.resize(500, 400);
        for (int i = 0; i < SeriesTypeRegistry->Count(); ++i) {
            const TPlotSeriesType* t = SeriesTypeRegistry->GetSeriesType(i);
            if (t->FunctionClass || !t->SeriesClass) continue;
            TChartSeries* s = CreateNewSeries(&owner, &chart, *t->SeriesClass);
            s->FillWithSamples(5);
        }
        TChartSeries* high = CreateNewSeries(&owner, &chart, TLineSeries::StaticClass(), &THighPlotFunction::StaticClass());
        high->SetDataSource(chart.GetSeries(0));
        form = std::make_unique<TChartEditForm>();
        form->SetChart(&chart);
        form->show();
        QApplication::processEvents();
    }
    TChart chart;
    TComponent owner;
    std::unique_ptr<TChartEditForm> form;
};

std::string NameOf(const QWidget* w) {
    std::string name = w->objectName().toStdString();
    if (name.empty()) name = std::string("<") + w->metaObject()->className() + ">";
    return name;
}

// The shown controls under root that stick out of a parent up to the
// window, or have no room at all. Inside a scroll area only the area counts.
void CheckInside(QWidget* window, QWidget* root, const std::string& where, std::set<std::string>& faults) {
    const auto rectIn = [window](const QWidget* w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        bool scrolled = false;
        for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
            scrolled = scrolled || qobject_cast<QAbstractScrollArea*>(p);
        if (scrolled) continue;
        const QRect r = rectIn(w);
        if (r.isEmpty()) faults.insert(where + ": " + NameOf(w) + " has no room");
        // Cut to less than half of what it needs to show itself.
        const QSize least = w->minimumSizeHint();
        if (!w->objectName().startsWith("qt_") && least.isValid() &&
            (2 * w->width() < least.width() || 2 * w->height() < least.height()))
            faults.insert(where + ": " + NameOf(w) + " is squeezed");
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            if (!rectIn(p).contains(r)) {
                faults.insert(where + ": " + NameOf(w) + " sticks out of " + NameOf(p));
                break;
            }
            if (p == window) break;
        }
    }
}

// Checks root, then each tab of each tab control under it in turn.
void Walk(QWidget* window, QWidget* root, const std::string& where, std::set<std::string>& faults) {
    QApplication::processEvents();
    CheckInside(window, root, where, faults);
    for (QTabWidget* tabs : root->findChildren<QTabWidget*>()) {
        bool nested = false;
        for (QWidget* p = tabs->parentWidget(); p && p != root; p = p->parentWidget())
            nested = nested || qobject_cast<QTabWidget*>(p);
        if (nested || !tabs->isVisibleTo(window)) continue;
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i)) continue;
            tabs->setCurrentIndex(i);
            Walk(window, tabs->widget(i), where + "/" + tabs->tabText(i).toStdString(), faults);
        }
        tabs->setCurrentIndex(was);
    }
}

TEST(EditorPages, EveryControlOfEveryPageLiesInsideItsPage) {
    AllTypes e;
    const QSize opened = e.form->size();
    std::set<std::string> faults;
    for (const TEditorPage& p : EditorPages()) {
        if (!e.form->TabShown(p) || std::string(p.Name) == "TabSeries" || std::string(p.Name) == "TabChart") continue;
        e.form->ShowPage(p);
        Walk(e.form.get(), e.form->TabOf(p), p.Caption, faults);
    }
    // The series page once per series type.
    for (TChartSeries* s : e.chart.SeriesList()) {
        e.form->LBSeries->clearSelection();
        e.form->LBSeries->SelectSeries(s);
        e.form->ShowPage(EditorPages()[1]);
        e.form->OpenSeriesPage();
        Walk(e.form.get(), e.form->TabSeries, std::string("Series ") + s->ClassName(), faults);
    }
    for (const std::string& f : faults) ADD_FAILURE() << f;
    // It grew for its pages, within the screen.
    EXPECT_TRUE(e.form->size().expandedTo(opened) == e.form->size());
    EXPECT_TRUE(e.form->screen()->availableGeometry().size().expandedTo(e.form->size()) ==
                e.form->screen()->availableGeometry().size());
}

// A page of the editor as a case: how to reach it and the control in it
// that has the focus when Esc is pressed.
struct EscCase {
    const char* what;
    // Shows the page; returns the page and one of its controls.
    std::function<std::pair<QWidget*, QWidget*>(AllTypes&)> open;
};

TFormPlotSeries* SeriesPageOn(AllTypes& e, TChartSeries* s) {
    e.form->LBSeries->clearSelection();
    e.form->LBSeries->SelectSeries(s);
    e.form->MainPage->setCurrentWidget(e.form->TabSeries);
    e.form->OpenSeriesPage();
    return e.form->SeriesPage();
}

TChartSeries* FirstOf(AllTypes& e, const char* className) {
    for (TChartSeries* s : e.chart.SeriesList())
        if (s->ClassName() == className) return s;
    return nullptr;
}

TPlotFuncEditor* FunctionEditorOn(AllTypes& e) {
    TFormPlotSeries* page = SeriesPageOn(e, e.chart.SeriesList().back());
    page->PageSeries->setCurrentWidget(page->TabDataSource);
    return page->findChild<TPlotFuncEditor*>();
}

TEST(EditorPages, EscInAnEmbeddedPageClosesTheEditorAndLeavesThePage) {
    const EscCase cases[] = {
        {"series page",
         [](AllTypes& e) -> std::pair<QWidget*, QWidget*> {
             TFormPlotSeries* page = SeriesPageOn(e, e.chart.GetSeries(0));
             return {page, page->CBSeries};
         }},
        {"fast line format page",
         [](AllTypes& e) -> std::pair<QWidget*, QWidget*> {
             TFormPlotSeries* page = SeriesPageOn(e, FirstOf(e, "TFastLineSeries"));
             auto* format = page->TheTabSheet->findChild<TFastLineSeriesEditor*>();
             return {format, format ? format->SEWidth : nullptr};
         }},
        {"export page",
         [](AllTypes& e) -> std::pair<QWidget*, QWidget*> {
             e.form->MainPage->setCurrentWidget(e.form->TabExport);
             auto* page = static_cast<TPlotExportForm*>(e.form->PageIn(*TChartEditForm::PageOf(cetExport)));
             return {page, page->LBFormat};
         }},
        {"print page",
         [](AllTypes& e) -> std::pair<QWidget*, QWidget*> {
             e.form->MainPage->setCurrentWidget(e.form->TabPrint);
             auto* page = static_cast<TChartPreview*>(e.form->PageIn(*TChartEditForm::PageOf(cetPrintPreview)));
             return {page, page->BPrint};
         }},
        {"panel's gradient editor",
         [](AllTypes& e) -> std::pair<QWidget*, QWidget*> {
             e.form->ShowPage(*TChartEditForm::PageOf(cetPanel));
             auto* panel = static_cast<TFormPlotPanel*>(e.form->PageIn(*TChartEditForm::PageOf(cetPanel)));
             panel->PageControl1->setCurrentWidget(panel->TabGradient);
             auto* gradient = panel->TabGradient->findChild<TPlotGradientEditor*>();
             return {gradient, gradient ? gradient->CBDirection : nullptr};
         }},
        {"function editor",
         [](AllTypes& e) -> std::pair<QWidget*, QWidget*> {
             TPlotFuncEditor* editor = FunctionEditorOn(e);
             return {editor, editor ? editor->FunctionCombo() : nullptr};
         }},
        {"function editor's source list",
         [](AllTypes& e) -> std::pair<QWidget*, QWidget*> {
             TPlotFuncEditor* editor = FunctionEditorOn(e);
             TSelectListForm* list = editor ? editor->Selector() : nullptr;
             return {list, list ? list->FromList : nullptr};
         }},
    };
    for (const EscCase& c : cases) {
        SCOPED_TRACE(c.what);
        AllTypes e;
        e.form->hide();
        QWidget* page = nullptr;
        QWidget* control = nullptr;
        const int result = test::ExecWithDeadline(e.form.get(), [&](QDialog*) {
            std::tie(page, control) = c.open(e);
            if (!page || !control) {
                ADD_FAILURE() << "page or control not found";
                e.form->done(QDialog::Rejected);
                return;
            }
            QApplication::processEvents();
            control->setFocus();
            QTest::keyClick(control, Qt::Key_Escape);
        });
        // Closed as Close closes it, and the page is still in its tab.
        EXPECT_EQ(result, QDialog::Rejected);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->isVisibleTo(page->parentWidget()));
        EXPECT_FALSE(page->isWindow());
    }
}

} // namespace sx::editorpages_test
