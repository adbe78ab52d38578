// Selections made with the mouse and through the view's calls: scripts of
// mouse events with the mask they leave, the queries, auto-scroll, the saved
// selections and the copies of the selected part.
#include "view/imagingview.h"

#include "core/pxbitmap.h"
#include "core/tbitmap.h"
#include "viewtestutil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace sx::viewselection_test {
namespace {

using test::Mouse;
using test::Pattern;
using test::SetImage;
using test::ViewHost;

// A 200 x 100 image filling a 200 x 100 client at zoom 100: client and
// bitmap coordinates are the same.
struct SelectHost : ViewHost {
    SelectHost() : ViewHost(200, 100) {
        SetImage(*view, 200, 100, Pattern);
        // Rectangles are drawn only in this mode. NoModeNoSelection leaves the call out, and the
        // same kind of drag then selects nothing.
        view->SetMouseInteract({miSelect});
    }
    // SelectRect reads its corners in the coordinates named by SelectionBase, so the base is
    // switched for this one call. It is then set to client coordinates rather than to its former
    // value. The last argument 0 replaces the selection, where 1 would add to it.
    void SelectBitmapRect(int x1, int y1, int x2, int y2) {
        view->SelectionBase = pxsbBitmap;
        view->SelectRect(x1, y1, x2, y2, 0);
        view->SelectionBase = pxsbClientArea;
    }
};

// The mask's box, inclusive.
TSelectionBox MaskBox(TImagingView& v) {
    // An empty mask gives {INT_MAX, INT_MAX, 0, 0}, which is the box the first mouse script
    // expects.
    const TPxMask& m = *v.GetSelectionMask();
    return {m.X1, m.Y1, m.X2, m.Y2};
}

// Each case plays its script on a host of its own, then compares the flag, the mask's box and a
// few single pixels. No selection or drag state passes from one case to the next.
TEST(ViewSelection, MouseScripts) {
    struct Step {
        char kind;  // p press, m move, r release
        int x, y;
        bool shift = false;
    };
    // The box alone cannot show a gap. After the Shift drag it spans 10..140 by 10..80, yet pixel
    // (60, 55) lies between the two rectangles and must stay unselected.
    struct Probe {
        int x, y;
        bool selected;
    };
    struct Case {
        std::string name;
        TSelectionBox preset;  // selected before the script, inclusive; empty: none
        TPxSelectionOptions options;
        std::vector<Step> steps;
        bool selected;
        TSelectionBox box;  // the mask's, inclusive
        std::vector<Probe> probes = {};
    };
    const TPxSelectionOptions def = kDefaultSelectionOptions;
    // The loop below takes X2 above 0 as the sign of a preset, so this box selects nothing
    // beforehand. A preset that ends in column 0 would be skipped too.
    const TSelectionBox none{};
    const TSelectionBox preset{10, 10, 50, 50};
    // The grips sit on the outer edges of the pixels. Column 100 is the last one selected, so the
    // right edge is 101, and the bottom edge is 61 for the same reason.
    const TSelectionBox rect{50, 20, 100, 60};  // grips: left edge x 50, right edge x 101
    // Both corners of a drag are selected, so 30 to 31 gives two columns. A press inside moves the
    // box by the pointer's distance: from 70 to 170 takes columns 50..100 to 150..200, one past
    // the last column 199. The move therefore stops at 149..199 and keeps 51 columns, while
    // pxsoCutBorders gives 150..199 and loses one. A right grip pulled across the left edge at 50
    // leaves the columns before that edge, 31..49 for a pointer at 30.
    const Case cases[] = {
        {"click without drag removes the selection", preset, def, {{'p', 100, 70}, {'r', 100, 70}}, false, {INT_MAX, INT_MAX, 0, 0}},
        {"click inside a selection keeps it", preset, def, {{'p', 30, 30}, {'r', 30, 30}}, true, preset},
        {"one pixel right and down selects 2 x 2", none, def, {{'p', 30, 30}, {'m', 31, 31}, {'r', 31, 31}}, true,
         {30, 30, 31, 31}},
        {"a drag along x only keeps the selection", preset, def,
         {{'p', 100, 70}, {'m', 120, 70}, {'m', 150, 70}, {'r', 150, 70}}, true, preset},
        {"a drag replaces the selection", preset, def, {{'p', 100, 60}, {'m', 140, 80}, {'r', 140, 80}}, true,
         {100, 60, 140, 80}, {{15, 15, false}, {120, 70, true}}},
        {"Shift adds a rectangle", preset, def,
         {{'p', 100, 60, true}, {'m', 120, 70, true}, {'m', 140, 80, true}, {'r', 140, 80, true}}, true,
         {10, 10, 140, 80}, {{15, 15, true}, {60, 55, false}, {130, 75, true}, {99, 60, false}}},
        {"drag from the bottom right up", none, def, {{'p', 140, 80}, {'m', 100, 60}, {'r', 100, 60}}, true,
         {100, 60, 140, 80}},
        {"a press outside the image is clamped into it", none, def, {{'p', 250, 120}, {'m', 180, 90}, {'r', 180, 90}},
         true, {180, 90, 199, 99}},
        {"top-left grip", rect, def, {{'p', 50, 20}, {'m', 40, 10}, {'r', 40, 10}}, true, {40, 10, 100, 60}},
        {"bottom grip", rect, def, {{'p', 75, 61}, {'m', 75, 80}, {'r', 75, 80}}, true, {50, 20, 100, 80}},
        {"right grip onto the left edge: one pixel wide", rect, def, {{'p', 101, 40}, {'m', 49, 40}, {'r', 49, 40}},
         true, {49, 20, 49, 60}},
        {"right grip past the left edge", rect, def, {{'p', 101, 40}, {'m', 30, 40}, {'r', 30, 40}}, true,
         {31, 20, 49, 60}},
        {"a move into the right border stops at the edge", rect, def, {{'p', 70, 40}, {'m', 170, 40}, {'r', 170, 40}},
         true, {149, 20, 199, 60}},
        {"a move past the border is cut with pxsoCutBorders", rect, def | TPxSelectionOptions{pxsoCutBorders},
         {{'p', 70, 40}, {'m', 170, 40}, {'r', 170, 40}}, true, {150, 20, 199, 60}},
        {"without pxsoMoveable a press inside draws", rect, def - TPxSelectionOptions{pxsoMoveable},
         {{'p', 70, 40}, {'m', 90, 45}, {'r', 90, 45}}, true, {70, 40, 90, 45}},
        {"without pxsoSizeable an edge press draws", rect, def - TPxSelectionOptions{pxsoSizeable},
         {{'p', 101, 40}, {'m', 120, 50}, {'r', 120, 50}}, true, {101, 40, 120, 50}},
    };
    for (const Case& c : cases) {
        SelectHost h;
        // The options go in before the first press because they decide what that press does: move,
        // resize or draw.
        h.view->SetSelectionOptions(c.options);
        if (c.preset.X2 > 0) h.SelectBitmapRect(c.preset.X1, c.preset.Y1, c.preset.X2, c.preset.Y2);
        Mouse m{*h.view};
        for (const Step& s : c.steps) {
            // The modifier is set anew for each step, so a script has to repeat Shift on every
            // event that should carry it.
            m.mods = s.shift ? Qt::ShiftModifier : Qt::NoModifier;
            if (s.kind == 'p') m.Press(s.x, s.y);
            else if (s.kind == 'm') m.Move(s.x, s.y);
            else m.Release(s.x, s.y);
        }
        EXPECT_EQ(h.view->GetSelected(), c.selected) << c.name;
        EXPECT_EQ(MaskBox(*h.view), c.box) << c.name;
        // Probes are given only where the box leaves doubt, so for most cases this loop has
        // nothing to do.
        for (const Probe& p : c.probes)
            EXPECT_EQ(h.view->GetSelectionMask()->IsPointInside(p.x, p.y), p.selected) << c.name << " " << p.x << "," << p.y;
        // The last release must end the drag in every case, also where the selection was kept or
        // removed instead of drawn.
        EXPECT_FALSE(h.view->DragState().Changing()) << c.name;
    }
}

// While Shift is held, each move must replace the rectangle being dragged and not append another.
// Appending one per move would leave 4 + 5 * 5 = 29 points here instead of 9.
TEST(ViewSelection, ShiftDragsKeepOneRectanglePerDrag) {
    SelectHost h;
    h.SelectBitmapRect(10, 10, 50, 50);
    Mouse m{*h.view, Qt::ShiftModifier};
    m.Press(100, 60);
    // The fifth move reaches (150, 85), the point of the release, so the release itself brings no
    // new position.
    for (int i = 1; i <= 5; ++i) m.Move(100 + 10 * i, 60 + 5 * i);
    m.Release(150, 85);
    // The old rectangle, a separator, the new one.
    ASSERT_EQ(h.view->GetSelectionPolygonCount(), 9);
    // The first rectangle takes points 0 to 3, which puts the separator at index 4 and the new
    // rectangle at 5 to 8.
    EXPECT_EQ(h.view->GetSelectionPolygon()[4].X, PxPolygonSeparator);
    EXPECT_EQ(MaskBox(*h.view), (TSelectionBox{10, 10, 150, 85}));
}

TEST(ViewSelection, ADragWithoutHeightKeepsAMaskOfNoPolygon) {
    SelectHost h;
    // A selection held by the mask alone, as a region fill leaves it.
    h.view->GetSelectionMask()->SetPixel(7, 9, 1);
    // The pixel was written straight into the mask, so the test marks the selection as present
    // itself.
    h.view->SelectionPresent = true;
    Mouse m{*h.view};
    m.Press(100, 70);
    // Only x changes, so the dragged rectangle has no height. The release must then bring back the
    // old selection, although there are no polygon points to rebuild its mask from.
    m.Move(150, 70);
    m.Release(150, 70);
    EXPECT_TRUE(h.view->GetSelected());
    EXPECT_EQ(MaskBox(*h.view), (TSelectionBox{7, 9, 7, 9}));
}

TEST(ViewSelection, QueriesDuringADrag) {
    SelectHost h;
    // With nothing selected, left and top hold the largest int and right and bottom hold 0. Left
    // being greater than right is thus the sign of an empty box.
    EXPECT_EQ(h.view->GetSelectionLeft(), 2147483647);
    EXPECT_EQ(h.view->GetSelectionTop(), 2147483647);
    EXPECT_EQ(h.view->GetSelectionRight(), 0);
    EXPECT_EQ(h.view->GetSelectionBottom(), 0);
    Mouse m{*h.view};
    // This drag runs up and to the left, so the queries must order the corners themselves. Both
    // ends count: 60 and 20 give left 20 and right 60.
    m.Press(60, 70);
    m.Move(20, 30);
    // The polygon's box while the rectangle is dragged; the mask is empty until the release.
    EXPECT_EQ(h.view->GetSelectionLeft(), 20);
    EXPECT_EQ(h.view->GetSelectionTop(), 30);
    EXPECT_EQ(h.view->GetSelectionRight(), 60);
    EXPECT_EQ(h.view->GetSelectionBottom(), 70);
    EXPECT_TRUE(h.view->GetSelected());
    EXPECT_TRUE(h.view->GetSelectionMask()->IsEmpty());
    m.Release(20, 30);
    EXPECT_EQ(MaskBox(*h.view), (TSelectionBox{20, 30, 60, 70}));

    // A grip drag: the grip the drag goes on with, and the polygon's box.
    m.Press(61, 50);  // right edge
    // The selection ends at column 60, so its right edge, where the press lands, is 61. Grip 5 is
    // the right one and grip 4 the left one, as the hover test also has them.
    EXPECT_EQ(h.view->DragState().GripDrag, 5);
    m.Move(10, 50);
    // The pointer has crossed the fixed edge at column 20, so the drag goes on with the opposite
    // grip. The columns between the pointer at 10 and that edge remain, 11..19.
    EXPECT_EQ(h.view->DragState().GripDrag, 4);
    EXPECT_EQ(h.view->GetSelectionLeft(), 11);
    EXPECT_EQ(h.view->GetSelectionRight(), 19);
    EXPECT_EQ(h.view->GetSelectionMask()->X2, 60);  // the mask waits for the release
    m.Release(10, 50);
    EXPECT_EQ(MaskBox(*h.view), (TSelectionBox{11, 30, 19, 70}));
}

TEST(ViewSelection, SelectRectAndPoints) {
    SelectHost h;
    int changes = 0;
    h.view->OnSelectionChange = [&](void*) { ++changes; };
    // The base stays on the bitmap for all calls on this view, the points further down included.
    h.view->SelectionBase = pxsbBitmap;
    h.view->SelectRect(10, 10, 10, 50, 0);  // no width: nothing
    EXPECT_FALSE(h.view->GetSelected());
    EXPECT_EQ(h.view->GetSelectionPolygonCount(), 0);
    // The corners come in reverse order and must be sorted before the mask is filled.
    h.view->SelectRect(20, 20, 10, 10, 0);
    EXPECT_TRUE(h.view->GetSelected());
    EXPECT_EQ(MaskBox(*h.view), (TSelectionBox{10, 10, 20, 20}));
    // The record's box ends one past the last pixel, 21 for column 20, while the mask's box names
    // the last pixel itself.
    EXPECT_EQ(h.view->SelectionRecord().Box, (TSelectionBox{10, 10, 21, 21}));
    h.view->SelectRect(30, 30, 40, 35, 1);  // added
    EXPECT_TRUE(h.view->GetSelectionMask()->IsPointInside(15, 15));
    EXPECT_TRUE(h.view->GetSelectionMask()->IsPointInside(40, 35));
    EXPECT_EQ(changes, 0);  // the calls fire no interaction event

    // Points: outside ones are clamped; from the third on the mask follows.
    h.view->DeselectAll();
    // Points are appended one at a time to the list that DeselectAll has just emptied.
    h.view->AddSelectionPoint(-10, -10);
    h.view->AddSelectionPoint(500, 0);
    // Two points enclose no area, so there is no selection until the third one arrives.
    EXPECT_FALSE(h.view->GetSelected());
    h.view->AddSelectionPoint(0, 500);
    EXPECT_TRUE(h.view->GetSelected());
    // The limit is the image's width of 200 and not the last column 199, because polygon points
    // lie on pixel edges.
    EXPECT_EQ(h.view->GetSelectionPolygon()[1].X, 200);
    // The clamped points make a triangle over the upper left half of the image. (5, 5) lies near
    // its corner, and (150, 90) is far beyond its slanting side.
    EXPECT_TRUE(h.view->GetSelectionMask()->IsPointInside(5, 5));
    EXPECT_FALSE(h.view->GetSelectionMask()->IsPointInside(150, 90));

    // Client coordinates at zoom 200: a 100 x 50 image fills the client.
    ViewHost z(200, 100);
    SetImage(*z.view, 100, 50, Pattern);
    z.view->SetZoom(200);
    // The conversion below assumes an unscrolled view, since any offset would shift the expected
    // columns.
    ASSERT_EQ(z.view->GetViewX(), 0);
    // The client range 0..9 covers ten screen pixels, which are five image pixels at zoom 200, so
    // the box ends at 9 / 2 = 4.
    z.view->SelectRect(0, 0, 9, 9, 0);
    EXPECT_EQ(MaskBox(*z.view), (TSelectionBox{0, 0, 4, 4}));
}

// A single move outside the client scrolls until the limit is reached, with no further events. The
// anchor is kept in client coordinates, so it has to shift by the same amount as the view.
TEST(ViewSelection, AutoScrollRunsToTheLimitAndCarriesTheAnchor) {
    ViewHost h(200, 100);
    // Without scroll bars the client keeps its full 200 x 100, which makes the limit 1000 - 200 =
    // 800.
    h.view->SetScrollBars(ssNone);
    SetImage(*h.view, 1000, 100, Pattern);
    h.view->SetMouseInteract({miSelect});
    int maxX, maxY;
    h.view->GetMaxViewXY(maxX, maxY);
    ASSERT_EQ(maxX, 800);
    Mouse m{*h.view};
    m.Press(150, 20);
    m.Move(180, 30);  // inside: no scroll
    EXPECT_EQ(h.view->GetViewX(), 0);
    m.Move(260, 60);  // 61 pixels right of the drawn area
    EXPECT_EQ(h.view->GetViewX(), 800);
    // The client anchor of -650 plus the view position 800 is still image column 150.
    EXPECT_EQ(h.view->DragState().AnchorX, 150 - 800);
    EXPECT_EQ(h.view->GetSelectionLeft(), 150);  // the anchor stays on its image pixel
    // The pointer stands at 260 + 800 = 1060, past the image, so the right side is held at the
    // last column, 999.
    EXPECT_EQ(h.view->GetSelectionRight(), 999);
    m.Release(260, 60);
    EXPECT_EQ(MaskBox(*h.view), (TSelectionBox{150, 20, 999, 60}));

    // Back to the left, moving the selection: the view scrolls and the selection goes along.
    m.Press(100, 40);  // bitmap column 900, inside
    // The pointer goes from image column 900 to -30, which would put the left side at 150 - 930.
    // The box stops at column 0 instead and keeps its 850 columns, 0..849.
    m.Move(-30, 40);
    EXPECT_EQ(h.view->GetViewX(), 0);
    m.Release(-30, 40);
    EXPECT_EQ(MaskBox(*h.view), (TSelectionBox{0, 20, 849, 60}));
}

TEST(ViewSelection, HoverShowsGripsAndTheMoveCursor) {
    SelectHost h;
    h.SelectBitmapRect(50, 20, 100, 60);
    std::vector<int> grips;
    int inSel = 0;
    // The handler also runs with -1 when no grip is hit, and that is how the last three rows can
    // expect -1.
    h.view->OnMouseInResizingGrip = [&](void*, int g) { grips.push_back(g); };
    h.view->OnMouseInSel = [&](void*) { ++inSel; };
    struct Case {
        int x, y;
        bool shift;
        int grip;
        int cursor;
    };
    // The selection's edges are at x 50 and 101 and at y 20 and 61. Several points lie one or two
    // pixels off an edge and must still find the grip. Opposite grips share a cursor, as 0 and 2
    // do.
    const Case cases[] = {
        {50, 20, false, 0, 1786},  {101, 20, false, 1, 1788}, {103, 62, false, 2, 1786}, {48, 61, false, 3, 1788},
        {51, 40, false, 4, 1789},  {99, 40, false, 5, 1789},  {75, 21, false, 6, 1787},  {75, 60, false, 7, 1787},
        {75, 40, false, -1, 1790}, {150, 90, false, -1, 1785},
        {50, 20, true, -1, 1785},  // Shift: neither grip nor move
    };
    Mouse m{*h.view};
    for (const Case& c : cases) {
        m.mods = c.shift ? Qt::ShiftModifier : Qt::NoModifier;
        m.Hover(c.x, c.y);
        // Calling back() on an empty vector is undefined, so the test stops here if no event has
        // come.
        ASSERT_FALSE(grips.empty());
        EXPECT_EQ(grips.back(), c.grip) << c.x << "," << c.y;
        EXPECT_EQ(h.view->ShownCursor(), c.cursor) << c.x << "," << c.y;
    }
    // The Shift row counts as well: the event depends on the pixel under the pointer, not on
    // whether a grip or the move cursor is shown.
    EXPECT_EQ(inSel, 7);  // every hover over a selected pixel (x 101 and y 61 are outside)
    EXPECT_EQ(h.view->GetCursor(), 1785);  // the view's own cursor is kept
}

// The string records the order of the three events: b before the change, c during it and C once
// when it is finished.
TEST(ViewSelection, EventsOfADrag) {
    SelectHost h;
    std::string log;
    h.view->OnBeforeSelectionChange = [&](void*) { log += 'b'; };
    h.view->OnSelectionChanging = [&](void*) { log += 'c'; };
    h.view->OnSelectionChange = [&](void*) { log += 'C'; };
    Mouse m{*h.view};
    m.Drag(10, 10, 40, 40);
    EXPECT_EQ(log, "bccC");
    log.clear();
    m.Press(20, 20);  // a move
    m.Move(25, 22);
    m.Release(25, 22);
    EXPECT_EQ(log, "bcC");
    // The press at (20, 20) is inside the selection, so the drag moves it by (5, 2): 10..40
    // becomes 15..45 across and 12..42 down.
    EXPECT_EQ(MaskBox(*h.view), (TSelectionBox{15, 12, 45, 42}));
    log.clear();
    m.Press(150, 80);
    m.Release(150, 80);  // a click: deselects, no change event
    EXPECT_EQ(log, "bc");
    EXPECT_FALSE(h.view->GetSelected());
}

TEST(ViewSelection, NoModeNoSelection) {
    ViewHost h(200, 100);
    SetImage(*h.view, 200, 100, Pattern);
    Mouse{*h.view}.Drag(10, 10, 40, 40);
    EXPECT_FALSE(h.view->GetSelected());
}

// A drag must be drawn with no filter so that it can follow the pointer, and the release must
// return to the filter in force at that time.
TEST(ViewSelection, APressPaintsWithoutTheDelayedFilter) {
    SelectHost h;
    h.view->SetZoom(50);
    h.view->SetZoomFilter(rfTriangle);
    h.view->DelayZoomFilter = true;
    Mouse m{*h.view};
    m.Press(10, 10);
    m.Move(30, 30);
    // The rendering is forced here because LastRenderFilter tells only about a rendering that has
    // taken place.
    h.view->RenderNow();
    EXPECT_EQ(h.view->LastRenderFilter(), rfNone);
    // The filter changes in the middle of the drag. A release that put back the filter found at
    // the press would give rfTriangle and fail below.
    h.view->SetZoomFilter(rfBell);  // also what the release restores
    m.Release(30, 30);
    h.view->RenderNow();
    EXPECT_EQ(h.view->LastRenderFilter(), rfBell);
}

// Selections come back in reverse order of saving, and popping with none left returns false.
TEST(ViewSelection, PushAndPop) {
    SelectHost h;
    EXPECT_FALSE(h.view->PopSelection());
    h.SelectBitmapRect(10, 10, 20, 20);
    h.view->PushSelection();
    h.SelectBitmapRect(50, 50, 90, 60);
    h.view->PushSelection();
    // With nothing selected, a pop has to restore the flag and the mask by itself.
    h.view->DeselectAll();
    ASSERT_TRUE(h.view->PopSelection());
    EXPECT_EQ(MaskBox(*h.view), (TSelectionBox{50, 50, 90, 60}));
    ASSERT_TRUE(h.view->PopSelection());
    EXPECT_EQ(MaskBox(*h.view), (TSelectionBox{10, 10, 20, 20}));
    EXPECT_TRUE(h.view->GetSelected());
    EXPECT_TRUE(h.view->SelectionRecord().Visible);  // a loaded selection shows its border
    // The rectangle's four polygon points are saved along with its mask.
    EXPECT_EQ(h.view->GetSelectionPolygonCount(), 4);
    EXPECT_FALSE(h.view->PopSelection());
}

// A triangle selected by points: the copies take its box and its pixels.
void SelectTriangle(TImagingView& v) {
    // Three points are the fewest that produce a mask. They are appended, so the callers start
    // with a view that has no selection.
    v.SelectionBase = pxsbBitmap;
    v.AddSelectionPoint(4, 2);
    v.AddSelectionPoint(20, 2);
    v.AddSelectionPoint(4, 14);
    v.SelectionBase = pxsbClientArea;
}

TEST(ViewSelection, CopySelectionTo) {
    struct Case {
        TPxBitmapPixelFormat image, copy;
    };
    // 24-bit and 1-bit images keep their format in the copy, while an 8-bit gray one is copied as
    // 24-bit.
    for (const Case c : {Case{Pixel24RGB, Pixel24RGB}, Case{Pixel1Bit, Pixel1Bit}, Case{Pixel8Gray, Pixel24RGB}}) {
        ViewHost h;
        SetImage(*h.view, 30, 20, Pattern);
        TPxBitmap* img = h.view->GetPxBitmap();
        img->SetPixelFormat(c.image);
        // The first byte of each row holds columns 0 to 7 and gets a pattern that changes with the
        // row. The triangle starts at column 4, in the middle of that byte, so a copy that moved
        // whole bytes would show wrong pixels.
        if (c.image == Pixel1Bit)
            for (int y = 0; y < 20; ++y) static_cast<uint8_t*>(img->GetScanline(y))[0] = static_cast<uint8_t>(0xA5 ^ y);
        h.view->Update();
        TPxBitmap copy;
        h.view->CopySelectionTo(copy);  // nothing selected: nothing copied
        EXPECT_EQ(copy.GetWidth(), 0);
        SelectTriangle(*h.view);
        const TPxMask& mask = *h.view->GetSelectionMask();
        h.view->CopySelectionTo(copy);
        ASSERT_EQ(copy.GetPixelFormat(), c.copy) << c.image;
        ASSERT_EQ(copy.GetWidth(), mask.X2 - mask.X1 + 1);
        ASSERT_EQ(copy.GetHeight(), mask.Y2 - mask.Y1 + 1);
        int selected = 0;
        for (int y = 0; y < copy.GetHeight(); ++y)
            for (int x = 0; x < copy.GetWidth(); ++x) {
                // Pixels of the box that lie outside the triangle are expected to be black in the
                // copy, hence the starting value.
                TRGBTriple got, want{0, 0, 0};
                copy.GetPixelRGB(x, y, got);
                if (mask.IsPointInside(mask.X1 + x, mask.Y1 + y)) {
                    img->GetPixelRGB(mask.X1 + x, mask.Y1 + y, want);
                    ++selected;
                }
                ASSERT_EQ(got.rgbtRed, want.rgbtRed) << c.image << " " << x << "," << y;
                ASSERT_EQ(got.rgbtBlue, want.rgbtBlue) << c.image << " " << x << "," << y;
            }
        // The triangle covers about half of its 16 x 12 box, near 96 of 192 pixels. The two bounds
        // make sure that both selected and unselected pixels were compared.
        EXPECT_GT(selected, 50);
        EXPECT_LT(selected, copy.GetWidth() * copy.GetHeight() - 50);
    }
}

TEST(ViewSelection, CopyImageTo) {
    for (TPxBitmapPixelFormat f : {Pixel24RGB, Pixel1Bit}) {
        ViewHost a, b;
        SetImage(*a.view, 30, 20, Pattern);
        a.view->GetPxBitmap()->SetPixelFormat(f);
        a.view->Update();
        // Background and resolution are given values of their own here, so that finding them in
        // the other view shows that they were copied.
        a.view->SetBackground(0x123456);
        a.view->SetDPI(150, 75);
        int changes = 0;
        b.view->OnImageChange = [&](void*) { ++changes; };
        a.view->CopyImageTo(b.view);  // no selection: the whole image
        EXPECT_EQ(b.view->GetPxBitmap()->GetWidth(), 30);
        EXPECT_EQ(b.view->GetPxBitmap()->GetPixelFormat(), f);
        EXPECT_EQ(b.view->GetBackground(), 0x123456);
        EXPECT_EQ(b.view->GetDpiX(), 150);
        // Image, background and resolution arrive as one change, so the receiver gets a single
        // event.
        EXPECT_EQ(changes, 1);
        SelectTriangle(*a.view);
        a.view->CopyImageTo(b.view);
        TPxBitmap expected;
        a.view->CopySelectionTo(expected);
        TPxBitmap* got = b.view->GetPxBitmap();
        ASSERT_EQ(got->GetWidth(), expected.GetWidth());
        ASSERT_EQ(got->GetHeight(), expected.GetHeight());
        // Only the bytes that hold pixels are compared, not the padding at the end of a row. A
        // width of 16 gives 2 bytes at 1 bit and 48 at 24 bits.
        for (int y = 0; y < got->GetHeight(); ++y)
            ASSERT_EQ(0, std::memcmp(got->GetScanline(y), expected.GetScanline(y), (expected.GetWidth() * (f == Pixel1Bit ? 1 : 24) + 7) / 8));

        std::unique_ptr<TBitmap> platform = NewTBitmap();
        // The copy into a platform bitmap follows the same rule: with a selection present it takes
        // only the selected part.
        a.view->CopyImageTo(*platform);
        EXPECT_EQ(platform->Width(), expected.GetWidth());
        EXPECT_EQ(platform->PixelFormat(), f == Pixel1Bit ? pf1bit : pf24bit);
    }
}

} // namespace
} // namespace sx::viewselection_test
