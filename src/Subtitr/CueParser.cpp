#include "Subtitr/CueParser.h"

#include <cstring>

#include "common/LineList.h"

namespace orvo {

Cue ParseCueLine(std::string_view line) {
    std::string_view start, end, rest = line;
    std::size_t scan = 0;
    while (scan < rest.size()) {
        const void* hit = std::memchr(rest.data() + scan, '}', rest.size() - scan);
        if (!hit) break;
        const std::size_t close = static_cast<const char*>(hit) - rest.data();
        // The character in front of the field is the opening brace, or whatever stands there.
        const std::string_view field = close > 1 ? rest.substr(1, close - 1) : std::string_view();
        (start.empty() ? start : end) = field;
        rest.remove_prefix(close + 1);
        scan = 1;
    }

    Cue cue{std::string(start), std::string(end), std::string(rest)};
    for (char* p = cue.Text.data(), *const stop = p + cue.Text.size();
         (p = static_cast<char*>(std::memchr(p, '|', stop - p))) != nullptr; ++p)
        *p = '\n';
    return cue;
}

std::vector<Cue> ParseCueText(std::string_view fileText) {
    // The line-list rule on views of the text, so no line is copied before its cue.
    if (const void* nul = std::memchr(fileText.data(), '\0', fileText.size()))
        fileText = fileText.substr(0, static_cast<const char*>(nul) - fileText.data());

    std::vector<Cue> cues;
    const char* p = fileText.data();
    const char* const end = p + fileText.size();
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (!lf) lf = end;
        const char* q = static_cast<const char*>(std::memchr(p, '\r', lf - p));
        if (!q) q = lf;
        cues.push_back(ParseCueLine(ClipLineListEntry(std::string_view(p, q - p))));
        if (q < end && *q == '\r') ++q;
        if (q < end && *q == '\n') ++q;
        p = q;
    }
    return cues;
}

}  // namespace orvo
