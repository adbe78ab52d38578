// Magic-wand regions on small drawn fixtures: the outline's points, the mask
// the fill and the global selection leave, and the inputs that give nothing.
#include "core/select/magicwand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sx {
namespace {

// One character per pixel: '.' white, '#' red, 'o' a red 10 off in each
// channel, '*' blue.
void Draw(TPxBitmap& b, const std::vector<std::string>& rows) {
    // The first row sets the width, so there must be at least one row and the later ones must be
    // no shorter.
    b.Allocate(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), Pixel24RGB);
    for (int y = 0; y < b.GetHeight(); ++y) {
        uint8_t* p = b.Scanline(y);
        for (int x = 0; x < b.GetWidth(); ++x) {
            // Bytes are in the order blue, green, red. A character without a case of its own stays
            // white.
            uint8_t bgr[3] = {255, 255, 255};
            switch (rows[y][x]) {
            case '#': bgr[0] = 0, bgr[1] = 0, bgr[2] = 200; break;
            case 'o': bgr[0] = 10, bgr[1] = 10, bgr[2] = 210; break;
            case '*': bgr[0] = 200, bgr[1] = 0, bgr[2] = 0; break;
            default: break;
            }
            std::copy_n(bgr, 3, p + 3 * x);
        }
    }
}

// The mask as rows of '1' and '.'.
std::vector<std::string> Rows(const TPxMask& m) {
    std::vector<std::string> rows;
    for (int y = 0; y < m.Height(); ++y) {
        std::string r;
        for (int x = 0; x < m.Width(); ++x) r += m.IsPointInside(x, y) ? '1' : '.';
        rows.push_back(r);
    }
    return rows;
}

// Fills the outline into a fresh mask of the image's size, so that Rows can compare it with the
// mask of a region fill.
std::vector<std::string> FillPoints(const std::vector<TPxPoint>& points, int w, int h) {
    TPxMask m;
    m.Allocate(w, h, 1);
    m.FillPolygons(1, points.data(), static_cast<int>(points.size()));
    return Rows(m);
}

// Points lie on pixel edges: the pixel at (2, 1) is bounded by 2 and 3 across and by 1 and 2 down.
// An outer corner usually comes twice, because the outline cuts it with a diagonal step and both
// ends land on the same point after scaling. The doubled points, their order and the start are all
// part of the expected result, so a tidier but equivalent outline would fail.
TEST(MagicWand, PolygonCorners) {
    struct Case {
        const char* name;
        std::vector<std::string> image;
        int x, y;
        bool maxFilter;
        std::vector<TPxPoint> points;
    };
    const Case cases[] = {
        {"uniform image, tolerance 0", {".....", ".....", "....."}, 2, 1, false,
         {{0, 0}, {5, 0}, {5, 0}, {5, 3}, {5, 3}, {0, 3}, {0, 3}, {0, 0}}},
        {"one isolated pixel", {".....", "..#..", "....."}, 2, 1, false,
         {{2, 1}, {3, 1}, {3, 1}, {3, 2}, {3, 2}, {2, 2}, {2, 2}, {2, 1}}},
        // The trace first tries the direction it last took (up-right at the
        // start), so it runs clockwise from the start beside the top-left pixel.
        {"a concave shape", {".##.", ".#..", ".###", "##.#"}, 1, 0, false,
         {{1, 0}, {1, 0}, {3, 0}, {3, 0}, {3, 1}, {3, 1}, {2, 1}, {2, 2}, {4, 2}, {4, 2}, {4, 4}, {4, 4},
          {3, 4}, {3, 4}, {3, 3}, {2, 3}, {2, 4}, {2, 4}, {0, 4}, {0, 4}, {0, 3}, {0, 3}, {1, 3}}},
        {"maxFilter grows inside the box only", {".....", ".#...", ".##..", "....."}, 1, 1, true,
         {{1, 1}, {3, 1}, {3, 1}, {3, 3}, {3, 3}, {1, 3}, {1, 3}, {1, 1}}},
    };
    for (const Case& c : cases) {
        TPxBitmap b;
        Draw(b, c.image);
        const std::vector<TPxPoint> got = MagicWandPolygon(b, c.x, c.y, c.maxFilter, 0);
        EXPECT_EQ(got, c.points) << c.name;
    }
}

TEST(MagicWand, PolygonEnclosesTheRegion) {
    // The filled outline gives back the region: concave shapes, a one-pixel
    // neck, a shape on the image border and one touching another at a corner.
    const std::vector<std::vector<std::string>> shapes = {
        {"......", ".###..", ".#....", ".####.", "......"},
        {"##.....", "##.....", ".#.....", ".######", "......#"},
        {".#.", "###", ".#."},
        {"##..", "##..", "..##", "..##"},
        {"#.#.#", "#####", "#.#.#"},
    };
    for (const auto& s : shapes) {
        TPxBitmap b;
        Draw(b, s);
        // The seed is the first red pixel in reading order; the search relies on each shape having
        // one.
        int sy = 0;
        while (s[sy].find('#') == std::string::npos) ++sy;
        const int sx = static_cast<int>(s[sy].find('#'));
        TPxMask fill;
        fill.Allocate(b.GetWidth(), b.GetHeight(), 1);
        // The filter is off in both calls, since it grows the outline only inside the region's box
        // but the fill up to the image border, and the two could not be compared.
        MagicWandFill(b, sx, sy, false, 0, fill);
        const auto points = MagicWandPolygon(b, sx, sy, false, 0);
        EXPECT_EQ(FillPoints(points, b.GetWidth(), b.GetHeight()), Rows(fill)) << s[0];
    }
}

TEST(MagicWand, FillAndGlobalMasks) {
    struct Case {
        const char* name;
        std::vector<std::string> image;
        int mode;  // 1 fill, 2 global
        // Applied in turn to the same mask, so a case can show that a second selection adds to the
        // first.
        std::vector<std::pair<int, int>> seeds;
        bool maxFilter;
        int tolerance;
        std::vector<std::string> mask;
    };
    const std::vector<std::string> corner = {"##..", "##..", "..##", "..##"};
    // The 'o' pixels are exactly 10 off the seed in each channel, so tolerance 10 takes them and 9
    // does not. The '#' at the lower right touches them only at a corner: the fill leaves it out
    // and the global selection finds it.
    const std::vector<std::string> near = {"#o*", "oo.", "*.#"};
    const Case cases[] = {
        {"a corner contact is not a neighbour", corner, 1, {{0, 0}}, false, 0, {"11..", "11..", "....", "...."}},
        {"the global selection takes it", corner, 2, {{0, 0}}, false, 0, {"11..", "11..", "..11", "..11"}},
        {"two seeds add both regions", corner, 1, {{0, 0}, {3, 3}}, false, 0, {"11..", "11..", "..11", "..11"}},
        {"maxFilter grows the fill to the border", {"....", ".#..", "....", "...."}, 1, {{1, 1}}, true, 0,
         {"111.", "111.", "111.", "...."}},
        {"within the tolerance", near, 1, {{0, 0}}, false, 10, {"11.", "11.", "..."}},
        {"just outside it", near, 1, {{0, 0}}, false, 9, {"1..", "...", "..."}},
        {"global within the tolerance", near, 2, {{0, 0}}, false, 10, {"11.", "11.", "..1"}},
    };
    for (const Case& c : cases) {
        TPxBitmap b;
        Draw(b, c.image);
        TPxMask m;
        m.Allocate(b.GetWidth(), b.GetHeight(), 1);
        for (const auto& [x, y] : c.seeds) {
            // The global selection has no filter argument, so maxFilter has no effect in mode 2.
            if (c.mode == 1) MagicWandFill(b, x, y, c.maxFilter, c.tolerance, m);
            else MagicWandGlobal(b, x, y, c.tolerance, m);
        }
        EXPECT_EQ(Rows(m), c.mask) << c.name;
    }
}

TEST(MagicWand, InputsThatGiveNothing) {
    struct Case {
        const char* name;
        TPxBitmapPixelFormat format;
        // Each case breaks one condition and keeps the others valid. The image is 4 x 3, so x = 4
        // and y = 3 are the first positions outside it.
        int x, y, tolerance;
    };
    const Case cases[] = {
        {"negative tolerance", Pixel24RGB, 1, 1, -1},
        {"1-bit image", Pixel1Bit, 1, 1, 0},
        {"left of the image", Pixel24RGB, -1, 1, 0},
        {"below the image", Pixel24RGB, 1, 3, 0},
        {"right of the image", Pixel24RGB, 4, 0, 0},
    };
    for (const Case& c : cases) {
        TPxBitmap b;
        Draw(b, {"....", "....", "...."});
        // The image is drawn as 24-bit in each case, because Draw writes three bytes a pixel, and
        // only then switched to the format under test.
        b.SetPixelFormat(c.format);
        EXPECT_TRUE(MagicWandPolygon(b, c.x, c.y, false, c.tolerance).empty()) << c.name;
        TPxMask m;
        m.Allocate(4, 3, 1);
        // One pixel is set beforehand, so a call that clears the mask on refused input fails the
        // test just as one that adds to it would.
        m.SetPixel(3, 2, 1);
        // With the filter on, even a single wrongly selected pixel would spread and show in the
        // mask.
        MagicWandFill(b, c.x, c.y, true, c.tolerance, m);
        MagicWandGlobal(b, c.x, c.y, c.tolerance, m);
        EXPECT_EQ(Rows(m), (std::vector<std::string>{"....", "....", "...1"})) << c.name;
    }
}

} // namespace
} // namespace sx
