// The integer of a usual -scientific token's mantissa with SSE2, 16 bytes
// at a time. Included by a target unit inside its region, after
// <emmintrin.h> and powers_of_ten.h.
#include "high_places.h"

namespace tally::scientific::TALLY_TARGET {

// The integer of the digits of a mantissa of at most 19 significant digits,
// whose last byte is at last, taken from the 32 bytes that end there: the
// bytes before its point move one place up to close the gap (point_gap is
// 32 less the number of digits after the point, or 0 for no point; every
// byte below it moves), the bytes before the mantissa are cleared (digits is
// how many it has, leading zeros counted), and the 32 digit values are
// summed by multiply-adds into four 8-digit groups, of which the last three
// hold every digit that is not a leading zero. The values of the first 16
// places are or-ed into high_places, for mantissas_fit. The 32 bytes before
// last must be readable.
inline std::uint64_t framed_mantissa_integer(const char* last, int point_gap, int digits,
                                             mantissa_high_places& high_places) {
    const __m128i gap = _mm_set1_epi8(static_cast<char>(point_gap));
    const __m128i before_mantissa = _mm_set1_epi8(static_cast<char>(31 - digits));
    const __m128i zero = _mm_setzero_si128();
    const __m128i tens = _mm_set_epi16(1, 10, 1, 10, 1, 10, 1, 10);
    // The digit values of the 16 places from first on, then pairs and fours.
    const auto fours = [&](const char* at, __m128i places, __m128i offsets, __m128i& seen) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i earlier = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1));
        const __m128i moved = _mm_cmpgt_epi8(gap, places);
        const __m128i closed = _mm_or_si128(_mm_and_si128(moved, earlier), _mm_andnot_si128(moved, bytes));
        const __m128i kept = _mm_cmpgt_epi8(places, before_mantissa);
        const __m128i values = _mm_and_si128(_mm_xor_si128(closed, offsets), kept);
        seen = _mm_or_si128(seen, values);
        const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(values, zero), tens),
                                              _mm_madd_epi16(_mm_unpackhi_epi8(values, zero), tens));
        return _mm_madd_epi16(pairs, _mm_set_epi16(1, 100, 1, 100, 1, 100, 1, 100));
    };
    // Digits xor '0' are their values, but in the first place, whose group
    // is not used, where any digit gives one that is not 0.
    const __m128i first_offsets = _mm_setr_epi8(-80, '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0');
    __m128i later_places = zero;
    const __m128i first_half = fours(last - 31, _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                     first_offsets, high_places);
    const __m128i second_half =
        fours(last - 15, _mm_setr_epi8(16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31),
              _mm_set1_epi8('0'), later_places);
    const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(first_half, second_half),
                                          _mm_set_epi16(1, 10000, 1, 10000, 1, 10000, 1, 10000));
    const auto second = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
    const auto third = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 8)));
    const auto fourth = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 12)));
    return second * integer_powers_of_ten[16] + third * integer_powers_of_ten[8] + fourth;
}

}  // namespace tally::scientific::TALLY_TARGET
