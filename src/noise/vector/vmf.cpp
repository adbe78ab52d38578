/*
 * Sets up and starts the vector median kernels, in which a pixel is replaced by the window pixel
 * with the least sum of distances to the window. The kernel makers fill in settings that belong
 * together. VmfRows and VmfRowsInto differ in where the output goes and both end in RowsTo, which
 * checks the kernel and then either filters large windows directly or hands a geometry to the
 * build for the processor. That geometry lists, for each candidate, the shared pair distances that
 * form its sum, in summing order. It is cached per thread, while the channel tables serve all
 * threads.
 */
#include "noise/vector/vmf.h"

#include "noise/distances.h"
#include "noise/rowpool.h"
#include "noise/vector/vmfgeometry.h"
#include "platform/cpu.h"
#include "platform/exceptions.h"
#include "platform/forksafe.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sx {

namespace vmfdetail {

// The planes must be pushed in the order that PlaneOf computes. For M = 1 they are (1,0), (2,0),
// then (-2,1) to (2,2), numbers 0 to 11, and the diagonal, if summed, is number 12.
Geometry MakeGeometry(int M, bool columnOrder, bool diagonal) {
    Geometry g;
    g.M = M;
    g.diagonal = diagonal;
    g.columnOrder = columnOrder;
    for (int dx = 1; dx <= 2 * M; ++dx) g.planes.push_back({dx, 0});
    for (int dy = 1; dy <= 2 * M; ++dy)
        for (int dx = -2 * M; dx <= 2 * M; ++dx) g.planes.push_back({dx, dy});
    const int diagPlane = static_cast<int>(g.planes.size());
    if (diagonal) g.planes.push_back({0, 0});

    for (int a = -M; a <= M; ++a)
        for (int b = -M; b <= M; ++b) g.cands.push_back(columnOrder ? Offset{a, b} : Offset{b, a});
    for (size_t i = 0; i < g.cands.size(); ++i)
        if (g.cands[i].dx == 0 && g.cands[i].dy == 0) g.startIndex = static_cast<int>(i);

    for (const Offset& k : g.cands) {
        for (const Offset& w : g.cands) {
            const int dx = w.dx - k.dx, dy = w.dy - k.dy;
            if (dx == 0 && dy == 0) {
                if (diagonal) g.terms.push_back({diagPlane, k.dy, k.dx});
            } else if (dy > 0 || (dy == 0 && dx > 0)) {
                g.terms.push_back({g.PlaneOf(dx, dy), k.dy, k.dx});
            } else {
                // The window pixel comes first in row order here, so it owns the pair and the
                // offset is turned round. For M = 1, k = (1,0) and w = (0,-1) differ by (-1,-1):
                // plane (1,1), number 5, read at row -1, column 0.
                g.terms.push_back({g.PlaneOf(-dx, -dy), w.dy, w.dx});
            }
        }
    }
    // The same for every candidate, so the terms of candidate i start at i times this number; for
    // M = 1 it is 8, or 9 with the diagonal.
    g.termsPerCand = static_cast<int>(g.terms.size() / g.cands.size());
    return g;
}

const long double* ChannelTerms(TDistanceNorm norm) {
    // Each term as the distance forms it.
    auto make = [](auto term) {
        std::vector<long double> t(65536);
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b) t[static_cast<size_t>(a << 8 | b)] = term(a, b);
        return t;
    };
    using TTable = TMadeOnce<std::vector<long double>>;
    switch (norm) {
    case NormCanberra: {
        constinit static TTable t;
        return t.Get([&] {
                    return make([](int a, int b) {
                        return static_cast<long double>(distdetail::Diff(a, b)) / (a + b + 1);
                    });
                })
            .data();
    }
    case NormChiSquare: {
        constinit static TTable t;
        return t.Get([&] {
                    return make([](int a, int b) {
                        // The added 1 keeps the divisor above zero for two zero bytes. For a = 10
                        // and b = 4 the term is 36 / 15 = 2.4, stored at 10 * 256 + 4 = 2564.
                        return static_cast<long double>((a - b) * (a - b)) / (a + b + 1);
                    });
                })
            .data();
    }
    case NormSquaredChord: {
        constinit static TTable t;
        return t.Get([&] {
                    return make([](int a, int b) {
                        const long double r =
                            distdetail::SqrtByte[static_cast<size_t>(a)] - distdetail::SqrtByte[static_cast<size_t>(b)];
                        return r * r;
                    });
                })
            .data();
    }
    default: return nullptr;
    }
}

} // namespace vmfdetail

TVmfKernel VmfWindowKernel(TDistanceNorm norm, int radius) {
    TVmfKernel k;
    k.Radius = radius;
    k.Norm = norm;
    k.Dist = RawDistanceFunc(norm);
    return k;
}

TVmfKernel Vmf3x3Kernel(TDistanceNorm norm) {
    TVmfKernel k = VmfWindowKernel(norm, 1);
    k.Body = TVmfBody::Fast3x3;
    return k;
}

TVmfKernel VmfNdKernel(int kappa, int thr) {
    TVmfKernel k = Vmf3x3Kernel(NormL1);
    k.Body = TVmfBody::NoiseDetect;
    // The definition counts all nine distances, the centre's own 0 too, which
    // only a negative Thr counts; the kernels count the eight others, in
    // 16-bit lanes. Counts are 0..8 and L1 distances 0..765, so every int
    // comes into those lanes with the definition's outcome.
    k.Thr = std::clamp(thr, -1, 765);
    // With thr = -5 and kappa = 3 the definition counts nine and asks 9 > 3; here eight are
    // counted and Kappa is 2, so 8 > 2 gives the same answer. With thr = 50 and kappa = 20, Kappa
    // becomes 8, which a count of eight never exceeds.
    k.Kappa = thr < 0 ? std::clamp(kappa, -1, 9) - 1 : std::clamp(kappa, -1, 8);
    return k;
}

TVmfKernel FmvmfTestKernel(double threshold) {
    TVmfKernel k = Vmf3x3Kernel(NormL2);
    k.Body = TVmfBody::ModifiedTest;
    k.Threshold = threshold;
    return k;
}

namespace {

// Above this radius the tables of the shared kernels grow past what they save
// (they hold (2M + 1)^4 terms); such windows are filtered directly.
constexpr int kMaxTableRadius = 12;

// Computes each distance anew, a pixel against itself included, so it needs no diagonal rule. At M
// = 13 that makes 27^4 = 531441 distances per output pixel. Candidates go in row order and ties
// stay with the first.
void DirectRows(const TVmfKernel& k, const TPaddedImage& in, const vmfdetail::OutRows& out, int y0, int y1) {
    const int M = k.Radius;
    for (int y = y0; y < y1; ++y) {
        CheckRowStop();
        for (int x = 0; x < in.Width(); ++x) {
            double best = 0;
            uint32_t winner = 0;
            for (int ky = -M; ky <= M; ++ky) {
                for (int kx = -M; kx <= M; ++kx) {
                    const TRGBTriple c = UnpackPixel(in.Row(y + ky)[x + kx]);
                    double s = 0;
                    for (int wy = -M; wy <= M; ++wy) {
                        const uint32_t* row = in.Row(y + wy);
                        for (int wx = -M; wx <= M; ++wx) s += k.Dist(c, UnpackPixel(row[x + wx]));
                    }
                    if ((ky == -M && kx == -M) || s < best) {
                        best = s;
                        winner = in.Row(y + ky)[x + kx];
                    }
                }
            }
            out.Row(y)[x] = winner;
        }
    }
}

void RowsTo(const TVmfKernel& k, const TPaddedImage& in, const vmfdetail::OutRows& out, int y0, int y1) {
    const int M = k.Radius;
    // Windows at the edges read up to M pixels beyond the image, so the border has to be at least
    // that wide.
    if (M < 0 || in.Pad() < M) throw EInvalidOperation("VmfRows: working copies do not fit");
    if (!IsValidNorm(k.Norm) || !k.Dist) throw EInvalidOperation("VmfRows: no distance for this norm");
    const bool fast = k.Body != TVmfBody::Window;
    if (fast && M != 1) throw EInvalidOperation("VmfRows: the fast body is 3 x 3");
    if (k.Body == TVmfBody::NoiseDetect && k.Norm != NormL1)
        throw EInvalidOperation("VmfRows: noise detection is the fast 3 x 3 L1 body");
    if (k.Body == TVmfBody::NoiseDetect && (k.Kappa < -2 || k.Kappa > 8 || k.Thr < -1 || k.Thr > 765))
        throw EInvalidOperation("VmfRows: Kappa or Thr outside what VmfNdKernel gives");
    if (k.Body == TVmfBody::ModifiedTest && k.Norm != NormL2)
        throw EInvalidOperation("VmfRows: the test form is the fast 3 x 3 L2 body");
    // Only the range is clamped, not the Y0 in out: if VmfRowsInto is called with y0 = -2, row 0
    // still lands two strides after dst.
    y0 = std::max(y0, 0);
    y1 = std::min(y1, in.Height());
    if (y0 >= y1) return;

    if (M > kMaxTableRadius) {
        DirectRows(k, in, out, y0, y1);
        return;
    }
    // The sum of a pixel's distance to itself: zero for every norm but the
    // coefficient distance of two black pixels, whose value the distance decides.
    const bool diagonal = !fast && k.Norm == NormCzekanowski && k.Dist(TRGBTriple{0, 0, 0}, TRGBTriple{0, 0, 0}) != 0.0;
    // Bands of one pass ask for the same geometry many times over.
    thread_local struct {
        int M = -1;
        bool fast = false, diagonal = false;
        vmfdetail::Geometry g;
    } cached;
    // The norm matters to the geometry only through diagonal, so it is not part of the key. M
    // starts at -1, which no checked kernel has, and so the first call on a thread always builds.
    // The key is written after the geometry, so a build that throws leaves the old pair matching.
    if (cached.M != M || cached.fast != fast || cached.diagonal != diagonal) {
        cached.g = vmfdetail::MakeGeometry(M, fast, diagonal);
        cached.M = M;
        cached.fast = fast;
        cached.diagonal = diagonal;
    }
    const vmfdetail::Geometry& g = cached.g;
    PickIsa(vmfdetail::baseline::Rows, vmfdetail::avx2::Rows, vmfdetail::avx512::Rows)(k, g, fast, in, out, y0, y1);
}

} // namespace

void VmfRows(const TVmfKernel& k, const TPaddedImage& in, TPaddedImage& out, int y0, int y1) {
    if (out.Width() != in.Width() || out.Height() != in.Height())
        throw EInvalidOperation("VmfRows: working copies do not fit");
    // A step from one row to the next passes the right border of one and the left border of the
    // other: width 100 with Pad 2 gives 104. It is taken from out, whose border may differ from
    // that of in.
    const ptrdiff_t stride = static_cast<ptrdiff_t>(out.Width()) + 2 * static_cast<ptrdiff_t>(out.Pad());
    RowsTo(k, in, vmfdetail::OutRows{out.Row(0), stride, 0}, y0, y1);
}

void VmfRowsInto(const TVmfKernel& k, const TPaddedImage& in, int y0, int y1, uint32_t* dst, ptrdiff_t dstStride) {
    RowsTo(k, in, vmfdetail::OutRows{dst, dstStride, y0}, y0, y1);
}

} // namespace sx
