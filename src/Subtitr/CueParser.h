#pragma once
// Subtitle lines of the form {start}{end}text into cues. Pure rules, no Qt:
// the bytes of the file are kept as they stand, nothing is decoded, trimmed
// or checked; the numbers stay text until they are used.
#include <string>
#include <string_view>
#include <vector>

#include "common/LineStore.h"

namespace orvo {

struct Cue { std::string Start, End, Text; };   // Text has each "|" turned into one LF

// "{y:", "{C:", ...: a control code of the cue text opens at p (end bounds the look).
inline bool ControlCodeAt(const char* p, const char* end) {
    if (end - p < 3 || p[0] != '{' || p[2] != ':') return false;
    switch (p[1]) {
    case 'y': case 'Y': case 'c': case 'C': case 'f': case 'F': case 's': case 'S': case 'p': case 'P':
        return true;
    default:
        return false;
    }
}

// The character in front of each number is dropped unchecked, and the first
// character after a "}" is never looked at. A field that comes out empty
// while the start is still empty leaves it so, and the next field becomes the
// start; every further "}" replaces the end with the stretch before it, and
// the text begins after the last one. A line without "}" is all text. Once
// the end is taken, a control code in braces ({y:i}, {c:$0000ff}, ...)
// right after it starts the text: it and all after it are the text's.
Cue ParseCueLine(std::string_view line);

// The whole load: the text split into lines by the line-list rule (a line
// longer than kMaxLineListEntry keeps its first bytes), one cue for every
// line, an empty one included.
std::vector<Cue> ParseCueText(std::string_view fileText);

// The three parts of a line as views into it, the "|" of the text left as it is.
struct CueFields { std::string_view Start, End, Text; };
CueFields ParseCueFields(std::string_view line);

// The four lists of a subtitle load.
struct CueStores {
    LineStore Lines;   // raw lines, by the line-list rule
    LineStore Starts;
    LineStore Ends;
    LineStore Texts;   // each "|" turned into one LF
};

// The whole load in one pass over the bytes, with the results of
// SplitLineList and ParseCueLine line by line. Lines, starts, ends and the
// texts without "|" are views into the bytes, which all four stores share;
// the texts that hold a "|" are copied, changed, into buffers of the texts'
// own, since the raw lines keep theirs.
CueStores LoadCueStores(const SharedBytes& fileText);

}  // namespace orvo
