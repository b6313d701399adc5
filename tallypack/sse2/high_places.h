// The check of the mantissa lengths of a usual -scientific window, on a
// 128-bit register of SSE2. Included by a target unit inside its region,
// after <emmintrin.h>.

namespace tally::scientific::TALLY_TARGET {

// The digit values of the first 16 of each mantissa's 32 places, or-ed
// together as the mantissas are framed.
using mantissa_high_places = __m128i;

inline mantissa_high_places no_high_places() { return _mm_setzero_si128(); }

// Whether no value is in the first 13 places: there it is a 20th
// significant digit, or (in the first place, for any digit) a 32nd digit,
// when the 32 bytes may not hold them all.
inline bool mantissas_fit(mantissa_high_places high_places) {
    const __m128i high_zeros = _mm_cmpeq_epi8(high_places, _mm_setzero_si128());
    return (_mm_movemask_epi8(high_zeros) & 0x1fff) == 0x1fff;
}

}  // namespace tally::scientific::TALLY_TARGET
