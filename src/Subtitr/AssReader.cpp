// ASS/SSA: the [Events] section's Dialogue lines, their columns named by its
// Format line, and the italic and bold of the [V4+ Styles] they name.
#include <string>
#include <unordered_map>
#include <vector>

#include "Subtitr/SubtitleFile.h"
#include "Subtitr/TextLines.h"

namespace orvo {

namespace {

// The italic and bold in force for a run of text. Both off is also what a line gets when its style
// is unknown or its style column is missing.
struct Look {
    bool italic = false, bold = false;
};

// Only A to Z are folded; other bytes, such as those of UTF-8 letters, stay as they are. Style
// names are stored and looked up through this, so both sides must go on folding alike.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The value of a line "Key: value" when it has that key, any case.
bool TakeKey(std::string_view line, std::string_view key, std::string_view& value) {
    // The size test comes first so that line[key.size()] stays inside the line, and the colon test
    // spares other lines the lower-case copy. Only the line is folded, so key must be given in
    // lower case.
    if (line.size() <= key.size() || line[key.size()] != ':' || Lower(line.substr(0, key.size())) != key)
        return false;
    value = line.substr(key.size() + 1);
    return true;
}

// count columns, the last taking the rest of the line with its commas.
std::vector<std::string_view> Columns(std::string_view s, std::size_t count) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < count) {
        const std::size_t comma = s.find(',');
        if (comma == std::string_view::npos) break;
        out.push_back(TrimSpaces(s.substr(0, comma)));
        s.remove_prefix(comma + 1);
    }
    // Once count is reached the last column keeps its spaces, as it may be a cue's text; a line
    // that runs out of commas sooner has its last piece trimmed like the rest. With a count of 3,
    // "a, b, c,d" gives "a", "b" and " c,d".
    out.push_back(count == out.size() + 1 ? s : TrimSpaces(s));
    return out;
}

// Where each column stands in a Dialogue line, counted from 0. The defaults serve dialogue that no
// Format line precedes.
struct Layout {
    std::size_t count = 10, start = 1, end = 2, style = 3, text = 9;  // the usual order
};

Layout EventLayout(std::string_view format) {
    const std::vector<std::string_view> names = Columns(format, SIZE_MAX);
    // A column the Format line does not name stays at SIZE_MAX, past the end of any split line.
    // ReadAss then skips the cue if that is the start, end or text, and falls back to the plain
    // look if it is the style.
    Layout l{names.size(), SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name = Lower(TrimSpaces(names[i]));
        if (name == "start") l.start = i;
        if (name == "end") l.end = i;
        if (name == "style") l.style = i;
        if (name == "text") l.text = i;
    }
    return l;
}

// A style's Bold and Italic: -1 (or any but 0) is on.
struct StyleTable {
    std::size_t count = 0, name = SIZE_MAX, bold = SIZE_MAX, italic = SIZE_MAX;
    std::unordered_map<std::string, Look> looks;

    void Format(std::string_view format) {
        const std::vector<std::string_view> names = Columns(format, SIZE_MAX);
        count = names.size();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string n = Lower(TrimSpaces(names[i]));
            if (n == "name") name = i;
            if (n == "bold") bold = i;
            if (n == "italic") italic = i;
        }
    }
    // Until a Format line has named the columns, name is SIZE_MAX and nothing is stored: styles
    // have no usual order to fall back on. Of two styles with one name the later wins.
    void Add(std::string_view style) {
        const std::vector<std::string_view> c = Columns(style, count);
        const auto on = [&](std::size_t i) { return i < c.size() && !c[i].empty() && c[i] != "0"; };
        if (name < c.size()) looks[Lower(c[name])] = Look{on(italic), on(bold)};
    }
    Look Of(std::string_view style) const {
        while (style.starts_with('*')) style.remove_prefix(1);
        const auto it = looks.find(Lower(style));
        return it == looks.end() ? Look{} : it->second;
    }
};

// "{\i1\b0\pos(1,2)}" and the like: the look they leave; \r goes back to the
// line's style; \p1 starts a drawing, whose commands are no text.
void TakeOverrides(std::string_view block, const Look& base, const StyleTable& styles, Look& look, bool& drawing) {
    for (std::size_t at = block.find('\\'); at != std::string_view::npos; at = block.find('\\', at + 1)) {
        std::string_view tag = block.substr(at + 1);
        // A tag ends at the next backslash or at its "(", so "\pos(1,2)" is read as "pos". If
        // neither follows, both finds give npos and substr takes all that is left.
        tag = tag.substr(0, std::min(tag.find('\\'), tag.find('(')));
        const auto number = [](std::string_view digits) {
            long v = 0;
            // Six digits at most, so v cannot overflow however long the number is.
            for (std::size_t k = 0; k < digits.size() && k < 6 && IsDigit(digits[k]); ++k) v = v * 10 + (digits[k] - '0');
            return v;
        };
        // 1 is on, 0 off; a weight from 600 on is bold too.
        const auto flag = [&](std::string_view value, bool& to) { to = number(value) == 1 || number(value) >= 600; };
        // The digit test here and below keeps out longer tags with the same first letter: "\iclip"
        // is not italic, "\bord2" not bold and "\pos" no drawing. A bare "\i" or "\b" returns to
        // the line's style.
        if (tag.starts_with('i') && (tag.size() == 1 || IsDigit(tag[1]))) {
            if (tag.size() == 1) look.italic = base.italic;
            else flag(tag.substr(1), look.italic);
        } else if (tag.starts_with('b') && (tag.size() == 1 || IsDigit(tag[1]))) {
            if (tag.size() == 1) look.bold = base.bold;
            else flag(tag.substr(1), look.bold);
        } else if (tag.starts_with('r')) {
            look = tag.size() > 1 ? styles.Of(TrimSpaces(tag.substr(1))) : base;
        } else if (tag.starts_with('p') && tag.size() > 1 && IsDigit(tag[1])) {
            drawing = number(tag.substr(1)) > 0;
        }
    }
}

// The look and the drawing state last from one override block to the next, up to the end of text:
// on a plain base, "a{\i1}b{\i0}c" puts only the b in italic.
void PutText(std::string_view text, const Look& base, const StyleTable& styles, CueTextBuilder& out) {
    Look look = base;
    bool drawing = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '{') {
            const std::size_t close = text.find('}', i);
            // A brace that is never closed falls through and is shown as text.
            if (close != std::string_view::npos) {
                TakeOverrides(text.substr(i + 1, close - i - 1), base, styles, look, drawing);
                i = close + 1;
                continue;
            }
        }
        if (c == '\\' && i + 1 < text.size()) {
            const char n = text[i + 1];
            if (n == 'N' || n == 'n') {
                // A break goes out even within a drawing, while the drawing's other bytes are
                // dropped.
                out.Break();
                i += 2;
                continue;
            }
            if (n == 'h') {
                if (!drawing) out.Put(' ', look.italic, look.bold);
                i += 2;
                continue;
            }
        }
        if (!drawing) out.Put(c, look.italic, look.bold);
        ++i;
    }
}

}  // namespace

// With no styles to look up, "\r" and a name gives the plain look. Each LF starts PutText afresh,
// so neither italic nor a drawing carries over it. Finish is not called here: the cue's times are
// left to the caller.
void PutAssText(std::string_view text, CueTextBuilder& out) {
    const StyleTable noStyles;
    for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n')) {
        PutText(text.substr(0, lf), Look{}, noStyles, out);
        out.Break();
        text.remove_prefix(lf + 1);
    }
    PutText(text, Look{}, noStyles, out);
}

// A single pass from top to bottom, so a style must stand before the dialogue that names it, and a
// Format line rules only the lines after it.
TimedCues ReadAss(std::string_view text) {
    TimedCues cues;
    ReserveFor(cues, text);
    CueTextBuilder builder(cues);
    StyleTable styles;
    Layout layout;
    std::string section;
    TextLines lines(text);
    for (std::string_view line; lines.Next(line);) {
        line = TrimSpaces(line);
        if (line.starts_with('[')) {
            section = Lower(line);
            continue;
        }
        std::string_view value;
        const bool inStyles = section == "[v4+ styles]" || section == "[v4 styles]";
        if (inStyles && TakeKey(line, "format", value)) styles.Format(value);
        else if (inStyles && TakeKey(line, "style", value)) styles.Add(value);
        else if (section == "[events]" && TakeKey(line, "format", value)) layout = EventLayout(value);
        else if (section == "[events]" && TakeKey(line, "dialogue", value)) {
            const std::vector<std::string_view> c = Columns(value, layout.count);
            if (layout.start >= c.size() || layout.end >= c.size() || layout.text >= c.size()) continue;
            std::string_view startText = c[layout.start], endText = c[layout.end];
            const auto start = TakeClock(startText);
            const auto end = TakeClock(endText);
            // Anything left over after a clock rejects the line. These checks come before PutText,
            // so a rejected line leaves no text in the builder for the next cue.
            if (!start || !end || !startText.empty() || !endText.empty()) continue;
            const Look base = layout.style < c.size() ? styles.Of(c[layout.style]) : Look{};
            PutText(c[layout.text], base, styles, builder);
            builder.Finish(*start, *end);
        }
        // Comment: lines and everything else are passed over.
    }
    return cues;
}

}  // namespace orvo
