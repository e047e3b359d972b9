#pragma once
// What every target needs: a check that stops the run with a message, so a
// broken property is a crash libFuzzer keeps, and an independent UTF-8 test.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(cond)                                                                 \
    do {                                                                                 \
        if (!(cond)) {                                                                   \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                \
        }                                                                                \
    } while (0)

// Written from the byte table of RFC 3629, apart from the code under test.
inline bool FuzzIsUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    auto tail = [](unsigned char c) { return c >= 0x80 && c <= 0xBF; };
    while (p < end) {
        const unsigned char c = *p;
        const std::ptrdiff_t left = end - p;
        if (c <= 0x7F) { p += 1; continue; }
        if (c >= 0xC2 && c <= 0xDF) {
            if (left < 2 || !tail(p[1])) return false;
            p += 2; continue;
        }
        if (c >= 0xE0 && c <= 0xEF) {
            if (left < 3 || !tail(p[2])) return false;
            const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
            if (p[1] < lo || p[1] > hi) return false;
            p += 3; continue;
        }
        if (c >= 0xF0 && c <= 0xF4) {
            if (left < 4 || !tail(p[2]) || !tail(p[3])) return false;
            const unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
            if (p[1] < lo || p[1] > hi) return false;
            p += 4; continue;
        }
        return false;
    }
    return true;
}
