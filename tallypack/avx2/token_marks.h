// The marks of a -scientific window with AVX2, 32 bytes to a compare.
// Included by a target unit inside its region, after <immintrin.h> and
// scientific_marks.h.
#include "digit_bytes.h"

namespace tally::scientific::TALLY_TARGET {

using ::tally::TALLY_TARGET::digit_bytes;

// The byte constants of the marks, 32 bytes each. The window loop has more
// vectors live than registers, and a constant built from an immediate costs
// three instructions each time it is rebuilt, so the marks take theirs from
// memory, where a compare or an addition reads it for free.
enum mark_constant : unsigned {
    lower_case,     // or-ed in, it folds E to e and the capitals to small letters
    letter_shift,   // added, it moves the small letters to the lowest signed bytes
    last_letter,    // the highest of them then
    point_byte,
    exponent_byte,
    minus_byte,
    plus_byte,
    mark_constant_count,
};

struct alignas(32) mark_constant_bytes {
    unsigned char rows[mark_constant_count][32];
};

inline constexpr mark_constant_bytes mark_constant_table = [] {
    mark_constant_bytes table{};
    const unsigned char values[mark_constant_count] = {
        0x20, static_cast<unsigned char>(256 - ('a' + 128)), static_cast<unsigned char>(-128 + 25 + 256),
        '.', 'e', '-', '+'};
    for (unsigned k = 0; k < mark_constant_count; ++k)
        for (unsigned char& b : table.rows[k]) b = values[k];
    return table;
}();

using mark_constants = const __m256i*;

// The constants through a pointer the compiler knows nothing of, so that it
// reads them from memory instead of building them in registers for every
// window.
inline mark_constants load_mark_constants() {
    const auto* rows = reinterpret_cast<const __m256i*>(mark_constant_table.rows);
    __asm__("" : "+r"(rows));
    return rows;
}

// The digits come from the shared byte-range test. A compare reads its
// constant from memory only as its second operand, so the letters' range
// check finds the bytes above the range, and their mask is gathered
// inverted.
inline window_marks mark_window(const char* p, mark_constants k) {
    window_marks m{0, 0, 0, 0, 0, 0, 0, 0};
    const auto gather = [](__m256i v) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(v)));
    };
    for (unsigned i = 0; i < 2; ++i) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
        const __m256i folded = _mm256_or_si256(bytes, k[lower_case]);
        const __m256i digits = digit_bytes(bytes);
        const __m256i points = _mm256_cmpeq_epi8(bytes, k[point_byte]);
        const __m256i exponents = _mm256_cmpeq_epi8(folded, k[exponent_byte]);
        const __m256i minus = _mm256_cmpeq_epi8(bytes, k[minus_byte]);
        const __m256i signs = _mm256_or_si256(minus, _mm256_cmpeq_epi8(bytes, k[plus_byte]));
        const __m256i tokens = _mm256_or_si256(_mm256_or_si256(digits, points), _mm256_or_si256(signs, exponents));
        // The bytes that are not letters but for e and E.
        const __m256i other_than_letters = _mm256_or_si256(
            exponents, _mm256_cmpgt_epi8(_mm256_add_epi8(folded, k[letter_shift]), k[last_letter]));
        const unsigned shift = 32 * i;
        m.tokens |= gather(tokens) << shift;
        m.digits |= gather(digits) << shift;
        m.points |= gather(points) << shift;
        m.signs |= gather(signs) << shift;
        m.letters |= gather(other_than_letters) << shift;
        m.exponents |= gather(exponents) << shift;
        m.minus |= gather(minus) << shift;
        // Each half reads the constants anew, so that none is held in a
        // register from one half to the next.
        __asm__("" : "+r"(k));
    }
    m.letters = ~m.letters;
    return m;
}

}  // namespace tally::scientific::TALLY_TARGET
