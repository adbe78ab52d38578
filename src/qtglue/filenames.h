#pragma once
// File names between Qt's strings and the file system. A name on disk is
// bytes, which need not be UTF-8 ("bad\xff\xfe.png"); a QString made here
// keeps each byte that is no UTF-8 as one character U+DC80..U+DCFF, so that
// a name from the command line or a drop reaches the same file again, and
// Save writes back to it. Names that are UTF-8 read as usual both ways.
#include <QString>

#include <string>

class QUrl;

namespace sx {

QString FileNameFromBytes(const std::string& bytes);
std::string FileNameToBytes(const QString& name);

// The file a "file:" URL names (a drop lists these), each byte of its path
// kept: "%FF" is byte 0xFF, where QUrl::toLocalFile() gives U+FFFD and so
// another name. A host other than "localhost" goes before the path as
// "//host", as toLocalFile() puts it. Empty for a URL of another scheme.
QString FileNameFromUrl(const QUrl& url);
// The last part of an address's path (no query, no fragment), its escapes
// and raw bytes kept as FileNameFromBytes keeps them: the name an image from
// an address is offered under. Empty when the path ends with "/".
QString AddressFileName(const QString& address);

// What a title or a message shows of a name: each byte that is no UTF-8 as
// U+FFFD, and an address without the password of its login.
QString FileNameCaption(const QString& name);

} // namespace sx
