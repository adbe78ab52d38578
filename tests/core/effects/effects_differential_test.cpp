// The effect kernels and the frequency-domain image against their literal
// references (effects_oracle.h, ../fft/fft_oracle.h), byte for byte, on small
// random images in heap and mapped storage.
#include "core/effects/edgedetect.h"
#include "core/fft/ftimage.h"

#include "../bitmapstorage.h"
#include "../fft/fft_oracle.h"
#include "effects_oracle.h"
#include "effectstest.h"

#include <gtest/gtest.h>

using namespace sx;
using namespace effectstest;

namespace {

class EffectsDifferentialTest : public BitmapStorageTest {};
INSTANTIATE_TEST_SUITE_P(Storage, EffectsDifferentialTest,
                         ::testing::Values(Storage::Heap, Storage::MappedChecked, Storage::MappedWindowed),
                         StorageName);

struct Image {
    int w, h;
    bool few, smooth;
};
const Image kImages[] = {{1, 1, false, false}, {3, 2, true, false}, {17, 13, true, false},
                         {40, 9, false, false}, {33, 31, false, true}, {64, 20, true, true}};

} // namespace

TEST_P(EffectsDifferentialTest, EdgeDetectorMatchesItsReference) {
    struct Params {
        int window;
        double ratio, smoothing;
        int thin;
        bool hysteresis;
    };
    const Params params[] = {{7, 0.99, 0.9, 0, true}, {3, 0.5, 0.5, 2, true}, {9, 0.05, 0.8, 0, false},
                             {1, 0.3, 0.95, 3, false}, {61, 0.7, 0.9, 1, true}};
    unsigned seed = 1;
    for (const Image& im : kImages)
        for (const Params& p : params) {
            auto ours = RandomImage(im.w, im.h, ++seed, im.few, im.smooth);
            auto theirs = HeapCopy(*ours);
            TPxProgressRec progress;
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
            for (bool erase : {false, true}) {
                if (erase) {
                    ours.ClearZone(ours.Size() / 2 + 1, -3, 0, ours.Size() / 3);
                    oracle::ClearZone(theirs, theirs.n / 2 + 1, -3, 0, theirs.n / 3);
                }
                TPxBitmap spectrum, inverse, refSpectrum, refInverse;
                ours.GetSpectrumImage(spectrum);
                ours.GetInverseImage(inverse);
                oracle::SpectrumImage(theirs, refSpectrum);
                oracle::InverseImage(theirs, refInverse);
                ASSERT_EQ(Bytes(spectrum), Bytes(refSpectrum)) << im.w << "x" << im.h << " type " << type << erase;
                ASSERT_EQ(Bytes(inverse), Bytes(refInverse)) << im.w << "x" << im.h << " type " << type << erase;
            }
        }
}
