#pragma once
// Small text helpers the timed readers share.
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "common/ByteMask.h"


namespace orvo {

// The lines of a text by the line-list rule: CR LF, LF and CR each end one.
// The breaks are found 64 bytes at a time, a bit for each byte, so a short
// line costs no library call.
class TextLines {
public:
    explicit TextLines(std::string_view text) : text_(text) { mask_ = text.empty() ? 0 : BreakMask(0); }
    bool Next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        while (mask_ == 0) {
            base_ += 64;
            if (base_ >= text_.size()) {
                line = text_.substr(pos_);
                pos_ = text_.size();
                return true;
            }
            mask_ = BreakMask(base_);
            if (pos_ > base_) mask_ &= ~std::uint64_t(0) << (pos_ - base_);  // the LF of a CR LF across blocks
        }
        const std::size_t at = base_ + static_cast<std::size_t>(std::countr_zero(mask_));
        line = text_.substr(pos_, at - pos_);
        pos_ = at + 1;
        if (text_[at] == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
        const std::size_t past = pos_ - base_;
        mask_ = past >= 64 ? 0 : mask_ & (~std::uint64_t(0) << past);
        return true;
    }

private:
    // Bit i for text_[from + i] being CR or LF; nothing past the end.
    std::uint64_t BreakMask(std::size_t from) const {
        return ByteMask64<'\r', '\n'>(text_.data() + from, text_.data() + text_.size());
    }

    std::string_view text_;
    std::size_t pos_ = 0;   // where the next line begins
    std::size_t base_ = 0;  // the block mask_ stands for
    std::uint64_t mask_ = 0;
};

inline std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The 12 bytes at p as "HH:MM:SS,mmm" (or "HH:MM:SS.mmm"), in ms; -1 when
// they are not of that form. The digits are tested eight and four at a time:
// a byte is a digit when its high half is 3, before and after adding 6.
inline std::int64_t FixedClock(const char* p) {
    std::uint64_t hms;
    std::uint32_t fraction;
    std::memcpy(&hms, p, 8);
    std::memcpy(&fraction, p + 8, 4);
    if constexpr (std::endian::native != std::endian::little) {
        hms = __builtin_bswap64(hms);
        fraction = __builtin_bswap32(fraction);
    }
    constexpr std::uint64_t kColons = 0x0000FF0000FF0000;  // bytes 2 and 5
    const std::uint32_t mark = fraction & 0xFF;
    if ((hms & kColons) != 0x00003A00003A0000 || (mark != ',' && mark != '.')) return -1;
    const std::uint64_t digits = (hms & ~kColons) | 0x0000300000300000;  // the colons as "0"
    const std::uint32_t ms = (fraction & 0xFFFFFF00) | 0x30;                // the mark as "0"
    if (((digits & 0xF0F0F0F0F0F0F0F0) | (((digits + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) !=
            0x3333333333333333 ||
        ((ms & 0xF0F0F0F0) | (((ms + 0x06060606) & 0xF0F0F0F0) >> 4)) != 0x33333333)
        return -1;
    const auto d = [](std::uint64_t word, int k) { return static_cast<std::int64_t>((word >> (8 * k)) & 0xF); };
    return (((d(hms, 0) * 10 + d(hms, 1)) * 60 + d(hms, 3) * 10 + d(hms, 4)) * 60 + d(hms, 6) * 10 + d(hms, 7)) *
               1000 +
           d(fraction, 1) * 100 + d(fraction, 2) * 10 + d(fraction, 3);
}

// A clock time at the front of s, "H:MM:SS.fff" or "MM:SS,fff" (the fraction
// of any length, hours of any), in ms; s is left after it.
inline std::optional<std::int64_t> TakeClock(std::string_view& s) {
    // The common "HH:MM:SS,mmm" at once; anything else by the general rule below.
    if (s.size() >= 12 && (s.size() == 12 || !IsDigit(s[12]))) {
        const std::int64_t ms = FixedClock(s.data());
        if (ms >= 0) {
            s.remove_prefix(12);
            return ms;
        }
    }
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
