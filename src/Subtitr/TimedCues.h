#pragma once
// Cues timed in milliseconds, as SubRip, WebVTT and ASS files give them, and
// their turning into the frame-numbered store. Pure rules, no Qt.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Subtitr/CueParser.h"

namespace orvo {

// The text of a cue as the store holds it: screen lines split by LF, a line
// in italic or bold led by the MicroDVD code that says so ("{y:i}", "{y:b}",
// "{y:b,i}"), and each "&" doubled, since the subtitle window takes a single
// one as an accelerator mark.
struct TimedCue {
    std::int64_t Start = 0, End = 0;  // ms
    std::uint32_t Offset = 0, Size = 0;  // the text, in TimedCues::Texts
};

// The cues' texts one after another: a string that a reader may also write
// into through a pointer, without the zeros a resize would write first.
class CueTexts {
public:
    CueTexts() = default;
    CueTexts(const CueTexts&) = delete;
    CueTexts& operator=(const CueTexts&) = delete;
    ~CueTexts() { Free(); }

    std::size_t size() const { return size_; }
    operator std::string_view() const { return {data_, size_}; }
    void reserve(std::size_t bytes) {
        if (bytes > capacity_) Move(bytes);
    }
    // bytes more at the end, for the caller to fill.
    char* Extend(std::size_t bytes) {
        if (capacity_ - size_ < bytes) Move(std::max(size_ + bytes, capacity_ * 2));
        char* at = data_ + size_;
        size_ += bytes;
        return at;
    }
    void append(std::string_view s) {
        char* at = Extend(s.size());
        if (!s.empty()) std::memcpy(at, s.data(), s.size());
    }
    CueTexts& operator+=(char c) {
        *Extend(1) = c;
        return *this;
    }
    void Shorten(std::size_t bytes) { size_ = std::min(size_, bytes); }

private:
    void Move(std::size_t capacity);
    void Free();
    char* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
};

struct TimedCues {
    std::shared_ptr<CueTexts> Texts = std::make_shared<CueTexts>();
    std::vector<TimedCue, HugePageAllocator<TimedCue>> Cues;
    std::string_view Text(const TimedCue& cue) const { return std::string_view(*Texts).substr(cue.Offset, cue.Size); }
};

// Room for the cues of a file of this text, so that the texts are not
// copied again and again as they grow: they come to about the file's length
// at most, and a cue takes some 40 bytes of the file.
void ReserveFor(TimedCues& cues, std::string_view text);

// Builds one cue's text from visible characters, each with its own look; a
// line is italic (bold) when every visible character of it is.
class CueTextBuilder {
public:
    explicit CueTextBuilder(TimedCues& out) : out_(out) {}
    void Put(char c, bool italic, bool bold);
    void Put(std::string_view s, bool italic, bool bold);
    void Break();  // ends the screen line
    // Ends the cue; kept only when it has text and ends after it starts.
    void Finish(std::int64_t start, std::int64_t end);
    void Discard();
    // Finish for a cue whose lines need nothing changed (see IsPlainLine):
    // they are joined by LF straight into the texts.
    void FinishPlain(const std::string_view* lines, std::size_t count, std::int64_t start, std::int64_t end);

private:
    void EndLine();
    TimedCues& out_;
    std::string line_, cue_;
    bool anyLine_ = false, anyText_ = false;
    bool allItalic_ = true, allBold_ = true;
};

// A screen line the builder would keep byte for byte when none of it is
// styled: not empty, no space at either end, no "&" to double and none of
// the bytes that may open a tag or a code ("<", "{").
inline bool IsPlainLine(std::string_view line) {
    if (line.empty() || line.front() == ' ' || line.back() == ' ') return false;
    const char* p = line.data();
    const char* const end = p + line.size();
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<'), brace = _mm_set1_epi8('{'), amp = _mm_set1_epi8('&');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, brace)),
                                         _mm_cmpeq_epi8(v, amp));
        if (_mm_movemask_epi8(hit)) return false;
    }
#endif
    for (; p < end; ++p)
        if (*p == '<' || *p == '{' || *p == '&') return false;
    return true;
}

// Sorted by start (ties in file order), and cut where they overlap: every
// piece shows the cues then running, one above the other in start order.
void SortAndStack(TimedCues& cues);

// A cue reported while the film plays, added to those reported before, in
// start order: the same cue again changes nothing; one of the same start
// takes the other's place; where two overlap, the earlier ends where the
// later starts. False when nothing changed (also for a cue with no text or
// no length). text is the cue as ASS event text (PutAssText).
bool AddReportedCue(TimedCues& cues, std::int64_t startMs, std::int64_t endMs, std::string_view text);

// A rate as an exact fraction: 24000/1001 and not 23.976.
struct UnitRate {
    std::int64_t Num = 1000, Den = 1;
};
// The device's positions per second (a frame rate, or 1000) as a fraction:
// a whole number, or n/1001, or else to a millionth.
UnitRate RateOfUnits(double unitsPerSecond);
// The first position whose time is at or after ms.
std::int64_t UnitAtOrAfter(std::int64_t ms, UnitRate rate);
// The nearest whole number of positions to ms, either side of 0; halves away from 0.
std::int64_t UnitsNearest(std::int64_t ms, UnitRate rate);

// Starts, ends and texts of the store at this rate; pieces that come out
// shorter than one unit are left out. Lines is left as it is.
void FillTimedStores(CueStores& stores, const TimedCues& cues, UnitRate rate);

}  // namespace orvo
