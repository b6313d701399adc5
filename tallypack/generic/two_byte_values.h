// The 2-byte records of a window's values, four at a time: in SSE2 vectors
// on x86, in plain C++ elsewhere. Written once for every target: a target unit
// includes it inside its region (generic/plain_windows.h does), after
// <emmintrin.h> or a header that includes it on x86.
#pragma once

namespace tally::TALLY_TARGET {

// The four records of values[0..3], which are neither negative nor NaNs
// (the values of runs of digits), stored from record on: rounded as
// rounded_to_two_bytes (records.h) rounds each, which the plain C++ form
// calls.
template <precision record_precision>
inline void store_two_byte_records_of_four(const double* values, char* record) {
    constexpr unsigned fraction_bits = fraction_bits_of(record_precision);
    constexpr unsigned exponent_bits = exponent_bits_of(record_precision);
#if TALLY_HAS_SSE2
    using rounding = two_byte_rounding<fraction_bits, exponent_bits>;
    // Each value is first held at the least power of two past the finite
    // range, whose rounding is the infinity's bits. Its carrier is its
    // binade, from the exponent field alone, held from below at the least
    // normal value, times the power of two that moves the binade's unit in
    // the last place to the result's; the carrier's low 32 bits are zero,
    // so the low 32 bits of the sum are the rounded significand in units of
    // the result, to which the carrier's exponent field goes, rebased.
    const __m128d exponent_field = _mm_castsi128_pd(_mm_set1_epi64x(std::int64_t{0x7ff} << 52));
    const __m128d least_normal = _mm_set1_pd(std::bit_cast<double>(rounding::least_normal_field << 52));
    const __m128d past_range = _mm_set1_pd(std::bit_cast<double>(rounding::past_range_field << 52));
    const __m128d unit_scale = _mm_set1_pd(std::bit_cast<double>((std::uint64_t{1023} + 52 - fraction_bits) << 52));
    __m128d sums[2];
    __m128d carriers[2];
    for (std::size_t half = 0; half < 2; ++half) {
        // Two loads of one double each, as the values were just stored one
        // at a time: a load of both at once would wait for the stores to
        // leave for the cache.
        const double* const pair = values + 2 * half;
        const __m128d value = _mm_min_pd(
            _mm_castsi128_pd(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pair)),
                                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pair + 1)))),
            past_range);
        carriers[half] = _mm_mul_pd(_mm_max_pd(_mm_and_pd(value, exponent_field), least_normal), unit_scale);
        sums[half] = _mm_add_pd(value, carriers[half]);
    }
    const __m128i significands =
        _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(sums[0]), _mm_castpd_ps(sums[1]), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i carrier_fields = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castpd_ps(carriers[0]), _mm_castpd_ps(carriers[1]), _MM_SHUFFLE(3, 1, 3, 1)));
    // The fields, 20 bits up in the upper halves, moved to the result's
    // exponent bits and rebased: below 2^15, which the signed narrowing
    // keeps.
    constexpr auto rebase = static_cast<int>((rounding::least_normal_field + 52 - fraction_bits) << fraction_bits);
    const __m128i records = _mm_add_epi32(
        significands, _mm_sub_epi32(_mm_srli_epi32(carrier_fields, 20 - fraction_bits), _mm_set1_epi32(rebase)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(record), _mm_packs_epi32(records, records));
#else
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint16_t bits = rounded_to_two_bytes<fraction_bits, exponent_bits>(values[i]);
        std::memcpy(record + 2 * i, &bits, sizeof bits);
    }
#endif
}

}  // namespace tally::TALLY_TARGET
