/*
 * Converts between a local path and its file URI byte by byte, without checking the encoding or
 * touching the disk. Decoding strips the scheme, then checks and drops the host, then unescapes
 * the path; the first failure returns an empty Path and a message for the user.
 */
#include "app/FileUri.h"

#include <cctype>

namespace {

bool Unreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

const char* const kNotLocal = "открываются только локальные файлы (адреса file://)";
const char* const kOtherHost = "файл на другом компьютере: открываются только локальные файлы";
const char* const kMalformed = "адрес файла записан с ошибкой";
const char* const kNotAbsolute = "в адресе нет полного пути к файлу";

}  // namespace

std::string FileUriOfPath(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Room for the worst case, where every byte becomes three characters.
    uri.reserve(uri.size() + path.size() * 3);
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (Unreserved(c) || c == '/') {
            uri += ch;
        } else {
            uri += '%';
            // High four bits first: a space, 0x20, becomes "%20".
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri;
}

LocalPath LocalPathOfFileUri(std::string_view uri, std::string_view localHost) {
    constexpr std::string_view kScheme = "file:";
    if (uri.size() < kScheme.size() || !SameIgnoringCase(uri.substr(0, kScheme.size()), kScheme))
        return {{}, kNotLocal};
    std::string_view rest = uri.substr(kScheme.size());
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        // Without a slash, all that is left counts as the host, and the path then ends up empty
        // and is refused as not absolute. A user or port stays part of this text, so
        // "localhost:80" matches no accepted name.
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !SameIgnoringCase(host, "localhost") &&
            (localHost.empty() || !SameIgnoringCase(host, localHost)))
            return {{}, kOtherHost};
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    if (rest.empty() || rest.front() != '/') return {{}, kNotAbsolute};

    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const auto c = static_cast<unsigned char>(rest[i]);
        // Tests the raw characters only: "%23" still decodes to "#" in a name, while a bare "#"
        // would start a fragment.
        if (c == '?' || c == '#' || c < 0x20 || c == 0x7F) return {{}, kMalformed};
        if (c != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must lie inside the text, so a trailing "%4" is malformed; the second is
        // read only after the first proved valid.
        const int high = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(rest[i + 2]) : -1;
        if (low < 0) return {{}, kMalformed};
        // "%D0" gives 13 * 16 + 0 = 208, one byte of the path.
        const char decoded = static_cast<char>(high * 16 + low);
        if (decoded == '\0' || decoded == '/') return {{}, kMalformed};
        path += decoded;
        // Skips the two digits; the loop's own step passes the "%".
        i += 2;
    }
    return {path, {}};
}
