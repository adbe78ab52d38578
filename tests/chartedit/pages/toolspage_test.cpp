// The tools page and the tools gallery: their controls, the empty registry
// of this program, and the page's mechanics with tool classes only this
// test registers.
#include "chart/control/chart.h"
#include "chart/control/charttool.h"
#include "chart/series/registry.h"
#include "chartedit/chartedittest.h"
#include "chartedit/pages/toolspage.h"
#include "formcheck.h"
#include "platform/messages.h"
#include "qtglue/dialoghooks.h"

#include <QTabBar>
#include <gtest/gtest.h>

#include <functional>

namespace sx::toolspage_test {

// A tool of the "Other" tab with an editor form, and a series tool.
class OtherTool : public TPlotTool {
    SX_CLASS_INFO()
public:
    std::string Description() const override { return "Other tool"; }
    std::string EditorClassName() const override { return "TOtherToolEditor"; }
};
class SeriesTool : public TPlotTool {
    SX_CLASS_INFO()
public:
    std::string Description() const override { return "Series tool"; }
    bool IsSeriesTool() const override { return true; }
};
class TOtherToolEditor : public QWidget, public TObject {
    SX_CLASS_INFO()
};
SX_DEFINE_CLASS(OtherTool, TPlotTool)
SX_DEFINE_CLASS(SeriesTool, TPlotTool)
SX_DEFINE_CLASS(TOtherToolEditor, TObject)

const std::string kOther = "Other tool", kSeries = "Series tool";

// The two test classes in the registry while the object lives.
struct TestToolTypes {
    TestToolTypes() {
        for (auto [cls, text] : {std::pair{&OtherTool::StaticClass(), &kOther},
                                 std::pair{&SeriesTool::StaticClass(), &kSeries}}) {
            auto entry = std::make_unique<TPlotToolType>();
            entry->ToolClass = cls;
            entry->Description = text;
            ToolTypeRegistry->Add(std::move(entry));
        }
        RegisterClass(TOtherToolEditor::StaticClass());
    }
    ~TestToolTypes() {
        ToolTypeRegistry->Clear();
        UnRegisterClass(TOtherToolEditor::StaticClass());
    }
};

// The page on a chart owned by a form; the gallery answered by a script.
struct PageFixture {
    PageFixture() {
        test::EnsureChartLibrary();
        page.Tag = chart;
        page.show();
    }
    QStringList Listed() const {
        QStringList out;
        for (int i = 0; i < page.LBTools->count(); ++i) out << page.LBTools->item(i)->text();
        return out;
    }
    // "&Add..." with the gallery on tab, its first entry chosen with "&Add".
    void Add(int tab) {
        galleryAct = [tab](TPlotToolsGallery& g) {
            g.TabControl1->setCurrentIndex(tab);
            g.BOk->click();
        };
        page.BAdd->click();
    }
    TComponent form;
    TChart* chart = new TChart(&form);
    TFormPlotTools page;
    std::function<void(TPlotToolsGallery&)> galleryAct;
    int confirmations = 0;
    ScopedDialogHooks dialogs{[this] {
        DialogHooks h;
        h.execDialog = [this](QDialog* d) {
            d->show();
            if (auto* g = dynamic_cast<TPlotToolsGallery*>(d); g && galleryAct) galleryAct(*g);
            return d->result();
        };
        return h;
    }()};
    ScopedMessageHooks boxes{[this] {
        MessageHooks h;
        h.messageDlg = [this](const std::string&, TMsgDlgType, TMsgDlgButtons) {
            ++confirmations;
            return int(mrYes);
        };
        return h;
    }()};
};

TEST(ToolsPage, EveryControlWithItsCaptionAndStartState) {
    test::EnsureChartLibrary();
    TFormPlotTools page;
    formcheck::ExpectWidgets(page, {
                                       {"LBTools", "QListWidget", ""},
                                       {"BAdd", "QPushButton", "&Add..."},
                                       {"BDelete", "QPushButton", "&Delete", "", false},
                                       {"CBActive", "QCheckBox", "A&ctive", "", false},
                                       {"BMoveUp", "QToolButton", "", "", false},
                                       {"BMoveDown", "QToolButton", "", "", false},
                                       {"P1", "QWidget", ""},
                                   });
    EXPECT_FALSE(page.BMoveUp->icon().isNull());
    TPlotToolsGallery gallery;
    EXPECT_EQ(gallery.windowTitle(), "Chart Tools Gallery");
    formcheck::ExpectWidgets(gallery, {
                                          {"TabControl1", "QTabBar", ""},
                                          {"LBTools", "QListWidget", ""},
                                          {"BOk", "QPushButton", "&Add"},
                                          {"BCancel", "QPushButton", "Cancel"},
                                      });
}

// This program's registry is empty: nothing to list, nothing to add.
TEST(ToolsPage, EmptyRegistryListsNothingAndAddsNothing) {
    PageFixture p;
    EXPECT_TRUE(p.Listed().isEmpty());
    EXPECT_FALSE(p.page.BDelete->isEnabled());
    EXPECT_FALSE(p.page.CBActive->isEnabled());
    EXPECT_FALSE(p.page.BMoveUp->isEnabled());
    EXPECT_FALSE(p.page.BMoveDown->isEnabled());
    QStringList tabs;
    std::vector<int> counts;
    p.galleryAct = [&](TPlotToolsGallery& g) {
        for (int i = 0; i < g.TabControl1->count(); ++i) {
            g.TabControl1->setCurrentIndex(i);
            tabs << g.TabControl1->tabText(i);
            counts.push_back(g.LBTools->count());
        }
        g.BOk->click();
    };
    p.page.BAdd->click();
    EXPECT_EQ(tabs, QStringList({"Series", "Axis", "Other"}));
    EXPECT_EQ(counts, std::vector<int>({0, 0, 0}));
    EXPECT_TRUE(p.chart->Tools().empty());
    EXPECT_TRUE(p.Listed().isEmpty());
}

TEST(ToolsPage, GalleryListsEachToolTypeOnItsTab) {
    PageFixture p;
    TestToolTypes types;
    std::vector<QStringList> listed;
    p.galleryAct = [&](TPlotToolsGallery& g) {
        for (int i = 0; i < 3; ++i) {
            g.TabControl1->setCurrentIndex(i);
            QStringList texts;
            for (int k = 0; k < g.LBTools->count(); ++k) texts << g.LBTools->item(k)->text();
            listed.push_back(texts);
        }
        g.BCancel->click();
    };
    p.page.BAdd->click();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], QStringList({"Series tool"}));
    EXPECT_TRUE(listed[1].isEmpty());
    EXPECT_EQ(listed[2], QStringList({"Other tool"}));
    EXPECT_TRUE(p.chart->Tools().empty()); // cancelled
}

TEST(ToolsPage, AddActivateMoveAndDeleteTools) {
    PageFixture p;
    TestToolTypes types;
    p.Add(2);
    p.Add(0);
    p.Add(2);
    ASSERT_EQ(p.chart->Tools().size(), 3u);
    EXPECT_EQ(p.Listed(), QStringList({"Other tool", "Series tool", "Other tool"}));
    std::vector<TPlotTool*> tools;
    for (TChartTool* t : p.chart->Tools()) tools.push_back(dynamic_cast<TPlotTool*>(t));
    // Owned by the chart's owner, named in turn, the last one selected with
    // its editor form.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tools[size_t(i)]->Owner(), &p.form);
        EXPECT_EQ(tools[size_t(i)]->Name(), "ChartTool" + std::to_string(i + 1));
    }
    EXPECT_EQ(p.page.LBTools->currentRow(), 2);
    ASSERT_NE(p.page.ToolEditor(), nullptr);
    EXPECT_EQ(p.page.ToolEditor()->parentWidget(), p.page.P1);
    EXPECT_TRUE(p.page.BDelete->isEnabled());
    EXPECT_TRUE(p.page.BMoveUp->isEnabled());
    EXPECT_FALSE(p.page.BMoveDown->isEnabled());

    // "A&ctive" writes the selected tool's Active.
    p.page.CBActive->click();
    EXPECT_FALSE(tools[2]->Active);
    // A series tool has no editor form.
    p.page.LBTools->setCurrentRow(1);
    EXPECT_EQ(p.page.ToolEditor(), nullptr);
    EXPECT_TRUE(p.page.CBActive->isChecked());

    // Moving exchanges the entries, the chart's list and the component order.
    const int before0 = tools[0]->ComponentIndex(), before1 = tools[1]->ComponentIndex();
    p.page.BMoveUp->click();
    EXPECT_EQ(p.chart->Tools(), (TChartTools{tools[1], tools[0], tools[2]}));
    EXPECT_EQ(p.Listed(), QStringList({"Series tool", "Other tool", "Other tool"}));
    EXPECT_EQ(tools[1]->ComponentIndex(), before0);
    EXPECT_EQ(tools[0]->ComponentIndex(), before1);
    EXPECT_EQ(p.page.LBTools->currentRow(), 0);
    EXPECT_FALSE(p.page.BMoveUp->isEnabled());
    EXPECT_TRUE(p.page.BMoveDown->isEnabled());

    // Deleting at position 2 selects the entry before; at 0 the last one.
    p.page.LBTools->setCurrentRow(2);
    p.page.BDelete->click();
    EXPECT_EQ(p.confirmations, 1);
    EXPECT_EQ(p.chart->Tools(), (TChartTools{tools[1], tools[0]}));
    EXPECT_EQ(p.page.LBTools->currentRow(), 1);
    p.page.LBTools->setCurrentRow(0);
    p.page.BDelete->click();
    EXPECT_EQ(p.chart->Tools(), TChartTools{tools[0]});
    EXPECT_EQ(p.page.LBTools->currentRow(), 0);
    p.page.BDelete->click();
    EXPECT_TRUE(p.chart->Tools().empty());
    EXPECT_FALSE(p.page.BDelete->isEnabled());
    EXPECT_FALSE(p.page.CBActive->isEnabled());
}

// A tool added elsewhere shows when the host shows the tab again; a chart
// freed before the tools its owner frees later leaves them harmless.
TEST(ToolsPage, ResyncFollowsTheChartAndToolsOutliveTheirChart) {
    PageFixture p;
    TestToolTypes types;
    auto* tool = new OtherTool;
    p.form.InsertComponent(tool);
    tool->SetParentChart(p.chart);
    EXPECT_TRUE(p.Listed().isEmpty());
    p.page.Resync();
    EXPECT_EQ(p.Listed(), QStringList({"Other tool"}));
    p.page.Tag = nullptr;
    delete p.chart;
    EXPECT_EQ(tool->ParentChart(), nullptr);
}

} // namespace sx::toolspage_test
