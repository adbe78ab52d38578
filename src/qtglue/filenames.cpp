#include "qtglue/filenames.h"

#include "io/net/http.h"

#include <QByteArray>
#include <QUrl>

namespace sx {

namespace {

constexpr char16_t kByteEscape = 0xDC00; // + the byte, for bytes 0x80..0xFF

// The length of the UTF-8 sequence at s[i] (its code point in cp), or 0 when
// it is no well-formed one: no overlong forms, surrogates or code points past
// U+10FFFF.
size_t Utf8Sequence(const std::string& s, size_t i, char32_t& cp) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = at(i);
    size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        cp = b & 0x0F;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        cp = b & 0x07;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char c = at(i + k);
        if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    return n;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The bytes of a URL's path: its escapes undone after the URL is encoded, so
// that none of them goes through UTF-8 on the way.
std::string PathBytes(const QUrl& url) {
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

bool IsByteEscape(char16_t c) { return c >= kByteEscape + 0x80 && c <= kByteEscape + 0xFF; }

} // namespace

QString FileNameFromBytes(const std::string& bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        char32_t cp = 0;
        if (b < 0x80) {
            out += QChar(b);
            ++i;
        } else if (const size_t n = Utf8Sequence(bytes, i, cp)) {
            out += QString::fromUcs4(&cp, 1);
            i += n;
        } else {
            out += QChar(static_cast<char16_t>(kByteEscape + b));
            ++i;
        }
    }
    return out;
}

std::string FileNameToBytes(const QString& name) {
    std::string out;
    out.reserve(static_cast<size_t>(name.size()));
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (IsByteEscape(c)) {
            out += static_cast<char>(c - kByteEscape);
        } else if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            AppendUtf8(out, QChar::surrogateToUcs4(c, name[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            AppendUtf8(out, 0xFFFD); // a lone half of a pair: no character at all
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

QString FileNameFromUrl(const QUrl& url) {
    if (!url.isLocalFile()) return QString();
    std::string bytes = PathBytes(url);
    const QString host = url.host();
    if (!host.isEmpty() && host.compare("localhost", Qt::CaseInsensitive) != 0)
        bytes = "//" + host.toStdString() + bytes;
    return FileNameFromBytes(bytes);
}

QString AddressFileName(const QString& address) {
    // Bytes past ASCII escaped first: QUrl reads a raw one as UTF-8, which
    // a byte that is no UTF-8 would leave as U+FFFD.
    QByteArray encoded;
    for (const char c : FileNameToBytes(address)) {
        if (static_cast<unsigned char>(c) < 0x80) encoded += c;
        else encoded += '%' + QByteArray(1, c).toHex().toUpper();
    }
    const std::string path = PathBytes(QUrl::fromEncoded(encoded));
    return FileNameFromBytes(path.substr(path.rfind('/') + 1));
}

QString FileNameCaption(const QString& name) {
    QString shown = FileNameFromBytes(AddressWithoutPassword(FileNameToBytes(name)));
    for (QChar& c : shown)
        if (IsByteEscape(c.unicode())) c = QChar(QChar::ReplacementCharacter);
    return shown;
}

} // namespace sx
