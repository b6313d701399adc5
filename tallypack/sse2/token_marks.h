// The marks of a -scientific window with SSE2, 16 bytes to a compare.
// Included by a target unit inside its region, after <emmintrin.h> and
// scientific_marks.h.
#include "digit_bytes.h"

namespace tally::scientific::TALLY_TARGET {

using ::tally::TALLY_TARGET::digit_bytes;

// SSE2 builds its byte constants from immediates: it needs none from memory.
struct mark_constants {};

inline mark_constants load_mark_constants() { return {}; }

inline window_marks mark_window(const char* p, mark_constants) {
    window_marks m{0, 0, 0, 0, 0, 0, 0, 0};
    const __m128i letter_shift = _mm_set1_epi8(static_cast<char>('a' + 128));
    const __m128i above_letters = _mm_set1_epi8(-128 + 26);
    const __m128i lower = _mm_set1_epi8(0x20);
    const auto gather = [](__m128i v) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v)));
    };
    for (unsigned i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i folded = _mm_or_si128(bytes, lower);
        const __m128i digits = digit_bytes(bytes);
        const __m128i points = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'));
        // Only e and E fold to e.
        const __m128i exponents = _mm_cmpeq_epi8(folded, _mm_set1_epi8('e'));
        const __m128i minus = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('-'));
        const __m128i signs = _mm_or_si128(minus, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('+')));
        const __m128i tokens = _mm_or_si128(_mm_or_si128(digits, points), _mm_or_si128(signs, exponents));
        const __m128i letters = _mm_andnot_si128(
            exponents, _mm_cmpgt_epi8(above_letters, _mm_sub_epi8(folded, letter_shift)));
        const unsigned shift = 16 * i;
        m.tokens |= gather(tokens) << shift;
        m.digits |= gather(digits) << shift;
        m.points |= gather(points) << shift;
        m.signs |= gather(signs) << shift;
        m.letters |= gather(letters) << shift;
        m.exponents |= gather(exponents) << shift;
        m.minus |= gather(minus) << shift;
    }
    return m;
}

}  // namespace tally::scientific::TALLY_TARGET
