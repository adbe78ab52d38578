// The magic-wand routines against their literal references: the same points,
// the same mask bits and box, on random blobs, noise and drawn shapes, from
// seeds all over them, with and without maxFilter.
#include "core/magicwand_oracle.h"
#include "core/select/magicwand.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace sx {
namespace {

struct TImage {
    std::string Name;
    int Width = 0, Height = 0;
    std::vector<uint8_t> Grey;  // one level per pixel, written to all channels but red
    std::vector<uint8_t> Red;
};

// A level per pixel: '#' 0, '.' 255, a digit 25 per step.
TImage Drawn(const std::string& name, const std::vector<std::string>& rows) {
    TImage m{name, static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), {}, {}};
    for (const std::string& r : rows)
        for (const char ch : r) {
            const uint8_t v = ch == '#' ? 0 : ch == '.' ? 255 : static_cast<uint8_t>(25 * (ch - '0'));
            m.Grey.push_back(v);
            m.Red.push_back(v);
        }
    return m;
}

// Blobs: each pixel one of `levels` levels 60 apart, with chance `dense` of
// the first one.
TImage Blobs(int w, int h, double dense, int levels, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0, 1);
    TImage m{"blobs " + std::to_string(w) + "x" + std::to_string(h) + " seed " + std::to_string(seed), w, h, {}, {}};
    for (int i = 0; i < w * h; ++i) {
        const int level = u(gen) < dense ? 0 : 1 + static_cast<int>(gen() % (levels - 1));
        m.Grey.push_back(static_cast<uint8_t>(60 * level));
        m.Red.push_back(static_cast<uint8_t>(60 * level));
    }
    return m;
}

// A ramp with noise in each channel: regions of any shape at a tolerance.
TImage Noise(int w, int h, uint32_t seed) {
    std::mt19937 gen(seed);
    TImage m{"noise seed " + std::to_string(seed), w, h, {}, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            m.Grey.push_back(static_cast<uint8_t>(8 * x + gen() % 24));
            m.Red.push_back(static_cast<uint8_t>(8 * y + gen() % 24));
        }
    return m;
}

void ToBitmap(const TImage& m, TPxBitmap& b) {
    b.Allocate(m.Width, m.Height, Pixel24RGB);
    for (int y = 0; y < m.Height; ++y) {
        uint8_t* p = b.Scanline(y);
        for (int x = 0; x < m.Width; ++x) {
            const size_t i = static_cast<size_t>(y) * m.Width + x;
            p[3 * x] = m.Grey[i];
            p[3 * x + 1] = m.Grey[i];
            p[3 * x + 2] = m.Red[i];
        }
    }
}

std::vector<TImage> Images() {
    std::vector<TImage> images = {
        Drawn("one pixel", {"#"}),
        Drawn("one row", {"##.###.#"}),
        Drawn("one column", {"#", "#", ".", "#"}),
        Drawn("holes", {"#######", "#.##..#", "#######", "##.####", "#######"}),
        Drawn("one-pixel necks", {"##...##", "##...##", ".#####.", "...#...", "..###..", "...#..."}),
        Drawn("corner contacts", {"#.#.#", ".#.#.", "#.#.#", ".#.#."}),
        Drawn("corner contacts on a ring", {"####.", "#..#.", "#..##", "####.", "...##"}),
        Drawn("a ring touching itself at a corner", {".###.", ".#.#.", "##.##", "#...#", "#####"}),
        Drawn("touching every side", {".#..", "####", "..#.", "..##"}),
        Drawn("nearest start inside the box", {".##.", "##..", "#...", "...."}),
        Drawn("staircase", {"....#", "...##", "..##.", ".##..", "##..."}),
        Drawn("spiral", {"#######", "......#", "#####.#", "#...#.#", "#.###.#", "#.....#", "#######"}),
        Drawn("comb", {"#.#.#.#", "#.#.#.#", "#######"}),
        Drawn("levels", {"0123", "1234", "2345", "3456"}),
    };
    uint32_t seed = 1;
    for (const double dense : {0.45, 0.6, 0.75})
        for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 9}, {9, 1}, {7, 5}, {13, 11}, {16, 16}})
            images.push_back(Blobs(w, h, dense, 3, seed++));
    images.push_back(Blobs(67, 3, 0.7, 2, seed++));  // runs across a 64-pixel word
    images.push_back(Noise(12, 10, 7));
    return images;
}

// The mask's bits and box as text.
std::string State(const TPxMask& m) {
    std::string s = std::to_string(m.X1) + "," + std::to_string(m.Y1) + "," + std::to_string(m.X2) + "," +
                    std::to_string(m.Y2) + (m.Full() ? " full\n" : "\n");
    for (int y = 0; y < m.Height(); ++y) {
        for (int x = 0; x < m.Width(); ++x) s += static_cast<char>('0' + m.GetPixel(x, y) % 10);
        s += '\n';
    }
    return s;
}

// Every pixel of a small image, about forty spread over a larger one.
std::vector<std::pair<int, int>> Seeds(const TImage& m) {
    std::vector<std::pair<int, int>> seeds;
    const int n = m.Width * m.Height, stride = std::max(1, n / 40);
    for (int i = 0; i < n; i += stride) seeds.push_back({i % m.Width, i / m.Width});
    return seeds;
}

std::string Where(const TImage& m, int x, int y, bool maxFilter, int tolerance) {
    return m.Name + " at " + std::to_string(x) + "," + std::to_string(y) + (maxFilter ? " maxFilter" : "") +
           " tolerance " + std::to_string(tolerance);
}

TEST(MagicWandDifferential, Polygons) {
    for (const TImage& m : Images()) {
        TPxBitmap b;
        ToBitmap(m, b);
        for (const int tolerance : {0, 30, 70})
            for (const bool maxFilter : {false, true})
                for (const auto& [x, y] : Seeds(m))
                    ASSERT_EQ(MagicWandPolygon(b, x, y, maxFilter, tolerance),
                              oracle::MagicWandPolygon(b, x, y, maxFilter, tolerance))
                        << Where(m, x, y, maxFilter, tolerance);
    }
}

TEST(MagicWandDifferential, Masks) {
    // Masks that already hold something, smaller or much wider than the
    // image, an alpha mask: what is added and how the box grows must match too.
    struct Mask {
        const char* name;
        int growX, growY, bits;
        bool preset;
    };
    const Mask masks[] = {
        {"empty", 0, 0, 1, false},  {"preset", 0, 0, 1, true}, {"smaller", -2, -2, 1, false},
        {"wider", 70, 0, 1, false}, {"alpha", 0, 0, 8, true}};
    for (const TImage& m : Images())
        for (const Mask& k : masks) {
            TPxBitmap b;
            ToBitmap(m, b);
            auto make = [&](TPxMask& mask) {
                mask.Allocate(std::max(m.Width + k.growX, 1), std::max(m.Height + k.growY, 1), k.bits);
                if (k.preset) mask.SetPixel(0, 0, 255);
                if (k.bits == 8) mask.SetFull(true);
            };
            for (const int tolerance : {0, 40})
                for (const auto& [x, y] : Seeds(m))
                    for (const int mode : {0, 1, 2}) {
                        TPxMask got, want;
                        make(got);
                        make(want);
                        if (mode == 2) {
                            MagicWandGlobal(b, x, y, tolerance, got);
                            oracle::MagicWandGlobal(b, x, y, tolerance, want);
                        } else {
                            MagicWandFill(b, x, y, mode == 1, tolerance, got);
                            oracle::MagicWandFill(b, x, y, mode == 1, tolerance, want);
                        }
                        ASSERT_EQ(State(got), State(want))
                            << k.name << (mode == 2 ? " global " : " fill ") << Where(m, x, y, mode == 1, tolerance);
                    }
        }
}

} // namespace
} // namespace sx
