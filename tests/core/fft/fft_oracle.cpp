/*
 * Turns a 24-bit picture into frequency planes and back into pictures. BuildFT centres the image
 * in a black power-of-two square, scales each plane, flips signs in a checkerboard so that
 * frequency zero lands in the middle, and runs the forward transform. ClearZone may then erase
 * coefficients in place, and SpectrumImage and InverseImage render the planes without changing
 * them. A plane has n rows of 2n floats, real parts before imaginary ones, so column x has its
 * imaginary part at n + x.
 */
#include "fft_oracle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace sx::oracle {

namespace {

// Mirrors the lowest bits of i: with 3 bits, 6 (110) becomes 3 (011) and 1 becomes 4.
int BitReverse(int i, int bits) {
    int r = 0;
    for (int b = 0; b < bits; ++b)
        if (i & (1 << b)) r |= 1 << (bits - 1 - b);
    return r;
}

struct Fft {
    int n, log2n;
    float sign;
    float* re;
    float* im;

    // The block of half size b at index, at depth d; then both halves.
    void Blocks(int index, int depth) {
        // For n = 8 the half size is 4, 2 and 1 at depths 1, 2 and 3.
        const int b = 1 << (log2n - depth);
        // One angle serves the whole block. For n = 8, depth 2 and index 4, b is 2, index / b is 2
        // (010), its reversal is 2 again, and theta is a quarter turn.
        const int r = BitReverse(index / b, log2n);
        const double theta = 2 * std::numbers::pi * r / n;
        const double wr = std::cos(theta), wi = double(sign) * std::sin(theta);
        for (int k = 0; k < b; ++k) {
            const int p = index + k, q = index + k + b;
            // Products and sums stay in double and are rounded to float once, on storing. Both old
            // values at p are read before p is overwritten, because q needs them too.
            const double tr = wr * double(re[q]) - wi * double(im[q]);
            const double ti = wr * double(im[q]) + wi * double(re[q]);
            const double pr = re[p], pi = im[p];
            re[p] = float(pr + tr);
            im[p] = float(pi + ti);
            re[q] = float(pr - tr);
            im[q] = float(pi - ti);
        }
        if (depth < log2n) {
            Blocks(index, depth + 1);
            Blocks(index + b, depth + 1);
        }
    }

    void Run() {
        // A single value has no blocks and is its own transform.
        if (log2n > 0) Blocks(0, 1);
        for (int i = 0; i < n; ++i) {
            const int j = BitReverse(i, log2n);
            // The blocks leave their results in bit-reversed order. Swapping just when j > i
            // handles a pair once; without the test the second visit would undo the swap.
            if (j > i) {
                std::swap(re[i], re[j]);
                std::swap(im[i], im[j]);
            }
        }
        // The same factor in both directions makes a forward and a backward run restore the input
        // up to rounding.
        const double scale = 1.0 / std::sqrt(double(n));
        for (int i = 0; i < n; ++i) {
            re[i] = float(re[i] * scale);
            im[i] = float(im[i] * scale);
        }
    }
};

void Transform(float* values, int n, float sign) {
    // n must be a power of two. Adding 0.5 before the cut to int keeps a quotient such as
    // 2.9999999 from becoming 2.
    Fft f{n, int(std::log(double(n)) / std::log(2.0) + 0.5), sign, values, values + n};
    f.Run();
}

void Transform2D(std::vector<float>& plane, int n, float sign) {
    for (int y = 0; y < n; ++y) Transform(plane.data() + size_t(y) * 2 * size_t(n), n, sign);
    // Rows already have the layout Transform expects, but a column is spread over the plane, so it
    // is gathered here and scattered back afterwards.
    std::vector<float> column(2 * size_t(n));
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            column[size_t(y)] = plane[size_t(y) * 2 * n + size_t(x)];
            column[size_t(n + y)] = plane[size_t(y) * 2 * n + size_t(n + x)];
        }
        Transform(column.data(), n, sign);
        for (int y = 0; y < n; ++y) {
            plane[size_t(y) * 2 * n + size_t(x)] = column[size_t(y)];
            plane[size_t(y) * 2 * n + size_t(n + x)] = column[size_t(n + y)];
        }
    }
}

void Write(TPxBitmap& bitmap, int w, int h, const std::vector<std::vector<uint8_t>>& bytes) {
    bitmap.Allocate(w, h, Pixel24RGB);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bitmap.Scanline(y);
        // Clearing the full row length gives padding bytes a fixed value too.
        std::memset(row, 0, size_t(bitmap.GetRowLen()));
        for (int x = 0; x < w; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                const auto& plane = bytes.size() == 3 ? bytes[size_t(ch)] : bytes[0];
                // Planes come as red, green, blue while the row stores blue first, hence 2 - ch. A
                // single plane is written to all three bytes.
                row[3 * x + 2 - ch] = plane[size_t(y) * size_t(w) + size_t(x)];
            }
    }
}

} // namespace

void Transform1D(std::vector<float>& values, float sign) { Transform(values.data(), int(values.size() / 2), sign); }

FtPlanes BuildFT(TPxBitmap& bitmap, int imageType) {
    FtPlanes ft;
    // Another pixel format yields n = 0 and no planes.
    if (bitmap.GetPixelFormat() != Pixel24RGB) return ft;
    ft.width = bitmap.GetWidth();
    ft.height = bitmap.GetHeight();
    int n = 1;
    while (n < std::max(ft.width, ft.height)) n *= 2;
    ft.n = n;
    // An odd remainder rounds down: a width of 3 in a square of 4 gets offset 0.
    ft.offsetX = (n - ft.width) / 2;
    ft.offsetY = (n - ft.height) / 2;
    TPxBitmap square;
    square.SetMemoryThreshold(UINT64_MAX / 2); // read pixel by pixel
    square.Allocate(n, n, Pixel24RGB);
    for (int y = 0; y < n; ++y) std::memset(square.Scanline(y), 0, size_t(square.GetRowLen()));
    bitmap.CopyRectTo(square, 0, 0, ft.offsetX, ft.offsetY, ft.width, ft.height);
    const int planes = imageType == 1 ? 3 : 1;
    for (int p = 0; p < planes; ++p) {
        std::vector<float> plane(size_t(n) * 2 * size_t(n), 0.0f);
        // Starting at 1 keeps a black plane from dividing by zero.
        int largest = 1;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                TRGBTriple t{};
                square.GetPixelRGB(x, y, t);
                const int v = imageType == 1 ? (p == 0 ? t.rgbtRed : p == 1 ? t.rgbtGreen : t.rgbtBlue)
                                             : (t.rgbtRed * 21 + t.rgbtGreen * 71 + t.rgbtBlue * 8) / 100;
                plane[size_t(y) * 2 * n + size_t(x)] = float(v);
                largest = std::max(largest, v);
            }
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float& re = plane[size_t(y) * 2 * n + size_t(x)];
                float& im = plane[size_t(y) * 2 * n + size_t(n + x)];
                re = float(double(re) / largest);
                // Negating the odd squares of the checkerboard moves frequency zero from the
                // corner to (n / 2, n / 2).
                if ((x + y) % 2 == 1) {
                    re = -re;
                    im = -im;
                }
            }
        Transform2D(plane, n, -1);
        ft.planes.push_back(std::move(plane));
    }
    return ft;
}

void ClearZone(FtPlanes& ft, int x1, int y1, int x2, int y2) {
    // Both corners are inclusive, so they are ordered before the clipping below.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    for (auto& plane : ft.planes)
        for (int y = std::max(y1, 0); y <= std::min(y2, ft.n - 1); ++y)
            for (int x = std::max(x1, 0); x <= std::min(x2, ft.n - 1); ++x) {
                plane[size_t(y) * 2 * ft.n + size_t(x)] = 0;
                plane[size_t(y) * 2 * ft.n + size_t(ft.n + x)] = 0;
            }
}

void SpectrumImage(const FtPlanes& ft, TPxBitmap& bitmap) {
    const int n = ft.n;
    std::vector<std::vector<uint8_t>> bytes;
    for (const auto& plane : ft.planes) {
        std::vector<float> v(size_t(n) * size_t(n));
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const double re = plane[size_t(y) * 2 * n + size_t(x)], im = plane[size_t(y) * 2 * n + size_t(n + x)];
                const double m = std::sqrt(re * re + im * im);
                // An empty bin gets 0, since its logarithm would be minus infinity.
                v[size_t(y) * n + size_t(x)] = m > 0 ? float(std::log(std::sqrt(m))) : 0.0f;
            }
        float lo = v[0], hi = v[0];
        for (float x : v) {
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        const double low = lo >= -0.00001 && lo <= 0.00001 ? 0.0 : lo;
        // A flat spectrum has no range to stretch and comes out black.
        const double scale = hi == low ? 0.0 : 255.0 / (hi - low);
        std::vector<uint8_t> out(v.size());
        for (size_t k = 0; k < v.size(); ++k) {
            const int b = int((v[k] - low) * scale);
            out[k] = uint8_t(b < 0 ? 0 : b > 255 ? 255 : b);
        }
        bytes.push_back(std::move(out));
    }
    Write(bitmap, n, n, bytes);
}

void InverseImage(const FtPlanes& ft, TPxBitmap& bitmap) {
    const int n = ft.n;
    std::vector<std::vector<uint8_t>> bytes;
    // The plane is copied on purpose: the transform and the stretching work in place, and ft must
    // stay usable.
    for (std::vector<float> plane : ft.planes) {
        Transform2D(plane, n, 1);
        // The range is taken over the whole square, border included, although just the picture's
        // part is written out.
        float lo = std::fabs(plane[0]), hi = lo;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float& re = plane[size_t(y) * 2 * n + size_t(x)];
                // The absolute value removes the checkerboard signs; the imaginary part is
                // ignored.
                re = std::fabs(re);
                lo = std::min(lo, re);
                hi = std::max(hi, re);
            }
        std::vector<uint8_t> out(size_t(ft.width) * size_t(ft.height));
        for (int y = 0; y < ft.height; ++y)
            for (int x = 0; x < ft.width; ++x) {
                float& re = plane[size_t(y + ft.offsetY) * 2 * n + size_t(x + ft.offsetX)];
                re = hi == lo ? 0.0f : float((double(re) - lo) * 255 / (double(hi) - lo));
                out[size_t(y) * ft.width + size_t(x)] = uint8_t(int(re));
            }
        bytes.push_back(std::move(out));
    }
    Write(bitmap, ft.width, ft.height, bytes);
}

} // namespace sx::oracle
