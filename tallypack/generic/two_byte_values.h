// The 2-byte records of a window's values, four at a time, as
// two_byte_bits_by_arithmetic (records.h) rounds each: in SSE2 vectors on
// x86, in plain C++ elsewhere. Written once for every target: a target unit
// includes it inside its region (generic/plain_windows.h does), after
// <emmintrin.h> or a header that includes it on x86.
#pragma once

namespace tally::TALLY_TARGET {

// The four records of values[0..3], which are neither negative nor NaNs,
// and below 2^128 (the values of runs of digits, below 10^24), stored from
// record on.
template <precision record_precision>
inline void store_two_byte_records_of_four(const double* values, char* record) {
    constexpr unsigned fraction_bits = fraction_bits_of(record_precision);
    constexpr unsigned exponent_bits = exponent_bits_of(record_precision);
#if TALLY_HAS_SSE2
    // The carrier of each value (see two_byte_bits_by_arithmetic): its
    // binade, from the exponent field alone, held from below at the least
    // normal value, times the power of two that moves its unit in the last
    // place to the result's. Past the finite range the carrier needs no
    // hold: it is finite for these values, and the rounded value is then at
    // least the least power of two past the range, which for binary16 the
    // minimum makes the infinity's bits, and for bfloat16 float32's
    // overflow.
    using rounding = two_byte_rounding<fraction_bits, exponent_bits>;
    const __m128d exponent_field = _mm_castsi128_pd(_mm_set1_epi64x(std::int64_t{0x7ff} << 52));
    const __m128d least_normal = _mm_set1_pd(std::bit_cast<double>(rounding::least_normal_field << 52));
    const __m128d past_range = _mm_set1_pd(std::bit_cast<double>(rounding::past_range_field << 52));
    const __m128d unit_scale = _mm_set1_pd(std::bit_cast<double>((std::uint64_t{1023} + 52 - fraction_bits) << 52));
    __m128d rounded[2];
    for (std::size_t half = 0; half < 2; ++half) {
        // Two loads of one double each, as the values were just stored one
        // at a time: a load of both at once would wait for the stores to
        // leave for the cache.
        const auto* const pair = reinterpret_cast<const __m128i*>(values + 2 * half);
        const __m128d value = _mm_castsi128_pd(_mm_unpacklo_epi64(
            _mm_loadl_epi64(pair), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(values + 2 * half + 1))));
        const __m128d carrier = _mm_mul_pd(_mm_max_pd(_mm_and_pd(value, exponent_field), least_normal), unit_scale);
        rounded[half] = _mm_sub_pd(_mm_add_pd(value, carrier), carrier);
        if constexpr (record_precision == precision::float16)
            rounded[half] = _mm_min_pd(rounded[half], past_range);
    }
    const __m128 narrow = _mm_movelh_ps(_mm_cvtpd_ps(rounded[0]), _mm_cvtpd_ps(rounded[1]));
    // Each record in a 32-bit lane below 2^15, which the narrowing keeps.
    __m128i words;
    if constexpr (record_precision == precision::float16)
        words = _mm_srli_epi32(_mm_castps_si128(_mm_mul_ps(narrow, _mm_set1_ps(0x1p-112f))), 13);
    else
        words = _mm_srli_epi32(_mm_castps_si128(narrow), 16);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(record), _mm_packs_epi32(words, words));
#else
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint16_t bits = two_byte_bits_by_arithmetic<fraction_bits, exponent_bits>(values[i]);
        std::memcpy(record + 2 * i, &bits, sizeof bits);
    }
#endif
}

}  // namespace tally::TALLY_TARGET
