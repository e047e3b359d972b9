#include "Subtitr/TimedCues.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "Subtitr/SubtitleFile.h"
#include "common/LineList.h"

namespace orvo {

void CueTexts::Move(std::size_t capacity) {
    char* moved = HugePageAllocator<char>().allocate(capacity);
    if (size_) std::memcpy(moved, data_, size_);
    Free();
    data_ = moved;
    capacity_ = capacity;
}

void CueTexts::Free() {
    if (data_) HugePageAllocator<char>().deallocate(data_, capacity_);
    data_ = nullptr;
}

void ReserveFor(TimedCues& cues, std::string_view text) {
    cues.Texts->reserve(text.size());
    cues.Cues.reserve(text.size() / 40);
}

void CueTextBuilder::Put(char c, bool italic, bool bold) {
    if (c != ' ') {
        allItalic_ = allItalic_ && italic;
        allBold_ = allBold_ && bold;
        anyText_ = true;
    }
    line_ += c;
    if (c == '&') line_ += '&';
}

void CueTextBuilder::Put(std::string_view s, bool italic, bool bold) {
    if (s.find_first_not_of(' ') != std::string_view::npos) {
        allItalic_ = allItalic_ && italic;
        allBold_ = allBold_ && bold;
        anyText_ = true;
    }
    for (std::size_t amp = s.find('&'); amp != std::string_view::npos; amp = s.find('&')) {
        line_.append(s.substr(0, amp + 1)) += '&';
        s.remove_prefix(amp + 1);
    }
    line_.append(s);
}

void CueTextBuilder::EndLine() {
    // Spaces at the ends of a screen line only shift it off centre.
    std::size_t from = line_.find_first_not_of(' ');
    std::string_view line = from == std::string::npos ? std::string_view() : std::string_view(line_).substr(from);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    if (anyLine_) cue_ += '\n';
    anyLine_ = true;
    if (!line.empty()) {
        if (allItalic_ && allBold_) cue_ += "{y:b,i}";
        else if (allItalic_) cue_ += "{y:i}";
        else if (allBold_) cue_ += "{y:b}";
    }
    cue_ += line;
    line_.clear();
    allItalic_ = allBold_ = true;
}

void CueTextBuilder::Break() { EndLine(); }

void CueTextBuilder::Finish(std::int64_t start, std::int64_t end) {
    EndLine();
    // Empty screen lines at the ends of a cue are the file's spacing.
    std::string_view text(cue_);
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    while (!text.empty() && text.front() == '\n') text.remove_prefix(1);
    if (anyText_ && end > start && start >= 0 && out_.Texts->size() + text.size() < UINT32_MAX) {
        out_.Cues.push_back(TimedCue{start, end, static_cast<std::uint32_t>(out_.Texts->size()),
                                     static_cast<std::uint32_t>(text.size())});
        out_.Texts->append(text);
    }
    Discard();
}

void CueTextBuilder::Discard() {
    line_.clear();
    cue_.clear();
    anyLine_ = anyText_ = false;
    allItalic_ = allBold_ = true;
}

namespace {

// A screen line's bytes, most of them under 32, copied without a call.
inline void CopyShort(char* to, std::string_view from) {
    const char* p = from.data();
    const std::size_t n = from.size();
    const auto copy = [](char* t, const char* f, auto word) {
        std::memcpy(&word, f, sizeof word);
        std::memcpy(t, &word, sizeof word);
    };
    struct Sixteen {
        char b[16];
    };
    if (n > 32) {
        std::memcpy(to, p, n);
    } else if (n >= 16) {  // two overlapping words cover every byte once at least
        copy(to, p, Sixteen{});
        copy(to + n - 16, p + n - 16, Sixteen{});
    } else if (n >= 8) {
        copy(to, p, std::uint64_t{});
        copy(to + n - 8, p + n - 8, std::uint64_t{});
    } else if (n >= 4) {
        copy(to, p, std::uint32_t{});
        copy(to + n - 4, p + n - 4, std::uint32_t{});
    } else if (n > 0) {
        to[0] = p[0];
        to[n / 2] = p[n / 2];
        to[n - 1] = p[n - 1];
    }
}

}  // namespace

void CueTextBuilder::FinishPlain(const std::string_view* lines, std::size_t count, std::int64_t start,
                                 std::int64_t end) {
    std::size_t size = count ? count - 1 : 0;
    for (std::size_t k = 0; k < count; ++k) size += lines[k].size();
    CueTexts& texts = *out_.Texts;
    if (count && end > start && start >= 0 && texts.size() + size < UINT32_MAX) {
        out_.Cues.push_back(
            TimedCue{start, end, static_cast<std::uint32_t>(texts.size()), static_cast<std::uint32_t>(size)});
        char* at = texts.Extend(size);
        for (std::size_t k = 0; k < count; ++k) {
            if (k) *at++ = '\n';
            CopyShort(at, lines[k]);
            at += lines[k].size();
        }
    }
    Discard();
}

void SortAndStack(TimedCues& cues) {
    auto& list = cues.Cues;
    const auto byStart = [](const TimedCue& a, const TimedCue& b) { return a.Start < b.Start; };
    if (!std::is_sorted(list.begin(), list.end(), byStart)) std::stable_sort(list.begin(), list.end(), byStart);
    bool overlaps = false;
    for (std::size_t i = 1; i < list.size() && !overlaps; ++i) overlaps = list[i].Start < list[i - 1].End;
    if (!overlaps) return;

    // Every start and end cuts; between two cuts run the cues that started
    // at or before the first and end after it.
    std::vector<std::int64_t> cuts;
    cuts.reserve(list.size() * 2);
    for (const TimedCue& c : list) {
        cuts.push_back(c.Start);
        cuts.push_back(c.End);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    TimedCues pieces;
    std::vector<std::size_t> running;  // indices into list, in start order
    std::size_t next = 0;
    std::string text;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        const std::int64_t from = cuts[k], to = cuts[k + 1];
        std::erase_if(running, [&](std::size_t i) { return list[i].End <= from; });
        while (next < list.size() && list[next].Start <= from) {
            if (list[next].End > from) running.push_back(next);
            ++next;
        }
        if (running.empty()) continue;
        text.clear();
        for (const std::size_t i : running) {
            if (!text.empty()) text += '\n';
            text += cues.Text(list[i]);
        }
        pieces.Cues.push_back(TimedCue{from, to, static_cast<std::uint32_t>(pieces.Texts->size()),
                                       static_cast<std::uint32_t>(text.size())});
        pieces.Texts->append(text);
    }
    cues = std::move(pieces);
}

UnitRate RateOfUnits(double units) {
    if (!(units > 0) || !std::isfinite(units) || units > 1e6) return {};
    const auto near = [](double x) { return std::abs(x - std::round(x)) < 1e-6 * std::max(1.0, x); };
    if (near(units)) return {static_cast<std::int64_t>(std::llround(units)), 1};
    if (near(units * 1001)) return {static_cast<std::int64_t>(std::llround(units * 1001)), 1001};
    return {static_cast<std::int64_t>(std::llround(units * 1e6)), 1000000};
}

std::int64_t UnitAtOrAfter(std::int64_t ms, UnitRate rate) {
    if (ms <= 0) return 0;
    // In 64 bits where the product fits, as it does for any film's length.
    if (rate.Num > 0 && rate.Den > 0 && ms <= INT64_MAX / rate.Num && rate.Den <= INT64_MAX / 1000 / 2) {
        const std::int64_t den = rate.Den * 1000;
        const std::int64_t units = ms * rate.Num / den + (ms * rate.Num % den != 0);
        return units > INT_MAX ? INT_MAX : units;
    }
    const __int128 num = static_cast<__int128>(ms) * rate.Num;
    const __int128 den = static_cast<__int128>(rate.Den) * 1000;
    const __int128 units = (num + den - 1) / den;
    return units > INT_MAX ? INT_MAX : static_cast<std::int64_t>(units);
}

std::int64_t UnitsNearest(std::int64_t ms, UnitRate rate) {
    const __int128 num = static_cast<__int128>(ms < 0 ? -ms : ms) * rate.Num;
    const __int128 den = static_cast<__int128>(rate.Den) * 1000;
    const __int128 units = std::min<__int128>((2 * num + den) / (2 * den), INT_MAX);
    return ms < 0 ? -static_cast<std::int64_t>(units) : static_cast<std::int64_t>(units);
}

namespace {

// The four digits of each number below 10^4, one a byte, the first in the low byte.
constexpr auto kFourDigits = [] {
    std::array<std::uint32_t, 10000> table{};
    for (std::uint32_t v = 0; v < 10000; ++v)
        table[v] = v / 1000 | (v / 100 % 10) << 8 | (v / 10 % 10) << 16 | (v % 10) << 24;
    return table;
}();

// Decimal text of a non-negative number, written at p; returns its end.
// Below 10^8, as every film's frame is, the eight digits are put together in
// one word from two looks in a table, written whole, and the zeros in front
// passed over. So up to 8 bytes may be written, whatever the number's length.
[[gnu::always_inline]] inline char* PutDecimal(char* p, std::int64_t v) {
    if (v <= 0 || v >= 100000000 || std::endian::native != std::endian::little) {
        if (v == 0) *p++ = '0';
        return v == 0 ? p : std::to_chars(p, p + 20, v).ptr;
    }
    const auto u = static_cast<std::uint32_t>(v), high = u / 10000;
    const std::uint64_t digits = kFourDigits[high] | std::uint64_t(kFourDigits[u - high * 10000]) << 32;
    const int zeros = std::countr_zero(digits) / 8;  // zero bytes in front of the number are its leading zeros
    const std::uint64_t text = (digits >> (8 * zeros)) + 0x3030303030303030ull;
    std::memcpy(p, &text, 8);
    return p + 8 - zeros;
}

// UnitAtOrAfter for one rate and many times: the rate reduced once, and
// while the product fits in 32 bits the division done as a multiplication
// by a 64-bit reciprocal, exact for every 32-bit dividend.
class UnitDivider {
public:
    explicit UnitDivider(UnitRate rate) : rate_(rate) {
        if (rate.Num <= 0 || rate.Den <= 0 || rate.Den > UINT32_MAX / 1000) return;
        const std::int64_t den = rate.Den * 1000, g = std::gcd(rate.Num, den);
        if (rate.Num / g > UINT32_MAX / 2 || den / g > UINT32_MAX / 2) return;
        num_ = static_cast<std::uint64_t>(rate.Num / g);
        den_ = static_cast<std::uint64_t>(den / g);
        reciprocal_ = UINT64_MAX / den_ + 1;
        maxMs_ = static_cast<std::int64_t>((UINT32_MAX - den_) / num_);
    }
    std::int64_t AtOrAfter(std::int64_t ms) const {
        if (ms <= 0) return 0;
        if (ms > maxMs_) return UnitAtOrAfter(ms, rate_);
        if (den_ == 1) return static_cast<std::int64_t>(std::min<std::uint64_t>(ms * num_, INT_MAX));
        const std::uint64_t x = static_cast<std::uint64_t>(ms) * num_ + den_ - 1;
        const auto units = static_cast<std::int64_t>((static_cast<unsigned __int128>(reciprocal_) * x) >> 64);
        return units > INT_MAX ? INT_MAX : units;
    }

private:
    UnitRate rate_;
    std::uint64_t num_ = 1, den_ = 1, reciprocal_ = 0;
    std::int64_t maxMs_ = 0;  // 0: always the general rule
};

}  // namespace

bool AddReportedCue(TimedCues& cues, std::int64_t startMs, std::int64_t endMs, std::string_view text) {
    const std::size_t before = cues.Cues.size(), textsBefore = cues.Texts->size();
    CueTextBuilder builder(cues);
    PutAssText(text, builder);
    builder.Finish(startMs, endMs);
    if (cues.Cues.size() == before) return false;
    const TimedCue added = cues.Cues.back();
    cues.Cues.pop_back();
    auto& list = cues.Cues;
    auto at = std::lower_bound(list.begin(), list.end(), added.Start,
                               [](const TimedCue& c, std::int64_t start) { return c.Start < start; });
    if (at != list.end() && at->Start == added.Start) {
        if (at->End == added.End && cues.Text(*at) == cues.Text(added)) {
            cues.Texts->Shorten(textsBefore);
            return false;
        }
        at = list.erase(at);
    }
    at = list.insert(at, added);
    if (at != list.begin()) {
        TimedCue& previous = *(at - 1);
        previous.End = std::min(previous.End, at->Start);
    }
    if (at + 1 != list.end()) at->End = std::min(at->End, (at + 1)->Start);
    return true;
}

void FillTimedStores(CueStores& stores, const TimedCues& cues, UnitRate rate) {
    stores.Starts.Clear();
    stores.Ends.Clear();
    stores.Texts.Clear();
    char* write = nullptr;
    // 10 digits at most for each number, and room for PutDecimal's last write.
    const SharedBytes numbers = SharedBytes::Allocate(cues.Cues.size() * 20 + 8, &write);
    const SharedBytes texts{cues.Texts, std::string_view(*cues.Texts)};
    const LineStore::Source numberSource = stores.Starts.AdoptChunk(numbers);
    const LineStore::Source endSource = stores.Ends.AdoptChunk(numbers);
    const LineStore::Source textSource = stores.Texts.AdoptChunk(texts);
    LineStore::ReserveTogether({&stores.Starts, &stores.Ends, &stores.Texts}, cues.Cues.size());
    LineStore::Appender addStart(stores.Starts), addEnd(stores.Ends), addText(stores.Texts);
    const UnitDivider units(rate);
    // Every view lies inside the bytes it is added from: the numbers just
    // written, and the cues' own texts.
    for (const TimedCue& c : cues.Cues) {
        const std::int64_t start = units.AtOrAfter(c.Start), end = units.AtOrAfter(c.End);
        if (end <= start) continue;
        char* const startAt = write;
        write = PutDecimal(write, start);
        addStart.AddInside(numberSource, std::string_view(startAt, write - startAt));
        char* const endAt = write;
        write = PutDecimal(write, end);
        addEnd.AddInside(endSource, std::string_view(endAt, write - endAt));
        const std::string_view text = cues.Text(c);
        addText.AddInside(textSource, text.size() > kMaxLineListEntry ? ClipLineListEntry(text) : text);
    }
}

}  // namespace orvo
