#pragma once
// Slow, plain readings of the line-list rule and the cue field rule, written
// step by step from their description and apart from the code under test, so
// that the targets compare against something the parser did not produce.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"

// The longest entry a list keeps.
inline constexpr std::size_t kFuzzMaxEntry = 4095;

// A longer line keeps its first 4095 bytes; a line that is valid UTF-8 keeps
// the longest prefix of at most that many bytes that is valid UTF-8 too.
inline std::string FuzzClipEntry(const std::string& line) {
    if (line.size() <= kFuzzMaxEntry) return line;
    std::size_t keep = kFuzzMaxEntry;
    if (FuzzIsUtf8(line))
        while (keep > 0 && !FuzzIsUtf8(std::string_view(line).substr(0, keep))) --keep;
    return line.substr(0, keep);
}

// The text ends at its first NUL; a line runs up to CR, LF or the end; after
// it one CR, then one LF, is skipped. Every line, an empty one too, is an entry.
inline std::vector<std::string> FuzzLines(std::string_view bytes) {
    std::size_t size = 0;
    while (size < bytes.size() && bytes[size] != '\0') ++size;
    const std::string_view text = bytes.substr(0, size);
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t from = i;
        while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
        lines.push_back(FuzzClipEntry(std::string(text.substr(from, i - from))));
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] == '\n') ++i;
    }
    return lines;
}

struct FuzzCue {
    std::string start, end, text, rawText;  // rawText: the remainder with its "|" unchanged
};

// Positions count from 1, as in the rule. Each "}" at or past the scan
// position closes a field: the remainder's characters 2 up to the one before
// the "}". It becomes the start while the start is empty, else the end; the
// remainder is then what follows the "}", scanned from its second character.
// Once the end is taken, a remainder that opens with "{y:", "{c:", "{f:",
// "{s:" or "{p:" (either case) is all text.
inline FuzzCue FuzzCueOf(std::string_view line) {
    FuzzCue cue;
    std::string_view remainder = line;
    std::size_t scan = 1;
    while (scan <= remainder.size()) {
        if (remainder[scan - 1] != '}') {
            ++scan;
            continue;
        }
        std::string field;
        for (std::size_t pos = 2; pos < scan; ++pos) field += remainder[pos - 1];
        const bool isEnd = !cue.start.empty();
        if (isEnd)
            cue.end = field;
        else
            cue.start = field;
        remainder.remove_prefix(scan);
        scan = 2;
        // A control code right after the end opens the text: no more fields.
        if (isEnd && remainder.size() >= 3 && remainder[0] == '{' && remainder[2] == ':' &&
            std::string_view("yYcCfFsSpP").find(remainder[1]) != std::string_view::npos)
            break;
    }
    cue.rawText = std::string(remainder);
    for (const char c : remainder) cue.text += c == '|' ? '\n' : c;
    return cue;
}
