// libFuzzer target for the metafile players (scripts/fuzz.sh wmf|emf): the
// input is a whole file, read for its size and played onto a small raster.
// The operations must then hold what the painter relies on: points for every
// segment, valid clipping, image and pattern indices, finite coordinates.
#include "core/pxbitmap.h"
#include "io/formats.h"
#include "io/metafile/metafile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

using namespace sx::metafile;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void CheckPath(const TMfPath& path) {
    size_t points = 0;
    for (TMfSeg s : path.Segs) points += s == TMfSeg::Cubic ? 3 : s == TMfSeg::Close ? 0 : 1;
    Check(points == path.Points.size());
    for (const TMfPoint& p : path.Points) Check(std::isfinite(p.X) && std::isfinite(p.Y));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sx::IOMaxImageBytes = 64 << 20;
    sx::TPxBitmap::SetDefaultMemoryThreshold(UINT64_MAX / 2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const TMetafileInfo info = ReadMetafileInfo(data, size, 96, 96);
        if (info.Width <= 0 || info.Height <= 0) return 0;
        TMfPicture picture;
        PlayMetafile(data, size, 64, 48, picture);
        for (const auto& clip : picture.Clips)
            for (const TMfClipStep& s : clip) CheckPath(s.Area);
        for (const TMfOp& op : picture.Ops) {
            Check(op.Clip >= -1 && op.Clip < int(picture.Clips.size()));
            CheckPath(op.Path);
            if (op.Kind == TMfOpKind::Image) Check(op.Image >= 0 && op.Image < int(picture.Images.size()));
            if (op.Brush.Pattern >= 0) Check(op.Brush.Pattern < int(picture.Images.size()));
            Check(std::isfinite(op.Font.Height) && std::isfinite(op.Font.Angle) && std::isfinite(op.Pen.Width));
        }
    } catch (const sx::EPxImageError&) {
    }
    return 0;
}
