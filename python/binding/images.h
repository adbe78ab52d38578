#pragma once
// numpy arrays and the library's bitmaps. Images come in as uint8 arrays of
// shape (H, W, 3) in RGB order, or (H, W) and (H, W, 1) gray, of any strides;
// they go out as new C-contiguous (H, W, 3) RGB arrays. The bitmaps hold
// blue-green-red triples, so both ways are one pass over the pixels, made on
// the filter threads.
#include "core/pxbitmap.h"

#include <pybind11/numpy.h>

#include <cstddef>
#include <cstdint>

namespace sxpy {

namespace py = pybind11;

// The pixels of a checked image array. The array is held, so the pointer
// stays valid also while the GIL is released.
struct TImageArray {
    py::array Array;
    const uint8_t* Data = nullptr;
    ptrdiff_t RowStride = 0, PixelStride = 0, ChannelStride = 0; // bytes
    int Width = 0, Height = 0;
    bool Gray = false;
};

// Checks obj as an image: TypeError for anything but a uint8 numpy array,
// ValueError for another shape or an empty image, MemoryError for an image
// larger than the memory to be had. what names the argument ("image").
TImageArray CheckImageArray(const py::handle& obj, const char* what);

// The array into bitmap, allocated here: 24-bit, or 8-bit gray for a gray
// array (as the workbench opens a gray file), on threads threads (the
// call's own). Runs without the GIL.
void ArrayToBitmap(const TImageArray& image, sx::TPxBitmap& bitmap, int threads);

// A new C-contiguous (H, W, 3) array, its pixels not set yet; data points
// at them. With the GIL.
py::array NewImageArray(int width, int height, uint8_t*& data);

// A new (H, W, 3) RGB array of the bitmap, made 24-bit first, copied on
// threads threads. Called with the GIL, which it releases while it copies.
py::array BitmapToArray(sx::TPxBitmap& bitmap, int threads);

// True when the array's rows are RGB triples back to back (any row stride):
// a filter may then read them where they lie.
bool RowsOfTriples(const TImageArray& image);

} // namespace sxpy
