// SubRip and WebVTT: blocks of a time range and the lines of text under it.
#include <algorithm>
#include <vector>

#include "Subtitr/SubtitleFile.h"
#include "Subtitr/TextLines.h"
#include "common/LineList.h"

namespace orvo {

std::optional<TimeRange> ParseTimeRange(std::string_view line) {
    const std::size_t arrow = line.find("-->");
    if (arrow == std::string_view::npos) return std::nullopt;
    std::string_view left = TrimSpaces(line.substr(0, arrow));
    std::string_view right = TrimSpaces(line.substr(arrow + 3));
    const auto start = TakeClock(left);
    const auto end = TakeClock(right);
    // After the end may come settings (WebVTT) or a position (SubRip), after a space.
    if (!start || !end || !left.empty() || !(right.empty() || right[0] == ' ' || right[0] == '\t'))
        return std::nullopt;
    return TimeRange{*start, *end};
}

namespace {

enum class Dialect { SubRip, WebVtt };

struct Look {
    bool italic = false, bold = false;
};

// "<i>", "</b>", "<font color=...>", "<c.yellow>", "<v Joe>", "<00:01.000>": the
// look it sets, if any; false when the text at '<' is no tag.
bool TakeTag(std::string_view line, std::size_t& i, Dialect dialect, Look& look) {
    const std::size_t close = line.find('>', i + 1);
    if (close == std::string_view::npos) return false;
    std::string_view tag = line.substr(i + 1, close - i - 1);
    const bool closing = tag.starts_with('/');
    if (closing) tag.remove_prefix(1);
    const char first = tag.empty() ? '\0' : tag[0];
    const bool letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
    if (!letter && !(dialect == Dialect::WebVtt && (IsDigit(first) || closing))) return false;
    std::size_t nameEnd = 0;
    while (nameEnd < tag.size() && tag[nameEnd] != ' ' && tag[nameEnd] != '.' && tag[nameEnd] != '\t') ++nameEnd;
    const std::string_view name = tag.substr(0, nameEnd);
    if (name == "i" || name == "I") look.italic = !closing;
    if (name == "b" || name == "B") look.bold = !closing;
    i = close + 1;
    return true;
}

// WebVTT escapes; an unknown one stands as written.
bool TakeEntity(std::string_view line, std::size_t& i, CueTextBuilder& text, const Look& look) {
    static constexpr struct {
        std::string_view name, shown;
    } kEntities[] = {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&nbsp;", " "},
                     {"&quot;", "\""}, {"&apos;", "'"}, {"&lrm;", ""}, {"&rlm;", ""}};
    for (const auto& e : kEntities)
        if (line.substr(i).starts_with(e.name)) {
            text.Put(e.shown, look.italic, look.bold);
            i += e.name.size();
            return true;
        }
    return false;
}

void PutLine(std::string_view line, Dialect dialect, Look& look, CueTextBuilder& text) {
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == '<' && TakeTag(line, i, dialect, look)) continue;
        if (c == '{' && i + 1 < line.size() && line[i + 1] == '\\') {
            // An ASS override block, as some SubRip files carry.
            const std::size_t close = line.find('}', i);
            if (close != std::string_view::npos) {
                i = close + 1;
                continue;
            }
        }
        if (c == '&' && dialect == Dialect::WebVtt && TakeEntity(line, i, text, look)) continue;
        // Up to the next byte that may open a tag or an escape, at once.
        std::size_t run = i + 1;
        while (run < line.size() && line[run] != '<' && line[run] != '{' && line[run] != '&') ++run;
        text.Put(line.substr(i, run - i), look.italic, look.bold);
        i = run;
    }
}

bool AllDigits(std::string_view s) {
    s = TrimSpaces(s);
    if (s.empty()) return false;
    for (const char c : s)
        if (!IsDigit(c)) return false;
    return true;
}

// The raw lines of the text, taken from the same pass as the blocks.
struct RawLines {
    LineStore::Appender& add;
    const LineStore::Source& source;
};

TimedCues ReadBlocks(std::string_view text, Dialect dialect, RawLines* raw = nullptr) {
    TimedCues cues;
    ReserveFor(cues, text);
    CueTextBuilder builder(cues);
    std::vector<std::string_view> lines;
    std::optional<TimeRange> cue;  // the block being read
    const auto finish = [&] {
        if (!cue) return;
        if (std::all_of(lines.begin(), lines.end(), IsPlainLine)) {
            builder.FinishPlain(lines.data(), lines.size(), cue->Start, cue->End);
            lines.clear();
            cue.reset();
            return;
        }
        Look look;  // a SubRip <i> may run over several lines of its cue
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (k) builder.Break();
            PutLine(lines[k], dialect, look, builder);
        }
        builder.Finish(cue->Start, cue->End);
        lines.clear();
        cue.reset();
    };
    TextLines all(text);
    for (std::string_view line; all.Next(line);) {
        if (raw) raw->add.Add(raw->source, ClipLineListEntry(line));
        if (line.find("-->") != std::string_view::npos) {
            const std::optional<TimeRange> range = ParseTimeRange(line);
            // Without a blank line before it, the counter of this block closed the last one's text.
            if (range && cue && !lines.empty() && AllDigits(lines.back())) lines.pop_back();
            finish();
            cue = range;  // a range that does not parse loses its block only
            continue;
        }
        if (TrimSpaces(line).empty()) {
            finish();
            continue;
        }
        if (cue) lines.push_back(line);
    }
    finish();
    return cues;
}

}  // namespace

TimedCues ReadBlocksAndLines(const SharedBytes& text, std::string_view body, bool webVtt, LineStore& lines) {
    const LineStore::Source source = lines.AdoptChunk(text);
    lines.Reserve(body.size() / 32 + 16);
    LineStore::Appender add(lines);
    RawLines raw{add, source};
    return ReadBlocks(body, webVtt ? Dialect::WebVtt : Dialect::SubRip, &raw);
}

TimedCues ReadSubRip(std::string_view text) { return ReadBlocks(text, Dialect::SubRip); }
TimedCues ReadWebVtt(std::string_view text) { return ReadBlocks(text, Dialect::WebVtt); }

}  // namespace orvo
