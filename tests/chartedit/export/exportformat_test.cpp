// Picture formats: the nearest-colour conversion (also straight from the
// drawing), the BMP of every pixel format read back by ImageMagick, the
// clipboard and the missing panel.
#include "chartedit/chartedittest.h"
#include "chartedit/export/exportformat.h"
#include "platform/clipboard.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

#include <QCheckBox>
#include <QComboBox>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

namespace exportformat_test {
using namespace sx;
using test::OutputPath;
using test::SmallChart;

// A 1 x n bitmap of the colours, converted; the stored value of each pixel
// (palette index, or the 15/16/32-bit word).
std::vector<uint32_t> Stored(TPixelFormat format, const std::vector<TRGBTriple>& colours) {
    // The source is a single row of 24-bit pixels. TRGBTriple has the same three bytes per pixel,
    // blue first, so the colours can be copied in as they are.
    auto source = NewMemoryTBitmap();
    source->SetPixelFormat(pf24bit);
    source->SetSize(int(colours.size()), 1);
    std::memcpy(source->ScanLine(0), colours.data(), colours.size() * 3);
    auto out = ConvertToPixelFormat(*source, format);
    // The device format has no layout of its own here and comes out as 24-bit, which is why the
    // switch goes by the result's format and not by the one asked for.
    EXPECT_EQ(out->PixelFormat(), format == pfDevice ? pf24bit : format);
    std::vector<uint32_t> v;
    const uint8_t* row = out->ScanLine(0);
    for (size_t x = 0; x < colours.size(); ++x) {
        switch (out->PixelFormat()) {
        // The leftmost pixel is in the highest bit: pixel 2 is read by shifting its byte right by
        // 5.
        case pf1bit: v.push_back((row[x / 8] >> (7 - x % 8)) & 1); break;
        // Two pixels share a byte, the even one in the high half: pixel 3 is the low half of byte
        // 1.
        case pf4bit: v.push_back(x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4); break;
        case pf8bit: v.push_back(row[x]); break;
        case pf15bit:
        case pf16bit: v.push_back(uint32_t(row[2 * x] | row[2 * x + 1] << 8)); break;
        case pf32bit: v.push_back(uint32_t(row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16 | row[4 * x + 3] << 24)); break;
        // Joins the bytes low to high with blue lowest, so Rgb(1, 2, 3) reads as 0x010203.
        default: v.push_back(uint32_t(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16)); break;
        }
    }
    return v;
}

// Takes the channels in the usual order and stores them blue first, as the bitmap rows do.
TRGBTriple Rgb(int r, int g, int b) { return {uint8_t(b), uint8_t(g), uint8_t(r)}; }

TEST(ExportPixels, NearestColourWithoutDithering) {
    // Each pixel is converted on its own. In the 1-bit row red differs from black in one channel
    // and from white in two, so it turns black, and yellow is the reverse. In the 8-bit row
    // Rgb(52, 101, 152) is step 1, 2, 3 of the cube, index 67. The 15 and 16-bit rows cut the low
    // bits off without rounding: 7 becomes 0, and 128 becomes 16 in five bits or 32 in six.
    const struct {
        TPixelFormat format;
        std::vector<TRGBTriple> in;
        std::vector<uint32_t> stored;
    } cases[] = {
        {pf1bit, {Rgb(0, 0, 0), Rgb(100, 100, 100), Rgb(200, 200, 200), Rgb(255, 0, 0), Rgb(255, 255, 0)}, {0, 0, 1, 0, 1}},
        // clBlack .. clWhite: maroon 1, red 9, yellow 11, silver 8, white 15.
        {pf4bit, {Rgb(130, 0, 0), Rgb(250, 10, 0), Rgb(250, 250, 0), Rgb(190, 190, 190), Rgb(255, 255, 255)}, {1, 9, 11, 8, 15}},
        // The sixteen first, then the cube (16 + 36r + 6g + b), then grays.
        {pf8bit, {Rgb(0, 0, 255), Rgb(52, 101, 152), Rgb(20, 20, 20), Rgb(128, 128, 128)}, {12, 16 + 36 + 12 + 3, 233, 7}},
        {pf15bit, {Rgb(255, 128, 7), Rgb(8, 16, 255)}, {31u << 10 | 16u << 5, 1u << 10 | 2u << 5 | 31u}},
        {pf16bit, {Rgb(255, 128, 7), Rgb(8, 16, 255)}, {31u << 11 | 32u << 5, 1u << 11 | 4u << 5 | 31u}},
        {pf24bit, {Rgb(1, 2, 3)}, {0x010203}},
        {pfDevice, {Rgb(1, 2, 3)}, {0x010203}},
        {pf32bit, {Rgb(1, 2, 3)}, {0x00010203}},
    };
    for (const auto& c : cases) EXPECT_EQ(Stored(c.format, c.in), c.stored) << int(c.format);
    EXPECT_EQ(ExportPalette(pf8bit).size(), 256u);
    // The cube ends at index 231, so 233 is the second of the grays, the nearest one to the
    // Rgb(20, 20, 20) above.
    EXPECT_EQ(ExportPalette(pf8bit)[233], Rgb(18, 18, 18));
}

// A decoded picture, three bytes per pixel in the order red, green, blue. It keeps its zero size
// when decoding fails, and the caller's size check then reports it.
struct Ppm {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// ImageMagick's decoding of a file as 8-bit RGB.
Ppm Decode(const std::string& file) {
    Ppm p;
    // ImageMagick is a decoder independent of the code under test. Depth 8 makes it write one byte
    // per channel, which the header check below insists on.
    FILE* pipe = ::popen(("convert '" + file + "' -depth 8 ppm:- 2>/dev/null").c_str(), "r");
    if (!pipe) return p;
    int maxval = 0;
    if (std::fscanf(pipe, "P6 %d %d %d", &p.width, &p.height, &maxval) == 3 && maxval == 255) {
        // Exactly one whitespace byte separates the header from the pixels, and fscanf has left it
        // unread. Skipping white space in the format string instead could swallow pixel bytes that
        // look like blanks.
        std::fgetc(pipe);
        p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
        // The read happens first and its count becomes the new size, so a picture cut short shows
        // up as a wrong size and not as trailing zeros.
        p.rgb.resize(std::fread(p.rgb.data(), 1, p.rgb.size(), pipe));
    }
    ::pclose(pipe);
    return p;
}

std::vector<uint8_t> FileBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ExportPixels, BitmapsOfEveryDepthReadBackOutside) {
    SmallChart chart(120, 80);
    // Each row has the item of the colour box, the mono box, the bit count and compression
    // expected in the file, and the bits per channel that can be compared. Items 4 and 5 are both
    // 16 bits deep: the 5-5-5 layout is the uncompressed default, while 5-6-5 needs compression 3,
    // which stores the channel masks. Item 0 appears twice, as mono and as the plain 24-bit
    // picture.
    const struct {
        int item;
        bool mono;
        int bits, compression;
        int keep; // bits of each channel kept
    } cases[] = {
        {1, false, 1, 0, 8}, {0, true, 1, 0, 8}, {2, false, 4, 0, 8}, {3, false, 8, 0, 8},
        {4, false, 16, 0, 5}, {5, false, 16, 3, 5}, {6, false, 24, 0, 8}, {0, false, 24, 0, 8},
        {7, false, 32, 0, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << " mono " << c.mono);
        TBMPExportFormat format;
        format.Panel = &chart;
        // The format's settings live in its options widget, so the test creates that and sets the
        // controls as a user would.
        auto* options = static_cast<TBMPOptions*>(format.Options(true));
        options->CBColors->setCurrentIndex(c.item);
        options->CBMono->setChecked(c.mono);
        // Mono overrides the colour choice, so the colour box must be disabled while it is ticked.
        EXPECT_EQ(options->CBColors->isEnabled(), !c.mono);
        const std::string file = OutputPath("export_" + std::to_string(c.item) + (c.mono ? "m" : "") + ".bmp");
        SaveFormatToFile(format, file);
        const std::vector<uint8_t> bytes = FileBytes(file);
        // A BMP starts with a 14-byte file header and a 40-byte info header, so pixels begin after
        // byte 54 at the earliest. This also makes the fixed offsets below valid.
        ASSERT_GT(bytes.size(), 54u);
        // Bytes 28 and 29 hold the bit count, low byte first, and byte 30 is the low byte of the
        // compression field.
        EXPECT_EQ(bytes[28] | bytes[29] << 8, c.bits);
        EXPECT_EQ(bytes[30], c.compression);
        const Ppm seen = Decode(file);
        ASSERT_EQ(seen.width, 120);
        ASSERT_EQ(seen.height, 80);
        ASSERT_EQ(seen.rgb.size(), size_t(120 * 80 * 3));
        // Our own converted picture, pixel by pixel, in the bits kept.
        auto ours = format.Bitmap();
        const std::vector<TRGBTriple> palette = ExportPalette(ours->PixelFormat());
        // Keeps the top bits of a channel: with 5 kept, 0xFF << 3 cut to a byte is 0xF8.
        const uint8_t mask = uint8_t(0xFF << (8 - c.keep));
        // Counts the mismatches and checks once, so a wrong picture gives one failure and not up
        // to 9600.
        int differing = 0;
        for (int y = 0; y < 80; ++y) {
            const uint8_t* row = ours->ScanLine(y);
            for (int x = 0; x < 120; ++x) {
                TRGBTriple want{};
                switch (ours->PixelFormat()) {
                case pf1bit: want = palette[(row[x / 8] >> (7 - x % 8)) & 1]; break;
                case pf4bit: want = palette[x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4]; break;
                case pf8bit: want = palette[row[x]]; break;
                case pf15bit: {
                    const int v = row[2 * x] | row[2 * x + 1] << 8;
                    // Shifting a 5-bit channel up leaves its low three bits zero, so 31 becomes
                    // 248. A decoder may scale it to 255 instead; the mask makes both 248.
                    want = Rgb((v >> 10 & 31) << 3, (v >> 5 & 31) << 3, (v & 31) << 3);
                    break;
                }
                case pf16bit: {
                    const int v = row[2 * x] | row[2 * x + 1] << 8;
                    want = Rgb((v >> 11 & 31) << 3, (v >> 5 & 63) << 2, (v & 31) << 3);
                    break;
                }
                case pf32bit: want = Rgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
                default: want = Rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
                }
                const uint8_t* got = &seen.rgb[(size_t(y) * 120 + size_t(x)) * 3];
                // Green has six bits in the 5-6-5 layout, so it is compared with one bit more than
                // red and blue.
                const uint8_t m16 = ours->PixelFormat() == pf16bit ? uint8_t(0xFC) : mask;
                if ((got[0] & mask) != (want.rgbtRed & mask) || (got[1] & m16) != (want.rgbtGreen & m16) ||
                    (got[2] & mask) != (want.rgbtBlue & mask))
                    ++differing;
            }
        }
        EXPECT_EQ(differing, 0);
        // The frame is black and the middle block blue in every depth.
        const uint8_t* middle = &seen.rgb[(size_t(40) * 120 + 60) * 3];
        // Pure blue is nearer to black than to white, so in a 1-bit picture the block is not blue
        // and the check is skipped.
        if (c.bits > 1) {
            // Looks at the top five bits, which is all that the 16-bit pictures keep of blue.
            EXPECT_EQ(middle[2] & 0xF8, 0xF8) << "blue";
        }
    }
}

// The export converts the drawing's own rows; the same picture taken as a
// 24-bit bitmap first and then converted gives the same bytes in every
// depth. The gradient gives thousands of colours, the series long runs.
TEST(ExportPixels, ExportEqualsTheConversionOfTheTwentyFourBitDrawing) {
    SmallChart chart(150, 90);
    chart.Gradient().SetStartColor(TColor(0x2040F0));
    chart.Gradient().SetEndColor(TColor(0xF0E010));
    chart.Gradient().SetVisible(true);
    const QImage drawn = chart.RenderToBitmap(chart.Color(), {0, 0, 150, 90}, pf24bit);
    // The rows are copied byte for byte below, which is right just for this channel order.
    ASSERT_EQ(drawn.format(), QImage::Format_BGR888);
    auto rgb = NewMemoryTBitmap();
    rgb->SetPixelFormat(pf24bit);
    rgb->SetSize(150, 90);
    // Copied row by row because QImage pads its rows to four bytes: 450 bytes of pixels take 452.
    for (int y = 0; y < 90; ++y) std::memcpy(rgb->ScanLine(y), drawn.constScanLine(y), 150 * 3);
    const struct {
        int item;
        bool mono;
        TPixelFormat format;
        int bits;
    } cases[] = {{0, false, pf24bit, 24}, {1, false, pf1bit, 1},   {0, true, pf1bit, 1},   {2, false, pf4bit, 4},
                 {3, false, pf8bit, 8},   {4, false, pf15bit, 16}, {5, false, pf16bit, 16}, {6, false, pf24bit, 24},
                 {7, false, pf32bit, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << " mono " << c.mono);
        TBMPExportFormat format;
        format.Panel = &chart;
        auto* options = static_cast<TBMPOptions*>(format.Options(true));
        options->CBColors->setCurrentIndex(c.item);
        options->CBMono->setChecked(c.mono);
        // This side goes through the export's own path from the drawing, the other through the
        // 24-bit copy made above.
        const auto ours = format.Bitmap();
        const auto want = ConvertToPixelFormat(*rgb, c.format);
        ASSERT_EQ(ours->PixelFormat(), want->PixelFormat());
        ASSERT_EQ(ours->Width(), 150);
        ASSERT_EQ(ours->Height(), 90);
        // The bytes that hold pixels, rounded up: 150 pixels take 19 bytes at 1 bit and 75 at 4
        // bits. Padding after them is left out of the comparison.
        const size_t rowBytes = (size_t(150) * size_t(c.bits) + 7) / 8;
        int differingRows = 0;
        for (int y = 0; y < 90; ++y) differingRows += std::memcmp(ours->ScanLine(y), want->ScanLine(y), rowBytes) != 0;
        EXPECT_EQ(differingRows, 0);
    }
    // The gradient really gives the nearest-colour search many colours.
    std::set<uint32_t> colours;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 150; ++x) colours.insert(drawn.pixel(x, y));
    EXPECT_GT(colours.size(), 60u);
}

// Keeps the last DIB put on it and counts the metafiles, so the test can inspect a copy without
// touching the system clipboard.
class DibClipboard : public TClipboard {
public:
    std::vector<uint8_t> dib;
    int metafiles = 0;
    bool Open() override { return true; }
    void Close() override {}
    void PutDib(const std::vector<uint8_t>& d) override { dib = d; }
    std::optional<TClipboardDib> GetDib() override { return std::nullopt; }
    void PutText(const std::string&) override {}
    void PutMetafile(bool, const std::vector<uint8_t>&) override { ++metafiles; }
};

TEST(ExportFormats, CopyNeedsAPanelAndPutsTheChosenSizeOnTheClipboard) {
    DibClipboard clipboard;
    // Registered by address, so it has to be taken out again at the end, before the local object
    // goes.
    SetClipboard(&clipboard);
    TBMPExportFormat bitmap;
    TEMFExportFormat metafile;
    for (TPlotExportFormat* f : {static_cast<TPlotExportFormat*>(&bitmap), static_cast<TPlotExportFormat*>(&metafile)}) {
        try {
            CopyFormat(*f);
            // Reached when the copy went through without a panel, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Panel property is not set in Export format");
        }
        TMemoryStream none;
        // Saving must refuse a missing panel just as copying does.
        EXPECT_THROW(SaveFormatToFile(*f, OutputPath("export_nopanel.bmp")), Exception);
    }
    SmallChart chart(300, 200);
    bitmap.Panel = metafile.Panel = &chart;
    // Height is left at zero. The copy fills it with the panel's 200 and writes that back into the
    // format, while the width stays 50: the aspect ratio is not kept here.
    bitmap.Width = 50;
    CopyFormat(bitmap);
    EXPECT_EQ(bitmap.Height, 200) << "a zero size is the panel's";
    ASSERT_GT(clipboard.dib.size(), 40u);
    EXPECT_EQ(clipboard.dib[0], 40) << "a packed DIB starts with its header";
    // Width and height are at offsets 4 and 8 of the info header, low byte first. The DIB has no
    // 14-byte file header in front, so these offsets count from its first byte.
    EXPECT_EQ(clipboard.dib[4] | clipboard.dib[5] << 8, 50);
    EXPECT_EQ(clipboard.dib[8] | clipboard.dib[9] << 8, 200);
    CopyFormat(metafile);
    EXPECT_EQ(clipboard.metafiles, 1);
    SetClipboard(nullptr);
}

TEST(ExportFormats, MetafileEntriesFollowTheEnhancedBox) {
    TEMFExportFormat metafile;
    // The counter holds the last filter entry given out, here the one for bitmaps. The metafile
    // format takes the next two, so it remembers 2 as its first and leaves the counter at 3.
    int counter = 1;
    metafile.AssignFilterIndex(counter);
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(metafile.FilterIndex, 2);
    EXPECT_EQ(metafile.GetFilterIndex(), 2) << "enhanced before its options exist";
    EXPECT_EQ(metafile.FileExtension(), "emf");
    auto* options = static_cast<TEMFOptions*>(metafile.Options(true));
    // Unticking the box moves the format on to its second entry, 2 + 1, and the extension has to
    // change with it.
    options->CBEnhanced->setChecked(false);
    EXPECT_EQ(metafile.GetFilterIndex(), 3);
    EXPECT_EQ(metafile.FileExtension(), "wmf");
    EXPECT_EQ(HelpFilePath("chart.hlp"), "");
}

} // namespace exportformat_test
