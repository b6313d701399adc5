// The 2-byte records of a window's values, four at a time: in SSE2 vectors
// on x86, in plain C++ elsewhere. Written once for every target: a target unit
// includes it inside its region (generic/plain_windows.h does), after
// <emmintrin.h> or a header that includes it on x86.
#pragma once

namespace tally::TALLY_TARGET {

#if TALLY_HAS_SSE2
// Two doubles, neither negative nor NaNs, on their way to 2-byte records:
// each first held at the least power of two past the finite range, whose
// rounding is the infinity's bits; its carrier is its binade, from the
// exponent field alone, held from below at the least normal value, times
// the power of two that moves the binade's unit in the last place to the
// result's. The carrier's low 32 bits are zero, so the low 32 bits of the
// sum are the value rounded to nearest with ties to even, in units of the
// result, to which the carrier's exponent field goes, rebased
// (two_byte_records_of).
struct carried_pair {
    __m128d sum;
    __m128d carrier;
};

template <precision record_precision>
[[gnu::always_inline]] inline carried_pair carried(__m128d values) {
    constexpr unsigned fraction_bits = fraction_bits_of(record_precision);
    using rounding = two_byte_rounding<fraction_bits, exponent_bits_of(record_precision)>;
    const __m128d exponent_field = _mm_castsi128_pd(_mm_set1_epi64x(std::int64_t{0x7ff} << 52));
    const __m128d least_normal = _mm_set1_pd(std::bit_cast<double>(rounding::least_normal_field << 52));
    const __m128d past_range = _mm_set1_pd(std::bit_cast<double>(rounding::past_range_field << 52));
    const __m128d unit_scale = _mm_set1_pd(std::bit_cast<double>((std::uint64_t{1023} + 52 - fraction_bits) << 52));
    const __m128d value = _mm_min_pd(values, past_range);
    const __m128d carrier = _mm_mul_pd(_mm_max_pd(_mm_and_pd(value, exponent_field), least_normal), unit_scale);
    return {_mm_add_pd(value, carrier), carrier};
}

// The records of two carried pairs, in the 32-bit lanes: low's two, then
// high's.
template <precision record_precision>
[[gnu::always_inline]] inline __m128i two_byte_records_of(carried_pair low, carried_pair high) {
    constexpr unsigned fraction_bits = fraction_bits_of(record_precision);
    using rounding = two_byte_rounding<fraction_bits, exponent_bits_of(record_precision)>;
    const __m128i significands =
        _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(low.sum), _mm_castpd_ps(high.sum), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i carrier_fields = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castpd_ps(low.carrier), _mm_castpd_ps(high.carrier), _MM_SHUFFLE(3, 1, 3, 1)));
    // The fields, 20 bits up in the upper halves, moved to the result's
    // exponent bits and rebased: below 2^15, which the signed narrowing of
    // a store keeps.
    constexpr auto rebase = static_cast<int>((rounding::least_normal_field + 52 - fraction_bits) << fraction_bits);
    return _mm_add_epi32(significands,
                         _mm_sub_epi32(_mm_srli_epi32(carrier_fields, 20 - fraction_bits), _mm_set1_epi32(rebase)));
}
#endif

// The four records of values[0..3], which are neither negative nor NaNs
// (the values of runs of digits), stored from record on: rounded as
// rounded_to_two_bytes (records.h) rounds each, which the plain C++ form
// calls.
template <precision record_precision>
inline void store_two_byte_records_of_four(const double* values, char* record) {
#if TALLY_HAS_SSE2
    // Two loads of one double each, as the values were just stored one at
    // a time: a load of both at once would wait for the stores to leave
    // for the cache.
    const auto pair = [values](std::size_t first) __attribute__((always_inline)) {
        return _mm_castsi128_pd(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values + first)),
                                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(values + first + 1))));
    };
    const __m128i records =
        two_byte_records_of<record_precision>(carried<record_precision>(pair(0)), carried<record_precision>(pair(2)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(record), _mm_packs_epi32(records, records));
#else
    constexpr unsigned fraction_bits = fraction_bits_of(record_precision);
    constexpr unsigned exponent_bits = exponent_bits_of(record_precision);
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint16_t bits = rounded_to_two_bytes<fraction_bits, exponent_bits>(values[i]);
        std::memcpy(record + 2 * i, &bits, sizeof bits);
    }
#endif
}

}  // namespace tally::TALLY_TARGET
