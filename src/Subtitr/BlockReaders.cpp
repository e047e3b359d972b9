// SubRip and WebVTT: blocks of a time range and the lines of text under it.
#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr std::uint32_t Bits(std::initializer_list<int> at) {
    std::uint32_t m = 0;
    for (const int i : at) m |= std::uint32_t(1) << i;
    return m;
}

// "HH:MM:SS,mmm --> HH:MM:SS,mmm", the range nearly every file writes, in
// the 29 bytes at p, read at its fixed places. With 32 bytes to read before
// end, all 29 are tested at once and each clock's pairs of digits are added
// up in one word.
std::optional<TimeRange> FixedTimeRange(const char* p, const char* end) {
#if defined(__SSE2__)
    if (std::endian::native == std::endian::little && end - p >= 32) {
        static constexpr char kForm[33] = "00:00:00,000 --> 00:00:00,000   ";
        constexpr std::uint32_t kDigits = Bits({0, 1, 3, 4, 6, 7, 9, 10, 11, 17, 18, 20, 21, 23, 24, 26, 27, 28});
        constexpr std::uint32_t kMarks = Bits({2, 5, 12, 13, 14, 15, 16, 19, 22});
        constexpr std::uint32_t kFractions = Bits({8, 25});  // "," or "."
        std::uint32_t digits = 0, marks = 0, dots = 0;
        for (int h = 0; h < 2; ++h) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * h));
            const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
            const auto bits = [](__m128i m) { return static_cast<std::uint32_t>(_mm_movemask_epi8(m)); };
            digits |= bits(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d)) << (16 * h);
            marks |= bits(_mm_cmpeq_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kForm + 16 * h)))) << (16 * h);
            dots |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('.'))) << (16 * h);
        }
        if ((digits & kDigits) != kDigits || (marks & kMarks) != kMarks || ((marks | dots) & kFractions) != kFractions)
            return std::nullopt;
        // Less "0", byte k of "HH:MM:SS" becomes 10 * digit k + digit k + 1:
        // the hours at 0, the minutes at 3, the seconds at 6.
        const auto clock = [&](int at) {
            std::uint64_t w;
            std::memcpy(&w, p + at, 8);
            w -= 0x3030303030303030;
            const std::uint64_t pairs = w * 10 + (w >> 8);
            const auto pair = [&](int k) { return static_cast<std::int64_t>((pairs >> (8 * k)) & 0xFF); };
            const auto digit = [&](int k) { return static_cast<std::int64_t>(p[at + k] - '0'); };
            return ((pair(0) * 60 + pair(3)) * 60 + pair(6)) * 1000 + digit(9) * 100 + digit(10) * 10 + digit(11);
        };
        return TimeRange{clock(0), clock(17)};
    }
#endif
    if (std::memcmp(p + 12, " --> ", 5) != 0) return std::nullopt;
    const std::int64_t start = FixedClock(p), finish = FixedClock(p + 17);
    if (start < 0 || finish < 0) return std::nullopt;
    return TimeRange{start, finish};
}

// ParseTimeRange, with the fixed form tried first: after it may come only
// spaces, tabs and what they lead.
std::optional<TimeRange> ReadTimeRange(std::string_view line) {
    if (line.size() == 29 || (line.size() > 29 && (line[29] == ' ' || line[29] == '\t')))
        if (const auto range = FixedTimeRange(line.data(), line.data() + line.size())) return range;
    return ParseTimeRange(line);
}

// The kinds of byte a line holds, found with its end.
enum LineKinds : unsigned {
    kDash = 1,   // "-", as the arrow of a time range begins
    kCode = 2,   // "<", "{" or "&", that may open a tag, a code or an escape
    kShown = 4,  // anything but a space or a tab
};
struct LineScan {
    const char* stop;  // the CR or LF that ends the line, or the end of the text
    unsigned kinds;
};

// 16 bytes at a time, each looked at once. Without kWantShown, kShown is
// left out: for lines already known to begin with a shown byte.
template <bool kWantShown = true>
LineScan ScanLine(const char* p, const char* const end) {
    unsigned kinds = 0;
    for (; p < end; p += 16) {
#if defined(__SSE2__)
        const std::ptrdiff_t left = end - p;
        __m128i v;
        if (left >= 16) {
            v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        } else {
            alignas(16) char tail[16] = {};
            std::memcpy(tail, p, static_cast<std::size_t>(left));
            v = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
        }
        const auto is = [&](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
        const auto bits = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
        const unsigned stops = bits(_mm_or_si128(is('\r'), is('\n')));
        const unsigned inside = left >= 16 ? 0xFFFF : (1u << left) - 1;
        const unsigned line = (stops ? (stops & (0 - stops)) - 1 : 0xFFFF) & inside;
        const __m128i code = _mm_or_si128(_mm_or_si128(is('<'), is('{')), is('&')), dash = is('-');
        if (bits(_mm_or_si128(code, dash)) & line) {  // most lines hold neither
            if (bits(dash) & line) kinds |= kDash;
            if (bits(code) & line) kinds |= kCode;
        }
        if (kWantShown && (~bits(_mm_or_si128(is(' '), is('\t'))) & line)) kinds |= kShown;
        if (stops & inside) return {p + std::countr_zero(stops), kinds};
#else
        for (const char* const block = p + std::min<std::ptrdiff_t>(end - p, 16); p < block; ++p) {
            const char c = *p;
            if (c == '\r' || c == '\n') return {p, kinds};
            kinds |= (c == '-' ? kDash : 0u) | (c == '<' || c == '{' || c == '&' ? kCode : 0u) |
                     (c == ' ' || c == '\t' ? 0u : kShown);
        }
        p -= 16;
#endif
    }
    return {end, kinds};
}

// Where the line after the one ended at stop begins: one CR, then one LF, skipped.
const char* NextLine(const char* stop, const char* const end) {
    if (stop == end) return end;
    return *stop == '\r' && stop + 1 < end && stop[1] == '\n' ? stop + 2 : stop + 1;
}

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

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

// Where the first "<", "{" or "&" from from on stands, or the line's size.
std::size_t NextMarkup(std::string_view line, std::size_t from) {
#if defined(__SSE2__)
    for (; line.size() - from >= 16; from += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + from));
        const auto is = [&](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
        const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(is('<'), is('{')), is('&'))));
        if (hits) return from + std::countr_zero(hits);
    }
#endif
    while (from < line.size() && line[from] != '<' && line[from] != '{' && line[from] != '&') ++from;
    return from;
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
        const std::size_t run = NextMarkup(line, i + 1);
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

// Line by line: a time range opens a block, the lines under it are its
// text, and a blank line or the next range closes it. Between blocks, where
// most files are all of the usual form, a whole block is read at once.
class BlockReader {
public:
    BlockReader(std::string_view text, Dialect dialect, RawLines* raw)
        : end_(text.data() + text.size()), dialect_(dialect), raw_(raw), builder_(cues_) {
        ReserveFor(cues_, text);
    }

    TimedCues Read(const char* p) {
        while (p < end_) {
            if (!cue_ && TakeUsualBlock(p)) continue;
            const LineScan scan = ScanLine(p, end_);
            Line(std::string_view(p, scan.stop - p), scan.kinds);
            p = NextLine(scan.stop, end_);
        }
        Finish();
        return std::move(cues_);
    }

private:
    // Every line is a view of the text the raw lines' source adopted.
    void AddRaw(std::string_view line) {
        if (raw_) raw_->add.AddInside(raw_->source, line.size() > kMaxLineListEntry ? ClipLineListEntry(line) : line);
    }

    void Line(std::string_view line, unsigned kinds) {
        AddRaw(line);
        if ((kinds & kDash) && line.find("-->") != std::string_view::npos) {
            const std::optional<TimeRange> range = ReadTimeRange(line);
            // Without a blank line before it, the counter of this block closed the last one's text.
            if (range && cue_ && !lines_.empty() && AllDigits(lines_.back())) {
                lines_.pop_back();
                plain_ = std::all_of(lines_.begin(), lines_.end(), IsPlainLine);
            }
            Finish();
            cue_ = range;  // a range that does not parse loses its block only
        } else if (!(kinds & kShown)) {
            Finish();
        } else if (cue_) {
            TakeText(line, kinds);
        }
    }

    // As IsPlainLine, from the kinds: the line is not blank.
    void TakeText(std::string_view line, unsigned kinds) {
        lines_.push_back(line);
        plain_ = plain_ && !(kinds & kCode) && line.front() != ' ' && line.back() != ' ';
    }

    // A counter (or none), the fixed time range, lines of text that start
    // with something shown and hold no arrow, and an empty line: what Line
    // would make of them, done at once, and p moved past them. Anything else
    // is left to Line.
    bool TakeUsualBlock(const char*& p) {
        const char* q = p;
        while (q < end_ && IsDigit(*q)) ++q;
        std::string_view counter;
        if (q > p && q < end_ && IsBreak(*q)) {
            counter = std::string_view(p, q - p);
            q = NextLine(q, end_);
        } else {
            q = p;
        }
        if (end_ - q < 30 || !IsBreak(q[29])) return false;
        const std::optional<TimeRange> range = FixedTimeRange(q, end_);
        if (!range) return false;
        const std::string_view rangeLine(q, 29);
        q = NextLine(q + 29, end_);
        for (;;) {
            if (q == end_ || *q == ' ' || *q == '\t') break;  // the end, or a line that may be blank
            if (IsBreak(*q)) {
                // The empty line that closes the block.
                if (!counter.empty()) AddRaw(counter);
                AddRaw(rangeLine);
                for (const std::string_view line : lines_) AddRaw(line);
                AddRaw(std::string_view(q, 0));
                cue_ = range;
                Finish();
                p = NextLine(q, end_);
                return true;
            }
            const LineScan scan = ScanLine<false>(q, end_);  // the line begins with a shown byte
            const std::string_view line(q, scan.stop - q);
            if (scan.stop == end_ || ((scan.kinds & kDash) && line.find("-->") != std::string_view::npos)) break;
            TakeText(line, scan.kinds);
            q = NextLine(scan.stop, end_);
        }
        lines_.clear();
        plain_ = true;
        return false;
    }

    void Finish() {
        if (!cue_) return;
        if (plain_) {
            builder_.FinishPlain(lines_.data(), lines_.size(), cue_->Start, cue_->End);
        } else {
            Look look;  // a SubRip <i> may run over several lines of its cue
            for (std::size_t k = 0; k < lines_.size(); ++k) {
                if (k) builder_.Break();
                PutLine(lines_[k], dialect_, look, builder_);
            }
            builder_.Finish(cue_->Start, cue_->End);
        }
        lines_.clear();
        cue_.reset();
        plain_ = true;
    }

    const char* const end_;
    const Dialect dialect_;
    RawLines* const raw_;
    TimedCues cues_;
    CueTextBuilder builder_;
    std::vector<std::string_view> lines_;  // the text of the block being read
    std::optional<TimeRange> cue_;         // its range
    bool plain_ = true;                    // no line of it needs changing (IsPlainLine)
};

TimedCues ReadBlocks(std::string_view text, Dialect dialect, RawLines* raw = nullptr) {
    return BlockReader(text, dialect, raw).Read(text.data());
}

}  // namespace

TimedCues ReadBlocksAndLines(const SharedBytes& text, std::string_view body, bool webVtt, LineStore& lines) {
    const LineStore::Source source = lines.AdoptChunk(text);
    // Counters, ranges and blank lines make SubRip lines short: about 20 bytes each.
    lines.Reserve(body.size() / 16 + 16);
    LineStore::Appender add(lines);
    RawLines raw{add, source};
    return ReadBlocks(body, webVtt ? Dialect::WebVtt : Dialect::SubRip, &raw);
}

TimedCues ReadSubRip(std::string_view text) { return ReadBlocks(text, Dialect::SubRip); }
TimedCues ReadWebVtt(std::string_view text) { return ReadBlocks(text, Dialect::WebVtt); }

}  // namespace orvo
