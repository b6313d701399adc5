// The line ends behind the -scientific windows with AVX2. Included by a
// target unit inside its region, after <immintrin.h> and scientific_marks.h.

namespace tally::scientific::TALLY_TARGET {

// The line feeds of 64-byte steps from q, and whether any of their bytes is
// a carriage return. The line feeds are summed in byte lanes (a compare
// gives -1 for each), each lane taking 2 bytes of a step, so the lanes are
// added up before they can pass 255: after 127 steps.
inline std::int64_t line_feeds(const char* q, std::size_t steps, bool& returns) {
    const __m256i feed = _mm256_set1_epi8('\n');
    const __m256i carriage_return = _mm256_set1_epi8('\r');
    __m256i seen_returns = _mm256_setzero_si256();
    __m256i sums = _mm256_setzero_si256();
    while (steps != 0) {
        const std::size_t run = std::min<std::size_t>(steps, 127);
        __m256i counts = _mm256_setzero_si256();
        for (std::size_t i = 0; i < run; ++i, q += chunk_size) {
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
            const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
            counts = _mm256_sub_epi8(counts, _mm256_cmpeq_epi8(low, feed));
            counts = _mm256_sub_epi8(counts, _mm256_cmpeq_epi8(high, feed));
            seen_returns = _mm256_or_si256(seen_returns, _mm256_cmpeq_epi8(low, carriage_return));
            seen_returns = _mm256_or_si256(seen_returns, _mm256_cmpeq_epi8(high, carriage_return));
        }
        sums = _mm256_add_epi64(sums, _mm256_sad_epu8(counts, _mm256_setzero_si256()));
        steps -= run;
    }
    returns = !_mm256_testz_si256(seen_returns, seen_returns);
    // Each lane's sum is below 2^32: a block is far shorter than that.
    const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(_mm_cvtsi128_si32(halves))) +
           static_cast<std::int64_t>(static_cast<std::uint32_t>(_mm_extract_epi32(halves, 2)));
}

// The line feeds and carriage returns of the 64 bytes at q.
inline std::uint64_t line_end_marks(const char* q) {
    std::uint64_t marks = 0;
    for (unsigned k = 0; k < 2; ++k) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32 * k));
        const __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')),
                                             _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r')));
        marks |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(ends))) << (32 * k);
    }
    return marks;
}

// The line feeds and the carriage returns of the 32 bytes at q.
inline line_end_halves line_ends_of_32(const char* q) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    return {static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')))),
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r'))))};
}

}  // namespace tally::scientific::TALLY_TARGET
