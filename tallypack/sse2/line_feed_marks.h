// The line feeds of a window with SSE2, for the rows of -linelength.
#pragma once

namespace tally::TALLY_TARGET {

// Bit i for each byte i of the 64 at p that is a line feed.
inline std::uint64_t line_feed_marks(const char* p) {
    const __m128i feed = _mm_set1_epi8('\n');
    std::uint64_t marks = 0;
    for (unsigned k = 0; k < 4; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        marks |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed))))
                 << (16 * k);
    }
    return marks;
}

}  // namespace tally::TALLY_TARGET
