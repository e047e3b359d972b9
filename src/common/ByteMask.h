#pragma once
// Where given bytes stand in a block of 64, one bit a byte: how the loaders
// find line breaks without looking at each byte on its own.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvo {

// Bit i for p[i] being one of kBytes; bytes at or past end read as NUL.
template <char... kBytes>
inline std::uint64_t ByteMask64(const char* p, const char* end) {
    char tail[64];
    if (end - p < 64) {
        std::memset(tail, 0, sizeof tail);
        if (end > p) std::memcpy(tail, p, static_cast<std::size_t>(end - p));
        p = tail;
    }
    std::uint64_t m = 0;
#if defined(__SSE2__)
    for (int i = 0; i < 64; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i hit = _mm_setzero_si128();
        ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(kBytes)))), ...);
        m |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(hit))) << i;
    }
#else
    for (int i = 0; i < 64; ++i) m |= std::uint64_t(((p[i] == kBytes) || ...)) << i;
#endif
    return m;
}

}  // namespace orvo
