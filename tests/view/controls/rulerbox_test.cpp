// The ruler box: grips kept in their range, the view kept in the axis range,
// labels, grip shapes, the mouse, and a grip held beyond an end scrolling.
#include "view/controls/rulerbox.h"

#include "qtglue/canvas.h"
#include "view/viewtestutil.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sx {
namespace {

struct RulerHost {
    QApplication& app = test::App();
    TRulerBox box;
    std::vector<int> moved;
    RulerHost() {
        // Shown, so that a resize reaches the control at once.
        box.setAttribute(Qt::WA_DontShowOnScreen);
        box.show();
        box.resize(300, 40);
        box.OnRulerPosChange = [this](void*, int grip) { moved.push_back(grip); };
    }
};

TEST(RulerBox, EqualRangeLimitsNothing) {
    RulerHost h;
    h.box.SetViewPos(-50);
    h.box.SetGripPosition(0, 1000);
    EXPECT_EQ(h.box.ViewPos(), -50);
    EXPECT_EQ(h.box.GetGripPosition(0), 1000);
    EXPECT_EQ(h.moved, std::vector<int>{0});
}

TEST(RulerBox, GripsAndViewStayInTheirRange) {
    struct Case {
        double set, want;
        size_t events;  // a clamped position is reported, then the change once more
    } cases[] = {{300, 255, 2}, {-5, 0, 2}, {100, 100, 1}, {255, 255, 1}};
    for (const Case& c : cases) {
        RulerHost h;
        h.box.SetViewMax(255);
        h.moved.clear();
        h.box.SetGripPosition(0, c.set);
        EXPECT_EQ(h.box.GetGripPosition(0), c.want) << c.set;
        EXPECT_EQ(h.moved.size(), c.events) << c.set;
    }
    RulerHost h;
    h.box.SetViewMax(500);  // 300 units visible at one pixel each
    h.box.SetViewPos(-20);
    EXPECT_EQ(h.box.ViewPos(), 0);
    h.box.SetViewPos(400);
    EXPECT_EQ(h.box.ViewPos(), 200);
    // New grips take the range, the background and the first shape.
    h.box.SetBackground(0x123456);
    h.box.SetGripsCount(3);
    EXPECT_EQ(h.box.GetGripMax(2), 500);
    EXPECT_EQ(h.box.GetGripColor(2), 0x123456);
    EXPECT_EQ(h.box.GetGripColor(0), clBtnFace);
    EXPECT_EQ(h.box.GetGripPosition(7), 0);  // beyond the last
}

TEST(RulerBox, Labels) {
    struct Case {
        double value;
        bool hex;
        std::string text;
    } cases[] = {{255, true, "FF"}, {0, true, "0"},  {-16, true, "-10"}, {4096.7, true, "1000"},
                 {32, false, "32"},  {-64, false, "-64"}, {0.25, false, "0.25"}};
    for (const Case& c : cases) EXPECT_EQ(RulerLabel(c.value, c.hex), c.text) << c.value;
}

TEST(RulerBox, Ticks) {
    EXPECT_EQ(TickValues(0, 1, 40, 100), (std::vector<double>{0, 40, 80, 120}));
    EXPECT_EQ(TickValues(45, 2, 10, 50), (std::vector<double>{40, 50, 60, 70}));
    for (double step : {0.0, -10.0, 1e-12}) EXPECT_TRUE(TickValues(0, 1, step, 300).empty()) << step;
    EXPECT_TRUE(TickValues(0, 0, 10, 300).empty());
    EXPECT_EQ(AxisPixel(255, 0, 300 / 255.0), 300);
}

TEST(RulerBox, FitInViewFillsTheWidth) {
    RulerHost h;
    h.box.SetFitInView(true);
    h.box.SetDotPerUnit(7);  // an empty range keeps what was written
    EXPECT_EQ(h.box.DotPerUnit(), 7);
    h.box.SetViewMax(255);
    h.box.SetDotPerUnit(7);
    EXPECT_DOUBLE_EQ(h.box.DotPerUnit(), 300 / 255.0);
    h.box.SetGripPosition(0, 255);
    EXPECT_EQ(h.box.GripPixel(0), 300);
    h.box.resize(600, 40);
    EXPECT_DOUBLE_EQ(h.box.DotPerUnit(), 600 / 255.0);
}

TEST(RulerBox, GripShapes) {
    struct Case {
        int shape;
        TGripsDir dir;
        std::vector<QPoint> points;
    };
    // b 50, grips 12 wide, a 40-pixel control under a 20-pixel band:
    // up from row 39 to 20 (a third at 26, halfway at 29), down from 0 to 19 (12, 9).
    const Case cases[] = {
        {0, gdUp, {{44, 39}, {56, 39}, {50, 20}}},
        {1, gdUp, {{44, 39}, {50, 39}, {50, 20}}},
        {2, gdUp, {{50, 39}, {56, 39}, {50, 20}}},
        {3, gdUp, {{47, 39}, {53, 39}, {53, 26}, {56, 26}, {50, 20}, {44, 26}, {47, 26}}},
        {4, gdUp, {{44, 39}, {56, 39}, {56, 29}, {50, 20}, {44, 29}}},
        {0, gdDown, {{44, 0}, {56, 0}, {50, 19}}},
        {3, gdDown, {{47, 0}, {53, 0}, {53, 12}, {56, 12}, {50, 19}, {44, 12}, {47, 12}}},
        {4, gdDown, {{44, 0}, {56, 0}, {56, 9}, {50, 19}, {44, 9}}},
    };
    for (const Case& c : cases) {
        const int base = c.dir == gdUp ? 39 : 0, tip = c.dir == gdUp ? 20 : 19;
        EXPECT_EQ(GripPolygon(c.shape, 50, base, tip, 12, c.dir), c.points) << c.shape << " " << c.dir;
    }
}

TEST(RulerBox, GripAtPosSearchesFromTheLast) {
    const std::vector<TGripBox> boxes{{10, 0, 30, 20}, {20, 0, 40, 20}};
    struct Case {
        int x, y, grip;
    } cases[] = {{25, 5, 1}, {15, 5, 0}, {39, 19, 1}, {40, 5, -1}, {25, 20, -1}, {5, 5, -1}};
    for (const Case& c : cases) EXPECT_EQ(GripAtPos(boxes, {c.x, c.y}), c.grip) << c.x << "," << c.y;
}

TEST(RulerBox, Mouse) {
    RulerHost h;
    h.box.SetViewMax(1000);
    h.box.SetGripPosition(0, 100);
    std::string log;
    h.box.OnRulerGripClick = [&](void*, int g) { log += "click " + std::to_string(g) + ";"; };
    h.box.OnRulerGripDblClick = [&](void*, int g) { log += "double " + std::to_string(g) + ";"; };
    h.box.OnRulerClick = [&](void*, double ps) { log += "ruler " + std::to_string(int(ps)) + ";"; };
    const int y = h.box.height() - 5;  // inside the grip, near its base
    QTest::mouseClick(&h.box, Qt::LeftButton, {}, {100, y});
    QTest::mouseDClick(&h.box, Qt::LeftButton, {}, {100, y});
    QTest::mouseClick(&h.box, Qt::LeftButton, {}, {250, y});
    EXPECT_EQ(log, "click 0;double 0;ruler 250;");
    // A drag keeps the grip where it was taken: pressed 3 pixels right of its centre.
    QTest::mousePress(&h.box, Qt::LeftButton, {}, {103, y});
    QTest::mouseMove(&h.box, {163, y});
    EXPECT_EQ(h.box.GetGripPosition(0), 160);
    QTest::mouseRelease(&h.box, Qt::LeftButton, {}, {163, y});
    EXPECT_EQ(log, "click 0;double 0;ruler 250;");
}

TEST(RulerBox, AGripHeldBeyondAnEndScrollsUntilTheRangeStops) {
    for (const bool left : {true, false}) {
        RulerHost h;
        h.box.SetViewMax(400);  // 300 units visible: the view runs 0..100
        h.box.SetViewPos(left ? 4 : 97);
        h.box.SetGripPosition(0, left ? 50 : 250);
        const int y = h.box.height() - 5;
        QTest::mousePress(&h.box, Qt::LeftButton, {}, {h.box.GripPixel(0), y});
        QTest::mouseMove(&h.box, {left ? -10 : 320, y});
        std::vector<double> views{h.box.ViewPos()};
        for (int i = 0; i < 4; ++i) {
            h.box.ScrollBeyondEnd();
            views.push_back(h.box.ViewPos());
        }
        const std::vector<double> want = left ? std::vector<double>{3, 2, 1, 0, 0}
                                              : std::vector<double>{98, 99, 100, 100, 100};
        EXPECT_EQ(views, want);
        // The grip went with the view, a unit beyond it.
        EXPECT_EQ(h.box.GetGripPosition(0), left ? 0 : 400);
        QTest::mouseRelease(&h.box, Qt::LeftButton, {}, {left ? -10 : 320, y});
        const double stopped = h.box.ViewPos();
        h.box.ScrollBeyondEnd();  // released: nothing scrolls
        EXPECT_EQ(h.box.ViewPos(), stopped);
    }
}

TEST(RulerBox, DegenerateSettingsDraw) {
    RulerHost h;
    h.box.SetGripsCount(-3);
    EXPECT_EQ(h.box.GripsCount(), 0);
    h.box.SetGripsCount(2);
    h.box.SetDotPerUnit(0);
    h.box.SetFrequency(-1);
    h.box.SetLabelFreq(0);
    h.box.SetFitInView(true);
    h.box.SetFrequency(1e-12);
    h.box.SetDotPerUnit(1);
    h.box.SetRulerDir(rdVertical);
    h.box.resize(0, 0);
    h.box.resize(40, 300);
    EXPECT_EQ(h.box.Bitmap().size(), QSize(40, 300));
}

// The two rulers of the preview dialog's equalisation page.
TEST(RulerBox, EqualisationRulersDrawTheirGripsAndScale) {
    test::App();
    QDir().mkpath(SELTRIX_BINARY_DIR "/test-output");
    for (const TGripsDir dir : {gdUp, gdDown}) {
        TRulerBox box;
        box.resize(290, 40);
        box.SetRuler(dir == gdUp);
        box.SetGripsDir(dir);
        box.SetDotPerUnit(1.1333333333333333);
        box.SetFrequency(16);
        box.SetLabelFreq(32);
        box.SetViewMax(255);
        box.SetGripsCount(2);
        box.SetGripColor(0, 0x000000);
        box.SetGripColor(1, 0xFFFFFF);
        box.SetGripPosition(1, 255);
        const QImage img = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
        img.save(QString(SELTRIX_BINARY_DIR "/test-output/ruler_%1.png").arg(dir == gdUp ? "up" : "down"));
        const int rh = box.RulerHeight();
        // Each grip is filled with its colour just inside its base, at its centre.
        const int base = dir == gdUp ? 37 : 2;
        EXPECT_EQ(img.pixel(box.GripPixel(0) + 1, base) & 0xFFFFFFu, 0x000000u);
        EXPECT_EQ(img.pixel(box.GripPixel(1) - 1, base) & 0xFFFFFFu, 0xFFFFFFu);
        const QRgb face = QColorOf(clBtnFace).rgb() & 0xFFFFFFu;
        EXPECT_EQ(img.pixel(150, base) & 0xFFFFFFu, face);
        if (dir == gdUp) {
            EXPECT_GT(rh, 3);
            // A labelled tick at 32 runs up from the band's edge for half its height.
            // The axis range is narrower than the control: the view starts left of 0.
            EXPECT_LT(box.ViewPos(), 0);
            const int x = AxisPixel(32, box.ViewPos(), 1.1333333333333333);
            EXPECT_NE(img.pixel(x, rh - 1) & 0xFFFFFFu, face);
            EXPECT_EQ(img.pixel(x + 3, rh - 1) & 0xFFFFFFu, face);
        } else {
            EXPECT_EQ(rh, 0);
        }
    }
}

} // namespace
} // namespace sx
