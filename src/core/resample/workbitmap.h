#pragma once
// TPxWorkBitmap: a bare two-dimensional array of byte cells (8 bits) or
// single-precision cells (32 bits), rows bottom-up, not initialised. The
// resamplers keep their intermediate image in it, the edge detector its
// gradients.
#include <cstddef>
#include <cstdint>

namespace sx {

class TPxWorkBitmap {
public:
    TPxWorkBitmap() = default;
    // Allocates when width > 0 and height > 0, else stays empty.
    TPxWorkBitmap(int width, int height, int bitsPerCell);
    ~TPxWorkBitmap() { FreeData(); }
    TPxWorkBitmap(const TPxWorkBitmap&) = delete;
    TPxWorkBitmap& operator=(const TPxWorkBitmap&) = delete;

    // Nothing when all three are unchanged (the data is kept); else frees and
    // allocates RowLen x Height bytes, not cleared. A non-positive side leaves
    // it empty. Throws EOutOfMemory when the block cannot be had.
    void Allocate(int width, int height, int bitsPerCell);
    void FreeData();

    // No bounds checks.
    uint8_t* GetScanline(int row) const { return FData + static_cast<int64_t>(FHeight - 1 - row) * FRowLen; }
    uint8_t* GetByte(int row, int x) const { return GetScanline(row) + x; }
    float* GetFloat(int row, int x) const { return reinterpret_cast<float*>(GetScanline(row)) + x; }

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int BitsPerCell() const { return FBitsPerCell; }
    int RowLen() const { return FRowLen; }
    uint8_t* Data() const { return FData; }

private:
    int FWidth = 0;
    int FHeight = 0;
    int FBitsPerCell = 0;
    int FRowLen = 0;
    size_t FBytes = 0;
    uint8_t* FData = nullptr;
};

} // namespace sx
