// The default scanner's marks of a window with SSE2.
#pragma once

#include "digit_bytes.h"

namespace tally::TALLY_TARGET {

// The marks of the 64 bytes at p: four compares of 16 bytes each, whose
// results movemask gathers.
inline chunk_marks mark_chunk(const char* p) {
    chunk_marks marks{0, 0, 0};
    const auto gather = [](__m128i m) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
    };
    for (unsigned i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i points = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'));
        const __m128i line_ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                               _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
        marks.numbers |= gather(_mm_or_si128(digit_bytes(bytes), points)) << (16 * i);
        marks.points |= gather(points) << (16 * i);
        marks.line_ends |= gather(line_ends) << (16 * i);
    }
    return marks;
}

}  // namespace tally::TALLY_TARGET
