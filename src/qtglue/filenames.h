#pragma once
// File names between Qt's strings and the file system. A name on disk is
// bytes, which need not be UTF-8 ("bad\xff\xfe.png"); a QString made here
// keeps each byte that is no UTF-8 as one character U+DC80..U+DCFF, so that
// a name from the command line or a drop reaches the same file again, and
// Save writes back to it. Names that are UTF-8 read as usual both ways.
#include <QString>

#include <string>

namespace sx {

QString FileNameFromBytes(const std::string& bytes);
std::string FileNameToBytes(const QString& name);

// What a title or a message shows of a name: each byte that is no UTF-8 as
// U+FFFD, and an address without the password of its login.
QString FileNameCaption(const QString& name);

} // namespace sx
