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
    BlockMasks m{0, 0};
#if defined(__SSE2__)
    const __m128i brace = _mm_set1_epi8('}'), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'),
                  nul = _mm_setzero_si128();
    for (int i = 0; i < kBlock; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                          _mm_cmpeq_epi8(v, nul));
        m.brace |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, brace)))) << i;
        m.stop |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(stop))) << i;
    }
#else
    for (int i = 0; i < kBlock; ++i) {
        const char c = p[i];
        m.brace |= std::uint64_t(c == '}') << i;
        m.stop |= std::uint64_t(c == '\r' || c == '\n' || c == '\0') << i;
    }
#endif
    return m;
}

// In place, 16 bytes at a time; the last block may overlap the one before,
// which is harmless as a replaced byte is no "|" any more.
void ReplaceBars(std::string& text) {
    char* p = text.data();
    char* const end = p + text.size();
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
            (startText.empty() ? startText : endText) = field;
            rest = at + 1;
            scanFrom = rest + 1;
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

}  // namespace orvo
