#pragma once
// Stored texts are bytes as read (subtitle lines, list entries, paths).
// Captions and lists show them through ToDisplay; paths cross into Qt and
// back through PathFromBytes/PathBytes, which keep every byte, so a name
// that is not UTF-8 reaches the file system as the bytes it came as.
#include <QString>
#include <string>
#include <string_view>

namespace orvo::forms {

// Valid UTF-8 as is, anything else read as Windows-1251.
QString ToDisplay(std::string_view bytes);

// Text typed by the user, as UTF-8 bytes.
std::string FromDisplay(const QString& text);

// Bytes that are no part of a valid UTF-8 sequence become the lone
// surrogates U+DC80..U+DCFF, which PathBytes turns back into those bytes;
// for valid UTF-8 both are QFile::decodeName/encodeName.
QString PathFromBytes(std::string_view bytes);
std::string PathBytes(const QString& path);

// The bytes of a path chosen in a file dialog. Qt lists a directory entry
// whose name is not UTF-8 under a lossy name; when the chosen name does not
// exist as such, the entry of its folder that Qt shows under that name is
// taken instead.
std::string ResolveChosenPath(const QString& chosen);

}  // namespace orvo::forms
