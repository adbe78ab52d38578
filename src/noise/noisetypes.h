#pragma once
// Working types shared by the generators and filters: pixel arrays of the
// image or a rectangle, 4-byte and real-valued pixels, candidate lists.
#include "core/pxtypes.h"
#include "platform/exceptions.h"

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
            data_.assign(n, T{});
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
        cols_ = cols;
        rows_ = rows;
    }
    void Clear() {
        std::vector<T>().swap(data_);
        cols_ = rows_ = 0;
    }
    int Cols() const { return cols_; }
    int Rows() const { return rows_; }
    bool Empty() const { return data_.empty(); }

    T* Row(int y) { return data_.data() + static_cast<ptrdiff_t>(y) * cols_; }
    const T* Row(int y) const { return data_.data() + static_cast<ptrdiff_t>(y) * cols_; }
    T& operator()(int x, int y) { return Row(y)[x]; }
    const T& operator()(int x, int y) const { return Row(y)[x]; }

    // a[x][y], the column-then-row indexing of the working copies.
    template <typename E>
    class Column {
    public:
        Column(E* first, int stride) : first_(first), stride_(stride) {}
        E& operator[](int y) const { return first_[static_cast<ptrdiff_t>(y) * stride_]; }

    private:
        E* first_;
        int stride_;
    };
    Column<T> operator[](int x) { return Column<T>(data_.data() + x, cols_); }
    Column<const T> operator[](int x) const { return Column<const T>(data_.data() + x, cols_); }
    T* Data() { return data_.data(); }
    const T* Data() const { return data_.data(); }

    friend bool operator==(const TPixelArray&, const TPixelArray&) = default;

private:
    std::vector<T> data_;
    int cols_ = 0;
    int rows_ = 0;
};

using TRGBTripleDynamicArray = TPixelArray<TRGBTriple>;
using TRGBQUADDynamicArray = TPixelArray<TRGBQuad>;
using TRGBDoubleTripleDynamicArray = TPixelArray<TRGBDoubleTriple>;
// A list of candidate pixels.
using TRGBTripleVector = std::vector<TRGBTriple>;

} // namespace sx
