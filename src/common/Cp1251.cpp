#include "common/Cp1251.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvo {
namespace {

// Code points of bytes 0x80..0xBF; 0xC0..0xFF map to U+0410..U+044F.
// 0x98 is unassigned and shows as the replacement character.
constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

}  // namespace

// Length of the valid UTF-8 sequence at p (0 when there is none) and its code point.
int Utf8SequenceAt(const unsigned char* p, const unsigned char* end, char32_t& cp) {
    // The first byte is read before any length check, so p must be below end. When 0 is returned,
    // cp may hold a partial value.
    const unsigned char c = *p;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    int extra;
    char32_t lo = 0x80;
    // C0 and C1 could start only overlong forms of ASCII, and 80 to BF are continuation bytes, so
    // none of them begins a sequence.
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        cp = c & 0x0F;
        lo = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        cp = c & 0x07;
        lo = 0x10000;
    } else {
        return 0;
    }
    if (end - p <= extra) return 0;
    for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: D0 90 starts with 0x10 and becomes 0x410.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Rejects overlong forms (E0 80 AF gives 0x2F, below 0x800), surrogates, and values past the
    // last code point (F4 90 80 80 gives 0x110000).
    if (cp < lo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return extra + 1;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// With kToNul the bytes end at their first NUL, which is found on the way;
// without it a NUL is one more ASCII byte.
template <bool kToNul>
TextBeforeNul CheckUtf8(std::string_view bytes) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = begin + bytes.size();
    const auto* p = begin;
    char32_t cp;
    while (p < end) {
        // Runs of ASCII (without a NUL, for kToNul), most of a file, 64 and
        // then eight bytes at a time.
#if defined(__SSE2__)
        if (end - p >= 64) {
            const auto at = [p](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)); };
            const __m128i a = at(0), b = at(1), c = at(2), d = at(3);
            __m128i stop = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
            if (kToNul) {
                const __m128i zero = _mm_setzero_si128();
                stop = _mm_or_si128(stop, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, zero), _mm_cmpeq_epi8(b, zero)),
                                                       _mm_or_si128(_mm_cmpeq_epi8(c, zero), _mm_cmpeq_epi8(d, zero))));
            }
            if (_mm_movemask_epi8(stop) == 0) {
                p += 64;
                continue;
            }
        }
#endif
        std::uint64_t word;
        if (end - p >= 8) {
            std::memcpy(&word, p, 8);
            const std::uint64_t zeroBytes = kToNul ? (word - 0x0101010101010101ull) & ~word : 0;
            if (((word | zeroBytes) & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        if (kToNul && *p == 0) return {static_cast<std::size_t>(p - begin), true};
        const int n = Utf8SequenceAt(p, end, cp);
        if (n == 0) {
            if (!kToNul) return {bytes.size(), false};
            // No sequence holds a NUL: the text before it is not UTF-8, whether it cut this one short or not.
            const void* nul = std::memchr(p, 0, static_cast<std::size_t>(end - p));
            return {nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - begin) : bytes.size(), false};
        }
        p += n;
    }
    return {bytes.size(), true};
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) { return CheckUtf8<false>(bytes).Utf8; }

TextBeforeNul Utf8BeforeNul(std::string_view bytes) { return CheckUtf8<true>(bytes); }

std::string Cp1251ToUtf8(std::string_view bytes) {
    std::string out;
    // Two bytes suit Cyrillic letters; signs such as U+20AC need three, and then the string may
    // grow further.
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        // Plain char may be signed, which would make the table index negative.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xC0)
            AppendUtf8(out, kHigh[c - 0x80]);
        else
            AppendUtf8(out, 0x0410 + (c - 0xC0));
    }
    return out;
}

std::string DisplayUtf8(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Cp1251ToUtf8(bytes);
}

}  // namespace orvo
