#include "Subtitr/CueParser.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "common/LineList.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvo {

namespace {

// Bit i of each mask stands for byte i of a 64-byte block of the text.
struct BlockMasks {
    std::uint64_t brace;  // "}"
    std::uint64_t stop;   // CR, LF, or the NUL that stands for the end of the text
    std::uint64_t bar;    // "|"
};

constexpr std::ptrdiff_t kBlock = 64;

// Past the end of the text the block reads NULs.
inline BlockMasks Classify(const char* p, const char* end) {
    char tail[kBlock];
    if (end - p < kBlock) {
        std::memset(tail, 0, sizeof tail);
        std::memcpy(tail, p, end - p);
        p = tail;
    }
    BlockMasks m{0, 0, 0};
#if defined(__SSE2__)
    const __m128i brace = _mm_set1_epi8('}'), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'),
                  nul = _mm_setzero_si128(), bar = _mm_set1_epi8('|');
    for (int i = 0; i < kBlock; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                          _mm_cmpeq_epi8(v, nul));
        m.brace |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, brace)))) << i;
        m.stop |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(stop))) << i;
        m.bar |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, bar)))) << i;
    }
#else
    for (int i = 0; i < kBlock; ++i) {
        const char c = p[i];
        m.brace |= std::uint64_t(c == '}') << i;
        m.stop |= std::uint64_t(c == '\r' || c == '\n' || c == '\0') << i;
        m.bar |= std::uint64_t(c == '|') << i;
    }
#endif
    return m;
}

// In place, 16 bytes at a time; the last block may overlap the one before,
// which is harmless as a replaced byte is no "|" any more.
void ReplaceBars(char* p, char* const end) {
#if defined(__SSE2__)
    if (end - p >= 16) {
        const __m128i bar = _mm_set1_epi8('|'), lf = _mm_set1_epi8('\n');
        for (char* block = p;; block = std::min(block + 16, end - 16)) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
            const __m128i isBar = _mm_cmpeq_epi8(v, bar);
            if (_mm_movemask_epi8(isBar))
                _mm_storeu_si128(reinterpret_cast<__m128i*>(block),
                                 _mm_or_si128(_mm_andnot_si128(isBar, v), _mm_and_si128(isBar, lf)));
            if (block == end - 16) return;
        }
    }
#endif
    for (; p < end; ++p)
        if (*p == '|') *p = '\n';
}

void ReplaceBars(std::string& text) { ReplaceBars(text.data(), text.data() + text.size()); }

// Where the texts that hold a "|" are copied to: pieces of growing size, none
// larger than what is left of the file, each adopted by the texts' store.
class BarTextSink {
public:
    explicit BarTextSink(LineStore& texts) : texts_(texts) {}

    // Copies in steps of 16 bytes, so up to 15 bytes past the text may be
    // read (while they are still the file's) and written; each piece keeps
    // that much spare at its end. fileLeft counts the file's bytes from the
    // text on.
    std::string_view Put(std::string_view text, std::size_t fileLeft) {
        if (text.size() + kSpare > room_) NewPiece(text.size(), fileLeft);
        char* const at = free_;
#if defined(__SSE2__)
        const __m128i bar = _mm_set1_epi8('|'), lf = _mm_set1_epi8('\n');
        const char* from = text.data();
        const char* const last = from + text.size();
        const char* const readable = from + fileLeft;  // the bytes after the text are the file's too
        for (char* to = at; from < last; from += 16, to += 16) {
            __m128i v;
            if (readable - from >= 16) {
                v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            } else {
                alignas(16) char tail[16];
                std::memcpy(tail, from, static_cast<std::size_t>(last - from));
                v = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
            }
            const __m128i isBar = _mm_cmpeq_epi8(v, bar);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                             _mm_or_si128(_mm_andnot_si128(isBar, v), _mm_and_si128(isBar, lf)));
        }
#else
        std::memcpy(at, text.data(), text.size());
        ReplaceBars(at, at + text.size());
#endif
        free_ += text.size();
        room_ -= text.size();
        return {at, text.size()};
    }
    const LineStore::Source& Source() const { return source_; }

private:
    static constexpr std::size_t kSpare = 16;

    void NewPiece(std::size_t need, std::size_t fileLeft) {
        next_ = std::min<std::size_t>(std::max<std::size_t>(next_ * 2, 64 << 10), (8 << 20) - kSpare);
        const std::size_t size = std::max(need, std::min(next_, fileLeft)) + kSpare;  // 8 MiB: whole huge pages
        source_ = texts_.AdoptChunk(SharedBytes::Allocate(size, &free_));
        room_ = size;
    }

    LineStore& texts_;
    LineStore::Source source_;
    char* free_ = nullptr;
    std::size_t room_ = 0;
    std::size_t next_ = 0;
};

// Parses the line that begins at p into a cue while looking for its end, so each
// byte is looked at once; returns the CR or LF that ends it, or end.
const char* ScanCueLine(const char* p, const char* end, std::vector<Cue>& cues) {
    const char* rest = p;
    const char* scanFrom = p;  // the first byte after a "}" is never examined
    std::string_view startText, endText;
    const char* q = p;
    for (;;) {
        BlockMasks m = Classify(q, end);
        if (m.stop) m.brace &= (m.stop & (0 - m.stop)) - 1;
        for (; m.brace; m.brace &= m.brace - 1) {
            const char* at = q + std::countr_zero(m.brace);
            if (at < scanFrom) continue;
            const std::string_view field = at - rest > 1 ? std::string_view(rest + 1, at - rest - 1)
                                                         : std::string_view();
            const bool isEnd = !startText.empty();
            (isEnd ? endText : startText) = field;
            rest = at + 1;
            scanFrom = isEnd && ControlCodeAt(rest, end) ? end : rest + 1;
        }
        if (m.stop) {
            q += std::countr_zero(m.stop);
            break;
        }
        q += kBlock;
    }
    if (static_cast<std::size_t>(q - p) > kMaxLineListEntry) {
        // Rare: the fields are taken from the shortened line only.
        cues.push_back(ParseCueLine(ClipLineListEntry(std::string_view(p, q - p))));
        return q;
    }
    cues.push_back(Cue{std::string(startText), std::string(endText), std::string(rest, q - rest)});
    ReplaceBars(cues.back().Text);
    return q;
}

// Cuts the text at its first NUL and counts its lines, so that the cues are
// placed once and never moved: one per LF, one per CR that no LF follows, and
// one for a last line without a break.
std::size_t CutAtNulAndCountLines(std::string_view& text) {
    std::size_t breaks = 0;
    const char* p = text.data();
    const char* end = p + text.size();
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    while (end - p > 16) {  // the look at the byte after each block stays inside
        const char* const group = p;
        __m128i counts = zero;  // per byte lane, at most one a block: 255 blocks fit
        __m128i nuls = zero;
        for (int n = 0; n < 255 && end - p > 16; ++n, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            const __m128i isCr = _mm_cmpeq_epi8(v, cr);
            const __m128i isBreak = _mm_or_si128(_mm_cmpeq_epi8(v, lf), isCr);
            const __m128i isCrLf = _mm_and_si128(isCr, _mm_cmpeq_epi8(next, lf));
            counts = _mm_add_epi8(_mm_sub_epi8(counts, isBreak), isCrLf);
            nuls = _mm_or_si128(nuls, _mm_cmpeq_epi8(v, zero));
        }
        if (_mm_movemask_epi8(nuls)) {  // this group is counted again below, up to the NUL
            p = group;
            break;
        }
        const __m128i sums = _mm_sad_epu8(counts, zero);
        breaks += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                  static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    if (const void* nul = std::memchr(p, '\0', end - p)) end = static_cast<const char*>(nul);
    text = std::string_view(text.data(), end - text.data());
    for (; p < end; ++p)
        breaks += *p == '\n' || (*p == '\r' && (p + 1 == end || p[1] != '\n'));
    return text.empty() ? 0 : breaks + (end[-1] != '\n' && end[-1] != '\r');
}

}  // namespace

CueFields ParseCueFields(std::string_view line) {
    std::string_view start = line.substr(0, 0), end = start, rest = line;
    std::size_t scan = 0;
    while (scan < rest.size()) {
        const void* hit = std::memchr(rest.data() + scan, '}', rest.size() - scan);
        if (!hit) break;
        const std::size_t close = static_cast<const char*>(hit) - rest.data();
        // The character in front of the field is the opening brace, or whatever stands there.
        const std::string_view field = close > 1 ? rest.substr(1, close - 1) : rest.substr(close, 0);
        const bool isEnd = !start.empty();
        (isEnd ? end : start) = field;
        rest.remove_prefix(close + 1);
        if (isEnd && ControlCodeAt(rest.data(), rest.data() + rest.size())) break;
        scan = 1;
    }
    return {start, end, rest};
}

Cue ParseCueLine(std::string_view line) {
    const CueFields f = ParseCueFields(line);
    Cue cue{std::string(f.Start), std::string(f.End), std::string(f.Text)};
    ReplaceBars(cue.Text);
    return cue;
}

// The line-list rule, read off the same scan that parses each line: the text
// ends at its first NUL, a line at CR, LF or the end, and after it one CR and
// then one LF are skipped.
std::vector<Cue> ParseCueText(std::string_view fileText) {
    std::vector<Cue> cues;
    cues.reserve(CutAtNulAndCountLines(fileText));
    const char* p = fileText.data();
    const char* const end = p + fileText.size();
    while (p < end) {
        const char* q = ScanCueLine(p, end, cues);
        if (q == end) break;
        if (*q == '\r') ++q;
        if (q < end && *q == '\n') ++q;
        p = q;
    }
    return cues;
}

// One look at each 64-byte block of the file: its stops, braces and bars are
// taken in order, a line's state carried from block to block. Each line's
// fields and raw bytes are left as views into the file.
namespace {

void FillCueStores(CueStores& stores, const SharedBytes& fileText) {
    const LineStore::Source lines = stores.Lines.AdoptChunk(fileText);
    const LineStore::Source starts = stores.Starts.AdoptChunk(fileText);
    const LineStore::Source ends = stores.Ends.AdoptChunk(fileText);
    const LineStore::Source texts = stores.Texts.AdoptChunk(fileText);
    // A guess of one line in 32 bytes, so that a typical file's spans are
    // never moved; big span arrays are mapped, and pages never written cost nothing.
    const std::size_t guess = fileText.bytes.size() / 32 + 16;
    for (LineStore* store : {&stores.Lines, &stores.Starts, &stores.Ends, &stores.Texts}) store->Reserve(guess);
    BarTextSink barTexts(stores.Texts);
    LineStore::Appender addLine(stores.Lines), addStart(stores.Starts), addEnd(stores.Ends),
        addText(stores.Texts);

    const char* const begin = fileText.bytes.data();
    const char* const end = begin + fileText.bytes.size();

    // The line being read.
    const char* line = begin;
    const char* rest = begin;
    const char* scanFrom = begin;  // the first byte after a "}" is never examined
    const char* startAt = begin;
    std::size_t startSize = 0;
    const char* endAt = begin;
    std::size_t endSize = 0;
    const char* lastBar = nullptr;
    const char* skipLf = nullptr;  // the LF of a CR LF, which ends no line

    const auto begin_line = [&](const char* at) {
        line = rest = scanFrom = startAt = endAt = at;
        startSize = endSize = 0;
        lastBar = nullptr;
    };
    const auto take_braces = [&](const char* block, std::uint64_t braces, std::uint64_t bars) {
        if (bars) lastBar = block + (63 - std::countl_zero(bars));
        for (; braces; braces &= braces - 1) {
            const char* at = block + std::countr_zero(braces);
            if (at < scanFrom) continue;
            const char* field = at - rest > 1 ? rest + 1 : at;
            const std::size_t size = at - rest > 1 ? static_cast<std::size_t>(at - rest - 1) : 0;
            const bool isEnd = startSize != 0;
            if (isEnd) {
                endAt = field;
                endSize = size;
            } else {
                startAt = field;
                startSize = size;
            }
            rest = at + 1;
            scanFrom = isEnd && ControlCodeAt(rest, end) ? end : rest + 1;
        }
    };
    const auto end_line = [&](const char* at) {
        std::string_view raw(line, at - line), startText(startAt, startSize), endText(endAt, endSize),
            text(rest, at - rest);
        bool bars = lastBar && lastBar >= rest;
        if (raw.size() > kMaxLineListEntry) {
            // Rare: the fields are taken from the shortened line only.
            raw = ClipLineListEntry(raw);
            const CueFields f = ParseCueFields(raw);
            startText = f.Start;
            endText = f.End;
            text = f.Text;
            bars = text.find('|') != std::string_view::npos;
        }
        addLine.Add(lines, raw);
        addStart.Add(starts, startText);
        addEnd.Add(ends, endText);
        if (bars)
            addText.Add(barTexts.Source(), barTexts.Put(text, static_cast<std::size_t>(end - text.data())));
        else
            addText.Add(texts, text);
    };

    for (const char* block = begin; block < end; block += kBlock) {
        BlockMasks m = Classify(block, end);
        for (; m.stop; m.stop &= m.stop - 1) {
            const int i = std::countr_zero(m.stop);
            const std::uint64_t before = (std::uint64_t(1) << i) - 1;
            take_braces(block, m.brace & before, m.bar & before);
            m.brace &= ~before;
            m.bar &= ~before;
            const char* at = block + i;
            if (at == skipLf && at < end && *at == '\n') {
                begin_line(at + 1);
                continue;
            }
            const bool last = at >= end || *at == '\0';
            if (last && at == line) return;  // a break at the very end, or a NUL after one
            end_line(at);
            if (last) return;
            skipLf = *at == '\r' ? at + 1 : nullptr;
            begin_line(at + 1);
        }
        take_braces(block, m.brace, m.bar);
    }
    if (line < end) end_line(end);  // the text filled its last block to the end
}

}  // namespace

CueStores LoadCueStores(const SharedBytes& fileText) {
    CueStores stores;
    FillCueStores(stores, fileText);
    return stores;
}

}  // namespace orvo
