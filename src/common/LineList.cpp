/*
 * Splits text into separately owned lines and joins lines back, with thin wrappers for files. A
 * round trip does not restore the source exactly: breaks become CR LF, long lines are clipped and
 * text after a NUL is lost.
 */
#include "common/LineList.h"

#include <cstring>

#include "common/Cp1251.h"
#include "common/TextFile.h"

namespace orvo {

std::string_view ClipLineListEntry(std::string_view line) {
    if (line.size() <= kMaxLineListEntry) return line;
    std::string_view clipped = line.substr(0, kMaxLineListEntry);
    // The whole line is tested, since the cut itself could make the clipped part invalid. If a
    // two-byte character starts at byte 4094, line[4095] is its second byte and end drops to 4094.
    if (IsValidUtf8(line)) {
        // Back off to the start of the character that the cut would split.
        std::size_t end = clipped.size();
        while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
        clipped = line.substr(0, end);
    }
    return clipped;
}

std::vector<std::string> SplitLineList(std::string_view text) {
    if (const void* nul = std::memchr(text.data(), '\0', text.size()))
        text = text.substr(0, static_cast<const char*>(nul) - text.data());

    std::vector<std::string> lines;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* q = p;
        while (q < end && *q != '\r' && *q != '\n') ++q;
        // When q equals p the entry is empty, so blank lines are kept: "a\r\n\nb" gives "a", ""
        // and "b".
        lines.emplace_back(ClipLineListEntry(std::string_view(p, q - p)));
        if (q < end && *q == '\r') ++q;
        if (q < end && *q == '\n') ++q;
        p = q;
    }
    return lines;
}

std::string JoinLineList(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    for (const auto& line : lines) size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::vector<std::string> ReadLineListFile(const std::string& path) {
    return SplitLineList(ReadWholeFile(path));
}

void WriteLineListFile(const std::string& path, const std::vector<std::string>& lines) {
    WriteWholeFile(path, JoinLineList(lines));
}

}  // namespace orvo
