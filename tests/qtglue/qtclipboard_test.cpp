/*
 * Checks that pictures, text and metafiles pass through the Qt clipboard in both directions. Most
 * tests stay in one process: they put something on the clipboard, through TImagingProc, a
 * TClipboardSession or Qt itself, and look at what the other side gets. The fixture installs the
 * Qt clipboard before each of its tests and takes it away afterwards. The last test needs a real X
 * server, so it starts this program again under xvfb-run and exchanges data with xclip there.
 */
#include "qtglue/qtclipboard.h"

#include "core/dib/dibread.h"
#include "core/imagingproc.h"
#include "io/metafile/mfbuild.h"
#include "qtapp.h"

#include "deadline.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>

namespace sx {
namespace {

// A picture with a different colour in every pixel.
QImage Pattern(int w, int h) {
    // qRgb keeps the low byte of each channel, so from column 7 on red wraps (7 * 40 = 280 gives
    // 24). Blue still falls by 10 a column, which keeps the columns apart.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 40, y * 50, 200 - x * 10));
    return image;
}

// The ASSERT macros return from this helper only; the calling test goes on after a mismatch.
// Triples hold blue, green, red, hence the order in the comparison. Reading the wanted colour with
// pixel() resolves a colour table, so bilevel pictures can be compared too.
void ExpectImage(TPxBitmap& b, const QImage& want) {
    ASSERT_EQ(b.GetWidth(), want.width());
    ASSERT_EQ(b.GetHeight(), want.height());
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            TRGBTriple t{};
            b.GetPixelRGB(x, y, t);
            const QRgb c = want.pixel(x, y);
            ASSERT_EQ(t, (TRGBTriple{uint8_t(qBlue(c)), uint8_t(qGreen(c)), uint8_t(qRed(c))})) << x << "," << y;
        }
}

class QtClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQApplication();
        InstallQtClipboard();
    }
    void TearDown() override { SetClipboard(nullptr); }
};

TEST_F(QtClipboard, CopyThenPasteGivesTheImageBack) {
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_Mono}) {
        SCOPED_TRACE(int(format));
        const QImage picture = Pattern(7, 5).convertToFormat(format);
        TImagingProc source, target;
        source.GetPxBitmap()->Allocate(7, 5, format == QImage::Format_Mono ? Pixel1Bit : Pixel24RGB);
        // The picture enters as a packed DIB, the form without a BMP file header, so the source
        // image is filled without using the clipboard.
        std::vector<uint8_t> dib = QImageToPackedDib(picture);
        ReadDIBToPxBitmap(dib.data(), dib.size(), *source.GetPxBitmap());
        source.CopyToClipboard();
        // Offered as a BMP file and as a picture.
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_TRUE(data->hasFormat("image/bmp"));
        EXPECT_TRUE(data->data("image/bmp").startsWith("BM"));
        ExpectImage(*source.GetPxBitmap(), QGuiApplication::clipboard()->image());
        target.PasteFromClipboard();
        ExpectImage(*target.GetPxBitmap(), picture);
        // The depth has to survive as well as the colours: a 1-bit picture must not come back as
        // 24 bits.
        EXPECT_EQ(target.GetPxBitmap()->GetPixelFormat(), format == QImage::Format_Mono ? Pixel1Bit : Pixel24RGB);
    }
}

TEST_F(QtClipboard, APicturePutThereByOthersPastes) {
    struct Case { const char* name; QImage image; TPxBitmapPixelFormat format; };
    QImage mono = Pattern(9, 3).convertToFormat(QImage::Format_Mono);
    // Here a 0 bit means white, the reverse of the usual order. The paste must still give a 1-bit
    // image with the same visible colours, so taking the bits over without regard to the table
    // would invert it.
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    QImage twoColours = mono;
    // Two colours other than black and white are expected to paste as 24 bits, so that both are
    // kept exactly.
    twoColours.setColorTable({qRgb(200, 0, 0), qRgb(0, 0, 90)});
    const Case cases[] = {
        {"colour", Pattern(6, 4), Pixel24RGB},
        {"with alpha", Pattern(3, 3).convertToFormat(QImage::Format_ARGB32), Pixel24RGB},
        {"two colours", twoColours, Pixel24RGB},
        {"white then black", mono, Pixel1Bit},
        {"black and white", Pattern(9, 3).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), Pixel1Bit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The picture is set through Qt alone, as another program's would be, so the paste cannot
        // rely on the BMP block that CopyToClipboard offers.
        QGuiApplication::clipboard()->setImage(c.image);
        TImagingProc p;
        p.PasteFromClipboard();
        EXPECT_EQ(p.GetPxBitmap()->GetPixelFormat(), c.format);
        ExpectImage(*p.GetPxBitmap(), c.image.convertToFormat(QImage::Format_RGB32));
    }
}

TEST_F(QtClipboard, BmpBlocksAreChecked) {
    auto offer = [](QByteArray bmp) {
        // setMimeData takes ownership of the object, so it is not deleted here.
        auto* data = new QMimeData;
        data->setData("image/bmp", bmp);
        QGuiApplication::clipboard()->setMimeData(data);
    };
    TImagingProc p;
    p.GetPxBitmap()->Allocate(2, 2, Pixel24RGB);
    // The first block is shorter than the 14-byte file header and the second has the wrong
    // signature. The third has the right signature, but the offset to its pixels, stored at byte
    // 10, is 5 and so points inside the file header.
    for (const QByteArray& bad : {QByteArray("BM12"), QByteArray("XX").append(60, '\0'),
                                  QByteArray("BM").append(8, '\0').append("\x05\0\0\0", 4).append(40, '\0')}) {
        offer(bad);
        EXPECT_THROW(p.PasteFromClipboard(), EDibError);
        // A refused paste leaves the image as it was and adds no undo step; the 2 x 2 image
        // allocated above makes a change visible.
        EXPECT_EQ(p.GetPxBitmap()->GetWidth(), 2);
        EXPECT_EQ(p.UndoCount(), 0);
    }
    QGuiApplication::clipboard()->clear();
    p.PasteFromClipboard(); // nothing there: nothing happens
    EXPECT_EQ(p.GetPxBitmap()->GetWidth(), 2);
}

TEST_F(QtClipboard, TextIsOfferedAsPlainText) {
    TClipboardSession session;
    ASSERT_NE(session.Get(), nullptr);
    // C3 BC is one letter in UTF-8; read as Latin-1 it would become two characters. The line end
    // must come through as CR LF.
    session.Get()->PutText("Gr\xC3\xBCn;1,5\r\n");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasText());
    EXPECT_EQ(data->text(), QString::fromUtf8("Gr\xC3\xBCn;1,5\r\n"));
}

TEST_F(QtClipboard, MetafilesComeWithAPictureOfThem) {
    // A 40 x 30 placeable WMF: a red rectangle on white.
    mftest::TWmfBuilder wmf(0, 0, 40, 30, 96);
    // The colour has red in its low byte, so 0x0000FF is red. Brush and pen become objects 0 and 1
    // in the order they are made, and those are the numbers selected.
    wmf.Brush(0x0000FF).Select(0).Pen(0x0000FF).Select(1).Rectangle(10, 5, 30, 25);
    const mftest::Bytes bytes = wmf.Build();
    {
        TClipboardSession session;
        ASSERT_NE(session.Get(), nullptr);
        session.Get()->PutMetafile(false, bytes);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        const QByteArray held = data->data("image/x-wmf");
        // The metafile is held byte for byte, next to a picture drawn from it for programs that
        // take only images.
        EXPECT_EQ(std::vector<uint8_t>(held.begin(), held.end()), bytes);
        ASSERT_TRUE(data->hasImage());
        const QImage image = qvariant_cast<QImage>(data->imageData());
        ASSERT_EQ(image.size(), QSize(40, 30));
        EXPECT_EQ(image.pixel(20, 15), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));
    }
    // Bytes that are no metafile leave the clipboard as it was.
    TClipboardSession session;
    session.Get()->PutText("kept");
    // Whether the call throws or just returns does not matter here; only the text left on the
    // clipboard is checked.
    try {
        session.Get()->PutMetafile(false, {1, 2, 3});
    } catch (const std::exception&) {
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

// ---------------------------------------------------------------- another program

// Runs a program to its end while this one keeps serving the clipboard.
QByteArray RunServing(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    // The program started here may ask this process for the clipboard's data, and a plain blocking
    // wait would leave that request unanswered until the time ran out. So the wait is cut into
    // slices of 10 ms with events handled in between. After 10 seconds the program is killed, and
    // whatever it has written is returned.
    QProcess process;
    process.start(program, args);
    process.write(input);
    process.closeWriteChannel();
    const std::string what = program.toStdString() + " to end";
    if (!deadline::PumpUntil([&] { return process.waitForFinished(10); }, what, std::chrono::seconds(10))) process.kill();
    return process.readAllStandardOutput();
}

// Exchange with xclip on an X server of its own: the test runs itself again
// under xvfb-run with the xcb platform.
TEST(QtClipboardX11, ExchangesPicturesWithAnotherProgram) {
    // The variable tells the two runs apart. Without it the test only starts the child and reports
    // its result; the child finds it set and goes on to the exchange, so it does not start
    // another.
    if (qEnvironmentVariableIsEmpty("SELTRIX_X11_CLIPBOARD")) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SELTRIX_X11_CLIPBOARD", "1");
        env.insert("QT_QPA_PLATFORM", "xcb");
        child.setProcessEnvironment(env);
        const QString self = QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string());
        // With -a xvfb-run picks a free server number, so parallel runs do not collide. The filter
        // keeps the child to this suite.
        child.start("xvfb-run", {"-a", self, "--gtest_filter=QtClipboardX11.*"});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString()
                                       << child.readAllStandardError().toStdString();
        return;
    }
    EnsureQApplication();
    InstallQtClipboard();
    // Our copy, read by xclip as PNG.
    const QImage picture = Pattern(5, 4);
    TImagingProc source;
    const std::vector<uint8_t> dib = QImageToPackedDib(picture);
    ReadDIBToPxBitmap(dib.data(), dib.size(), *source.GetPxBitmap());
    source.CopyToClipboard();
    const QByteArray png = RunServing("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
    QImage read;
    ASSERT_TRUE(read.loadFromData(png, "PNG")) << png.size();
    // QImage's comparison also looks at the pixel format, and a PNG may load in another one, so it
    // is converted first.
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), picture);

    // A picture put there by xclip, pasted.
    const QImage theirs = Pattern(3, 6).mirrored();
    QByteArray theirPng;
    {
        QBuffer buffer(&theirPng);
        buffer.open(QIODevice::WriteOnly);
        theirs.save(&buffer, "PNG");
    }
    QProcess xclip;
    // With -quiet xclip stays in the foreground. This process object is then the one that owns the
    // clipboard, and killing it below ends the offer.
    xclip.start("xclip", {"-selection", "clipboard", "-t", "image/png", "-i", "-quiet"});
    xclip.write(theirPng);
    xclip.closeWriteChannel();
    // This program still owns the clipboard from its own copy. Pasting before xclip takes over
    // would bring back the 5 x 4 picture.
    deadline::PumpUntil([] { return !QGuiApplication::clipboard()->ownsClipboard(); },
                        "xclip to take the clipboard", std::chrono::seconds(10));
    TImagingProc target;
    // Width 1 marks that nothing has been pasted yet, as the expected picture is 3 wide. Tries
    // that find no picture must leave no undo step, so the count at the end is 1.
    target.GetPxBitmap()->Allocate(1, 1, Pixel24RGB);
    deadline::PumpUntil(
        [&] {
            target.PasteFromClipboard();
            return target.GetPxBitmap()->GetWidth() != 1;
        },
        "xclip's picture on the clipboard", std::chrono::seconds(10));
    xclip.kill();
    xclip.waitForFinished(2000);
    ExpectImage(*target.GetPxBitmap(), theirs);
    EXPECT_EQ(target.UndoCount(), 1);

    // Text, read by xclip as UTF-8.
    {
        TClipboardSession session;
        ASSERT_NE(session.Get(), nullptr);
        session.Get()->PutText("Gr\xC3\xBCn;1,5\n");
    }
    EXPECT_EQ(RunServing("xclip", {"-selection", "clipboard", "-t", "UTF8_STRING", "-o"}), QByteArray("Gr\xC3\xBCn;1,5\n"));
}

} // namespace
} // namespace sx
