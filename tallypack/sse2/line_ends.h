// The line ends behind the -scientific windows with SSE2. Included by a
// target unit inside its region, after <emmintrin.h> and scientific_marks.h.

namespace tally::scientific::TALLY_TARGET {

// The line feeds of 64-byte steps from q, and whether any of their bytes is
// a carriage return. The line feeds are summed in byte lanes (a compare
// gives -1 for each), each lane taking 4 bytes of a step, so the lanes are
// added up before they can pass 255: after 63 steps.
inline std::int64_t line_feeds(const char* q, std::size_t steps, bool& returns) {
    std::int64_t feeds = 0;
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i carriage_return = _mm_set1_epi8('\r');
    __m128i seen_returns = _mm_setzero_si128();
    while (steps != 0) {
        const std::size_t run = std::min<std::size_t>(steps, 63);
        __m128i counts = _mm_setzero_si128();
        for (std::size_t i = 0; i < run; ++i, q += chunk_size) {
            for (unsigned k = 0; k < 4; ++k) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * k));
                counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(bytes, feed));
                seen_returns = _mm_or_si128(seen_returns, _mm_cmpeq_epi8(bytes, carriage_return));
            }
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        feeds += static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
        steps -= run;
    }
    returns = _mm_movemask_epi8(seen_returns) != 0;
    return feeds;
}

// The line feeds and carriage returns of the 64 bytes at q.
inline std::uint64_t line_end_marks(const char* q) {
    std::uint64_t marks = 0;
    for (unsigned k = 0; k < 4; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * k));
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                          _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
        marks |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(ends))) << (16 * k);
    }
    return marks;
}

// The line feeds and the carriage returns of the 32 bytes at q.
inline line_end_halves line_ends_of_32(const char* q) {
    line_end_halves h{0, 0};
    for (unsigned k = 0; k < 2; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * k));
        h.feeds |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')))) << (16 * k);
        h.returns |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')))) << (16 * k);
    }
    return h;
}

}  // namespace tally::scientific::TALLY_TARGET
