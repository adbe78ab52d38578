// The 3D page: its controls, the rotation bar's wrapped positions, the
// enabling rules of depth, orthogonal view and rotation (a pie first cannot
// rotate), and the controls that write the view.
#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chart/types/line.h"
#include "chart/types/pie.h"
#include "chartedit/chartedittest.h"
#include "chartedit/pages/threedpage.h"
#include "formcheck.h"

#include <gtest/gtest.h>

namespace threedpage_test {

using namespace sx;

// Opens the 3D page on a real chart and drives its widgets, checking both directions: what the
// page shows for the chart's state, and what a click or a new value writes back. Page holds the
// chart and the form, and its Activate repeats the load and rotation check that enabling depends
// on. Tests either use the widgets directly or change the chart first and call Activate so that
// the page catches up. The chart is declared before the form that points at it, so the form is
// destroyed first.
struct Page {
    TChart chart;
    std::unique_ptr<TFormPlot3D> page;
    explicit Page(bool pieFirst = false) {
        test::EnsureChartLibrary();
        // The pie goes in before the line series, which makes it the chart's first series. With
        // pieFirst the chart therefore holds two series, otherwise only the line.
        if (pieFirst) CreateNewSeries(&chart, &chart, TPieSeries::StaticClass())->FillWithSamples(4);
        CreateNewSeries(&chart, &chart, TLineSeries::StaticClass())->FillWithSamples(6);
        page = std::make_unique<TFormPlot3D>(nullptr, &chart);
        page->show();
        Activate();
    }
    // What the editor does each time the tab shows.
    void Activate() {
        page->Load();
        // The permission is asked of the chart on each activation and stored before CheckRotation
        // runs, so the check works with the answer for the present series.
        page->AllowRotation = TFormPlot3D::RotationAllowed(chart);
        page->CheckRotation();
    }
};

TEST(ThreeDPage, EveryControlWithItsCaptionAndStartState) {
    // No pie here, so the disabled rotation and elevation rows come from the orthogonal view
    // alone. In those rows the trailing false is the expected enabled state.
    Page p;
    EXPECT_EQ(p.page->windowTitle(), "3D");
    // A new chart is 3D and orthogonal: no rotation, elevation or perspective.
    formcheck::ExpectWidgets(*p.page, {
                                          {"CBView3D", "QCheckBox", "&3 Dimensions"},
                                          {"L3DPercent", "QLabel", "3&D %:"},
                                          {"SE3D", "QSpinBox", "15"},
                                          {"CBOrthogonal", "QCheckBox", "&Orthogonal"},
                                          {"LAngle", "QLabel", "&Angle:"},
                                          {"SEOrthoAngle", "QSpinBox", "45"},
                                          {"CBZoomText", "QCheckBox", "Zoom &Text"},
                                          {"SEFontZoom", "QSpinBox", "100"},
                                          {"LFontZoom", "QLabel", "%"},
                                          {"CBClipPoints", "QCheckBox", "&Clip Points"},
                                          {"LZoomCap", "QLabel", "&Zoom:"},
                                          {"TBZoom", "QSlider", ""},
                                          {"LZoom", "QLabel", "100%"},
                                          {"LRotationCap", "QLabel", "&Rotation:", "", false},
                                          {"TBRotation", "QSlider", "", "", false},
                                          {"LRotation", "QLabel", "345", "", false},
                                          {"LElevationCap", "QLabel", "E&levation:", "", false},
                                          {"TBElevation", "QSlider", "", "", false},
                                          {"LElevation", "QLabel", "345", "", false},
                                          {"LHorizOffsetCap", "QLabel", "&Horiz. Offset:"},
                                          {"TBHorizOffset", "QSlider", ""},
                                          {"LHorizOffset", "QLabel", "0"},
                                          {"LVertOffsetCap", "QLabel", "&Vert. Offset:"},
                                          {"TBVertOffset", "QSlider", ""},
                                          {"LVertOffset", "QLabel", "0"},
                                          {"LPerspectiveCap", "QLabel", "&Perspective:"},
                                          {"TBPerspective", "QSlider", ""},
                                          {"LPerspective", "QLabel", "15"},
                                      });
    EXPECT_EQ(p.chart.Chart3DPercent(), 15);
    EXPECT_TRUE(p.page->CBView3D->isChecked());
    EXPECT_TRUE(p.page->CBOrthogonal->isChecked());
    EXPECT_EQ(p.page->SE3D->minimum(), 1);
    EXPECT_EQ(p.page->SEOrthoAngle->maximum(), 180);
    EXPECT_EQ(p.page->SEFontZoom->maximum(), 1000);
    // The slider's own page step is passed back as the expected one, so that argument pins
    // nothing. The range and the position are what these calls check.
    formcheck::ExpectSlider(p.page->TBZoom, 1, 500, p.page->TBZoom->pageStep(), 100);
    // The bar stands at 255 while its label reads 345: the bar holds the wrapped position, the
    // label the chart's rotation. Elevation is not wrapped, so its bar and label agree at 345.
    formcheck::ExpectSlider(p.page->TBRotation, 180, 360, p.page->TBRotation->pageStep(), 255);
    formcheck::ExpectSlider(p.page->TBElevation, 270, 360, p.page->TBElevation->pageStep(), 345);
    formcheck::ExpectSlider(p.page->TBHorizOffset, -1500, 1500, p.page->TBHorizOffset->pageStep(), 0);
    formcheck::ExpectSlider(p.page->TBPerspective, 0, 100, p.page->TBPerspective->pageStep(), 15);
    EXPECT_EQ(p.page->TBRotation->tickInterval(), 10);
    EXPECT_EQ(p.page->TBElevation->tickInterval(), 10);
}

// On a canvas without solid 3D the rotation bar runs 180..360 and wraps.
TEST(ThreeDPage, RotationTrackWrapsRound) {
    // Rotations from 270 up lose 90 and those from 0 to 90 gain 270, so 345 gives 255 and 90 gives
    // 360. The values 359 and 0 land on 269 and 270, which keeps the bar continuous across the
    // full turn.
    const std::pair<int, int> toTrack[] = {{345, 255}, {270, 180}, {0, 270}, {90, 360}, {359, 269}};
    for (auto [rotation, position] : toTrack) EXPECT_EQ(RotationToTrack(rotation), position) << rotation;
    // The way back adds 90 up to position 270 and subtracts 270 above it: 180 gives 270, 271 gives
    // 1. Position 270 gives 360, not 0, so a rotation of 0 comes back from the bar as 360.
    const std::pair<int, int> toRotation[] = {{300, 30}, {180, 270}, {270, 360}, {271, 1}, {360, 90}};
    for (auto [position, rotation] : toRotation) EXPECT_EQ(TrackToRotation(position), rotation) << position;

    Page p;
    // A new chart is orthogonal, so this click turns that off and frees the rotation bar. The
    // position must stay 255, since enabling the bar must not alter the rotation.
    p.page->CBOrthogonal->click();
    EXPECT_TRUE(p.page->TBRotation->isEnabled());
    EXPECT_EQ(p.page->TBRotation->value(), 255);
    // Position 300 lies past 270, so the chart must receive 300 - 270 = 30. The label shows that
    // rotation and not the bar's position.
    p.page->TBRotation->setValue(300);
    EXPECT_EQ(p.chart.View3DOptions().Rotation(), 30);
    EXPECT_EQ(p.page->LRotation->text(), "30");
    // Elevation goes to the chart as it stands: 300 on the bar is 300 in the view.
    p.page->TBElevation->setValue(300);
    EXPECT_EQ(p.chart.View3DOptions().Elevation(), 300);
    EXPECT_EQ(p.page->LElevation->text(), "300");
}

// The enabled controls, after the tab shows, for the chart's depth, its
// orthogonal view and whether a pie comes first.
TEST(ThreeDPage, EnablingRules) {
    struct Case {
        bool view3D, orthogonal, pie;
        const char* enabled; // 3D %, orthogonal, rotation, elevation, angle, zoom
    };
    // Each digit stands for one control in the order given above, 1 meaning enabled. "100001" for
    // a pie leaves only the 3D percentage and the zoom, whatever the orthogonal flag. In "111111"
    // the angle stays enabled after the chart itself is set to not orthogonal, whereas a click on
    // the box disables it, as ClicksFollowTheRules checks.
    const Case cases[] = {
        {true, true, false, "110011"},  {true, false, false, "111111"}, {false, true, false, "000000"},
        {false, false, false, "000000"}, {true, false, true, "100001"}, {true, true, true, "100001"},
    };
    for (const Case& c : cases) {
        // Every case gets a fresh chart and page, so enabled states left by one case cannot leak
        // into the next.
        Page p(c.pie);
        p.chart.SetView3D(c.view3D);
        p.chart.View3DOptions().SetOrthogonal(c.orthogonal);
        // The zoom follows "3 Dimensions" only when it is clicked.
        if (!c.view3D) {
            // Depth is put back and loaded so that the box is checked; the click then unchecks it
            // and switches depth off again. Without this detour the click would turn depth on, the
            // opposite of what the case asks for.
            p.chart.SetView3D(true);
            p.page->Load();
            p.page->CBView3D->click();
        }
        // The chart was changed behind the page's back, so the page must load it again before its
        // enabled states mean anything.
        p.Activate();
        std::string got;
        for (QWidget* w : std::initializer_list<QWidget*>{p.page->SE3D, p.page->CBOrthogonal, p.page->TBRotation,
                                                          p.page->TBElevation, p.page->SEOrthoAngle, p.page->TBZoom})
            got += w->isEnabled() ? '1' : '0';
        // The three flags printed on failure name the case: 101 is depth on, not orthogonal, pie
        // first.
        EXPECT_EQ(got, c.enabled) << c.view3D << c.orthogonal << c.pie;
        EXPECT_EQ(p.page->AllowRotation, !c.pie);
    }
}

TEST(ThreeDPage, ClicksFollowTheRules) {
    Page p;
    // Orthogonal is switched off first, and the last part of the test relies on it staying off.
    p.page->CBOrthogonal->click();
    EXPECT_FALSE(p.chart.View3DOptions().Orthogonal());
    EXPECT_TRUE(p.page->TBRotation->isEnabled());
    EXPECT_TRUE(p.page->TBElevation->isEnabled());
    EXPECT_TRUE(p.page->TBPerspective->isEnabled());
    EXPECT_FALSE(p.page->SEOrthoAngle->isEnabled());

    // Switching depth off must disable every control in the list, including those the first click
    // had just enabled.
    p.page->CBView3D->click();
    EXPECT_FALSE(p.chart.View3D());
    for (QWidget* w : std::initializer_list<QWidget*>{p.page->SE3D, p.page->CBOrthogonal, p.page->TBRotation,
                                                      p.page->TBElevation, p.page->TBPerspective, p.page->TBZoom,
                                                      p.page->TBHorizOffset, p.page->TBVertOffset,
                                                      p.page->CBZoomText, p.page->SEOrthoAngle})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Rotation comes back with depth only because the view is still not orthogonal from the first
    // click; in an orthogonal view it would stay disabled.
    p.page->CBView3D->click();
    EXPECT_TRUE(p.page->TBRotation->isEnabled());
    EXPECT_TRUE(p.page->TBZoom->isEnabled());
}

TEST(ThreeDPage, ControlsWriteTheView) {
    Page p;
    // Each value differs from the start value, 40 against 15 or 150 against 100 for example,
    // because a Qt spin box or slider reports a change only when its value really changes.
    p.page->SE3D->setValue(40);
    p.page->TBZoom->setValue(150);
    p.page->TBHorizOffset->setValue(-20);
    p.page->TBVertOffset->setValue(35);
    p.page->TBPerspective->setValue(60);
    p.page->SEOrthoAngle->setValue(30);
    // Both boxes start checked, so one click each must leave the flags false.
    p.page->CBZoomText->click();
    p.page->CBClipPoints->click();
    p.page->SEFontZoom->setValue(250);
    // The reference is taken after the edits and refers to the chart's own options, so the checks
    // read what the controls wrote.
    const TView3DOptions& view = p.chart.View3DOptions();
    EXPECT_EQ(p.chart.Chart3DPercent(), 40);
    EXPECT_EQ(view.Zoom(), 150);
    EXPECT_EQ(p.page->LZoom->text(), "150%");
    EXPECT_EQ(view.HorizOffset(), -20);
    EXPECT_EQ(view.VertOffset(), 35);
    EXPECT_EQ(p.page->LVertOffset->text(), "35");
    EXPECT_EQ(view.Perspective(), 60);
    EXPECT_EQ(view.OrthoAngle(), 30);
    EXPECT_FALSE(view.ZoomText());
    EXPECT_FALSE(p.chart.ClipPoints());
    // The font zoom is kept on the chart's canvas and not among the view options, so it is read
    // from there.
    EXPECT_EQ(p.chart.Canvas().FontZoom, 250);
}

TEST(ThreeDPage, PictureInTestOutput) {
    Page p;
    // Leaving the orthogonal view first shows the rotation and elevation bars enabled in the
    // picture.
    p.page->CBOrthogonal->click();
    const QImage image = p.page->grab().toImage();
    // Only grabbing and saving are checked; no reference picture is compared, so a changed look
    // does not fail the test.
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(QString::fromStdString(test::OutputPath("3d_page.png"))));
}

} // namespace threedpage_test
