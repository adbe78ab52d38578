// The chart in 3D: the room the depth takes from the plot rectangle, the
// side walls' facing tests and the walls drawn in front of the series.
#include "chart/base/picture.h"
#include "chart/types/bar.h"
#include "charttest.h"
#include "io/metafile/metafilecheck.h"
#include "platform/streams.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>

namespace sx {
namespace chart3d_test {

using test::TTraceChart;

// A series drawn without axes, as a pie is.
class TNoAxesSeries : public TChartSeries {
public:
    bool UsesAxes() const override { return false; }
};

TEST(Chart3D, TheOrthogonalDepthTakesRoomBesideAndAboveThePlot) {
    struct Case {
        const char* what;
        bool view3D, orthogonal;
        int orthoAngle, backSize, rightSize;
        bool rightVisible, noAxes;
        int dLeft, dTop, dRight; // moves, positive inwards
    };
    // 400 wide at 15 %: one slot of 6 pixels of depth and height.
    const Case cases[] = {
        {"45: the right edge and the top", true, true, 45, 0, 0, false, false, 0, 6, 6},
        {"45 with a back wall 3 thick", true, true, 45, 3, 0, false, false, 0, 9, 9},
        {"45 with a right wall 2 thick", true, true, 45, 0, 2, true, false, 0, 6, 9},
        {"135: the left edge, one more for the left wall", true, true, 135, 3, 0, false, false, 10, 9, 0},
        {"rotated: no room taken", true, false, 45, 3, 0, false, false, 0, 0, 0},
        {"flat", false, true, 45, 3, 0, false, false, 0, 0, 0},
        {"pies only: no back wall", true, true, 45, 3, 0, false, true, 0, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTraceChart chart;
        chart.SetView3D(c.view3D);
        chart.View3DOptions().SetOrthogonal(c.orthogonal);
        chart.View3DOptions().SetOrthoAngle(c.orthoAngle);
        chart.BackWall().SetSize(c.backSize);
        chart.RightWall().SetSize(c.rightSize);
        chart.RightWall().SetVisible(c.rightVisible);
        if (c.noAxes) (new TNoAxesSeries)->SetParentChart(&chart);
        TRect before, after;
        chart.Draw([&] {
            chart.ChartRect = {0, 0, 400, 250};
            chart.NormalizePlotRect();
            before = chart.ChartRect;
            chart.SeriesDepthCounter = 0;
            chart.CalcPlotRect();
            after = chart.ChartRect;
        });
        EXPECT_EQ(after.Left - before.Left, c.dLeft);
        EXPECT_EQ(after.Top - before.Top, c.dTop);
        EXPECT_EQ(before.Right - after.Right, c.dRight);
        EXPECT_EQ(after.Bottom, before.Bottom);
        EXPECT_EQ(chart.ChartWidth, after.Right - after.Left);
    }
}


// The index of the first logged polygon holding every point; -1.
int PolygonAt(const std::vector<std::string>& log, std::initializer_list<TPoint> points) {
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].rfind("Polygon(", 0) != 0) continue;
        bool all = true;
        for (TPoint p : points)
            all = all && log[i].find("(" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")") != std::string::npos;
        if (all) return int(i);
    }
    return -1;
}

TEST(Chart3D, SideWallsFacingTheViewerAreDrawnAfterTheSeries) {
    struct Case {
        int orthoAngle;
        bool rightInFront, leftInFront;
    };
    const Case cases[] = {{45, true, false}, {135, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orthoAngle);
        TTraceChart chart;
        chart.SetView3D(true);
        chart.View3DOptions().SetOrthoAngle(c.orthoAngle);
        chart.RightWall().SetVisible(true);
        chart.NewSeries("a")->AddXYPoint(0, 1);
        size_t seriesStart = 0, seriesEnd = 0;
        chart.OnDrawStep = [&](const char* step) {
            if (std::string(step) == "BeforeDrawSeries") seriesStart = chart.Trace.Log().size();
            if (std::string(step) == "TitlesAndLegendAfter") seriesEnd = chart.Trace.Log().size();
        };
        chart.Draw();
        EXPECT_EQ(chart.RightWallInFront(), c.rightInFront);
        EXPECT_EQ(chart.LeftWallInFront(), c.leftInFront);
        const TRect r = chart.ChartRect;
        const int w = chart.Width3D;
        ASSERT_GT(w, 0);
        const TPlotCanvas3D& canvas = chart.Canvas();
        const auto& log = chart.Trace.Log();
        const int right = PolygonAt(log, {canvas.ProjectPoint(r.Right, r.Top, 0), canvas.ProjectPoint(r.Right, r.Bottom, w + 1)});
        const int left = PolygonAt(log, {canvas.ProjectPoint(r.Left, r.Top, 0), canvas.ProjectPoint(r.Left, r.Bottom, w)});
        ASSERT_NE(right, -1);
        ASSERT_NE(left, -1);
        EXPECT_EQ(size_t(right) >= seriesEnd, c.rightInFront);
        EXPECT_EQ(size_t(left) >= seriesEnd, c.leftInFront);
        EXPECT_EQ(size_t(right) < seriesStart, !c.rightInFront);
        EXPECT_EQ(size_t(left) < seriesStart, !c.leftInFront);
    }
}

TEST(Chart3D, TheDepthAxisShowsTheSeriesTitles) {
    TTraceChart chart;
    chart.SetView3D(true);
    chart.DepthAxis().SetVisible(true);
    // Only the axis writes the titles.
    chart.Legend().SetVisible(false);
    chart.NewSeries("North")->AddXYPoint(0, 1);
    chart.NewSeries("South")->AddXYPoint(0, 2);
    chart.Draw();
    const auto texts = chart.Trace.Calls("TextOut");
    const auto at = [&](const char* title) {
        return std::find_if(texts.begin(), texts.end(),
                            [&](const std::string& t) { return t.find(std::string("\"") + title + "\"") != std::string::npos; });
    };
    ASSERT_NE(at("North"), texts.end());
    ASSERT_NE(at("South"), texts.end());
    // The first series stands deepest: at 45 degrees its title lies further
    // right and up.
    int nx = 0, ny = 0, sx = 0, sy = 0;
    ASSERT_EQ(std::sscanf(at("North")->c_str(), "TextOut(%d,%d", &nx, &ny), 2) << *at("North");
    ASSERT_EQ(std::sscanf(at("South")->c_str(), "TextOut(%d,%d", &sx, &sy), 2) << *at("South");
    EXPECT_EQ(nx - sx, chart.SeriesDepthWidth);
    EXPECT_EQ(sy - ny, chart.SeriesDepthWidth);
    // Flat charts have no depth axis.
    chart.SetView3D(false);
    chart.Draw();
    const auto flat = chart.Trace.Calls("TextOut");
    EXPECT_EQ(std::count_if(flat.begin(), flat.end(), [](auto& t) { return t.find("\"North\"") != std::string::npos; }), 0);
}


// ---- Pictures of a 3D bar chart

// A chart in the default 3D view with one red bar series of five values.
struct BarChart3D {
    BarChart3D() {
        chart.resize(800, 500);
        chart.SetView3D(true);
        bars = new TBarSeries;
        bars->SetParentChart(&chart);
        bars->SetSeriesColor(clRed);
        for (double v : {3.0, 5.0, 8.0, 6.0, 4.0}) bars->AddValue(v);
    }
    // Where a chart point at depth z lands.
    QPoint At(int x, int y, int z) {
        const TPoint p = chart.Canvas().ProjectPoint(x, y, z);
        return {p.X, p.Y};
    }
    TTraceChart chart;
    TBarSeries* bars = nullptr;
};

QRgb Rgb(TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The share of the pixels from a to b (a straight run) that have the colour.
double Share(const QImage& image, QPoint a, QPoint b, QRgb colour) {
    const int n = std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
    int hits = 0;
    for (int i = 0; i <= n; ++i) {
        const QPoint p = a + (b - a) * i / std::max(n, 1);
        hits += image.valid(p) && (image.pixel(p) & 0xFFFFFF) == (colour & 0xFFFFFF);
    }
    return double(hits) / (n + 1);
}

TEST(Chart3D, BarsStandInTheBoxOfWalls) {
    BarChart3D c;
    const QImage image = c.chart.RenderToBitmap(clWhite, c.chart.PanelRect());
    ASSERT_TRUE(image.save(test::OutputFile("bars3d.png")));
    const TRect r = c.chart.ChartRect;
    const int w = c.chart.Width3D;
    ASSERT_GT(w, 6);
    TBarSeries& b = *c.bars;
    // The third bar: front face in the series colour, the side turned to
    // the viewer darkened by 128, the top by 64.
    const int left = b.XScreenPos(2), right = left + b.BarWidth(), top = b.YScreenPos(2);
    const int bottom = b.BarEndPosition(2, r.Bottom), zm = (b.StartZ + b.EndZ) / 2;
    const int xc = (left + right) / 2, yc = (top + bottom) / 2;
    EXPECT_EQ(image.pixel(c.At(xc, yc, b.StartZ)), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(c.At(right, yc, zm)), qRgb(127, 0, 0));
    // (A quarter in: the mark's callout rises from the middle of the top.)
    EXPECT_EQ(image.pixel(c.At((3 * left + right) / 4, top, zm)), qRgb(191, 0, 0));
    // The left wall light yellow down its middle (grid dots aside), the
    // floor white between the bars.
    EXPECT_GT(Share(image, c.At(r.Left, r.Top + 5, w / 2), c.At(r.Left, r.Bottom - 5, w / 2), qRgb(255, 255, 128)), 0.7);
    for (int i = 0; i + 1 < 5; ++i) {
        const int gap = (b.XScreenPos(i) + b.BarWidth() + b.XScreenPos(i + 1)) / 2;
        EXPECT_EQ(image.pixel(c.At(gap, r.Bottom, w / 2)), qRgb(255, 255, 255)) << i;
    }
    // Labels are written on the chart's colour, not on a block of the
    // walls' background.
    int black = 0, all = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = 0; x < r.Left - 8; ++x, ++all) black += (image.pixel(x, y) & 0xFFFFFF) == 0;
    EXPECT_LT(black, all / 10);
    // The grid of the value axis on the back plane, dotted gray above the
    // bars at its topmost tick.
    const std::vector<int>& ticks = c.chart.LeftAxis().Tick();
    ASSERT_FALSE(ticks.empty());
    const int highest = *std::min_element(ticks.begin(), ticks.end());
    const double gray = Share(image, c.At(r.Left + 2, highest, w), c.At(r.Right - 2, highest, w), qRgb(128, 128, 128));
    EXPECT_GT(gray, 0.2);
    // Not at the front.
    EXPECT_LT(Share(image, c.At(r.Left + 2, highest, 0), c.At(r.Right - 2, highest, 0), qRgb(128, 128, 128)), gray);
}

TEST(Chart3D, TheEmfOfBarsRendersOutsideWithTheFaceColours) {
    BarChart3D c;
    const TMetafile picture = c.chart.RenderToMetafile(true, c.chart.PanelRect());
    TMemoryStream stream;
    picture.SaveToStream(stream);
    const QImage ours = mfcheck::Check("bars3d", true, stream.Data());
    ASSERT_FALSE(ours.isNull());
    TBarSeries& b = *c.bars;
    const TRect r = c.chart.ChartRect;
    const int left = b.XScreenPos(2), right = left + b.BarWidth(), top = b.YScreenPos(2);
    const int bottom = b.BarEndPosition(2, r.Bottom), zm = (b.StartZ + b.EndZ) / 2;
    const QPoint front = c.At((left + right) / 2, (top + bottom) / 2, b.StartZ), side = c.At(right, (top + bottom) / 2, zm);
    const QImage outside(QString::fromStdString(SELTRIX_BINARY_DIR "/test-output/bars3d.emf.outside.png"));
    if (outside.isNull()) GTEST_SKIP() << "no outside rendering";
    for (const QImage* image : {&ours, &outside}) {
        ASSERT_TRUE(image->valid(front) && image->valid(side));
        EXPECT_EQ(image->pixel(front) & 0xFFFFFF, Rgb(clRed) & 0xFFFFFF);
        EXPECT_EQ(image->pixel(side) & 0xFFFFFF, qRgb(127, 0, 0) & 0xFFFFFF);
    }
}


TEST(Chart3D, AnyViewDrawsBarsOfEveryStyleWithoutFault) {
    struct View {
        const char* what;
        bool orthogonal;
        int orthoAngle, rotation, elevation, tilt, perspective, zoom, percent;
    };
    const View views[] = {
        {"straight up", true, 90, 345, 345, 0, 15, 100, 15},
        {"from behind", true, 135, 345, 345, 0, 15, 100, 100},
        {"orthogonal 0", true, 0, 345, 345, 0, 15, 100, 15},
        {"rotated, wild angles", false, 45, -100000, 100000, 77777, 100, 100, 100},
        {"rotated, zoom 0", false, 45, 345, 345, 0, 15, 0, 15},
        {"rotated, huge zoom", false, 45, 200, 300, 10, 100, 100000, 100},
        {"rotated 360", false, 45, 360, 360, 0, 0, 100, 15},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.what);
        TTraceChart chart;
        chart.SetView3D(true);
        chart.DepthAxis().SetVisible(true);
        chart.SetChart3DPercent(v.percent);
        TView3DOptions& o = chart.View3DOptions();
        o.SetOrthogonal(v.orthogonal);
        o.SetOrthoAngle(v.orthoAngle);
        o.SetRotation(v.rotation);
        o.SetElevation(v.elevation);
        o.SetTilt(v.tilt);
        o.SetPerspective(v.perspective);
        o.SetZoom(v.zoom);
        for (int style = bsRectangle; style <= bsBevel; ++style) {
            auto* bars = new TBarSeries;
            bars->SetParentChart(&chart);
            bars->SetBarStyle(TBarStyle(style));
            for (double y : {3.0, -2.0, 0.0}) bars->AddValue(y);
        }
        chart.BackWall().SetSize(3);
        chart.LeftWall().SetSize(2);
        chart.Draw();
        EXPECT_LE(std::abs(chart.Width3D), kMaxPixel);
        EXPECT_LE(std::abs(chart.Height3D), kMaxPixel);
        EXPECT_FALSE(chart.Trace.Log().empty());
        for (TChartSeries* s : chart.SeriesList()) static_cast<TBarSeries*>(s)->PointAtPixel(200, 100);
    }
}



// Bars that count the points they draw.
template <class Bars> class TCountedBars : public Bars {
public:
    void DrawPoint(int index) override {
        ++Drawn;
        Bars::DrawPoint(index);
    }
    int Drawn = 0;
};

// Stacks whose series have different lengths: a series without the index
// has no point there, and the 3D pass draws what the flat one draws.
TEST(Chart3D, StackedSeriesOfUnequalLengthDrawAsFlatOnes) {
    const struct {
        const char* what;
        bool horizontal;
        TMultiBar mode;
        int first, second;
        bool everyPoint;
    } cases[] = {
        {"stacked 3 and 5", false, mbStacked, 3, 5, true},
        {"stacked 5 and 3", false, mbStacked, 5, 3, true},
        {"horizontal, stacked 3 and 5", true, mbStacked, 3, 5, true},
        {"stacked to 100 % 2 and 4", false, mbStacked100, 2, 4, true},
        {"self-stacked after an empty series", false, mbSelfStack, 0, 4, true},
        {"horizontal, self-stacked after an empty series", true, mbSelfStack, 0, 4, true},
        {"self-stacked 3 and 5", false, mbSelfStack, 3, 5, true},
    };
    for (const auto& c : cases) {
        std::vector<int> flat;
        for (const bool view3D : {false, true}) {
            TTraceChart chart;
            chart.SetView3D(view3D);
            std::vector<int*> drawn;
            for (int n : {c.first, c.second}) {
                TCustomBarSeries* s;
                if (c.horizontal) {
                    auto* h = new TCountedBars<THorizBarSeries>;
                    drawn.push_back(&h->Drawn);
                    s = h;
                } else {
                    auto* v = new TCountedBars<TBarSeries>;
                    drawn.push_back(&v->Drawn);
                    s = v;
                }
                s->SetParentChart(&chart);
                s->SetMultiBar(c.mode);
                s->Marks().SetVisible(false);
                for (int i = 0; i < n; ++i) s->AddValue(i + 1);
            }
            EXPECT_NO_THROW(chart.Draw()) << c.what << (view3D ? ", 3D" : ", flat");
            const std::vector<int> counts{*drawn[0], *drawn[1]};
            if (c.everyPoint) {
                EXPECT_EQ(counts, (std::vector<int>{c.first, c.second})) << c.what;
            }
            if (view3D) {
                EXPECT_EQ(counts, flat) << c.what;
            } else {
                flat = counts;
            }
        }
    }
}

// The polygons drawn while the brush is solid in colour (a box's front
// face; its sides are darker), each as its four corners.
std::vector<std::array<TPoint, 4>> FacesIn(const std::vector<std::string>& log, TColor colour) {
    const std::string brush = "SelectBrush(solid," + TraceColor(colour) + ")";
    std::vector<std::array<TPoint, 4>> faces;
    bool on = false;
    for (const std::string& line : log) {
        if (line.rfind("SelectBrush(", 0) == 0) on = line == brush;
        std::array<TPoint, 4> f{};
        if (on && std::sscanf(line.c_str(), "Polygon((%d,%d),(%d,%d),(%d,%d),(%d,%d))", &f[0].X, &f[0].Y, &f[1].X,
                              &f[1].Y, &f[2].X, &f[2].Y, &f[3].X, &f[3].Y) == 8)
            faces.push_back(f);
    }
    return faces;
}

// In 3D too each self-stacked series is one column of all its points: the
// boxes' front faces share the column's edges and follow one another, each
// starting where the one before it ended; the second column stands beside
// the first.
TEST(Chart3D, SelfStackedSeriesAreColumnsOfAllTheirPoints) {
    for (const bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        TTraceChart chart;
        chart.SetView3D(true);
        chart.Legend().SetVisible(false);
        const std::vector<std::vector<double>> values{{1, 2, 3}, {4, 2}};
        const TColor colours[] = {clRed, clGreen};
        for (size_t k = 0; k < values.size(); ++k) {
            TCustomBarSeries* s = horizontal ? static_cast<TCustomBarSeries*>(new THorizBarSeries) : new TBarSeries;
            s->SetParentChart(&chart);
            s->SetMultiBar(mbSelfStack);
            s->SetSeriesColor(colours[k]);
            s->Marks().SetVisible(false);
            for (double v : values[k]) s->AddValue(v);
        }
        chart.Draw();
        // Across the column: left and right x (top and bottom y when
        // horizontal); along it: the face's ends from the origin outwards.
        int previousFar = INT_MIN;
        for (size_t k = 0; k < values.size(); ++k) {
            const auto faces = FacesIn(chart.Trace.Log(), colours[k]);
            ASSERT_EQ(faces.size(), values[k].size()) << "series " << k;
            auto across = [&](const std::array<TPoint, 4>& f) {
                return horizontal ? std::pair{std::min(f[0].Y, f[2].Y), std::max(f[0].Y, f[2].Y)}
                                  : std::pair{std::min(f[0].X, f[2].X), std::max(f[0].X, f[2].X)};
            };
            // From the origin: up the screen (y falls), or to the right.
            auto near = [&](const std::array<TPoint, 4>& f) {
                return horizontal ? std::min(f[0].X, f[2].X) : std::max(f[0].Y, f[2].Y);
            };
            auto far = [&](const std::array<TPoint, 4>& f) {
                return horizontal ? std::max(f[0].X, f[2].X) : std::min(f[0].Y, f[2].Y);
            };
            std::vector<std::array<TPoint, 4>> stack = faces;
            std::sort(stack.begin(), stack.end(), [&](const auto& a, const auto& b) {
                return horizontal ? near(a) < near(b) : near(a) > near(b);
            });
            for (size_t i = 0; i < stack.size(); ++i) {
                EXPECT_EQ(across(stack[i]), across(stack[0])) << "series " << k << ", face " << i;
                if (i > 0) {
                    EXPECT_EQ(near(stack[i]), far(stack[i - 1])) << "series " << k << ", face " << i;
                }
            }
            const auto [low, high] = across(stack[0]);
            EXPECT_LT(low, high);
            if (horizontal) {
                // The second column stands above the first.
                if (k > 0) {
                    EXPECT_LT(high, previousFar);
                }
                previousFar = low;
            } else {
                if (k > 0) {
                    EXPECT_GT(low, previousFar);
                }
                previousFar = high;
            }
        }
    }
}

TEST(Chart3D, ThickWallsAreBoxesAroundThePlot) {
    TTraceChart chart;
    chart.SetView3D(true);
    chart.NewSeries("a")->AddXYPoint(0, 1);
    chart.BackWall().SetSize(4);
    chart.BackWall().SetTransparent(false);
    chart.LeftWall().SetSize(3);
    chart.BottomWall().SetSize(2);
    chart.Draw();
    const TRect r = chart.ChartRect;
    const int w = chart.Width3D;
    const TPlotCanvas3D& c = chart.Canvas();
    const auto& log = chart.Trace.Log();
    // Each box shows its front face: the back wall's at depth w spans the
    // left and bottom walls' thickness too.
    EXPECT_NE(PolygonAt(log, {c.ProjectPoint(r.Left - 3, r.Top, w), c.ProjectPoint(r.Right, r.Bottom + 2, w)}), -1);
    EXPECT_NE(PolygonAt(log, {c.ProjectPoint(r.Left - 3, r.Top, 0), c.ProjectPoint(r.Left, r.Bottom + 2, 0)}), -1);
    EXPECT_NE(PolygonAt(log, {c.ProjectPoint(r.Left, r.Bottom, 0), c.ProjectPoint(r.Right, r.Bottom + 2, 0)}), -1);
    // The sides darker than the wall's colour.
    const auto brushes = chart.Trace.Calls("SelectBrush");
    const TColor darkYellow = TPlotCanvas3D::DarkenColor(0x80FFFF, 128);
    char text[16];
    std::snprintf(text, sizeof text, "$%06X", unsigned(darkYellow));
    EXPECT_TRUE(std::any_of(brushes.begin(), brushes.end(), [&](auto& b) { return b.find(text) != std::string::npos; }))
        << text;
}

// A back image larger than its place is reduced to the place's size once:
// later drawings of the same picture at the same size take the reduced
// one (a 10000 x 10000 picture cost seconds and a gigabyte at every
// drawing); a new size or a new picture is reduced again.
TEST(Chart3D, ABackImageIsReducedOnceForItsPictureAndSize) {
    struct TCase {
        const char* what;
        bool view3D, orthogonal, inside;
    };
    const TCase cases[] = {
        {"flat, behind the panel", false, true, false},
        {"oblique, inside the walls", true, true, true},
        {"rotated, inside the walls", true, false, true},
    };
    QImage big(1600, 1200, QImage::Format_RGB32);
    big.fill(Qt::green);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TTraceChart chart;
        chart.SetView3D(c.view3D);
        chart.View3DOptions().SetOrthogonal(c.orthogonal);
        chart.NewSeries("a")->AddXYPoint(0, 1);
        chart.BackImage().SetImage(big);
        chart.SetBackImageInside(c.inside);
        const int before = chart.Canvas().PictureReductions();
        chart.Draw();
        const auto images = c.orthogonal ? chart.Trace.Calls("StretchImage") : chart.Trace.Calls("StretchImageToQuad");
        ASSERT_FALSE(images.empty());
        // The device gets no more pixels than the place has.
        EXPECT_EQ(images.front().find("1600x1200"), std::string::npos) << images.front();
        EXPECT_EQ(chart.Canvas().PictureReductions(), before + 1);
        chart.Draw();
        chart.Draw();
        EXPECT_EQ(chart.Canvas().PictureReductions(), before + 1) << "drawn again at the same size";
        chart.resize(300, 200);
        chart.Draw();
        EXPECT_EQ(chart.Canvas().PictureReductions(), before + 2) << "a new size";
        QImage other = big.copy();
        other.setPixel(0, 0, 0xFF0000);
        chart.BackImage().SetImage(other);
        chart.Draw();
        EXPECT_EQ(chart.Canvas().PictureReductions(), before + 3) << "a new picture";
    }
}

} // namespace chart3d_test
} // namespace sx
