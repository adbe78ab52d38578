#pragma once
// Working types shared by the generators and filters: pixel arrays of the
// image or a rectangle, 4-byte and real-valued pixels, candidate lists.
#include "core/pxtypes.h"
#include "platform/exceptions.h"
#include "platform/workblocks.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace sx {

// A pixel in 4 bytes (blue, green, red, 0), so that one 32-bit load yields
// it for the packed absolute-difference sum.
struct TRGBQuad {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
    friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};
static_assert(sizeof(TRGBQuad) == 4);

// Three real channel values in the order blue, green, red.
struct TRGBDoubleTriple {
    double rgbBlue;
    double rgbGreen;
    double rgbRed;
    friend bool operator==(const TRGBDoubleTriple&, const TRGBDoubleTriple&) = default;
};

// A two-dimensional working copy, addressed (column, row) like the image.
// Stored row by row so that kernels walk rows through plain pointers.
template <typename T>
class TPixelArray {
public:
    TPixelArray() = default;
    TPixelArray(int cols, int rows) { SetSize(cols, rows); }

    // New size, every element zero. The element count is checked.
    void SetSize(int cols, int rows) {
        if (cols < 0 || rows < 0) throw EIntOverflow();
        const size_t n = CheckedMul<size_t>(static_cast<size_t>(cols), static_cast<size_t>(rows));
        try {
            FData.assign(n, T{});
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
        FCols = cols;
        FRows = rows;
    }
    // New size, the elements undefined: for a copy that is written whole next.
    void SetSizeUnfilled(int cols, int rows) {
        if (cols < 0 || rows < 0) throw EIntOverflow();
        const size_t n = CheckedMul<size_t>(static_cast<size_t>(cols), static_cast<size_t>(rows));
        try {
            FData.clear();
            FData.resize(n);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
        FCols = cols;
        FRows = rows;
    }
    void Clear() {
        decltype(FData)().swap(FData);
        FCols = FRows = 0;
    }
    int Cols() const { return FCols; }
    int Rows() const { return FRows; }
    bool Empty() const { return FData.empty(); }

    T* Row(int y) { return FData.data() + static_cast<ptrdiff_t>(y) * FCols; }
    const T* Row(int y) const { return FData.data() + static_cast<ptrdiff_t>(y) * FCols; }
    T& operator()(int x, int y) { return Row(y)[x]; }
    const T& operator()(int x, int y) const { return Row(y)[x]; }

    // a[x][y], the column-then-row indexing of the working copies.
    template <typename E>
    class Column {
    public:
        Column(E* first, int stride) : FFirst(first), FStride(stride) {}
        E& operator[](int y) const { return FFirst[static_cast<ptrdiff_t>(y) * FStride]; }

    private:
        E* FFirst;
        int FStride;
    };
    Column<T> operator[](int x) { return Column<T>(FData.data() + x, FCols); }
    Column<const T> operator[](int x) const { return Column<const T>(FData.data() + x, FCols); }
    T* Data() { return FData.data(); }
    const T* Data() const { return FData.data(); }

    friend bool operator==(const TPixelArray&, const TPixelArray&) = default;

private:
    std::vector<T, TWorkAllocator<T>> FData; // kept between runs: warm pages
    int FCols = 0;
    int FRows = 0;
};

using TRGBTripleDynamicArray = TPixelArray<TRGBTriple>;
using TRGBQUADDynamicArray = TPixelArray<TRGBQuad>;
using TRGBDoubleTripleDynamicArray = TPixelArray<TRGBDoubleTriple>;
// A list of candidate pixels.
using TRGBTripleVector = std::vector<TRGBTriple>;

} // namespace sx
