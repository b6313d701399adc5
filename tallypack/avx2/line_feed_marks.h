// The line feeds of a window with AVX2, for the rows of -linelength.
#pragma once

namespace tally::TALLY_TARGET {

// Bit i for each byte i of the 64 at p that is a line feed.
inline std::uint64_t line_feed_marks(const char* p) {
    const __m256i feed = _mm256_set1_epi8('\n');
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, feed)))) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, feed))))
               << 32;
}

}  // namespace tally::TALLY_TARGET
