// seltrix-filter --dib and --yuv: packed DIBs and raw YUV frames to images.
#include "tooltest.h"

namespace {

using namespace sxtest;

class DibToolTest : public ToolTest {
protected:
    DibToolTest() : ToolTest("sx_dib_") {}
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Pixels(const std::string& file) {
        sx::TImagingIO io;
        io.LoadFromFile(file);
        std::string out;
        sx::TPxBitmap& b = *io.GetPxBitmap();
        for (int y = 0; y < b.GetHeight(); ++y)
            out.append(static_cast<const char*>(b.GetScanline(y)), size_t(b.GetWidth()) * 3);
        return out;
    }
};

} // namespace

TEST_F(DibToolTest, DibFileBecomesTheImage) {
    // The test BMP without its file header is a packed DIB.
    const std::string dib = Write("in.dib", Slurp(In()).substr(14));
    ToolRun r = Tool("--dib " + dib + " " + Out());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Pixels(Out()), Pixels(In()));
    r = Tool("--dib " + Write("bad.dib", std::string(30, '\0')) + " " + Out());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Invalid bitmap data"), std::string::npos) << r.err;
}

TEST_F(DibToolTest, YuvFrameBecomesTheImage) {
    // Two gray pixels of one YUY2 group: black and white.
    const std::string frame = Write("in.yuv", std::string("\x10\x80\xEB\x80", 4));
    ToolRun r = Tool("--yuv YUY2 2 1 " + frame + " " + Out());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Pixels(Out()), std::string("\0\0\0\xFF\xFF\xFF", 6));
    r = Tool("--yuv YUY2 4 1 " + frame + " " + Out()); // one group short
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the frame needs 8 bytes, 4 given"), std::string::npos) << r.err;
}
