#include "core/resample/workbitmap.h"

#include "core/pxtypes.h"
#include "platform/exceptions.h"
#include "platform/workblocks.h"

namespace sx {

TPxWorkBitmap::TPxWorkBitmap(int width, int height, int bitsPerCell) {
    if (width > 0 && height > 0) Allocate(width, height, bitsPerCell);
}

void TPxWorkBitmap::Allocate(int width, int height, int bitsPerCell) {
    if (FData != nullptr && width == FWidth && height == FHeight && bitsPerCell == FBitsPerCell) return;
    FreeData();
    if (width <= 0 || height <= 0 || bitsPerCell <= 0) return;
    // 64-bit sizes: a row length that overflows 32 bits is a failed allocation, not a wrap.
    const uint64_t rowLen = (static_cast<uint64_t>(width) * static_cast<uint64_t>(bitsPerCell) + 31) / 32 * 4;
    const uint64_t bytes = rowLen * static_cast<uint64_t>(height);
    if (rowLen > INT32_MAX || bytes > (uint64_t{1} << 40)) throw EOutOfMemory();
    // A kept work block: fresh pages fault on first touch, which costs more
    // than the passes over them.
    FData = static_cast<uint8_t*>(TakeWorkBlock(static_cast<size_t>(bytes)));
    FBytes = static_cast<size_t>(bytes);
    FWidth = width;
    FHeight = height;
    FBitsPerCell = bitsPerCell;
    FRowLen = static_cast<int>(rowLen);
}

void TPxWorkBitmap::FreeData() {
    if (FData != nullptr) GiveWorkBlock(FData, FBytes);
    FData = nullptr;
    FBytes = 0;
    FWidth = FHeight = FBitsPerCell = FRowLen = 0;
}

} // namespace sx
