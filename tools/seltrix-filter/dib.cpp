// --dib IN OUT: a packed DIB file (header, colour table, rows) to an image.
// --yuv FOURCC W H IN OUT: a raw YUV frame (rows from the top) to an image.
#include "commands.h"
#include "imagefiles.h"

#include "core/dib/dibread.h"
#include "core/dib/yuv.h"
#include "core/pxdibbitmap.h"
#include "platform/exceptions.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

std::vector<uint8_t> ReadAll(const std::string& name) {
    // Binary mode keeps the bytes as they are in the file; a text mode may translate line ends.
    std::ifstream in(name, std::ios::binary);
    if (!in) throw sx::Exception("cannot read " + name);
    // The empty braces make the end-of-stream iterator. The stream buffer iterator reads raw
    // characters, so bytes that look like white space are kept.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int Dib(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: seltrix-filter --dib IN OUT\n");
        return 2;
    }
    const std::vector<uint8_t> dib = ReadAll(args[0]);
    sx::TPxBitmap bitmap;
    sx::ReadDIBToPxBitmap(dib.data(), dib.size(), bitmap);
    sxtool::SaveImage(bitmap, args[1]);
    return 0;
}

int Yuv(const std::vector<std::string>& args) {
    // FOURCC must have exactly four characters, since it becomes the compression code of the
    // header below.
    if (args.size() != 5 || args[0].size() != 4) {
        std::fprintf(stderr, "usage: seltrix-filter --yuv FOURCC W H IN OUT\n");
        return 2;
    }
    // A raw frame has no header, so one is built here from the arguments; fields not set below
    // keep the values the type gives them.
    sx::TPxDibHeader header;
    header.biWidth = std::stoi(args[1]);
    // The sign is kept, so a negative H reaches the reader as typed. std::stoi raises for text
    // that does not start with a number, before the frame file is read.
    header.biHeight = std::stoi(args[2]);
    header.biBitCount = 16;
    header.biCompression = sx::MakeFourCC(args[0]);
    const std::vector<uint8_t> frame = ReadAll(args[3]);
    // The reader takes bytes, so the header is copied into a block of just its size; the pixels
    // are handed over apart, with their own length, and not behind the header.
    uint8_t block[sizeof header];
    std::memcpy(block, &header, sizeof header);
    sx::TPxBitmap bitmap;
    sx::ReadDIBToPxBitmap(block, sizeof block, bitmap, {frame.data(), frame.size()});
    sxtool::SaveImage(bitmap, args[4]);
    return 0;
}

SX_TOOL_COMMAND("--dib", "IN OUT: a packed DIB file to an image in OUT's format", Dib);
SX_TOOL_COMMAND("--yuv", "FOURCC W H IN OUT: a raw YUV frame to an image (H as a header holds it: negative turns the row order)", Yuv);

} // namespace
