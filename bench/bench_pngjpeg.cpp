// PNG and JPEG decoding and encoding of a 4096 x 4096 photo-like image, as
// MB/s of pixel data. The Raw cases do the JPEG work through plain libjpeg
// calls set up as djpeg and cjpeg do by default (row by row over stdio, no
// whole-image buffer), on the same file and picture: the floor for ours.
// scripts/bench_pngjpeg.sh sets whole runs of our tool beside djpeg/cjpeg and
// ImageMagick on the same picture.
#include "core/pxbitmap.h"
#include "io/imagingio.h"
#include "platform/system.h"

#include "photopicture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>
// jpeglib.h needs stdio first.
#include <jpeglib.h>

namespace {

constexpr int kSide = 4096;
constexpr int64_t kBytes = int64_t(kSide) * kSide * 3;

void FillPicture(sx::TImagingIO& io) { FillPhotoPicture(io, kSide); }

std::string FileFor(const char* ext) {
    return sx::TempDirectory() + "seltrix_bench_pngjpeg_" + std::to_string(getpid()) + ext;
}

void Write(benchmark::State& state, const char* ext) {
    sx::TImagingIO io;
    FillPicture(io);
    const std::string name = FileFor(ext);
    for (auto _ : state) {
        io.SaveToFile(name);
        if (io.Aborting) state.SkipWithError(io.LastError().c_str());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
    std::remove(name.c_str());
}

void Read(benchmark::State& state, const char* ext) {
    const std::string name = FileFor(ext);
    {
        sx::TImagingIO io;
        FillPicture(io);
        io.SaveToFile(name);
    }
    sx::TImagingIO io;
    for (auto _ : state) {
        io.LoadFromFile(name);
        if (io.Aborting) state.SkipWithError(io.LastError().c_str());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
    std::remove(name.c_str());
}

// djpeg's default decode: islow DCT, fancy upsampling, RGB rows into one row
// buffer. Errors end the process (the file is our own).
void BM_RawReadJPEG(benchmark::State& state) {
    const std::string name = FileFor(".jpg");
    {
        sx::TImagingIO io;
        FillPicture(io);
        io.SaveToFile(name);
    }
    for (auto _ : state) {
        FILE* f = std::fopen(name.c_str(), "rb");
        jpeg_decompress_struct d;
        jpeg_error_mgr err;
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_stdio_src(&d, f);
        jpeg_read_header(&d, TRUE);
        jpeg_start_decompress(&d);
        std::vector<uint8_t> row(size_t(d.output_width) * d.output_components);
        while (d.output_scanline < d.output_height) {
            JSAMPROW r = row.data();
            jpeg_read_scanlines(&d, &r, 1);
            benchmark::DoNotOptimize(row.data());
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
    std::remove(name.c_str());
}

// cjpeg's default encode at quality 80 from the picture's rows.
void BM_RawWriteJPEG(benchmark::State& state) {
    sx::TImagingIO io;
    FillPicture(io);
    sx::TPxBitmap& b = *io.GetPxBitmap();
    const std::string name = FileFor(".jpg");
    for (auto _ : state) {
        FILE* f = std::fopen(name.c_str(), "wb");
        jpeg_compress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        jpeg_stdio_dest(&c, f);
        c.image_width = static_cast<JDIMENSION>(b.GetWidth());
        c.image_height = static_cast<JDIMENSION>(b.GetHeight());
        c.input_components = 3;
        c.in_color_space = JCS_EXT_BGR;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 80, TRUE);
        jpeg_start_compress(&c, TRUE);
        while (c.next_scanline < c.image_height) {
            JSAMPROW r = b.Scanline(static_cast<int>(c.next_scanline));
            jpeg_write_scanlines(&c, &r, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
    std::remove(name.c_str());
}

void BM_WritePNG(benchmark::State& s) { Write(s, ".png"); }
void BM_ReadPNG(benchmark::State& s) { Read(s, ".png"); }
void BM_WriteJPEG(benchmark::State& s) { Write(s, ".jpg"); }
void BM_ReadJPEG(benchmark::State& s) { Read(s, ".jpg"); }

} // namespace

BENCHMARK(BM_WritePNG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPNG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteJPEG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadJPEG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawWriteJPEG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawReadJPEG)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
