#pragma once
// The workbench's two timing tests of the 3 x 3 vector median with the L1
// distance. They give the image of VMF3x3 with L1 (black frame, ties to the
// first cell in column order) and exist to be timed: one thread, the image
// copied into working matrices with a one-cell black frame, and a 9 x 9
// distance table carried along each row, so that a pixel costs 21 distances
// (the full table at the start of each row and along the first row).
//
//   VmfTimingBytes: cells of three bytes blue, green, red in a byte matrix.
//   VmfTimingPacked: cells of one word red, green, blue, 0; one packed
//   absolute-difference sum per distance.
//
// The rows are read once before the first pass and written after each pass;
// done(pass) then runs (the caller refreshes its view, lets events run, and
// may throw to stop). The matrices are freed on every way out. An empty image
// or no passes does nothing.
#include "core/pxtypes.h"

#include <functional>
#include <memory>

namespace sx {

class TPxBitmap;

// Pixel (x, y) of the image is rows(y)[x].
using TTimingRows = std::function<TRGBTriple*(int y)>;
using TTimingPassDone = std::function<void(int pass)>;

void VmfTimingBytes(int width, int height, int passes, const TTimingRows& rows, const TTimingPassDone& done = {});
void VmfTimingPacked(int width, int height, int passes, const TTimingRows& rows, const TTimingPassDone& done = {});

// The working matrices of one image size, kept from pass to pass: Load
// copies the rows in, each RunPass filters once, Store copies the result out.
// An empty size does nothing.
enum class TVmfTimingCells { Bytes, Packed };
class TVmfTiming {
public:
    TVmfTiming(TVmfTimingCells cells, int width, int height);
    ~TVmfTiming();
    TVmfTiming(const TVmfTiming&) = delete;
    TVmfTiming& operator=(const TVmfTiming&) = delete;
    void Load(const TTimingRows& rows);
    void RunPass();
    void Store(const TTimingRows& rows) const;

    struct TWork {
        virtual ~TWork() = default;
        virtual void Load(const TTimingRows& rows) = 0;
        virtual void RunPass() = 0;
        virtual void Store(const TTimingRows& rows) const = 0;
    };

private:
    std::unique_ptr<TWork> FWork;
};

// Either test on a bitmap converted to 24-bit first, so that both read the
// same three bytes a pixel whatever the image was. Nothing for an empty
// bitmap (false).
bool VmfTiming(TVmfTimingCells cells, TPxBitmap& b, int passes, const TTimingPassDone& done = {});

} // namespace sx
