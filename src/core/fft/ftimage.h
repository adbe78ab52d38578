#pragma once
// TPxFtImage: the two-dimensional Fourier transform of an image, centred in
// a square of power-of-two side N, one plane per colour channel (or one gray
// plane), so that its spectrum can be shown, rectangles of it erased and the
// image transformed back.
//
// A plane is N rows of 2N single-precision floats: the real parts at 0..N - 1,
// the imaginary parts at N..2N - 1. The zero frequency sits at the centre of
// the spectrum (the loaded values are negated where x + y is odd).
#include "core/pxprogress.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace sx {

class TPxBitmap;

class TPxFtImage {
public:
    TPxFtImage();
    ~TPxFtImage();
    TPxFtImage(const TPxFtImage&) = delete;
    TPxFtImage& operator=(const TPxFtImage&) = delete;

    void FreePlanes();
    // Copies the planes, their size, offsets, type and progress handler.
    void Assign(const TPxFtImage& source);

    // Transforms a Pixel24RGB bitmap (other formats: nothing). imageType 1:
    // red, green and blue planes; 2: one gray plane. Each plane's values are
    // divided by its largest value (at least 1) first. Planes that would take
    // more than half the available memory are refused with EOutOfMemory,
    // nothing changed.
    void BuildFT(TPxBitmap& bitmap, int imageType);
    // The scaled log-magnitude spectrum as an N x N Pixel24RGB image.
    void GetSpectrumImage(TPxBitmap& bitmap);
    // The inverse transform of the planes (which stay as they are) as a
    // width x height Pixel24RGB image, each plane stretched to 0..255 over
    // the range of its absolute real parts.
    void GetInverseImage(TPxBitmap& bitmap);
    // Zeroes columns x1..x2 and rows y1..y2 of every plane; the rectangle is
    // ordered and clipped to the square.
    void ClearZone(int x1, int y1, int x2, int y2);

    // The tables of the transform of n values (n a power of two).
    void BuildTables(int n);
    // The unitary transform of the tables' n complex values in place (real
    // parts at 0..n - 1, imaginary at n..2n - 1): sign -1 forward, +1 inverse.
    void Transform1D(float* values, float sign) const;

    int Size() const { return FSize; }
    int OffsetX() const { return FOffsetX; }
    int OffsetY() const { return FOffsetY; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int ImageType() const { return FImageType; }
    // Plane 0..3: red, green, blue, gray; nullptr when absent.
    const float* Plane(int index) const { return FPlanes[index].get(); }
    float* Plane(int index) { return FPlanes[index].get(); }

    // OnProgress(this image, percent) after each column of a transform.
    TPxProgressEvent OnProgress;

private:
    // Planes live in kept work blocks: fresh pages of that size cost more
    // than a pass over them.
    struct TPlaneRelease {
        size_t Bytes;
        void operator()(float* plane) const noexcept;
    };
    using PlanePtr = std::unique_ptr<float[], TPlaneRelease>;
    enum { kRed, kGreen, kBlue, kGray, kPlanes };
    // The least and the greatest of some values.
    struct TRange {
        float Lo, Hi;
    };

    static PlanePtr NewPlane(int n);
    // load(y, row) fills row y of the plane before its transform; ranges,
    // when given, gets the range of the result's absolute real parts by worker.
    void Transform2D(float* plane, float sign, int pass, int passes, const std::function<void(int, float*)>& load,
                     std::vector<TRange>* ranges = nullptr);
    int PlaneCount() const;

    std::vector<double> FSinTable;
    std::vector<double> FCosTable;
    std::vector<int> FBitReverse;
    std::vector<int> FPowers;
    int FTableSize = 0;
    int FLog2 = 0;
    double FScale = 1;
    int FSize = 0;
    bool FNormalise = false;
    PlanePtr FPlanes[kPlanes];
    int FOffsetX = 0;
    int FOffsetY = 0;
    int FWidth = 0;
    int FHeight = 0;
    uint8_t FImageType = 0;
};

// The side of the square planes of a width x height image: the smallest power
// of two that is at least the larger side (1 for a 1 x 1 image).
int FtSquareSide(int width, int height);

} // namespace sx
