// The default scanner's marks of a window with AVX2.
#pragma once

#include "digit_bytes.h"

namespace tally::TALLY_TARGET {

// The marks of the 64 bytes at p: two compares of 32 bytes each.
inline chunk_marks mark_chunk(const char* p) {
    chunk_marks marks{0, 0, 0};
    const auto gather = [](__m256i m) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(m)));
    };
    for (unsigned i = 0; i < 2; ++i) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
        const __m256i points = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('.'));
        const __m256i line_ends = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')),
                                                  _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r')));
        marks.numbers |= gather(_mm256_or_si256(digit_bytes(bytes), points)) << (32 * i);
        marks.points |= gather(points) << (32 * i);
        marks.line_ends |= gather(line_ends) << (32 * i);
    }
    return marks;
}

}  // namespace tally::TALLY_TARGET
