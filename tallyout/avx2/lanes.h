// AVX2 arithmetic on four 64-bit lanes, the vocabulary of avx2/batch.h:
// digit values, unsigned comparison, 128-bit products and their rounding.
//
// Included inside the avx2 target region (batch_avx2.cpp), after
// <immintrin.h> and the headers it uses; it includes nothing itself.

namespace tally::TALLY_TARGET {

namespace {

// The eight digit values of four numbers below 10^8, one in the low half of
// each 64-bit lane, as eight_digit_values gives them: the halves of four
// digits (n / 10000 as a multiplication by 0xd1b71759 and a shift by 45,
// exact for 32-bit n) side by side in the lane, then as two_eight_digit_values
// splits them, in 16-bit lanes.
inline __m256i eight_digit_value_lanes(__m256i n) {
    const __m256i high = _mm256_srli_epi64(_mm256_mul_epu32(n, _mm256_set1_epi64x(0xd1b71759)), 45);
    const __m256i low = _mm256_sub_epi64(n, _mm256_mul_epu32(high, _mm256_set1_epi64x(10000)));
    const __m256i fours = _mm256_or_si256(high, _mm256_slli_epi64(low, 32));
    const __m256i hundreds = _mm256_srli_epi16(_mm256_mulhi_epu16(fours, _mm256_set1_epi16(5243)), 3);
    const __m256i twos = _mm256_or_si256(
        hundreds,
        _mm256_slli_epi32(_mm256_sub_epi16(fours, _mm256_mullo_epi16(hundreds, _mm256_set1_epi16(100))), 16));
    const __m256i tens = _mm256_mulhi_epu16(twos, _mm256_set1_epi16(6554));
    return _mm256_or_si256(
        tens, _mm256_slli_epi16(_mm256_sub_epi16(twos, _mm256_mullo_epi16(tens, _mm256_set1_epi16(10))), 8));
}

// Unsigned 64-bit a > b: the signed comparison with both sign bits flipped.
inline __m256i greater_unsigned(__m256i a, __m256i b) {
    const __m256i sign = _mm256_set1_epi64x(std::numeric_limits<std::int64_t>::min());
    return _mm256_cmpgt_epi64(_mm256_xor_si256(a, sign), _mm256_xor_si256(b, sign));
}

// rounds_up of decimal.h in four lanes: all ones in the lanes that round
// up. Twice the rest plus the last bit is compared signed where the units
// are at most 2^62, and unsigned (wide_units) where they reach 2^63.
template <bool wide_units>
inline __m256i round_up_lanes(__m256i rest, __m256i truncated, __m256i unit) {
    const __m256i last_bit = _mm256_and_si256(truncated, _mm256_set1_epi64x(1));
    const __m256i twice = _mm256_add_epi64(_mm256_add_epi64(rest, rest), last_bit);
    if constexpr (wide_units) return greater_unsigned(twice, unit);
    return _mm256_cmpgt_epi64(twice, unit);
}

// The 128-bit products of four lanes (each factor below 2^63), from their
// 32-bit halves: the high and the low words.
struct wide_lanes {
    __m256i high;
    __m256i low;
};

inline wide_lanes multiply_lanes(__m256i a, __m256i b) {
    const __m256i low_half = _mm256_set1_epi64x(0xffffffff);
    const __m256i a_high = _mm256_srli_epi64(a, 32);
    const __m256i b_high = _mm256_srli_epi64(b, 32);
    const __m256i low_low = _mm256_mul_epu32(a, b);
    const __m256i low_high = _mm256_mul_epu32(a, b_high);
    const __m256i high_low = _mm256_mul_epu32(a_high, b);
    const __m256i high_high = _mm256_mul_epu32(a_high, b_high);
    // Below 3 * 2^32: no carry is lost.
    const __m256i middle = _mm256_add_epi64(
        _mm256_add_epi64(_mm256_srli_epi64(low_low, 32), _mm256_and_si256(low_high, low_half)),
        _mm256_and_si256(high_low, low_half));
    return {_mm256_add_epi64(_mm256_add_epi64(high_high, _mm256_srli_epi64(low_high, 32)),
                             _mm256_add_epi64(_mm256_srli_epi64(high_low, 32), _mm256_srli_epi64(middle, 32))),
            _mm256_or_si256(_mm256_and_si256(low_low, low_half), _mm256_slli_epi64(middle, 32))};
}

// round_product of decimal.h in four lanes, for drops from 1 to 63: the
// rounded number, with the truncated number's low word and high word.
struct rounded_lanes {
    __m256i rounded;
    __m256i truncated;
    __m256i high;
};

inline rounded_lanes round_lanes(wide_lanes product, __m256i drop) {
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i high_shift = _mm256_sub_epi64(_mm256_set1_epi64x(64), drop);
    const __m256i truncated =
        _mm256_or_si256(_mm256_srlv_epi64(product.low, drop), _mm256_sllv_epi64(product.high, high_shift));
    const __m256i unit = _mm256_sllv_epi64(one, drop);
    const __m256i rest = _mm256_and_si256(product.low, _mm256_sub_epi64(unit, one));
    return {_mm256_sub_epi64(truncated, round_up_lanes<true>(rest, truncated, unit)), truncated,
            _mm256_srlv_epi64(product.high, drop)};
}

}  // namespace

}  // namespace tally::TALLY_TARGET
