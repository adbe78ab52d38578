// The effect kernels and the frequency-domain image against their literal
// references (effects_oracle.h, ../fft/fft_oracle.h), byte for byte, on small
// random images in heap and mapped storage.
#include "core/effects/bumpmap.h"
#include "core/effects/edgedetect.h"
#include "core/effects/lens.h"
#include "core/effects/morph.h"
#include "core/effects/userfilter.h"
#include "core/effects/wave.h"
#include "core/fft/ftimage.h"

#include "../bitmapstorage.h"
#include "../fft/fft_oracle.h"
#include "effects_oracle.h"
#include "effectstest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace sx;
using namespace effectstest;

namespace {

// The suite has no members of its own. Its TEST_P bodies run once for each of the three Storage
// values below, so a mismatch that appears under one value alone points at how the pixels are
// stored.
class EffectsDifferentialTest : public BitmapStorageTest {};
INSTANTIATE_TEST_SUITE_P(Storage, EffectsDifferentialTest,
                         ::testing::Values(Storage::Heap, Storage::MappedChecked, Storage::MappedWindowed),
                         StorageName);

struct Image {
    int w, h;
    bool few, smooth;
};
// The sizes exercise border rules. At 1x1 all neighbours clamp to the pixel itself, and at 3x2 the
// inner area is empty. The widths 17 and 33 leave a one-bit row ending inside a byte.
const Image kImages[] = {{1, 1, false, false}, {3, 2, true, false}, {17, 13, true, false},
                         {40, 9, false, false}, {33, 31, false, true}, {64, 20, true, true}};

// x2 and y2 are exclusive: {0, 0, w, h} is the whole image. Corners may lie outside the image or
// be inverted, so a kernel has to clip them and accept an empty result.
struct Area {
    int x1, y1, x2, y2;
};
using Kernel = std::function<void(TPxBitmap&, const Area&)>;
// Both functions change the bitmap they are given, so they need separate copies of the same input.
struct Case {
    std::string name;
    Kernel production, reference;
};

std::vector<Case> KernelCases() {
    std::vector<Case> cases;
    // The divisor 0 counts as 1 in the reference, which makes the first filter an identity. The
    // last one needs 64-bit sums: 2000000000 * 255 is 510000000000, far beyond 32 bits.
    const TPxUserFilter filters[] = {
        {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 0},     {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16},
        {{-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1}, {{0, -1, 0, -1, 5, -1, 0, -1, 0}, -3},
        {{2000000000, -7, 1 << 30, 3, 2000000000, -2000000000, 9, 0, 5}, 1000000007}};
    for (const TPxUserFilter& f : filters) {
        cases.push_back({"user filter " + std::to_string(f.Divisor),
                         [f](TPxBitmap& b, const Area& a) {
                             TPxProgressRec progress;
                             UserFilterKernel(b, f, a.x1, a.y1, a.x2, a.y2, progress);
                         },
                         [f](TPxBitmap& b, const Area& a) { oracle::UserFilter(b, f, a.x1, a.y1, a.x2, a.y2); }});
    }
    struct Bump { int lx, ly, lw, lh, percent; uint32_t colour; };
    // A percent of 100 leaves the image as it was and 0 drops the old colour completely. The
    // second light has a negative height and lies left of the image, which flips the sign of its
    // vertical offset.
    for (const Bump m : {Bump{5, 5, 10, 10, 50, 0xFFFFFF}, Bump{-3, 40, 3, -7, 0, 0x80FF10}, Bump{0, 0, 1, 1, 100, 0},
                         Bump{20, 2, 100, 30, 33, 0x123456}}) {
        // The low byte initialises the first member: 0x123456 gives 0x56, 0x34, 0x12.
        const TRGBTriple colour{uint8_t(m.colour), uint8_t(m.colour >> 8), uint8_t(m.colour >> 16)};
        cases.push_back({"bump map " + std::to_string(m.percent),
                         [=](TPxBitmap& b, const Area& a) {
                             TPxProgressRec progress;
                             BumpMapKernel(b, m.lx, m.ly, m.lw, m.lh, m.percent, colour, a.x1, a.y1, a.x2, a.y2, progress);
                         },
                         [=](TPxBitmap& b, const Area& a) {
                             oracle::BumpMap(b, m.lx, m.ly, m.lw, m.lh, m.percent, colour, a.x1, a.y1, a.x2, a.y2);
                         }});
    }
    struct Lens { int x, y, w, h; double n; };
    // The index 0.5 is raised to 1 by the reference. The lens centred on 0,0 loses its left and
    // upper parts to clipping, and on the smallest images the clipped lens is under two pixels and
    // changes nothing.
    for (const Lens l : {Lens{8, 6, 12, 10, 2}, Lens{0, 0, 40, 40, 1.5}, Lens{20, 4, 7, 31, 3}, Lens{5, 5, 6, 6, 0.5}}) {
        cases.push_back({"lens " + std::to_string(l.n),
                         [=](TPxBitmap& b, const Area&) {
                             TPxProgressRec progress;
                             LensKernel(b, l.x, l.y, l.w, l.h, l.n, progress);
                         },
                         [=](TPxBitmap& b, const Area&) { oracle::Lens(b, l.x, l.y, l.w, l.h, l.n); }});
    }
    struct Wave { int amplitude, wavelength, phase; bool reflective; };
    for (const Wave w : {Wave{1, 5, 0, true}, Wave{4, 3, 45, false}, Wave{-9, 2, 270, true}, Wave{30, -4, 10, false}}) {
        cases.push_back({"wave " + std::to_string(w.amplitude),
                         [=](TPxBitmap& b, const Area&) {
                             TPxProgressRec progress;
                             WaveKernel(b, w.amplitude, w.wavelength, w.phase, w.reflective, progress);
                         },
                         [=](TPxBitmap& b, const Area&) { oracle::Wave(b, w.amplitude, w.wavelength, w.phase, w.reflective); }});
    }
    // Radius -1 gives an empty window and radius 0 a window of one pixel; both leave the image
    // unchanged in the reference. Radius 13 covers all rows of the 17x13 image.
    for (int type : {0, 1, 2, 3})
        for (int radius : {-1, 0, 1, 2, 5, 13}) {
            cases.push_back({"morph " + std::to_string(type) + " r" + std::to_string(radius),
                             [=](TPxBitmap& b, const Area& a) { MorphKernel(b, radius, type, a.x1, a.y1, a.x2, a.y2, {}, nullptr); },
                             [=](TPxBitmap& b, const Area& a) { oracle::Morph(b, radius, type, a.x1, a.y1, a.x2, a.y2); }});
        }
    return cases;
}

} // namespace

// Whole, inner and clipped areas; few levels give ties for the morphology.
TEST_P(EffectsDifferentialTest, KernelsMatchTheirReferences) {
    const std::vector<Case> cases = KernelCases();
    // The seed grows with each run, so no two runs share a seed, yet a failing run repeats with
    // the same one as long as the order of images, cases and areas stays the same.
    unsigned seed = 500;
    for (const Image& im : kImages) {
        // For 17x13 these are 0,0-17,13, then 1,1-16,12, then -3,6-22,22. For 1x1 the inner area
        // is 1,1-0,0, which must do nothing.
        const Area areas[] = {{0, 0, im.w, im.h}, {1, 1, im.w - 1, im.h - 1}, {-3, im.h / 2, im.w + 5, im.h + 9}};
        for (const Case& c : cases)
            for (const Area& a : areas) {
                auto ours = RandomImage(im.w, im.h, ++seed, im.few, im.smooth);
                // The copy has to be made before the kernel runs, because the kernel overwrites
                // its input.
                auto theirs = HeapCopy(*ours);
                c.production(*ours, a);
                c.reference(*theirs, a);
                // The comparison takes in the whole image and not just the area, so a write
                // outside the area fails too.
                ASSERT_EQ(Bytes(*ours), Bytes(*theirs)) << c.name << " on " << im.w << "x" << im.h << " area "
                                                       << a.x1 << "," << a.y1 << "-" << a.x2 << "," << a.y2;
            }
    }
}

TEST_P(EffectsDifferentialTest, EdgeDetectorMatchesItsReference) {
    struct Params {
        int window;
        double ratio, smoothing;
        int thin;
        bool hysteresis;
    };
    // Window 61 reaches 30 cells to each side, past the edge of the padded grid, so clipping is
    // exercised; window 1 is a single cell. Thinning is tried with and without hysteresis.
    const Params params[] = {{7, 0.99, 0.9, 0, true}, {3, 0.5, 0.5, 2, true}, {9, 0.05, 0.8, 0, false},
                             {1, 0.3, 0.95, 3, false}, {61, 0.7, 0.9, 1, true}};
    unsigned seed = 1;
    for (const Image& im : kImages)
        for (const Params& p : params) {
            auto ours = RandomImage(im.w, im.h, ++seed, im.few, im.smooth);
            auto theirs = HeapCopy(*ours);
            TPxProgressRec progress;
            // Source and destination are the same bitmap, so the detector must have read all
            // pixels before it reallocates the result as 1-bit.
            EdgeDetectKernel(*ours, *ours, p.window, p.ratio, p.smoothing, p.thin, p.hysteresis, progress);
            oracle::EdgeDetect(*theirs, *theirs, p.window, p.ratio, p.smoothing, p.thin, p.hysteresis);
            ASSERT_EQ(Bytes(*ours), Bytes(*theirs)) << im.w << "x" << im.h << " window " << p.window << " thin "
                                                   << p.thin << " ratio " << p.ratio;
        }
}

TEST_P(EffectsDifferentialTest, TransformMatchesItsReference) {
    unsigned seed = 100;
    for (const Image& im : kImages)
        for (int type : {1, 2}) {
            auto b = RandomImage(im.w, im.h, ++seed, im.few, im.smooth);
            TPxFtImage ours;
            ours.BuildFT(*b, type);
            oracle::FtPlanes theirs = oracle::BuildFT(*HeapCopy(*b), type);
            // The first round compares the untouched transform. The second erases a zone in the
            // same two objects, after their images have already been read once, so the order of
            // the rounds matters.
            for (bool erase : {false, true}) {
                if (erase) {
                    // The arguments include a negative value, and the first is larger than the
                    // third: a Size() of 64 gives 33, -3, 0, 21.
                    ours.ClearZone(ours.Size() / 2 + 1, -3, 0, ours.Size() / 3);
                    oracle::ClearZone(theirs, theirs.n / 2 + 1, -3, 0, theirs.n / 3);
                }
                TPxBitmap spectrum, inverse, refSpectrum, refInverse;
                ours.GetSpectrumImage(spectrum);
                ours.GetInverseImage(inverse);
                oracle::SpectrumImage(theirs, refSpectrum);
                oracle::InverseImage(theirs, refInverse);
                // The erase flag is printed directly after the type, so "type 21" means type 2
                // after erasing.
                ASSERT_EQ(Bytes(spectrum), Bytes(refSpectrum)) << im.w << "x" << im.h << " type " << type << erase;
                ASSERT_EQ(Bytes(inverse), Bytes(refInverse)) << im.w << "x" << im.h << " type " << type << erase;
            }
        }
}
