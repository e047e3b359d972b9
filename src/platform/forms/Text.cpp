/*
 * Converts stored bytes to Qt strings and back, with one pair of functions for text that people
 * read and another for paths. ResolveChosenPath starts from PathBytes and searches the folder on
 * disk when the resulting name is not there. The functions keep no state, so calls need no order.
 */
#include "platform/forms/Text.h"

#include "common/Cp1251.h"

#include <QFile>
#include <dirent.h>
#include <sys/stat.h>

namespace orvo::forms {
namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

QString ToDisplay(std::string_view bytes) {
    const std::string utf8 = orvo::DisplayUtf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromDisplay(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

QString PathFromBytes(std::string_view bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        char32_t cp;
        const int n = orvo::Utf8SequenceAt(p, end, cp);
        // A result of 0 consumes just one byte, so decoding resumes at the very next one: a stray
        // 0xE9 becomes U+DCE9.
        if (n == 0) {
            out += QChar(static_cast<char16_t>(0xDC00 + *p));
            ++p;
            continue;
        }
        if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(static_cast<char16_t>(cp));
        }
        p += n;
    }
    return out;
}

std::string PathBytes(const QString& path) {
    std::string out;
    out.reserve(static_cast<size_t>(path.size()));
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t u = path.at(i).unicode();
        // Real pairs are tested first: U+1F480 is D83D DC80, and its second half alone would pass
        // for an escaped byte 0x80.
        if (QChar::isHighSurrogate(u) && i + 1 < path.size() && QChar::isLowSurrogate(path.at(i + 1).unicode())) {
            orvo::AppendUtf8(out, QChar::surrogateToUcs4(u, path.at(i + 1).unicode()));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out += static_cast<char>(u - 0xDC00);
        } else if (QChar::isSurrogate(u)) {
            // A lone surrogate outside the escape range stands for no byte, so the replacement
            // character is written.
            orvo::AppendUtf8(out, 0xFFFD);
        } else {
            orvo::AppendUtf8(out, u);
        }
    }
    return out;
}

std::string ResolveChosenPath(const QString& chosen) {
    const std::string bytes = PathBytes(chosen);
    if (bytes.empty() || Exists(bytes)) return bytes;
    const auto slash = bytes.rfind('/');
    // "/a" searches "/", "/x/a" searches "/x", and a bare "a" searches the current directory.
    const std::string dir = slash == std::string::npos ? std::string(".") : bytes.substr(0, slash == 0 ? 1 : slash);
    const QString name = chosen.mid(chosen.lastIndexOf(QLatin1Char('/')) + 1);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return bytes;
    std::string match;
    int matches = 0;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray entry(e->d_name);
        // Decoding each entry as Qt does makes the lossy names comparable, while match keeps the
        // raw bytes.
        if (QFile::decodeName(entry) == name) {
            match = e->d_name;
            ++matches;
        }
    }
    ::closedir(d);
    // Several entries can decode to the same lossy name; rather than pick one at random, the path
    // goes back unchanged.
    if (matches != 1) return bytes;
    if (slash == std::string::npos) return match;
    return bytes.substr(0, slash + 1) + match;
}

}  // namespace orvo::forms
