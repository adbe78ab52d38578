// File names through Qt strings and back: every byte string returns as it
// was, UTF-8 names read as Qt reads them, and captions show what cannot be
// shown as U+FFFD and an address without its password; names out of URLs.
#include "qtglue/filenames.h"

#include <QByteArray>
#include <QUrl>
#include <gtest/gtest.h>

#include <string>

namespace sx {
namespace {

TEST(FileNames, EveryByteStringComesBackAsItWas) {
    using namespace std::string_literals;
    const struct {
        std::string bytes;
        bool utf8;            // Qt's own reading holds
        const char* caption;  // UTF-8 of the caption
    } cases[] = {
        {"/tmp/plain.png", true, "/tmp/plain.png"},
        {"/tmp/\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80.png", true, "/tmp/\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80.png"},
        {"bad\xff\xfe.png", false, "bad\xef\xbf\xbd\xef\xbf\xbd.png"},
        {"\xc0\xaf.bmp", false, "\xef\xbf\xbd\xef\xbf\xbd.bmp"},                    // an overlong "/"
        {"\xe0\x80\xaf.bmp", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.bmp"},    // the same in three bytes
        {"\xed\xa0\x80.bmp", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.bmp"},    // a surrogate in UTF-8
        {"\xf4\x90\x80\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // past U+10FFFF
        {"cut\xe2\x82", false, "cut\xef\xbf\xbd\xef\xbf\xbd"},
        {"\x80\xc3\xa9\x80", false, "\xef\xbf\xbd\xc3\xa9\xef\xbf\xbd"},
        {"http://ann:s3cret@127.0.0.1:8080/a.png", true, "http://ann@127.0.0.1:8080/a.png"},
        {"http://ann:s\xff@h/\xff.png", false, "http://ann@h/\xef\xbf\xbd.png"},
        {""s, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString name = FileNameFromBytes(c.bytes);
        EXPECT_EQ(FileNameToBytes(name), c.bytes);
        EXPECT_EQ(name == QString::fromUtf8(c.bytes), c.utf8);
        EXPECT_EQ(FileNameCaption(name).toStdString(), c.caption);
    }
    // A Qt string that holds half of a pair is no name of a file; it comes
    // out as U+FFFD, never as a byte of its own.
    EXPECT_EQ(FileNameToBytes(QString(QChar(0xD800)) + "a"), "\xef\xbf\xbd" "a");
}

// A file's URL (what a drop lists) gives back the name's bytes, its escapes
// undone as bytes, never through UTF-8; an address's last part likewise.
TEST(FileNames, UrlsGiveTheBytesTheyEscape) {
    const struct {
        const char* url;
        std::string file;     // the bytes FileNameFromUrl gives
    } files[] = {
        {"file:///tmp/bad%FF%FE.png", "/tmp/bad\xff\xfe.png"},
        {"file:///tmp/a%20b%C3%BC.png", "/tmp/a b\xc3\xbc.png"},
        {"file:///tmp/%2541.png", "/tmp/%41.png"},
        {"file://localhost/tmp/x%FF.png", "/tmp/x\xff.png"},
        {"file://server/share/x%FF.png", "//server/share/x\xff.png"},
        {"http://h/x.png", ""},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.url);
        const QString name = FileNameFromUrl(QUrl::fromEncoded(f.url));
        EXPECT_EQ(FileNameToBytes(name), f.file);
    }
    // A file's URL made by Qt from such a name comes back as that name.
    const QString bad = FileNameFromBytes("/tmp/\xff\xc3\xa9.png");
    EXPECT_EQ(FileNameFromUrl(QUrl::fromEncoded("file://" + QByteArray::fromStdString(FileNameToBytes(bad))
                                                                .toPercentEncoding("/"))),
              bad);

    const struct {
        std::string address;
        std::string file;
    } addresses[] = {
        {"http://h/dir/photo.png", "photo.png"},
        {"http://h/dir/a%20b.png?size=2#top", "a b.png"},
        {"http://h/p%FF.png", "p\xff.png"},
        {"http://h/raw\xff.png", "raw\xff.png"},
        {"http://ann:pw@h/dir/", ""},
    };
    for (const auto& a : addresses) {
        SCOPED_TRACE(a.address);
        EXPECT_EQ(FileNameToBytes(AddressFileName(FileNameFromBytes(a.address))), a.file);
    }
}

} // namespace
} // namespace sx
