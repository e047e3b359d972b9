#pragma once
// Small text helpers the timed readers share.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace orvo {

// The lines of a text by the line-list rule: CR LF, LF and CR each end one.
class TextLines {
public:
    explicit TextLines(std::string_view text) : rest_(text) {}
    bool Next(std::string_view& line) {
        if (done_ || rest_.empty()) return false;
        // The first LF, then a CR before it: each search a library one, fast on long texts.
        const char* begin = rest_.data();
        const void* lf = std::memchr(begin, '\n', rest_.size());
        std::size_t at = lf ? static_cast<const char*>(lf) - begin : rest_.size();
        if (const void* cr = std::memchr(begin, '\r', at)) at = static_cast<const char*>(cr) - begin;
        if (at == rest_.size()) {
            line = rest_;
            done_ = true;
            return true;
        }
        line = rest_.substr(0, at);
        std::size_t skip = at + 1;
        if (rest_[at] == '\r' && skip < rest_.size() && rest_[skip] == '\n') ++skip;
        rest_.remove_prefix(skip);
        return true;
    }

private:
    std::string_view rest_;
    bool done_ = false;
};

inline std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A clock time at the front of s, "H:MM:SS.fff" or "MM:SS,fff" (the fraction
// of any length, hours of any), in ms; s is left after it.
inline std::optional<std::int64_t> TakeClock(std::string_view& s) {
    std::int64_t groups[3];
    int n = 0;
    std::size_t i = 0;
    for (;;) {
        std::int64_t v = 0;
        std::size_t digits = 0;
        for (; i < s.size() && IsDigit(s[i]); ++i, ++digits)
            if (digits < 9) v = v * 10 + (s[i] - '0');
        if (digits == 0 || digits > 9 || n == 3) return std::nullopt;
        groups[n++] = v;
        if (i < s.size() && s[i] == ':') {
            ++i;
            continue;
        }
        break;
    }
    if (n < 2) return std::nullopt;
    std::int64_t ms = 0;
    if (i < s.size() && (s[i] == ',' || s[i] == '.')) {
        ++i;
        std::int64_t scale = 100;
        std::size_t digits = 0;
        for (; i < s.size() && IsDigit(s[i]); ++i, ++digits, scale /= 10) ms += (s[i] - '0') * scale;
        if (digits == 0) return std::nullopt;
    }
    const std::int64_t hours = n == 3 ? groups[0] : 0, minutes = groups[n - 2], seconds = groups[n - 1];
    s.remove_prefix(i);
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + ms;
}

}  // namespace orvo
