/*
 * Turns an image into frequency planes, and those planes into a viewable spectrum or back into an
 * image. BuildFT centres the pixels in a power-of-two square, loads one plane for each channel (or
 * a single gray one) and runs Transform2D on it. ClearZone can then erase coefficients, while
 * GetSpectrumImage and GetInverseImage read the planes without altering them. The steps share the
 * size, the offsets and the sine, cosine and bit-reversal tables, so BuildFT or Assign has to come
 * first; with no planes present both image getters return and leave the bitmap alone.
 */
#include "core/fft/ftimage.h"

#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "core/pxrows.h"
#include "platform/exceptions.h"
#include "platform/rowpool.h"
#include "platform/workblocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>

namespace sx {

namespace {

constexpr int kTile = 16; // columns transformed together

constexpr float kInf = std::numeric_limits<float>::infinity();

// The least and the greatest of the workers' least and greatest values.
template <class Range>
Range Widest(const std::vector<Range>& ranges) {
    // The range starts inverted, so a worker that handled no row still holds infinity and minus
    // infinity and cannot affect the result.
    Range all{kInf, -kInf};
    for (const Range& r : ranges) {
        all.Lo = std::min(all.Lo, r.Lo);
        all.Hi = std::max(all.Hi, r.Hi);
    }
    return all;
}

// One butterfly: (p, q) := (p + w q, p - w q), in double, stored single.
inline void Butterfly(float& pr, float& pi, float& qr, float& qi, double wr, double wi) {
    const double tr = wr * double(qr) - wi * double(qi);
    const double ti = wr * double(qi) + wi * double(qr);
    // Both old parts of p are kept first, because pr and pi are overwritten before qr and qi are
    // computed from them.
    const double ar = pr, ai = pi;
    pr = float(ar + tr);
    pi = float(ai + ti);
    qr = float(ar - tr);
    qi = float(ai - ti);
}

// A cell takes 8 bytes, so three planes of side 4096 need 402,653,184 bytes and pass only if at
// least twice that is available. A reported 0 skips the comparison. The limit on n keeps the byte
// count within 64 bits.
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

// The byte count travels in the deleter because GiveWorkBlock takes it together with the pointer.
void TPxFtImage::TPlaneRelease::operator()(float* plane) const noexcept { GiveWorkBlock(plane, Bytes); }

// The cells are not set here: each caller writes every row before reading it.
TPxFtImage::PlanePtr TPxFtImage::NewPlane(int n) {
    const size_t bytes = size_t(n) * size_t(n) * 2 * sizeof(float);
    return PlanePtr(static_cast<float*>(TakeWorkBlock(bytes)), TPlaneRelease{bytes});
}

TPxFtImage::TPxFtImage() = default;
TPxFtImage::~TPxFtImage() = default;

// Sizes, offsets and tables stay as they were, so the plane count, not FSize, tells whether there
// is anything to show.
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
    // The tables depend on the size alone, so they are built afresh instead of being copied.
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
            FPlanes[i] = NewPlane(FSize);
            std::memcpy(FPlanes[i].get(), source.FPlanes[i].get(), cells * sizeof(float));
        }
}

void TPxFtImage::BuildTables(int n) {
    FTableSize = n;
    // The added half rounds to the nearest whole number; a quotient slightly below it would
    // otherwise be truncated and lose one depth of butterflies.
    FLog2 = int(std::log(double(n)) / std::log(2.0) + 0.5);
    // Each direction scales by 1/sqrt(n) in each dimension, so a forward and an inverse transform
    // together give the 1/n that restores the input.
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
        // Mirrors the low FLog2 bits: for n = 8, index 1 (001) gives 4 (100) and 3 (011) gives 6
        // (110).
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
    // Values go in in natural order and come out bit-reversed, with the twiddles picked through
    // the same table. For n = 8 the last depth has b = 1, and its blocks at 0, 2, 4 and 6 use
    // entries 0, 2, 1 and 3, which are 0, 90, 45 and 135 degrees.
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
        // Testing j > i swaps each pair once; a second swap would undo the first. Element i is
        // final once this step is past, so each value is scaled exactly once.
        if (j > i) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        re[i] = float(double(re[i]) * FScale);
        im[i] = float(double(im[i]) * FScale);
    }
}

// Rows on the row pool, each loaded just before its transform; then columns
// kTile at a time, gathered side by side so that one twiddle serves a row of
// the tile. Progress after each column, from the calling thread.
void TPxFtImage::Transform2D(float* plane, float sign, int pass, int passes,
                             const std::function<void(int, float*)>& load, std::vector<TRange>* ranges) {
    const int n = FSize;
    const size_t stride = size_t(2) * size_t(n);
    ParallelRows(0, n - 1, [&](int y, int) {
        float* row = plane + size_t(y) * stride;
        load(y, row);
        Transform1D(row, sign);
    });
    const int tiles = (n + kTile - 1) / kTile;
    const double f = 100.0 / (double(passes) * n);
    const int threads = FilterThreadCount();
    std::vector<std::vector<float>> buffers(static_cast<size_t>(threads));
    if (ranges) ranges->assign(size_t(threads), {kInf, -kInf});
    std::function<void(int)> report;
    if (OnProgress)
        report = [&](int tile) {
            // With 3 passes and n = 256, column 100 of pass 1 reports int(13.02 + 33.33) = 46. The
            // last column of the last pass stays just below 100.
            for (int j = tile * kTile; j < std::min(n, (tile + 1) * kTile); ++j) OnProgress(this, int(f * j + f * pass * n));
        };
    ParallelRowsReported(0, tiles - 1, [&](int tile, int worker) {
        const int j0 = tile * kTile, lanes = std::min(kTile, n - j0);
        // Each worker has its own buffer, so no locking is needed. It is reused from tile to tile,
        // and the gathering below overwrites what the previous tile left.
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
        float lo = kInf, hi = -kInf;
        for (int y = 0; y < n; ++y) {
            // The bit reversal is folded into the write-back: plane row y is read from tile row
            // FBitReverse[y], so the swaps of Transform1D are not needed here.
            const int src = FBitReverse[size_t(y)];
            float* row = plane + size_t(y) * stride + j0;
            const float* sr = re + size_t(src) * kTile;
            const float* si = im + size_t(src) * kTile;
            for (int t = 0; t < lanes; ++t) {
                row[t] = float(double(sr[t]) * FScale);
                row[n + t] = float(double(si[t]) * FScale);
            }
            if (ranges)
                for (int t = 0; t < lanes; ++t) {
                    lo = std::min(lo, std::fabs(row[t]));
                    hi = std::max(hi, std::fabs(row[t]));
                }
        }
        if (ranges) {
            // A worker may take several tiles, so its range is widened, not replaced. It covers
            // the whole square, including the border around the image.
            TRange& range = (*ranges)[size_t(worker)];
            range.Lo = std::min(range.Lo, lo);
            range.Hi = std::max(range.Hi, hi);
        }
    }, report);
}

void TPxFtImage::BuildFT(TPxBitmap& bitmap, int imageType) {
    if (bitmap.GetPixelFormat() != Pixel24RGB) return;
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (w < 1 || h < 1) return;
    const int n = FtSquareSide(w, h);
    // This has to come before FreePlanes: when it throws, the former planes and their sizes are
    // still intact.
    CheckPlaneMemory(n, imageType == 1 ? 3 : 1);
    FImageType = uint8_t(imageType);
    FreePlanes();
    FWidth = w;
    FHeight = h;
    FSize = n;
    // An image of 100 x 60 gives n = 128 and offsets of 14 and 34.
    FOffsetX = (n - w) / 2;
    FOffsetY = (n - h) / 2;
    // Any other type ends here with the old planes released and the new sizes set, but no plane
    // made.
    if (imageType != 1 && imageType != 2) return;
    // The image's rows, read by the filter threads: the bitmap's own when
    // they stay put, else a copy. The black around them is implied.
    const int count = imageType == 1 ? 3 : 1;
    std::vector<const TRGBTriple*> rows(size_t(h), nullptr);
    std::vector<TRGBTriple, TWorkAllocator<TRGBTriple>> copy;
    if (RowsStayPut(bitmap)) {
        for (int y = 0; y < h; ++y) rows[size_t(y)] = bitmap.Scanline<TRGBTriple>(y);
    } else {
        copy.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            rows[size_t(y)] = &copy[size_t(y) * size_t(w)];
            std::memcpy(&copy[size_t(y) * size_t(w)], bitmap.Scanline<TRGBTriple>(y), size_t(w) * 3);
        }
    }
    // Channel i of a pixel, or its gray level.
    auto level = [count](const TRGBTriple& p, int i) -> uint8_t {
        if (count == 1) return uint8_t(TripleToGray(p));
        return i == 0 ? p.rgbtRed : i == 1 ? p.rgbtGreen : p.rgbtBlue;
    };
    // Each channel's largest value, by worker.
    std::vector<uint8_t> largest(size_t(FilterThreadCount()) * 3, 0);
    ParallelRows(0, h - 1, [&](int y, int worker) {
        const TRGBTriple* row = rows[size_t(y)];
        // Each worker owns three consecutive slots, one a channel; a gray image uses only the
        // first.
        uint8_t* top = &largest[size_t(worker) * 3];
        for (int i = 0; i < count; ++i)
            for (int x = 0; x < w; ++x) top[i] = std::max(top[i], level(row[x], i));
    });
    // Tables of the same size are kept from the previous image.
    if (n != FTableSize) BuildTables(n);
    FNormalise = true;
    const size_t stride = size_t(2) * size_t(n);
    for (int i = 0; i < count; ++i) {
        const int index = count == 3 ? i : int(kGray);
        // Starting at 1 keeps an all-black channel from dividing by zero.
        int top = 1;
        // Steps of 3 from i visit the same channel's slot of every worker.
        for (size_t k = size_t(i); k < largest.size(); k += 3) top = std::max(top, int(largest[k]));
        FPlanes[index] = NewPlane(n); // every row is filled
        Transform2D(FPlanes[index].get(), -1, i, count, [&](int y, float* row) {
            std::fill(row, row + stride, 0.0f);
            const int sy = y - FOffsetY;
            if (sy >= 0 && sy < FHeight) {
                // The pointer is shifted so that v[x] takes a plane column: column FOffsetX is the
                // image's first pixel.
                const TRGBTriple* v = rows[size_t(sy)] - FOffsetX;
                for (int x = FOffsetX; x < FOffsetX + FWidth; ++x) row[x] = float(double(level(v[x], i)) / top);
            }
            // The centring signs: every coefficient with x + y odd negated.
            for (int x = (y & 1) ? 0 : 1; x < n; x += 2) {
                row[x] = -row[x];
                row[n + x] = -row[n + x];
            }
        });
    }
    FNormalise = false;
}

void TPxFtImage::ClearZone(int x1, int y1, int x2, int y2) {
    OrderRect(x1, y1, x2, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, FSize - 1);
    y2 = std::min(y2, FSize - 1);
    // Catches a rectangle wholly outside the square, and also an object with no size yet, where x2
    // and y2 become -1.
    if (x1 > x2 || y1 > y2) return;
    const size_t stride = size_t(2) * size_t(FSize);
    for (PlanePtr& p : FPlanes) {
        if (!p) continue;
        for (int y = y1; y <= y2; ++y) {
            float* row = p.get() + size_t(y) * stride;
            // Real and imaginary parts are cleared together; leaving either would keep part of the
            // coefficient.
            std::fill(row + x1, row + x2 + 1, 0.0f);
            std::fill(row + FSize + x1, row + FSize + x2 + 1, 0.0f);
        }
    }
}

namespace {

// Writes byte images (red, green, blue; one image may serve all three) into
// a new Pixel24RGB bitmap.
void WriteChannels(TPxBitmap& bitmap, int w, int h, const uint8_t* const rgb[3]) {
    bitmap.Allocate(w, h, Pixel24RGB);
    ForBitmapRows(bitmap, 0, h - 1, [&](uint8_t* row, int y, int) {
        std::memset(row, 0, size_t(bitmap.GetRowLen()));
        const size_t at = size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            // The channels arrive as red, green, blue but are stored blue first. All three
            // pointers must be set, which holds because BuildFT makes either all three colour
            // planes or the gray one.
            row[3 * x + 2] = rgb[0][at + size_t(x)];
            row[3 * x + 1] = rgb[1][at + size_t(x)];
            row[3 * x] = rgb[2][at + size_t(x)];
        }
    });
}

} // namespace

void TPxFtImage::GetSpectrumImage(TPxBitmap& bitmap) {
    const int planes = PlaneCount();
    if (planes == 0) return;
    const int n = FSize;
    const size_t stride = size_t(2) * size_t(n);
    const size_t area = size_t(n) * size_t(n);
    std::vector<float, TWorkAllocator<float>> v(area);
    std::vector<uint8_t, TWorkAllocator<uint8_t>> bytes(area * size_t(planes));
    const uint8_t* rgb[3] = {};
    std::vector<TRange> ranges; // by worker
    int pass = 0;
    for (int i = 0; i < kPlanes; ++i) {
        if (!FPlanes[i]) continue;
        const float* plane = FPlanes[i].get();
        // Images are packed by planes present, not by plane index: the gray plane has index 3 but
        // uses the first image.
        uint8_t* out = bytes.data() + area * size_t(pass++);
        for (int c = 0; c < 3; ++c)
            if (c == i || i == kGray) rgb[c] = out;
        ranges.assign(size_t(FilterThreadCount()), {kInf, -kInf});
        ParallelRows(0, n - 1, [&](int y, int worker) {
            const float* row = plane + size_t(y) * stride;
            float* o = v.data() + size_t(y) * size_t(n);
            auto& [lo, hi] = ranges[size_t(worker)];
            for (int x = 0; x < n; ++x) {
                const double m = std::sqrt(double(row[x]) * double(row[x]) + double(row[n + x]) * double(row[n + x]));
                // This is half the logarithm of the magnitude. An erased coefficient gets 0, the
                // same as magnitude 1, so it need not be the darkest spot when some magnitudes are
                // below 1.
                o[x] = m > 0 ? float(std::log(std::sqrt(m))) : 0.0f;
                lo = std::min(lo, o[x]);
                hi = std::max(hi, o[x]);
            }
        });
        const TRange range = Widest(ranges);
        const double hi = range.Hi;
        const double lo = std::fabs(double(range.Lo)) <= 0.00001 ? 0.0 : double(range.Lo);
        // A uniform plane gets scale 0 and turns black instead of dividing by zero. With lo = -2
        // and hi = 3 the scale is 51, so a value of 0.5 becomes int(127.5) = 127.
        const double scale = hi == lo ? 0.0 : 255.0 / (hi - lo);
        ParallelRows(0, n - 1, [&](int y, int) {
            const size_t at = size_t(y) * size_t(n);
            for (size_t k = at; k < at + size_t(n); ++k) out[k] = uint8_t(ClampByte(int((double(v[k]) - lo) * scale)));
        });
    }
    WriteChannels(bitmap, n, n, rgb);
}

void TPxFtImage::GetInverseImage(TPxBitmap& bitmap) {
    const int passes = PlaneCount();
    if (passes == 0) return;
    const int n = FSize;
    const size_t stride = size_t(2) * size_t(n);
    CheckPlaneMemory(n, 1);
    // One byte image a plane, in the order of the planes.
    const size_t area = size_t(FWidth) * size_t(FHeight);
    std::vector<uint8_t, TWorkAllocator<uint8_t>> bytes(area * size_t(passes));
    const uint8_t* rgb[3] = {};
    // One working plane serves all the passes; the inverse runs on this copy so that the stored
    // planes survive.
    PlanePtr copy = NewPlane(n);
    std::vector<TRange> ranges;
    int pass = 0;
    for (int i = 0; i < kPlanes; ++i) {
        if (!FPlanes[i]) continue;
        const float* from = FPlanes[i].get();
        uint8_t* out = bytes.data() + area * size_t(pass);
        for (int c = 0; c < 3; ++c)
            if (c == i || i == kGray) rgb[c] = out;
        Transform2D(
            copy.get(), 1, pass++, passes,
            [&](int y, float* row) { std::memcpy(row, from + size_t(y) * stride, stride * sizeof(float)); }, &ranges);
        const TRange range = Widest(ranges);
        const float lo = range.Lo, hi = range.Hi;
        ParallelRows(0, FHeight - 1, [&](int y, int) {
            // Adding the offsets cuts the image back out of the square; the border is dropped.
            const float* row = copy.get() + size_t(y + FOffsetY) * stride + FOffsetX;
            uint8_t* o = out + size_t(y) * size_t(FWidth);
            for (int x = 0; x < FWidth; ++x) {
                // The absolute value also removes the centring signs that BuildFT put in, so they
                // are not undone separately.
                const float a = std::fabs(row[x]);
                // With lo = 0.25 and hi = 1.25, a value of 0.75 gives 127.5 and is stored as 127.
                // A flat plane becomes 0.
                const float v = hi == lo ? 0.0f : float((double(a) - lo) * 255.0 / (double(hi) - lo));
                o[x] = uint8_t(int(v));
            }
        });
    }
    WriteChannels(bitmap, FWidth, FHeight, rgb);
}

} // namespace sx
