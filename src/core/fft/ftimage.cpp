#include "core/fft/ftimage.h"

#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "platform/exceptions.h"
#include "platform/rowpool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace sx {

namespace {

constexpr int kTile = 16; // columns transformed together

// One butterfly: (p, q) := (p + w q, p - w q), in double, stored single.
inline void Butterfly(float& pr, float& pi, float& qr, float& qi, double wr, double wi) {
    const double tr = wr * double(qr) - wi * double(qi);
    const double ti = wr * double(qi) + wi * double(qr);
    const double ar = pr, ai = pi;
    pr = float(ar + tr);
    pi = float(ai + ti);
    qr = float(ar - tr);
    qi = float(ai - ti);
}

void CheckPlaneMemory(int n, int planes) {
    const uint64_t bytes = uint64_t(planes) * uint64_t(n) * uint64_t(n) * 2 * sizeof(float);
    const uint64_t available = GetAvailPhysMemory();
    if (n > (1 << 28) || (available != 0 && bytes > available / 2))
        throw EOutOfMemory("Not enough memory for the frequency-domain planes of " + std::to_string(n) + " x " +
                           std::to_string(n) + " pixels");
}

} // namespace

int FtSquareSide(int width, int height) {
    const int side = std::max(width, height);
    int n = 1;
    while (n < side) n *= 2;
    return n;
}

TPxFtImage::TPxFtImage() = default;
TPxFtImage::~TPxFtImage() = default;

void TPxFtImage::FreePlanes() {
    for (PlanePtr& p : FPlanes) p.reset();
}

int TPxFtImage::PlaneCount() const {
    int count = 0;
    for (const PlanePtr& p : FPlanes) count += p ? 1 : 0;
    return count;
}

void TPxFtImage::Assign(const TPxFtImage& source) {
    FreePlanes();
    FSize = source.FSize;
    FNormalise = source.FNormalise;
    if (FSize > 0) BuildTables(FSize);
    FOffsetX = source.FOffsetX;
    FOffsetY = source.FOffsetY;
    FWidth = source.FWidth;
    FHeight = source.FHeight;
    OnProgress = source.OnProgress;
    FImageType = source.FImageType;
    const size_t cells = size_t(FSize) * size_t(FSize) * 2;
    for (int i = 0; i < kPlanes; ++i)
        if (source.FPlanes[i]) {
            FPlanes[i] = std::make_unique_for_overwrite<float[]>(cells);
            std::memcpy(FPlanes[i].get(), source.FPlanes[i].get(), cells * sizeof(float));
        }
}

void TPxFtImage::BuildTables(int n) {
    FTableSize = n;
    FLog2 = int(std::log(double(n)) / std::log(2.0) + 0.5);
    FScale = 1.0 / std::sqrt(double(n));
    FSinTable.resize(size_t(n));
    FCosTable.resize(size_t(n));
    FBitReverse.resize(size_t(n));
    FPowers.resize(size_t(FLog2) + 1);
    for (int k = 0; k <= FLog2; ++k) FPowers[size_t(k)] = 1 << k;
    for (int i = 0; i < n; ++i) {
        const double theta = 2 * std::numbers::pi * i / n;
        FSinTable[size_t(i)] = std::sin(theta);
        FCosTable[size_t(i)] = std::cos(theta);
        int r = 0;
        for (int b = 0; b < FLog2; ++b)
            if (i & (1 << b)) r |= 1 << (FLog2 - 1 - b);
        FBitReverse[size_t(i)] = r;
    }
}

// The blocks of each depth in turn (the butterflies of one depth touch
// disjoint pairs, so the order of the recursion does not matter).
void TPxFtImage::Transform1D(float* values, float sign) const {
    const int n = FTableSize;
    float* re = values;
    float* im = values + n;
    for (int d = 1; d <= FLog2; ++d) {
        const int b = n >> d;
        for (int index = 0; index < n; index += 2 * b) {
            const int r = FBitReverse[size_t(index / b)];
            const double wr = FCosTable[size_t(r)], wi = double(sign) * FSinTable[size_t(r)];
            for (int k = index; k < index + b; ++k) Butterfly(re[k], im[k], re[k + b], im[k + b], wr, wi);
        }
    }
    for (int i = 0; i < n; ++i) {
        const int j = FBitReverse[size_t(i)];
        if (j > i) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        re[i] = float(double(re[i]) * FScale);
        im[i] = float(double(im[i]) * FScale);
    }
}

// Rows on the row pool; then columns kTile at a time, gathered side by side
// so that one twiddle serves a row of the tile. Progress after each column,
// from the calling thread.
void TPxFtImage::Transform2D(float* plane, float sign, int pass, int passes) {
    const int n = FSize;
    const size_t stride = size_t(2) * size_t(n);
    ParallelRows(0, n - 1, [&](int y, int) { Transform1D(plane + size_t(y) * stride, sign); });
    const int tiles = (n + kTile - 1) / kTile;
    const int chunk = std::max(1, FilterThreadCount());
    const double f = 100.0 / (double(passes) * n);
    std::vector<std::vector<float>> buffers(static_cast<size_t>(FilterThreadCount()));
    for (int t0 = 0; t0 < tiles; t0 += chunk) {
        const int t1 = std::min(tiles, t0 + chunk) - 1;
        ParallelRows(t0, t1, [&](int tile, int worker) {
            const int j0 = tile * kTile, lanes = std::min(kTile, n - j0);
            std::vector<float>& buf = buffers[size_t(worker)];
            buf.resize(stride * kTile);
            // Lanes past the last column stay zero, so no stray value is worked on.
            if (lanes < kTile) std::fill(buf.begin(), buf.end(), 0.0f);
            float* re = buf.data();
            float* im = re + size_t(n) * kTile;
            for (int y = 0; y < n; ++y) {
                const float* row = plane + size_t(y) * stride + j0;
                std::memcpy(re + size_t(y) * kTile, row, size_t(lanes) * sizeof(float));
                std::memcpy(im + size_t(y) * kTile, row + n, size_t(lanes) * sizeof(float));
            }
            for (int d = 1; d <= FLog2; ++d) {
                const int b = n >> d;
                for (int index = 0; index < n; index += 2 * b) {
                    const int r = FBitReverse[size_t(index / b)];
                    const double wr = FCosTable[size_t(r)], wi = double(sign) * FSinTable[size_t(r)];
                    for (int k = index; k < index + b; ++k) {
                        float* pr = re + size_t(k) * kTile;
                        float* pi = im + size_t(k) * kTile;
                        float* qr = re + size_t(k + b) * kTile;
                        float* qi = im + size_t(k + b) * kTile;
                        for (int t = 0; t < kTile; ++t) Butterfly(pr[t], pi[t], qr[t], qi[t], wr, wi);
                    }
                }
            }
            for (int y = 0; y < n; ++y) {
                const int src = FBitReverse[size_t(y)];
                float* row = plane + size_t(y) * stride + j0;
                const float* sr = re + size_t(src) * kTile;
                const float* si = im + size_t(src) * kTile;
                for (int t = 0; t < lanes; ++t) {
                    row[t] = float(double(sr[t]) * FScale);
                    row[n + t] = float(double(si[t]) * FScale);
                }
            }
        });
        if (OnProgress)
            for (int j = t0 * kTile; j < std::min(n, (t1 + 1) * kTile); ++j)
                OnProgress(this, int(f * j + f * pass * n));
    }
}

void TPxFtImage::BuildPlane(float* plane, const std::vector<uint8_t>& values) {
    const int n = FSize;
    if (n != FTableSize) BuildTables(n);
    const int largest = std::max(1, int(*std::max_element(values.begin(), values.end())));
    const size_t stride = size_t(2) * size_t(n);
    ParallelRows(0, n - 1, [&](int y, int) {
        float* row = plane + size_t(y) * stride;
        std::fill(row, row + stride, 0.0f);
        const int sy = y - FOffsetY;
        if (sy < 0 || sy >= FHeight) return;
        const uint8_t* v = values.data() + size_t(sy) * size_t(FWidth);
        for (int x = FOffsetX; x < FOffsetX + FWidth; ++x) row[x] = float(double(v[x - FOffsetX]) / largest);
    });
    // The centring signs: every coefficient with x + y odd negated.
    ParallelRows(0, n - 1, [&](int y, int) {
        float* row = plane + size_t(y) * stride;
        for (int x = (y & 1) ? 0 : 1; x < n; x += 2) {
            row[x] = -row[x];
            row[n + x] = -row[n + x];
        }
    });
}

void TPxFtImage::BuildFT(TPxBitmap& bitmap, int imageType) {
    if (bitmap.GetPixelFormat() != Pixel24RGB) return;
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (w < 1 || h < 1) return;
    const int n = FtSquareSide(w, h);
    CheckPlaneMemory(n, imageType == 1 ? 3 : 1);
    FImageType = uint8_t(imageType);
    FreePlanes();
    FWidth = w;
    FHeight = h;
    FSize = n;
    FOffsetX = (n - w) / 2;
    FOffsetY = (n - h) / 2;
    if (imageType != 1 && imageType != 2) return;
    // The image's channels (or gray levels), the black around them implied.
    const int count = imageType == 1 ? 3 : 1;
    std::vector<std::vector<uint8_t>> channels(size_t(count), std::vector<uint8_t>(size_t(w) * size_t(h)));
    for (int y = 0; y < h; ++y) {
        const TRGBTriple* row = bitmap.Scanline<TRGBTriple>(y);
        const size_t at = size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            if (count == 3) {
                channels[0][at + size_t(x)] = row[x].rgbtRed;
                channels[1][at + size_t(x)] = row[x].rgbtGreen;
                channels[2][at + size_t(x)] = row[x].rgbtBlue;
            } else {
                channels[0][at + size_t(x)] = uint8_t(TripleToGray(row[x]));
            }
        }
    }
    FNormalise = true;
    const size_t cells = size_t(n) * size_t(n) * 2;
    for (int i = 0; i < count; ++i) {
        const int index = count == 3 ? i : int(kGray);
        FPlanes[index] = std::make_unique_for_overwrite<float[]>(cells); // every row is filled
        BuildPlane(FPlanes[index].get(), channels[size_t(i)]);
        Transform2D(FPlanes[index].get(), -1, i, count);
    }
    FNormalise = false;
}

void TPxFtImage::ClearZone(int x1, int y1, int x2, int y2) {
    OrderRect(x1, y1, x2, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, FSize - 1);
    y2 = std::min(y2, FSize - 1);
    if (x1 > x2 || y1 > y2) return;
    const size_t stride = size_t(2) * size_t(FSize);
    for (PlanePtr& p : FPlanes) {
        if (!p) continue;
        for (int y = y1; y <= y2; ++y) {
            float* row = p.get() + size_t(y) * stride;
            std::fill(row + x1, row + x2 + 1, 0.0f);
            std::fill(row + FSize + x1, row + FSize + x2 + 1, 0.0f);
        }
    }
}

namespace {

// Writes byte images (red, green, blue; one image serves all three) into a
// new Pixel24RGB bitmap.
void WriteChannels(TPxBitmap& bitmap, int w, int h, const std::vector<uint8_t>* rgb[3]) {
    bitmap.Allocate(w, h, Pixel24RGB);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bitmap.Scanline(y);
        std::memset(row, 0, size_t(bitmap.GetRowLen()));
        const size_t at = size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            row[3 * x + 2] = (*rgb[0])[at + size_t(x)];
            row[3 * x + 1] = (*rgb[1])[at + size_t(x)];
            row[3 * x] = (*rgb[2])[at + size_t(x)];
        }
    }
}

} // namespace

void TPxFtImage::GetSpectrumImage(TPxBitmap& bitmap) {
    if (PlaneCount() == 0) return;
    const int n = FSize;
    const size_t stride = size_t(2) * size_t(n);
    std::vector<uint8_t> bytes[kPlanes];
    for (int i = 0; i < kPlanes; ++i) {
        if (!FPlanes[i]) continue;
        const float* plane = FPlanes[i].get();
        std::vector<float> v(size_t(n) * size_t(n));
        ParallelRows(0, n - 1, [&](int y, int) {
            const float* row = plane + size_t(y) * stride;
            float* out = v.data() + size_t(y) * size_t(n);
            for (int x = 0; x < n; ++x) {
                const double m = std::sqrt(double(row[x]) * double(row[x]) + double(row[n + x]) * double(row[n + x]));
                out[x] = m > 0 ? float(std::log(std::sqrt(m))) : 0.0f;
            }
        });
        const auto [lo0, hi0] = std::minmax_element(v.begin(), v.end());
        const double hi = *hi0;
        const double lo = std::fabs(double(*lo0)) <= 0.00001 ? 0.0 : double(*lo0);
        const double scale = hi == lo ? 0.0 : 255.0 / (hi - lo);
        bytes[i].resize(v.size());
        for (size_t k = 0; k < v.size(); ++k) bytes[i][k] = uint8_t(ClampByte(int((double(v[k]) - lo) * scale)));
    }
    const std::vector<uint8_t>* rgb[3] = {&bytes[kRed], &bytes[kGreen], &bytes[kBlue]};
    if (FPlanes[kGray] && !FPlanes[kRed]) rgb[0] = rgb[1] = rgb[2] = &bytes[kGray];
    WriteChannels(bitmap, n, n, rgb);
}

void TPxFtImage::GetInverseImage(TPxBitmap& bitmap) {
    const int passes = PlaneCount();
    if (passes == 0) return;
    const int n = FSize;
    const size_t stride = size_t(2) * size_t(n);
    CheckPlaneMemory(n, 1);
    std::vector<uint8_t> bytes[kPlanes];
    int pass = 0;
    for (int i = 0; i < kPlanes; ++i) {
        if (!FPlanes[i]) continue;
        PlanePtr copy = std::make_unique_for_overwrite<float[]>(stride * size_t(n));
        std::memcpy(copy.get(), FPlanes[i].get(), stride * size_t(n) * sizeof(float));
        Transform2D(copy.get(), 1, pass++, passes);
        float lo = std::fabs(copy[0]), hi = lo;
        for (int y = 0; y < n; ++y) {
            float* row = copy.get() + size_t(y) * stride;
            for (int x = 0; x < n; ++x) {
                row[x] = std::fabs(row[x]);
                lo = std::min(lo, row[x]);
                hi = std::max(hi, row[x]);
            }
        }
        bytes[i].resize(size_t(FWidth) * size_t(FHeight));
        for (int y = 0; y < FHeight; ++y) {
            const float* row = copy.get() + size_t(y + FOffsetY) * stride + FOffsetX;
            uint8_t* out = bytes[i].data() + size_t(y) * size_t(FWidth);
            for (int x = 0; x < FWidth; ++x) {
                const float v = hi == lo ? 0.0f : float((double(row[x]) - lo) * 255.0 / (double(hi) - lo));
                out[x] = uint8_t(int(v));
            }
        }
    }
    const std::vector<uint8_t>* rgb[3] = {&bytes[kRed], &bytes[kGreen], &bytes[kBlue]};
    if (FPlanes[kGray] && !FPlanes[kRed]) rgb[0] = rgb[1] = rgb[2] = &bytes[kGray];
    WriteChannels(bitmap, FWidth, FHeight, rgb);
}

} // namespace sx
