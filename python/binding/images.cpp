/*
 * Turns numpy images into the library's bitmaps and bitmaps back into numpy arrays.
 * CheckImageArray comes first: it refuses what is no image and records the address, size and byte
 * strides, which ArrayToBitmap and RowsOfTriples then use without checking again. ArrayToBitmap
 * works from those plain fields alone and so needs no GIL, while BitmapToArray makes its Python
 * array with the GIL and gives it up for the copy. Both swap the first and third channel as they
 * go.
 */
#include "images.h"

#include "gil.h"

#include "core/pxrows.h"
#include "platform/exceptions.h"
#include "platform/rowpool.h"
#include "platform/workblocks.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace sxpy {

namespace {

// Written as Python prints a tuple, so one dimension keeps its comma: (5,) but (480, 640, 4).
std::string ShapeText(const py::array& a) {
    std::string s = "(";
    for (py::ssize_t i = 0; i < a.ndim(); ++i) s += (i ? ", " : "") + std::to_string(a.shape(i));
    return s + (a.ndim() == 1 ? ",)" : ")");
}

} // namespace

TImageArray CheckImageArray(const py::handle& obj, const char* what) {
    if (!py::isinstance<py::array>(obj))
        throw py::type_error(std::string(what) + " must be a numpy array, not " +
                             std::string(py::str(py::type::handle_of(obj).attr("__name__"))));
    TImageArray image;
    image.Array = py::reinterpret_borrow<py::array>(obj);
    const py::array& a = image.Array;
    const py::dtype dt = a.dtype();
    // Both tests are needed: a bool array also has one byte an item, but its kind is 'b', and
    // uint16 has kind 'u' with two bytes.
    if (dt.kind() != 'u' || dt.itemsize() != 1)
        throw py::type_error(std::string(what) + " must have dtype uint8, not " + std::string(py::str(py::handle(dt))));
    const bool channels = a.ndim() == 3;
    // Tested before the general shape check, so that an RGBA image gets the hint and not the plain
    // shape message.
    if (a.ndim() == 3 && a.shape(2) == 4)
        throw py::value_error(std::string(what) + " of shape " + ShapeText(a) +
                              " has an alpha channel, which the filters do not take: pass image[..., :3]");
    if (!(a.ndim() == 2 || (channels && (a.shape(2) == 3 || a.shape(2) == 1))))
        throw py::value_error(std::string(what) + " must have shape (H, W, 3) (RGB) or (H, W) (gray), not " +
                              ShapeText(a));
    // The copies count rows up to Height - 1 and rely on at least one row and one column.
    if (a.shape(0) == 0 || a.shape(1) == 0) throw py::value_error(std::string(what) + " is empty: " + ShapeText(a));
    image.Gray = !channels || a.shape(2) == 1;
    // Must come before the casts to int below, which would cut a larger size down to a wrong one.
    if (a.shape(0) > INT_MAX || a.shape(1) > INT_MAX)
        throw sx::EOutOfMemory("Image too large: " + ShapeText(a));
    image.Height = static_cast<int>(a.shape(0));
    image.Width = static_cast<int>(a.shape(1));
    // The bitmap, its working copies and the result are held in memory. A
    // broadcast view can have any size without holding its pixels.
    sx::TPxBitmap::CheckPlatformSize(image.Width, image.Height, image.Gray ? sx::Pixel8Gray : sx::Pixel24RGB);
    // The address of pixel (0, 0), not always the lowest one: for image[::-1] it is the last row
    // in memory and RowStride is negative.
    image.Data = static_cast<const uint8_t*>(a.data());
    image.RowStride = a.strides(0);
    image.PixelStride = a.strides(1);
    image.ChannelStride = channels ? a.strides(2) : 0;
    return image;
}

void ArrayToBitmap(const TImageArray& image, sx::TPxBitmap& bitmap, int threads) {
    const sx::TRowThreadsHere count(threads);
    bitmap.Allocate(image.Width, image.Height, image.Gray ? sx::Pixel8Gray : sx::Pixel24RGB);
    const size_t w = static_cast<size_t>(image.Width);
    const ptrdiff_t px = image.PixelStride, ch = image.ChannelStride;
    // The last row is inclusive. Each call writes its own row, so the rows can be shared among
    // threads without a lock.
    sx::ForBitmapRows(bitmap, 0, image.Height - 1, [&](uint8_t* dst, int y, int) {
        const uint8_t* src = image.Data + y * image.RowStride;
        if (image.Gray) {
            if (px == 1) std::memcpy(dst, src, w);
            else
                for (size_t x = 0; x < w; ++x) dst[x] = src[static_cast<ptrdiff_t>(x) * px];
        } else if (px == 3 && ch == 1) {
            for (size_t x = 0; x < w; ++x, src += 3, dst += 3) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
        } else {
            // Any other layout goes by its strides. An RGBA image cut with [..., :3] has px 4 and
            // ch 1: bytes 2, 1, 0 are taken and the fourth is stepped over. With the channels
            // reversed by [..., ::-1], ch is -1 and src starts at the highest byte of the pixel.
            for (size_t x = 0; x < w; ++x, src += px, dst += 3) {
                dst[0] = src[2 * ch];
                dst[1] = src[ch];
                dst[2] = src[0];
            }
        }
    });
}

namespace {

// What the capsule needs to give the pixels back: GiveWorkBlock takes the size as well as the
// address.
struct TArrayBlock {
    void* Data;
    size_t Bytes;
};

} // namespace

py::array NewImageArray(int w, int h, uint8_t*& data) {
    // The pixels live in a work block: fresh memory costs a fault per page
    // on first touch, and a block given back when the array goes serves the
    // next result warm, as the filters' working copies are served.
    const size_t bytes = 3 * static_cast<size_t>(w) * static_cast<size_t>(h);
    auto block = std::make_unique<TArrayBlock>(TArrayBlock{sx::TakeWorkBlock(bytes), bytes});
    data = static_cast<uint8_t*>(block->Data);
    py::capsule owner(block.get(), [](void* p) {
        const auto* b = static_cast<TArrayBlock*>(p);
        sx::GiveWorkBlock(b->Data, b->Bytes);
        delete b;
    });
    // The capsule owns the record from here. Released any earlier, the record would have no owner
    // if making the capsule threw.
    block.release();
    // With owner as its base the array uses the block in place instead of copying it; the block
    // goes back when the last reference to the capsule is dropped.
    return py::array_t<uint8_t>({static_cast<py::ssize_t>(h), static_cast<py::ssize_t>(w), py::ssize_t{3}}, data, owner);
}

bool RowsOfTriples(const TImageArray& image) {
    return !image.Gray && image.PixelStride == 3 && image.ChannelStride == 1;
}

py::array BitmapToArray(sx::TPxBitmap& bitmap, int threads) {
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    uint8_t* data = nullptr;
    py::array out = NewImageArray(w, h, data);
    // Declared after out, so it ends first: if the copy throws, the GIL is back before the array
    // is released.
    const TWithoutGil nogil;
    const sx::TRowThreadsHere count(threads);
    // A gray bitmap becomes triples here; the loop below reads three bytes a pixel.
    bitmap.SetPixelFormat(sx::Pixel24RGB);
    const size_t rowBytes = 3 * static_cast<size_t>(w);
    sx::ForBitmapRows(bitmap, 0, h - 1, [&](const uint8_t* src, int y, int) {
        uint8_t* dst = data + static_cast<size_t>(y) * rowBytes;
        for (int x = 0; x < w; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    });
    return out;
}

} // namespace sxpy
