// IPTC datasets of JPEG files: read from the first APP13 marker after every
// JPEG read, written back into it only when the list changed.
#include "iotest.h"

#include "io/codecs/jpeg/jpeg.h"
#include "io/imagingio.h"

#include <gtest/gtest.h>

// Helpers keep to this file when test files are compiled together.
namespace iptc_test {

using namespace sx;
using namespace iotest;

namespace {

constexpr int kAPP13 = 0xED;

std::string Text(const TPxIPTCInfoList& l, int i) {
    return std::string(reinterpret_cast<const char*>(l.GetData(i)), static_cast<size_t>(l.GetLength(i)));
}

// The datasets as "record:dataset=text" lines, in list order.
std::vector<std::string> Datasets(const TPxIPTCInfoList& l) {
    std::vector<std::string> out;
    for (int i = 0; i < l.Count(); ++i)
        if (l.GetDataSet(i) != 0) // the record version is no text
            out.push_back(std::to_string(l.GetRecordNumber(i)) + ":" + std::to_string(l.GetDataSet(i)) + "=" + Text(l, i));
    return out;
}

const std::vector<std::string> kExiftool = {"2:25=noise", "2:25=filter", "2:90=Lyon"};

// The data of the first APP13 marker of a JPEG file, or nothing.
std::optional<Bytes> APP13Of(const std::string& path) {
    TImagingIO io;
    io.ReadParamsFromFile(path);
    for (const TIOMarker& m : io.Params.FJpegMarkers)
        if (m.Type == kAPP13) return m.Data;
    return std::nullopt;
}

void AddCaption(TPxIPTCInfoList& l, const std::string& text) { l.AddItem(2, 120, text.data(), static_cast<int>(text.size())); }

TEST(IPTC, EveryJpegReadLoadsTheDatasetsExiftoolWrote) {
    const std::string file = Fixture("jpeg", "iptc.jpg");
    TImagingIO io;
    io.LoadFromFile(file);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    EXPECT_EQ(Datasets(io.Params.FIPTCInfo), kExiftool);
    EXPECT_FALSE(io.Params.FIPTCInfo.UserChanged());

    TImagingIO params;
    params.ReadParamsFromFile(file);
    EXPECT_EQ(Datasets(params.Params.FIPTCInfo), kExiftool);

    TImagingIO stream;
    TMemoryStream ms(FileBytes(file));
    stream.LoadFromStream(ms);
    EXPECT_EQ(Datasets(stream.Params.FIPTCInfo), kExiftool);

    // A file without IPTC leaves none of the last one's.
    io.LoadFromFile(Fixture("jpeg", "ycc.jpg"));
    EXPECT_EQ(io.Params.FIPTCInfo.Count(), 0);
}

TEST(IPTC, ChangedListsAreWrittenUnchangedOnesLeaveTheMarkerAsRead) {
    struct Case {
        const char* name;
        const char* source;
        bool change;
        std::vector<std::string> datasets; // after a reload of the saved file
        bool otherResources;               // the Photoshop block's other resources survive
    } cases[] = {
        {"unchanged", "iptc_psd.jpg", false, kExiftool, true},
        {"caption added", "iptc.jpg", true, {"2:25=noise", "2:25=filter", "2:90=Lyon", "2:120=seen"}, false},
        {"caption added among other resources", "iptc_psd.jpg", true,
         {"2:25=noise", "2:25=filter", "2:90=Lyon", "2:120=seen"}, true},
        {"caption in a file that had none", "ycc.jpg", true, {"2:120=seen"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = Fixture("jpeg", c.source);
        TImagingIO io;
        io.LoadFromFile(source);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        if (c.change) AddCaption(io.Params.FIPTCInfo, "seen");
        const std::string out = TempPath(std::string("iptc_") + c.source);
        io.SaveToFile(out);
        ASSERT_FALSE(io.Aborting) << io.LastError();

        TImagingIO back;
        back.ReadParamsFromFile(out);
        EXPECT_EQ(Datasets(back.Params.FIPTCInfo), c.datasets);
        const auto before = APP13Of(source), after = APP13Of(out);
        ASSERT_TRUE(after.has_value());
        if (!c.change) {
            EXPECT_EQ(after, before);
        }
        const Bytes url = Str("http://example.org/");
        EXPECT_EQ(std::search(after->begin(), after->end(), url.begin(), url.end()) != after->end(), c.otherResources);

        if (HaveTool("exiftool")) {
            auto shown = RunCommand("exiftool -s -s -s -IPTC:Caption-Abstract -IPTC:City -Photoshop:URL '" + out + "'");
            ASSERT_TRUE(shown.has_value());
            const std::string text(shown->begin(), shown->end());
            EXPECT_EQ(text.find("seen") != std::string::npos, c.change) << text;
            EXPECT_EQ(text.find("Lyon") != std::string::npos, std::string(c.source) != "ycc.jpg") << text;
            EXPECT_EQ(text.find("example.org") != std::string::npos, c.otherResources) << text;
        }
        std::remove(out.c_str());
    }
}

// Only the IPTC resource of a Photoshop block is read: a block size whose low
// byte is the dataset tag (28 bytes of datasets) must not start the datasets.
TEST(IPTC, OnlyTheIPTCResourceOfAPhotoshopBlockIsRead) {
    TIOParamsVals p;
    AddCaption(p.FIPTCInfo, std::string(23, 'c')); // 5 + 23 = 0x1C bytes
    StoreJPEGExtras(p);
    ASSERT_EQ(p.FJpegMarkers.size(), 1u);
    EXPECT_EQ(p.FJpegMarkers[0].Data[25], 0x1C);
    p.FIPTCInfo.Clear();
    ReadJPEGExtras(p);
    EXPECT_EQ(Datasets(p.FIPTCInfo), std::vector<std::string>{"2:120=" + std::string(23, 'c')});

    // A resource longer than its block holds nothing.
    p.FJpegMarkers = {TIOMarker{kAPP13, Cat(Str("Photoshop 3.0"), Bytes{0, '8', 'B', 'I', 'M', 4, 4, 0, 0, 0, 0, 0, 100,
                                                                        0x1C, 2, 5, 0, 2, 'h', 'i'})}};
    ReadJPEGExtras(p);
    EXPECT_EQ(p.FIPTCInfo.Count(), 0);

    // An APP13 of other bytes is read as bare datasets.
    p.FJpegMarkers = {TIOMarker{kAPP13, Bytes{0x1C, 2, 5, 0, 2, 'h', 'i'}}};
    ReadJPEGExtras(p);
    EXPECT_EQ(Datasets(p.FIPTCInfo), std::vector<std::string>{"2:5=hi"});
}

// A list emptied since the read takes its block away; a list that was empty
// all along adds none.
TEST(IPTC, EmptyListsWriteNoBlock) {
    TIOParamsVals p;
    p.FIPTCInfo.Clear();
    StoreJPEGExtras(p);
    EXPECT_TRUE(p.FJpegMarkers.empty());

    TImagingIO io;
    io.LoadFromFile(Fixture("jpeg", "iptc.jpg"));
    io.Params.FIPTCInfo.Clear();
    const std::string out = TempPath("iptc_emptied.jpg");
    io.SaveToFile(out);
    EXPECT_FALSE(APP13Of(out).has_value());
    std::remove(out.c_str());
}

} // namespace

} // namespace iptc_test
