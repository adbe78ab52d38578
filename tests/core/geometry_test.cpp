// Canvas size, flips, quarter turns, crop and rotation: against direct index
// formulas, reference rotations and ImageMagick, and through the processor
// with its undo steps.
#include "core/geometry/flip.h"
#include "core/geometry/rotate90.h"
#include "core/geometry/rotateaa.h"
#include "core/geometry/rotatenearest.h"
#include "core/geometry/rotateshear.h"
#include "core/imagingproc.h"
#include "platform/exceptions.h"
#include "platform/numtext.h"
#include "platform/rowpool.h"

#include "fakeview.h"
#include "rotate_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace sx::geometry_test {
namespace {

// A pixel's stored value whatever the format: the bit, the byte, the word or
// the packed triple.
uint32_t Value(TPxBitmap& b, int x, int y) {
    const auto* r = b.Scanline<uint8_t>(y);
    switch (b.GetPixelFormat()) {
    // The leftmost pixel is the highest bit: x = 10 is byte 1, shifted right by 5.
    case Pixel1Bit: return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case Pixel8Gray:
    case Pixel8Palette: return r[x];
    // The low byte comes first.
    case Pixel16Gray: return r[2 * x] | r[2 * x + 1] << 8;
    // Blue is the lowest byte, so the value reads 0xRRGGBB. Formats not named above are taken to
    // have three bytes per pixel.
    default: return r[3 * x] | r[3 * x + 1] << 8 | r[3 * x + 2] << 16;
    }
}

// Small images stay on the heap unless the threshold says otherwise.
void Place(TPxBitmap& b, TPxBitmapLocation location) {
    // A threshold of 0 lets even a tiny image go to a mapped file. It is set before the location,
    // and both before the pixels are allocated.
    if (location == LocationMappedFile) b.SetMemoryThreshold(0);
    b.SetLocation(location);
}

// A w x h image whose pixels all differ (as far as the format allows).
void MakePattern(TPxBitmap& b, int w, int h, TPxBitmapPixelFormat format, TPxBitmapLocation location = LocationMemory) {
    Place(b, location);
    b.Allocate(w, h, format);
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(b.GetLocation(), location);
    for (int y = 0; y < h; ++y) {
        auto* r = b.Scanline<uint8_t>(y);
        for (int x = 0; x < w; ++x) {
            // The pixel at (1, 0) gets 37 + 0 + 5 = 42; in the 1-bit format 42 / 3 = 14 is even,
            // so its bit is cleared.
            const int v = x * 37 + y * 11 + (x ^ y) * 5;
            switch (format) {
            case Pixel1Bit:
                // The bit is either set or cleared explicitly, so the result does not depend on
                // what the row held before.
                if ((v / 3) & 1) r[x >> 3] |= uint8_t(0x80 >> (x & 7));
                else r[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
                break;
            case Pixel8Gray:
            case Pixel8Palette: r[x] = uint8_t(v); break;
            default:
                r[3 * x] = uint8_t(v);
                r[3 * x + 1] = uint8_t(x * 5 + y * 67);
                r[3 * x + 2] = uint8_t((x ^ y) * 13 + 1);
            }
        }
    }
}

struct Pt {
    int x, y;
};

// Checks out(x, y) == in(from(x, y)) over out's size.
void ExpectPixels(TPxBitmap& mappedIn, TPxBitmap& mappedOut, int outW, int outH, const std::function<Pt(int, int)>& from) {
    // Size and format are settled first, because the loops below rely on them to stay inside the
    // rows.
    ASSERT_EQ(mappedOut.GetWidth(), outW);
    ASSERT_EQ(mappedOut.GetHeight(), outH);
    ASSERT_EQ(mappedOut.GetPixelFormat(), mappedIn.GetPixelFormat());
    // Heap copies: a mapped row per pixel would map a view per pixel.
    TPxBitmap in, out;
    in.Assign(mappedIn);
    out.Assign(mappedOut);
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            // The mapping runs backwards, from a place in the result to its source, so every
            // output pixel is checked exactly once.
            const Pt p = from(x, y);
            ASSERT_EQ(Value(out, x, y), Value(in, p.x, p.y)) << "at " << x << "," << y;
        }
}

const TPxBitmapLocation kLocations[] = {LocationMemory, LocationMappedFile};

TEST(FlipKernel, MirrorsEveryFormatAndWidthOnEveryStorage) {
    // The 1-bit widths cover a full byte (8), a partly used last byte (13), one bit spilling into
    // a fifth byte (33) and a single pixel. Odd sizes have a middle column or row that must stay
    // put.
    const struct {
        TPxBitmapPixelFormat format;
        int w, h;
    } cases[] = {
        {Pixel24RGB, 7, 5}, {Pixel24RGB, 1, 1}, {Pixel8Gray, 9, 4},  {Pixel8Palette, 3, 6},
        {Pixel1Bit, 13, 5}, {Pixel1Bit, 8, 3},  {Pixel1Bit, 1, 2},   {Pixel1Bit, 33, 4},
    };
    for (TPxBitmapLocation location : kLocations)
        for (const auto& c : cases)
            for (int direction : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "format " << int(c.format) << " " << c.w << "x" << c.h
                                                << " direction " << direction << " location " << int(location));
                TPxBitmap in, out;
                // The reference is kept on the heap and never flipped; the second copy is changed
                // in place in the storage under test.
                MakePattern(in, c.w, c.h, c.format);
                MakePattern(out, c.w, c.h, c.format, location);
                FlipKernel(out, direction);
                // Direction 0 mirrors left to right and 1 top to bottom. At width 7, output column
                // 0 must come from column 6.
                ExpectPixels(in, out, c.w, c.h, [&](int x, int y) {
                    return direction == 0 ? Pt{c.w - 1 - x, y} : Pt{x, c.h - 1 - y};
                });
                FlipKernel(out, direction); // twice restores
                ExpectPixels(in, out, c.w, c.h, [](int x, int y) { return Pt{x, y}; });
            }
}

TEST(FlipKernel, OtherFormatsAndDirectionsLeaveTheImage) {
    TPxBitmap in, out;
    // These are the neighbours of the two valid directions, 0 and 1.
    for (int direction : {-1, 2}) {
        MakePattern(in, 5, 4, Pixel24RGB);
        MakePattern(out, 5, 4, Pixel24RGB);
        FlipKernel(out, direction);
        ExpectPixels(in, out, 5, 4, [](int x, int y) { return Pt{x, y}; });
    }
    out.Allocate(3, 2, Pixel16Gray);
    out.Fill(0x1234);
    // One pixel differs from the uniform fill. A mirrored row would carry it to x = 2, so finding
    // it still at 0 shows that nothing moved.
    out.Scanline<uint16_t>(0)[0] = 7;
    FlipKernel(out, 0);
    EXPECT_EQ(Value(out, 0, 0), 7u);
}

TEST(QuarterTurns, MoveEveryPixelOnEveryStorage) {
    // The sizes include single rows and columns as well as pictures larger than 128 pixels on one
    // side.
    const struct {
        TPxBitmapPixelFormat format;
        int w, h;
    } cases[] = {{Pixel24RGB, 7, 5}, {Pixel24RGB, 1, 9}, {Pixel24RGB, 40, 35}, {Pixel24RGB, 130, 67},
                 {Pixel8Gray, 5, 1}, {Pixel8Gray, 70, 129}, {Pixel8Palette, 33, 34}};
    for (TPxBitmapLocation location : kLocations)
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "format " << int(c.format) << " " << c.w << "x" << c.h << " location "
                                            << int(location));
            TPxBitmap in, right, left;
            MakePattern(in, c.w, c.h, c.format, location);
            // The target's storage is chosen before the turn and must survive it, as checked
            // below. The left target keeps its default, so mapped sources are also turned into a
            // bitmap placed differently.
            Place(right, location);
            Rotate90Right(in, right);
            // Width and height trade places. Turning 7 x 5 to the right puts the bottom-left
            // pixel, (0, 4), at the top left.
            ExpectPixels(in, right, c.h, c.w, [&](int x, int y) { return Pt{y, c.h - 1 - x}; });
            EXPECT_EQ(right.GetLocation(), location);
            Rotate90Left(in, left);
            // Turning left brings the top-right pixel to the top left: for 7 x 5, output (0, 0)
            // reads (6, 0).
            ExpectPixels(in, left, c.h, c.w, [&](int x, int y) { return Pt{c.w - 1 - y, x}; });
            Rotate90Right(in, left); // into a bitmap of the right shape already
            ExpectPixels(in, left, c.h, c.w, [&](int x, int y) { return Pt{y, c.h - 1 - x}; });
        }
    // A palette goes with the indices.
    TPxBitmap in, out;
    MakePattern(in, 3, 2, Pixel8Palette);
    // One entry is given a recognisable colour so that a lost or default palette is noticed.
    in.GetPalette()[200] = CreateRGB(1, 2, 3);
    Rotate90Left(in, out);
    ASSERT_NE(out.GetPalette(), nullptr);
    EXPECT_EQ(out.GetPalette()[200].rgbtGreen, 2);
}

// There is no tolerance: 89.999 and -180.0000001 are refused. Negative angles, angles beyond a
// full turn and even 1e300 are accepted.
TEST(IsMultipleOf90, WholeMultiplesOnly) {
    const struct {
        double angle;
        bool want;
    } cases[] = {{0, true},     {90, true},    {-90, true}, {270, true},  {360, true},   {720, true},
                 {45, false},   {90.5, false}, {89.999, false}, {1e300, true}, {-180.0000001, false}};
    for (const auto& c : cases) EXPECT_EQ(IsMultipleOf90(c.angle), c.want) << c.angle;
}

// ---------------------------------------------------------------- against ImageMagick

std::optional<std::string> Run(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return std::nullopt;
    std::string out;
    char buf[4096];
    // The byte count is passed along because raw pixel data may contain zero bytes, which would
    // end a C string.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (pclose(p) != 0) return std::nullopt;
    return out;
}

// When the program is absent, the shell's lookup fails, Run returns nothing, and the empty
// fallback differs from the expected line.
bool HaveConvert() { return Run("command -v convert >/dev/null && echo y").value_or("") == "y\n"; }

// The image as raw RGB bytes, top row first.
std::string Rgb(TPxBitmap& b) {
    std::string s;
    for (int y = 0; y < b.GetHeight(); ++y) {
        const auto* r = b.Scanline<uint8_t>(y);
        // Rows store blue first, so the bytes are taken in reverse. Just the pixels are copied,
        // without row padding. The image must be 24-bit.
        for (int x = 0; x < b.GetWidth(); ++x) s += {char(r[3 * x + 2]), char(r[3 * x + 1]), char(r[3 * x])};
    }
    return s;
}

// What ImageMagick makes of the image with the given options.
std::string Magick(TPxBitmap& b, const std::string& options) {
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's input.
    const std::string in = (std::filesystem::temp_directory_path() / ("geometry_" + std::to_string(getpid()) + ".rgb")).string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the command reads it.
    std::ofstream(in, std::ios::binary) << Rgb(b);
    const auto out = Run("convert -size " + std::to_string(b.GetWidth()) + "x" + std::to_string(b.GetHeight()) +
                         " -depth 8 rgb:" + in + " " + options + " -depth 8 rgb:-");
    std::filesystem::remove(in);
    // The message is 16 bytes long, which no RGB picture can be, since those have a multiple of 3.
    // A failed command therefore shows up as a mismatch.
    return out.value_or("(convert failed)");
}

// Joins a processor to a fake view and gives it room for ten undo steps. The view is declared
// first, so it is destroyed after the processor that was attached to it.
class ProcOnView : public ::testing::Test {
protected:
    void SetUp() override {
        proc.SetAttachedImaging(&view);
        proc.SetUndoLimit(10);
    }
    void TearDown() override { proc.SetAttachedImaging(nullptr); }
    TPxBitmap& Image() { return *view.px; }
    std::string Caption(int index = 0) {
        // This text remains if there is no step at the index. Index 0 is the newest step.
        std::string s = "(none)";
        proc.GetUndoCaption(index, s);
        return s;
    }
    FakeView view;
    TImagingProc proc;
};

TEST_F(ProcOnView, FlipsAndCanvasSizeMatchImageMagick) {
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick not installed";
    // Both canvas sizes shrink one side of the 13 x 11 picture and extend the other, so cropping
    // and filling with background are tested together. The NorthWest gravity corresponds to the 0,
    // 0 arguments.
    const struct {
        const char* options;
        std::function<void(TImagingProc&)> ours;
    } cases[] = {
        {"-flop", [](TImagingProc& p) { p.Flip(0); }},
        {"-flip", [](TImagingProc& p) { p.Flip(1); }},
        {"-background '#0A141E' -gravity NorthWest -extent 20x7", [](TImagingProc& p) { p.ImageResize(20, 7, 0, 0); }},
        {"-background '#0A141E' -gravity NorthWest -extent 9x16", [](TImagingProc& p) { p.ImageResize(9, 16, 0, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // The pattern is drawn afresh for each case, because the case before it changed the image.
        MakePattern(Image(), 13, 11, Pixel24RGB);
        // The expected picture is made first, since the operation below replaces the image it is
        // made from.
        const std::string want = Magick(Image(), c.options);
        view.background = TColor(0x1E140A); // red 0x0A in the low byte
        c.ours(proc);
        EXPECT_EQ(Rgb(Image()), want);
    }
}

TEST_F(ProcOnView, FlipTakesTheAlphaChannelAlongAndPushesNoUndo) {
    MakePattern(Image(), 6, 4, Pixel24RGB);
    TPxBitmap alpha;
    MakePattern(alpha, 6, 4, Pixel8Gray);
    Image().GetAlphaChannel()->Assign(alpha);
    proc.Flip(0);
    proc.Flip(1);
    // The two flips together are a half turn, so (0, 0) must hold what was at (5, 3).
    ExpectPixels(alpha, *Image().GetAlphaChannel(), 6, 4, [](int x, int y) { return Pt{5 - x, 3 - y}; });
    EXPECT_EQ(proc.UndoCount(), 0);
    EXPECT_EQ(view.imageChanges, 2);
}

TEST_F(ProcOnView, ImageResizeStepsAndBadSizes) {
    MakePattern(Image(), 6, 4, Pixel24RGB);
    // Asking for the alpha channel is enough to create one; the resize below must then remove it.
    Image().GetAlphaChannel();
    // A zero or negative side is refused before anything happens: no undo step and no announced
    // change.
    proc.ImageResize(0, 9, 0, 0);
    proc.ImageResize(9, -1, 0, 0);
    EXPECT_EQ(proc.UndoCount(), 0);
    EXPECT_EQ(view.imageChanges, 0);
    EXPECT_EQ(Image().GetWidth(), 6);

    proc.ImageResize(3, 8, 0, 0);
    EXPECT_EQ(Caption(), "ImageResize 3,8");
    EXPECT_EQ(Image().GetWidth(), 3);
    EXPECT_EQ(Image().GetHeight(), 8);
    EXPECT_EQ(view.alphaRemovals, 1);
    EXPECT_FALSE(Image().HasAlphaChannel());

    // With no image left the call does nothing, so the count stays at the one step pushed above.
    view.px->FreeImage();
    proc.ImageResize(5, 5, 0, 0);
    EXPECT_EQ(proc.UndoCount(), 1);
}

TEST_F(ProcOnView, CropSelKeepsTheMaskedPixelsOnBackground) {
    for (TPxBitmapPixelFormat format : {Pixel24RGB, Pixel1Bit, Pixel8Gray, Pixel8Palette}) {
        SCOPED_TRACE(int(format));
        TPxBitmap original;
        MakePattern(original, 12, 9, format);
        MakePattern(Image(), 12, 9, format);
        // The same entry is set in both copies, so that the palette can be checked after the crop.
        if (format == Pixel8Palette) Image().GetPalette()[77] = original.GetPalette()[77] = CreateRGB(7, 8, 9);
        // A TColor holds red in its low byte, so this is red 1, green 2, blue 3. The other formats
        // use black, which they store as 0.
        view.background = format == Pixel24RGB ? TColor(0x030201) : TColor(0);
        // A diagonal of the box (2, 3)-(6, 5) and one more pixel.
        view.mask.Allocate(12, 9, 1);
        // Sets (2, 3), (4, 4) and (6, 5). Together with (3, 3) their bounding box is 5 wide and 3
        // high, and most of the box stays unselected.
        for (int k = 0; k < 3; ++k) view.mask.SetPixel(2 + 2 * k, 3 + k, 1);
        view.mask.SetPixel(3, 3, 1);
        view.selected = true;
        // Steps pile up over the formats of this loop, so the count is compared with its value
        // just before the crop.
        const int undo = proc.UndoCount();
        proc.CropSel();
        EXPECT_EQ(proc.UndoCount(), undo + 1);
        EXPECT_EQ(Caption(), "CropSel");
        ASSERT_EQ(Image().GetWidth(), 5);
        ASSERT_EQ(Image().GetHeight(), 3);
        ASSERT_EQ(Image().GetPixelFormat(), format);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                // The mask keeps the original image's coordinates, so a position in the cropped
                // picture is shifted by the box corner, (2, 3).
                const bool in = view.mask.GetPixel(x + 2, y + 3) != 0;
                const uint32_t background = format == Pixel24RGB ? 0x010203 : 0; // blue byte first
                EXPECT_EQ(Value(Image(), x, y), in ? Value(original, x + 2, y + 3) : background) << x << "," << y;
            }
        if (format == Pixel8Palette) {
            EXPECT_EQ(Image().GetPalette()[77].rgbtBlue, 9);
        }
    }
}

// The step is pushed and a change announced even though the picture keeps its size.
TEST_F(ProcOnView, CropSelWithoutASelectionOnlyPushesItsStep) {
    MakePattern(Image(), 5, 4, Pixel24RGB);
    view.mask.Allocate(5, 4, 1);
    view.mask.SetPixel(1, 1, 1); // a mask without a selection does not count
    proc.CropSel();
    EXPECT_EQ(Caption(), "CropSel");
    EXPECT_EQ(Image().GetWidth(), 5);
    EXPECT_EQ(view.imageChanges, 1);
}

// ---------------------------------------------------------------- rotation

// The production kernel's result beside the oracle's, as pictures.
oracle::TImg Picture(TPxBitmap& b) {
    // The pixels are read from a heap copy, which avoids mapping a file view for every row.
    TPxBitmap heap;
    heap.Assign(b);
    return b.GetPixelFormat() == Pixel1Bit ? oracle::FromBits(heap) : oracle::FromBitmap(heap);
}

void ExpectSame(const oracle::TImg& ours, const oracle::TImg& want) {
    ASSERT_EQ(ours.W, want.W);
    ASSERT_EQ(ours.H, want.H);
    // In the message, i / B is the pixel's number; its remainder by W is the column and its
    // quotient the row. With 3 bytes per pixel and width 7, byte 25 belongs to pixel 8, at 1,1.
    for (size_t i = 0; i < want.D.size(); ++i)
        ASSERT_EQ(int(ours.D[i]), int(want.D[i])) << "pixel " << i / want.B % want.W << "," << i / want.B / want.W;
}

TEST(ShearSizes, OfTheHundredByFiftyPicture) {
    // The 112 and 94 expected here are the width and height that the rotation test on a view
    // demands for the same picture and angle.
    const TShearSizes z = ShearSizes(100, 50, 30);
    EXPECT_EQ(z.W1, 114);
    EXPECT_EQ(z.T, 7);
    EXPECT_EQ(z.U, 108);
    EXPECT_EQ(z.K, 14);
    EXPECT_EQ(z.H2, 94);
    EXPECT_EQ(z.W3, 112);
}

TEST(RotateKernels, EqualTheirOraclesByteForByte) {
    // The list covers each quadrant in both directions, both sides of 45 degrees, exact quarter
    // turns, more than a full turn and a tiny negative angle.
    const double angles[] = {30, -30, 10.0004, 44.9, 45, 60, 90, 135, -100, 180, 200, -170, 270, 275, -90, 359, 720.5, -1e-3};
    const struct {
        int w, h;
    } sizes[] = {{7, 5}, {1, 9}, {13, 1}, {1, 1}, {20, 31}};
    // The bytes are in stored order, blue first, so they match CreateRGB(77, 10, 200) in the calls
    // below.
    const uint8_t bg24[3] = {200, 10, 77}, bg8 = 99;
    for (TPxBitmapLocation location : {LocationMemory, LocationMappedFile, LocationTBitmap})
        for (const auto& size : sizes)
            for (double angle : angles) {
                // The other storages on a few cases: every row access maps a view in the file.
                const bool few = size.w == 20 && (angle == 30 || angle == 135 || angle == -100 || angle == 270);
                // Outside plain memory just the 20 x 31 picture at 30, 135, -100 and 270 degrees
                // is run.
                if (location != LocationMemory && !few) continue;
                SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " by " << angle << " location "
                                                << int(location));
                for (bool aa : {false, true}) {
                    SCOPED_TRACE(aa ? "antialias" : "no antialias");
                    TPxBitmap b;
                    MakePattern(b, size.w, size.h, Pixel24RGB, location);
                    // The kernels turn the bitmap in place, so the oracle's input has to be
                    // captured beforehand.
                    const oracle::TImg in = Picture(b);
                    RotateKernel(b, aa, nullptr, angle, CreateRGB(77, 10, 200), nullptr);
                    ExpectSame(Picture(b), oracle::RotateShear(in, aa, angle, bg24));
                    // The result must end up in the same kind of storage as the source, although
                    // its size has usually changed.
                    EXPECT_EQ(b.GetLocation(), location);

                }
                for (bool aa : {false, true}) {
                    TPxBitmap b;
                    MakePattern(b, size.w, size.h, Pixel8Gray, location);
                    const oracle::TImg in = Picture(b);
                    Rotate8BitKernel(b, aa, bg8, angle, nullptr, nullptr);
                    ExpectSame(Picture(b), oracle::RotateShear(in, aa, angle, &bg8));
                }
                for (int mode : {1, 2}) {
                    SCOPED_TRACE(mode == 1 ? "bilinear" : "bicubic");
                    TPxBitmap b;
                    MakePattern(b, size.w, size.h, Pixel24RGB, location);
                    const oracle::TImg in = Picture(b);
                    // This kernel takes its background as a TColor rather than a triple, hence the
                    // conversion of the same colour.
                    RotateAntialiasKernel(b, TripleToColor(CreateRGB(77, 10, 200)), mode, angle, nullptr, nullptr);
                    ExpectSame(Picture(b), oracle::RotateResampling(in, mode, angle, bg24));
                    // The bitmap now holds the turned picture, so it is allocated and drawn again,
                    // this time in gray.
                    MakePattern(b, size.w, size.h, Pixel8Gray, location);
                    const oracle::TImg in8 = Picture(b);
                    RotateAntialiasAlpha(b, bg8, mode, angle);
                    ExpectSame(Picture(b), oracle::RotateResampling(in8, mode, angle, &bg8));
                }
                // The flag chooses the bit for uncovered corners, which the oracle receives as 1
                // or 0.
                for (bool fill : {false, true}) {
                    TPxBitmap b;
                    MakePattern(b, size.w, size.h, Pixel1Bit, location);
                    const oracle::TImg in = Picture(b);
                    TPxProgressRec progress;
                    Rotate1BitKernel(b, fill, progress, angle);
                    ExpectSame(Picture(b), oracle::RotateNearest(in, fill ? 1 : 0, angle));
                }
                TPxBitmap b;
                MakePattern(b, size.w, size.h, Pixel8Palette, location);
                const oracle::TImg in = Picture(b);
                // For paletted pictures the background is an index, and pixels are moved without
                // blending.
                Rotate8BitNearestKernel(b, bg8, angle);
                ExpectSame(Picture(b), oracle::RotateNearest(in, bg8, angle));
            }
}

TEST(RotateKernels, ResultsDoNotDependOnTheThreadCount) {
    auto run = [](int threads, bool resampling) {
        // The thread count applies until this object goes out of scope, so each run sets its own.
        ScopedFilterThreads scoped(threads);
        TPxBitmap b;
        MakePattern(b, 150, 130, Pixel24RGB);
        if (resampling) RotateAntialiasKernel(b, clWhite, 2, 33.3, nullptr, nullptr);
        else RotateKernel(b, true, nullptr, 33.3, CreateRGB(1, 2, 3), nullptr);
        return Picture(b);
    };
    // Splitting the work over three threads must not change a single byte, in either the
    // resampling or the shear kernel.
    for (bool resampling : {false, true}) ExpectSame(run(3, resampling), run(1, resampling));
}

TEST(RotateKernels, ProgressClimbsFromTheCallingThread) {
    // More than one thread is needed for the check below to mean anything: a report sent from a
    // worker would set otherwise.
    ScopedFilterThreads scoped(3);
    const auto caller = std::this_thread::get_id();
    std::vector<int> seen;
    bool otherThread = false;
    const TPxProgressEvent record = [&](void*, int p) {
        seen.push_back(p);
        otherThread |= std::this_thread::get_id() != caller;
    };
    TPxBitmap b;
    MakePattern(b, 90, 70, Pixel24RGB);
    RotateKernel(b, true, nullptr, 20, CreateRGB(0, 0, 0), record);
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(otherThread);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.front(), 0);
    EXPECT_LE(seen.back(), 100);
    const TShearSizes z = ShearSizes(90, 70, 20);
    // The number of reports follows from the sizes: the 70 rows of the source plus two of the
    // values computed by ShearSizes.
    EXPECT_EQ(seen.size(), size_t(70 + z.W1 + z.H2));
}

TEST(BicubicSample, FoldsUndershootAndCapsOvershootAtABlackToWhiteEdge) {
    // Columns 0..3 black, 4..7 white.
    std::vector<uint8_t> bits(8 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x) bits[size_t(y * 8 + x)] = 255;
    const uint8_t bg = 0;
    // Sampling at row 1 of 4 with columns between 2.5 and 4.5 keeps the four-by-four neighbourhood
    // inside the picture, so the background plays no part.
    const TSampleSource source{bits.data(), 8, 4, 1, &bg};
    const struct {
        double x;
        int want;
    } cases[] = {
        {2.5, 31},  // -0.125 x 255 below zero: folded, not wrapped
        {4.5, 255}, // 286.875: capped, not wrapped
        {3.5, 127}, {4.0, 255}, {3.0, 0},
    };
    for (const auto& c : cases) {
        // None of the cases expects 7, so a call that wrote nothing would fail.
        uint8_t v = 7;
        BicubicSample(source, c.x, 1.0, &v);
        EXPECT_EQ(v, c.want) << c.x;
    }
}

TEST_F(ProcOnView, RotateSizesCornersAndAlphaOnEveryPath) {
    // Mode 7 names no resampling filter tested elsewhere here; it must still give the same size,
    // corners and alpha as the others.
    const struct {
        bool aa;
        int mode;
    } paths[] = {{false, 0}, {true, 0}, {true, 1}, {true, 2}, {true, 7}};
    for (const auto& p : paths) {
        SCOPED_TRACE(testing::Message() << "antialias " << p.aa << " mode " << p.mode);
        MakePattern(Image(), 100, 50, Pixel24RGB);
        Image().GetAlphaChannel()->Fill(200);
        // The background is red 0x0A, green 0x0B, blue 0x0C, which Value returns with blue lowest,
        // as 0x0A0B0C.
        proc.Rotate(p.aa, static_cast<uint8_t>(p.mode), 30, TColor(0x0C0B0A));
        ASSERT_EQ(Image().GetWidth(), 112);
        ASSERT_EQ(Image().GetHeight(), 94);
        ASSERT_TRUE(Image().HasAlphaChannel());
        TPxBitmap& alpha = *Image().GetAlphaChannel();
        ASSERT_EQ(alpha.GetWidth(), 112);
        ASSERT_EQ(alpha.GetHeight(), 94);
        // After a 30 degree turn the corners of the larger canvas lie outside the picture, so they
        // show the background in the image and 0 in the alpha channel.
        for (Pt corner : {Pt{0, 0}, Pt{111, 0}, Pt{0, 93}, Pt{111, 93}}) {
            EXPECT_EQ(Value(Image(), corner.x, corner.y), 0x0A0B0Cu) << corner.x << "," << corner.y;
            EXPECT_EQ(Value(alpha, corner.x, corner.y), 0u) << corner.x << "," << corner.y;
        }
        EXPECT_NEAR(Value(alpha, 56, 47), 200, 1); // bicubic weights sum to 1 up to rounding
        EXPECT_EQ(Caption(), "Rotate 30");
    }
}

TEST_F(ProcOnView, RotateQuarterTurnsMatchImageMagick) {
    // Positive angles turn counterclockwise, opposite to the external program's, so the signs
    // differ. A clockwise turn makes the 13 x 11 picture 11 x 13 and sends its top-left pixel to
    // (10, 0).
    const struct {
        double angle;
        const char* options;
        Pt topLeftTo; // where the top-left pixel of a 13 x 11 picture goes
    } cases[] = {{-90, "-rotate 90", {10, 0}}, {90, "-rotate -90", {0, 12}}, {180, "-rotate 180", {12, 10}}};
    const bool magick = HaveConvert();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        MakePattern(Image(), 13, 11, Pixel24RGB);
        const uint32_t topLeft = Value(Image(), 0, 0);
        const std::string want = magick ? Magick(Image(), c.options) : "";
        proc.Rotate(false, 0, c.angle, -1);
        // This check needs no external program, so the direction is tested even where it is not
        // installed.
        EXPECT_EQ(Value(Image(), c.topLeftTo.x, c.topLeftTo.y), topLeft);
        if (magick) {
            EXPECT_EQ(Rgb(Image()), want);
        }
    }
}

TEST_F(ProcOnView, RotateAnglesAndFormats) {
    MakePattern(Image(), 9, 7, Pixel24RGB);
    const std::string before = Rgb(Image());
    // Zero, not-a-number and infinity are ignored entirely, but 360 below counts as an operation:
    // it pushes a step while the pixels stay the same.
    proc.Rotate(true, 0, 0, -1);
    proc.Rotate(true, 0, std::nan(""), -1);
    proc.Rotate(true, 0, INFINITY, -1);
    EXPECT_EQ(proc.UndoCount(), 0);
    EXPECT_EQ(view.imageChanges, 0);
    proc.Rotate(true, 0, 360, -1);
    EXPECT_EQ(proc.UndoCount(), 1);
    EXPECT_EQ(Rgb(Image()), before);

    // To a thousandth of a degree; the caption in the general format.
    TPxBitmap ten;
    MakePattern(ten, 9, 7, Pixel24RGB);
    RotateKernel(ten, true, nullptr, 10, CreateRGB(0, 0, 0), nullptr);
    {
        ScopedDecimalSeparator comma(',');
        // The angle used for the pixels is rounded to 10.000, while the caption keeps the digits
        // given and the comma set for this scope.
        proc.Rotate(true, 0, 10.0004, clBlack);
    }
    EXPECT_EQ(Caption(), "Rotate 10,0004");
    EXPECT_EQ(Rgb(Image()), Rgb(ten));

    // A 16-bit image is left as it is, without an undo step.
    Image().Allocate(4, 3, Pixel16Gray);
    Image().Fill(0x1234);
    const int undo = proc.UndoCount();
    proc.Rotate(true, 1, 30, -1);
    EXPECT_EQ(proc.UndoCount(), undo);
    EXPECT_EQ(Image().GetWidth(), 4);

    // A 1-pixel image turned a little keeps a pixel.
    Image().Allocate(1, 1, Pixel24RGB);
    // The shear path and the bicubic path are both tried, each at one degree.
    for (const auto& p : {std::pair{false, 0}, std::pair{true, 2}}) {
        proc.Rotate(p.first, static_cast<uint8_t>(p.second), 1, -1);
        EXPECT_GE(Image().GetWidth(), 1);
        EXPECT_GE(Image().GetHeight(), 1);
    }
}

TEST_F(ProcOnView, RotatePalettedImagesWithoutBlendingAndGrayWithIt) {
    MakePattern(Image(), 21, 17, Pixel8Palette);
    Image().GetPalette()[3] = CreateRGB(9, 8, 7);
    // Every index in the source is collected; the turned picture may contain these and no others,
    // because an average of two indices would name an unrelated colour.
    std::set<uint32_t> indices{0}; // the background index
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 21; ++x) indices.insert(Value(Image(), x, y));
    // Bicubic mode is requested on purpose: a paletted image must be turned without blending
    // regardless.
    proc.Rotate(true, 2, 33, clBlack);
    ASSERT_EQ(Image().GetPixelFormat(), Pixel8Palette);
    EXPECT_EQ(Image().GetPalette()[3].rgbtRed, 9);
    for (int y = 0; y < Image().GetHeight(); ++y)
        for (int x = 0; x < Image().GetWidth(); ++x) ASSERT_TRUE(indices.count(Value(Image(), x, y))) << x << "," << y;

    // Gray levels blend: the same turn with and without antialias differs.
    TPxBitmap sharp;
    MakePattern(sharp, 21, 17, Pixel8Gray);
    // The comparison picture uses the same angle and background, so a difference can only come
    // from blending.
    Rotate8BitKernel(sharp, false, 0, 33, nullptr, nullptr);
    MakePattern(Image(), 21, 17, Pixel8Gray);
    proc.Rotate(true, 0, 33, clBlack);
    EXPECT_NE(Picture(Image()).D, Picture(sharp).D);
}

TEST_F(ProcOnView, RotateOneBitImagesAndTheirAlpha) {
    MakePattern(Image(), 13, 6, Pixel1Bit);
    TPxBitmap alpha;
    MakePattern(alpha, 13, 6, Pixel8Gray);
    Image().GetAlphaChannel()->Assign(alpha);
    const oracle::TImg in = Picture(Image());
    proc.Rotate(true, 0, 90, clWhite);
    // White becomes bit 1 as the background, and the result is that of the nearest-pixel rotation
    // despite the antialias flag.
    ExpectSame(Picture(Image()), oracle::RotateNearest(in, 1, 90));
    // The alpha channel makes the same quarter turn to the left: its new top-left value comes from
    // (12, 0).
    ExpectPixels(alpha, *Image().GetAlphaChannel(), 6, 13, [](int x, int y) { return Pt{12 - y, x}; });
}

// Operations whose new size cannot be had: rows an int cannot measure, or no
// storage at all (and then no undo copy either: those run without AutoUndo, so
// that the operation itself meets the failure). On the own bitmap and on a
// view's platform bitmap alike, the image, its alpha channel and the undo list
// stay as they were, nothing is announced, and the error comes out.
TEST(SizedOperations, ASizeThatCannotBeHadLeavesImageAndUndoList) {
    // The entries without the storage flag fail on their size alone. A row of 2147483647
    // three-byte pixels, for instance, needs 6442450941 bytes, more than an int can express.
    const struct {
        const char* name;
        bool noStorage;
        std::function<void(TImagingProc&)> run;
    } ops[] = {
        {"canvas 2147483647 x 2", false, [](TImagingProc& p) { p.ImageResize(INT32_MAX, 2, 0, 0); }},
        {"canvas centred", true, [](TImagingProc& p) { p.ImageResize(300, 200, 1, 1); }},
        {"resample 2147483647 x 1", false, [](TImagingProc& p) { p.Resample(INT32_MAX, 1, rfTriangle); }},
        {"stretch 1000 x 2147483647", false, [](TImagingProc& p) { p.Resample(1000, INT32_MAX, rfNone); }},
        {"resample", true, [](TImagingProc& p) { p.Resample(300, 200, rfLanczos3); }},
        {"shear rotation", true, [](TImagingProc& p) { p.Rotate(true, 0, 30, -1); }},
        {"resampling rotation", true, [](TImagingProc& p) { p.Rotate(true, 1, 30, -1); }},
        {"quarter turn", true, [](TImagingProc& p) { p.Rotate(false, 0, 90, -1); }},
        {"crop", true, [](TImagingProc& p) { p.CropSel(); }},
    };
    for (bool platform : {false, true}) {
        for (const auto& op : ops) {
            SCOPED_TRACE(std::string(op.name) + (platform ? " on a platform bitmap" : " on its own bitmap"));
            FakeView view(true, platform);
            TImagingProc proc;
            proc.SetAttachedImaging(&view);
            proc.SetUndoLimit(2);
            proc.SetAutoUndo(!op.noStorage);
            TPxBitmap& image = *proc.GetPxBitmap();
            // These separate copies stay untouched and serve as the reference after the failure.
            TPxBitmap pattern, alpha;
            MakePattern(pattern, 12, 9, Pixel24RGB);
            MakePattern(alpha, 12, 9, Pixel8Gray);
            image.Assign(pattern);
            image.GetAlphaChannel()->Assign(alpha);
            view.mask.Allocate(12, 9, 1);
            // One selected pixel gives the crop something to do; the other operations do not
            // depend on it.
            view.mask.SetPixel(4, 4, 1);
            view.selected = true;
            // The list is full: a step pushed and dropped again would lose its oldest entry.
            proc.PushUndoCaptioned("first", UndoBitmap);
            proc.PushUndoCaptioned("second", UndoBitmap);
            const int changes = view.imageChanges;
            // Storage is made to fail just before the operation, after the image, alpha channel
            // and undo steps have been set up.
            if (op.noStorage) TPxBitmap::SetStorageFaultsForTest(true, true, false);
            // EXPECT rather than ASSERT lets the test go on if nothing is thrown, so that the
            // faults are switched off again for later tests.
            EXPECT_THROW(op.run(proc), EOutOfMemory);
            // The faults must end before the checks, which make heap copies of their own.
            TPxBitmap::SetStorageFaultsForTest(false, false, false);
            ExpectPixels(pattern, image, 12, 9, [](int x, int y) { return Pt{x, y}; });
            ASSERT_TRUE(image.HasAlphaChannel());
            ExpectPixels(alpha, *image.GetAlphaChannel(), 12, 9, [](int x, int y) { return Pt{x, y}; });
            ASSERT_EQ(proc.UndoCount(), 2);
            std::string caption;
            // Index 1 is the older of the two steps. It would be gone if the failed operation had
            // pushed one of its own.
            proc.GetUndoCaption(1, caption);
            EXPECT_EQ(caption, "first");
            EXPECT_EQ(view.imageChanges, changes);
            if (platform) { EXPECT_EQ(view.tbitmap->Width(), 12); }
            // And the image still works: the same operation at a size that can be had.
            proc.ImageResize(13, 9, 0, 0);
            EXPECT_EQ(image.GetWidth(), 13);
        }
    }
}

} // namespace
} // namespace sx::geometry_test
