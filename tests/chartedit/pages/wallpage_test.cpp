// The wall page: its controls, which wall it edits, the size and Dark 3D
// rule, the gradient that ends transparency, and its picture.
#include "chart/control/chart.h"
#include "chart/control/wallstitles.h"
#include "chartedit/chartedittest.h"
#include "chartedit/pages/pageeditors.h"
#include "chartedit/pages/wallpage.h"
#include "formcheck.h"

#include <gtest/gtest.h>

namespace wallpage_test {

using namespace sx;

struct Page {
    TChart chart;
    std::unique_ptr<TFormPlotWall> page;
    explicit Page(TChartWall* (*pick)(TChart&) = [](TChart& c) -> TChartWall* { return &c.LeftWall(); }) {
        test::EnsureChartLibrary();
        page = std::make_unique<TFormPlotWall>(nullptr, pick(chart));
        page->show();
    }
};

TEST(WallPage, EveryControlWithItsCaptionAndStartState) {
    // The library is set up before the chart and page are made, and the page works on the left
    // wall. Dark 3D is the one control expected disabled, because the size starts at 0.
    test::EnsureChartLibrary();
    TChart chart;
    TFormPlotWall page(nullptr, &chart.LeftWall());
    page.show();
    formcheck::ExpectWidgets(page, {
                                       {"CBView3DWalls", "QCheckBox", "&Visible Walls"},
                                       {"TabWalls", "QTabBar", ""},
                                       {"BColor", "sx::TButtonColor", "&Color..."},
                                       {"BBorder", "sx::TButtonPen", "B&order..."},
                                       {"BPattern", "QPushButton", "&Pattern..."},
                                       {"BGradient", "QPushButton", "&Gradient..."},
                                       {"LSize", "QLabel", "Siz&e:"},
                                       {"SESize", "QSpinBox", "0"},
                                       {"CBDark3D", "QCheckBox", "&Dark 3D", "", false},
                                       {"CBTransparent", "QCheckBox", "&Transparent"},
                                       {"CBVisible", "QCheckBox", "V&isible"},
                                       {"LTransparency", "QLabel", "T&ransparency:"},
                                       {"SETransparency", "QSpinBox", "0"},
                                   });
    ASSERT_EQ(page.TabWalls->count(), 4);
    EXPECT_EQ(page.TabWalls->tabText(0), "Left");
    EXPECT_EQ(page.TabWalls->tabText(3), "Back");
    EXPECT_EQ(page.SESize->maximum(), 100);
    EXPECT_EQ(page.SETransparency->maximum(), 100);
}

TEST(WallPage, ShowsAndSwitchesTheEditedWall) {
    struct Case {
        TChartWall* (*pick)(TChart&);
        int tab;
    };
    // The tabs run left, right, bottom, back, so the back wall is at index 3.
    const Case cases[] = {
        {[](TChart& c) -> TChartWall* { return &c.LeftWall(); }, 0},
        {[](TChart& c) -> TChartWall* { return &c.RightWall(); }, 1},
        {[](TChart& c) -> TChartWall* { return &c.BottomWall(); }, 2},
        {[](TChart& c) -> TChartWall* { return &c.BackWall(); }, 3},
    };
    for (const Case& c : cases) {
        Page p(c.pick);
        EXPECT_EQ(p.page->TabWalls->currentIndex(), c.tab);
        EXPECT_EQ(p.page->Wall(), c.pick(p.chart));
        // The boxes are compared with the wall's own values, not with constants, so the walls may
        // differ in their defaults.
        EXPECT_EQ(p.page->CBTransparent->isChecked(), p.page->Wall()->Transparent()) << c.tab;
        EXPECT_EQ(p.page->CBVisible->isChecked(), p.page->Wall()->Visible()) << c.tab;
        // The addresses are compared: the border button must be linked to this wall's own pen and
        // not to that of another wall.
        EXPECT_EQ(p.page->BBorder->LinkedPen(), &p.page->Wall()->Pen()) << c.tab;
    }
    // Another tab edits another wall, loaded from it.
    Page p;
    // The size is set while the page still edits the left wall, so a 7 in the box after the switch
    // proves that the back wall was loaded.
    p.chart.BackWall().SetSize(7);
    p.page->TabWalls->setCurrentIndex(3);
    EXPECT_EQ(p.page->Wall(), &p.chart.BackWall());
    EXPECT_EQ(p.page->SESize->value(), 7);
    // The click is checked by agreement between box and wall, which holds whether the wall started
    // visible or not.
    p.page->CBVisible->click();
    EXPECT_EQ(p.chart.BackWall().Visible(), p.page->CBVisible->isChecked());
    p.page->CBView3DWalls->click();
    EXPECT_FALSE(p.chart.View3DWalls());
}

TEST(WallPage, ControlsWriteTheWall) {
    Page p;
    TChartWall& w = p.chart.LeftWall();
    EXPECT_FALSE(p.page->CBDark3D->isEnabled()) << "a flat wall has no dark sides";
    // Any thickness gives the wall sides to darken, so going from 0 to 12 must enable the box at
    // once.
    p.page->SESize->setValue(12);
    EXPECT_EQ(w.Size(), 12);
    EXPECT_TRUE(p.page->CBDark3D->isEnabled());
    // This has to come while the size is above 0, because Qt ignores a click on a disabled button.
    p.page->CBDark3D->click();
    EXPECT_EQ(w.Dark3D(), p.page->CBDark3D->isChecked());
    // Going back to 0 checks the rule in the other direction.
    p.page->SESize->setValue(0);
    EXPECT_FALSE(p.page->CBDark3D->isEnabled());
    p.page->SETransparency->setValue(40);
    EXPECT_EQ(w.Transparency(), 40);
    p.page->CBTransparent->click();
    EXPECT_EQ(w.Transparent(), p.page->CBTransparent->isChecked());
}

TEST(WallPage, AVisibleGradientEndsTransparency) {
    struct Case {
        bool gradientOn, transparentAfter;
    };
    // A gradient left visible turns transparency off; one left hidden leaves the wall transparent.
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        Page p;
        TChartWall& w = p.chart.LeftWall();
        // Transparency is set on the wall directly, so LoadWall must run for the box to start
        // checked. Otherwise the last check could not show the page clearing it.
        w.SetTransparent(true);
        p.page->LoadWall();
        int opened = 0;
        TPageEditors fake;
        fake.gradient = [&](QWidget*, TPlotGradient& g) {
            ++opened;
            EXPECT_EQ(&g, &w.Gradient());
            g.SetVisible(c.gradientOn);
            return true;
        };
        ScopedPageEditors editors(fake);
        p.page->BGradient->click();
        // Without this count a button that opened nothing would go unnoticed in the second case,
        // where the wall is expected to stay transparent anyway.
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(w.Transparent(), c.transparentAfter);
        // The box must follow the wall, so the page has to refresh it after the gradient editor
        // returns.
        EXPECT_EQ(p.page->CBTransparent->isChecked(), c.transparentAfter);
    }
}

TEST(WallPage, Picture) {
    Page p;
    // A size of 10, once loaded, shows the page with Dark 3D enabled.
    p.chart.LeftWall().SetSize(10);
    p.page->LoadWall();
    const QImage image = p.page->grab().toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(QString::fromStdString(test::OutputPath("wall_page.png"))));
    // The file is read back and only its dimensions are compared with the grabbed image, which
    // shows that a readable picture was written but says nothing about its pixels.
    EXPECT_TRUE(QImage(QString::fromStdString(test::OutputPath("wall_page.png"))).size() == image.size());
}

} // namespace wallpage_test
